// Inside the movie stand-in: one movie file read by the FFmpeg libraries. Pictures come out
// as 24-bit BGR rows padded to 4 bytes (bottom-up or top-down), sound as 44.1 kHz 16-bit
// stereo. Only the graph's streaming thread uses a decoder once the graph runs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace platform::dshow {

constexpr int kSoundRate = 44100;
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

struct VideoFrame {
  REFERENCE_TIME start = 0;  // from the start of the movie
  std::vector<BYTE> bits;    // Stride() x Height() bytes
};

class MovieDecoder {
 public:
  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // Opens and probes the file; false with a reason.
  bool Open(const std::string& host_path, std::string* error);
  bool HasVideo() const { return video_index_ >= 0; }
  bool HasAudio() const { return audio_index_ >= 0; }

  // Opens the picture decoder and the conversion to BGR rows; false with a reason.
  bool StartVideo(bool top_down, std::string* error);
  // Opens the sound decoder and the conversion to 44.1 kHz stereo; false with a reason.
  bool StartAudio(std::string* error);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes a row: width x 3 rounded up to a multiple of 4.
  int Stride() const { return (width_ * 3 + 3) & ~3; }
  REFERENCE_TIME FrameInterval() const { return frame_interval_; }
  // The video stream's length (the container's when the stream gives none); 0 when unknown.
  REFERENCE_TIME Duration() const { return duration_; }

  // The next picture; false at the end of the stream (or where the data cannot be decoded).
  bool NextFrame(VideoFrame* frame);
  // Up to `frames` stereo frames of sound into `out` (null: skip them), decoding as needed;
  // fewer only at the end of the sound.
  std::size_t ReadSound(std::int16_t* out, std::size_t frames);

 private:
  // Reads one packet: pictures are queued, sound is decoded at once. False at the end.
  bool ReadPacket();
  void DecodeSound(const AVPacket* packet);
  void AppendSound(const std::uint8_t* const* data, int count);
  bool ConvertPicture(const AVFrame* picture, VideoFrame* frame);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVFrame* frame_ = nullptr;
  int video_index_ = -1;
  int audio_index_ = -1;
  int width_ = 0;
  int height_ = 0;
  bool top_down_ = false;
  REFERENCE_TIME frame_interval_ = kUnitsPerSecond / 25;
  REFERENCE_TIME duration_ = 0;
  REFERENCE_TIME last_start_ = -1;
  bool packets_done_ = false;
  bool video_flushed_ = false;
  bool video_done_ = false;
  bool sound_started_ = false;
  std::deque<AVPacket*> video_packets_;
  std::vector<std::int16_t> sound_;  // interleaved stereo, read from sound_head_
  std::size_t sound_head_ = 0;
};

}  // namespace platform::dshow
