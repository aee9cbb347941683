/*
 * Draws numbered test pictures and a sine tone, encodes both through FFmpeg and muxes them into
 * one container. One Writer carries the FFmpeg objects from step to step: the open functions fill
 * it, Encode moves frames from an encoder to the muxer, and its destructor releases what exists
 * when WriteMovie returns. The encoders and their streams must be in place before the header is
 * written, and the encoders are drained before the trailer. PatternPixel and ReadPatternFrame
 * share one layout, so a change to the blocks or colours in one needs the same change in the
 * other.
 */
#include "moviegen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace moviegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// Owns the FFmpeg objects, so WriteMovie can return early from a half-finished setup: the pointers
// start null and the free functions used here accept null. The two streams belong to the format
// context and go with it.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  bool file_open = false;

  ~Writer() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&sound);
    av_frame_free(&picture);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    if (format != nullptr) {
      // The output handle hangs on the format context, so it is closed before that context is
      // freed.
      if (file_open) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

// Returns false so that callers can report and leave in one statement. A code of 0 means FFmpeg
// gave no reason, and the text stands alone.
bool Fail(std::string* error, const std::string& what, int code = 0) {
  if (error != nullptr) *error = code != 0 ? what + ": " + AvError(code) : what;
  return false;
}

// Sends one frame (null: flush) and writes every packet the encoder gives back.
bool Encode(Writer& w, AVCodecContext* encoder, AVStream* stream, AVFrame* frame, std::string* error) {
  int rc = avcodec_send_frame(encoder, frame);
  if (rc < 0) return Fail(error, "encoding", rc);
  // Draining until the encoder asks for more input leaves it ready for the next send. After a
  // flush the loop ends with end-of-file instead.
  for (;;) {
    rc = avcodec_receive_packet(encoder, w.packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return Fail(error, "encoding", rc);
    // The muxer may replace a stream's time base when it writes the header, so timestamps are
    // converted here: tick 1 at 1/25 s becomes 40 in a stream counting milliseconds.
    av_packet_rescale_ts(w.packet, encoder->time_base, stream->time_base);
    w.packet->stream_index = stream->index;
    // This call takes over the packet's data and leaves the packet blank, which is why the loop
    // can reuse it without an unref.
    rc = av_interleaved_write_frame(w.format, w.packet);
    if (rc < 0) return Fail(error, "writing", rc);
  }
}

// Stores one sample value (-1 .. 1) in whatever layout the audio encoder takes.
void PutSample(AVFrame* frame, AVSampleFormat format, int channels, int index, int channel, double value) {
  bool planar = av_sample_fmt_is_planar(format) != 0;
  // Planar sound has one buffer per channel, packed sound interleaves them: in stereo, sample 5 of
  // channel 1 is slot 5 of data[1] when planar and slot 11 of data[0] when packed.
  int slot = planar ? index : index * channels + channel;
  std::uint8_t* base = frame->data[planar ? channel : 0];
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_S16:
      reinterpret_cast<std::int16_t*>(base)[slot] = static_cast<std::int16_t>(std::lround(value * 32767.0));
      break;
    case AV_SAMPLE_FMT_S32:
      reinterpret_cast<std::int32_t*>(base)[slot] = static_cast<std::int32_t>(std::lround(value * 2147483647.0));
      break;
    case AV_SAMPLE_FMT_FLT:
      reinterpret_cast<float*>(base)[slot] = static_cast<float>(value);
      break;
    case AV_SAMPLE_FMT_DBL:
      reinterpret_cast<double*>(base)[slot] = value;
      break;
    default:
      // Unsigned 8-bit samples rest at 128, so 0.5 is stored as 64 + 128 = 192.
      base[slot] = static_cast<std::uint8_t>(std::lround(value * 127.0) + 128);
      break;
  }
}

bool OpenVideo(Writer& w, const Options& o, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(o.video_codec.c_str());
  if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO) return Fail(error, "no video encoder " + o.video_codec);
  w.video = avcodec_alloc_context3(codec);
  w.video->width = o.width;
  w.video->height = o.height;
  w.video->time_base = AVRational{1, o.fps};
  w.video->framerate = AVRational{o.fps, 1};
  w.video->gop_size = 12;
  // Without B-frames the packets leave in picture order.
  w.video->max_b_frames = 0;
  w.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // Keeps 4:2:0 when the encoder lists it or lists nothing, and otherwise takes the first format
  // it offers; the scaler below converts to whichever was chosen.
  if (codec->pix_fmts != nullptr) {
    bool has_420 = false;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) has_420 |= *p == AV_PIX_FMT_YUV420P;
    if (!has_420) w.video->pix_fmt = codec->pix_fmts[0];
  }
  // A fine fixed quantiser: the blocks must come back clearly black, white, red and blue.
  w.video->flags |= AV_CODEC_FLAG_QSCALE;
  // FFmpeg measures quality in lambda units, 118 to a quantiser step, so this is 354. WriteMovie
  // copies it to each picture.
  w.video->global_quality = FF_QP2LAMBDA * 3;
  // Such containers keep the codec headers in the file header, and the encoder has to know before
  // it is opened.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(w.video, codec, nullptr);
  if (rc < 0) return Fail(error, "opening the video encoder", rc);
  w.video_stream = avformat_new_stream(w.format, nullptr);
  // Copied after opening, because opening fills in the codec's extra data.
  avcodec_parameters_from_context(w.video_stream->codecpar, w.video);
  w.video_stream->time_base = w.video->time_base;
  w.picture = av_frame_alloc();
  w.picture->format = w.video->pix_fmt;
  w.picture->width = o.width;
  w.picture->height = o.height;
  if ((rc = av_frame_get_buffer(w.picture, 0)) < 0) return Fail(error, "picture buffer", rc);
  w.scaler = sws_getContext(o.width, o.height, AV_PIX_FMT_RGB24, o.width, o.height, w.video->pix_fmt, SWS_POINT,
                            nullptr, nullptr, nullptr);
  if (w.scaler == nullptr) return Fail(error, "no colour conversion");
  return true;
}

bool OpenAudio(Writer& w, const Options& o, std::string* error) {
  const AVCodec* codec = avcodec_find_encoder_by_name(o.audio_codec.c_str());
  if (codec == nullptr || codec->type != AVMEDIA_TYPE_AUDIO) return Fail(error, "no audio encoder " + o.audio_codec);
  w.audio = avcodec_alloc_context3(codec);
  w.audio->sample_rate = o.audio_rate;
  av_channel_layout_default(&w.audio->ch_layout, o.audio_channels);
  // PutSample adapts to the format picked here.
  w.audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  w.audio->bit_rate = 64000 * o.audio_channels;
  w.audio->time_base = AVRational{1, o.audio_rate};
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(w.audio, codec, nullptr);
  if (rc < 0) return Fail(error, "opening the audio encoder", rc);
  w.audio_stream = avformat_new_stream(w.format, nullptr);
  avcodec_parameters_from_context(w.audio_stream->codecpar, w.audio);
  w.audio_stream->time_base = w.audio->time_base;
  w.sound = av_frame_alloc();
  w.sound->format = w.audio->sample_fmt;
  w.sound->sample_rate = o.audio_rate;
  av_channel_layout_copy(&w.sound->ch_layout, &w.audio->ch_layout);
  // A frame size of 0 means the encoder sets no fixed length, so 1024 samples is a free choice.
  w.sound->nb_samples = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
  if ((rc = av_frame_get_buffer(w.sound, 0)) < 0) return Fail(error, "sound buffer", rc);
  return true;
}

}  // namespace

// At width 160 a column is 16 pixels wide. Frame 5 is 0000000101, so columns 7 and 9 are white, x
// 112 to 127 and 144 to 159.
Rgb PatternPixel(int frame, int x, int y, int width, int height) {
  if (y < height / 2) {
    int column = x * kFrameBits / width;
    bool set = ((frame >> (kFrameBits - 1 - column)) & 1) != 0;
    return set ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  }
  return x < width / 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
}

int ReadPatternFrame(const std::function<Rgb(int x, int y)>& pixel, int width, int height) {
  if (width < kFrameBits || height < 4) return -1;
  Rgb left = pixel(width / 4, height * 3 / 4);
  Rgb right = pixel(width * 3 / 4, height * 3 / 4);
  // The thresholds leave room for coding loss while still telling red from blue.
  if (left.r < 160 || left.g > 96 || left.b > 96) return -1;
  if (right.b < 160 || right.g > 96 || right.r > 96) return -1;
  int frame = 0;
  for (int column = 0; column < kFrameBits; ++column) {
    // The block centre is farthest from blurred edges: at width 160, column 7 is read at 15 * 160
    // / 20 = 120.
    Rgb p = pixel((2 * column + 1) * width / (2 * kFrameBits), height / 4);
    int low = std::min({p.r, p.g, p.b});
    int high = std::max({p.r, p.g, p.b});
    if (high - low > 64) return -1;  // not grey: a colour from the other half
    if (low > 160) {
      frame = frame * 2 + 1;
    } else if (high < 96) {
      frame = frame * 2;
    } else {
      // A middling grey is neither bit, so the picture is refused rather than guessed at.
      return -1;
    }
  }
  return frame;
}

bool WriteMovie(const std::string& path, const Options& o, std::string* error) {
  // These checks also protect the divisions by fps further down.
  if (o.width < kFrameBits || o.height < 4 || o.width % 2 || o.height % 2 || o.fps < 1 || o.frames < 1)
    return Fail(error, "bad picture size, rate or length");
  Writer w;
  int rc = avformat_alloc_output_context2(&w.format, nullptr, nullptr, path.c_str());
  if (rc < 0 || w.format == nullptr) return Fail(error, "no container for " + path, rc);
  if (!OpenVideo(w, o, error)) return false;
  if (o.audio && !OpenAudio(w, o, error)) return false;
  if (!(w.format->oformat->flags & AVFMT_NOFILE)) {
    if ((rc = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail(error, "creating " + path, rc);
    w.file_open = true;
  }
  // Both streams must exist by now, since the header describes them.
  if ((rc = avformat_write_header(w.format, nullptr)) < 0) return Fail(error, "writing the header", rc);
  w.packet = av_packet_alloc();

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(o.width) * o.height * 3);
  std::int64_t samples_written = 0;
  // Multiplying before dividing keeps rounding from building up: 50 frames at 22050 Hz and 25 fps
  // give 44100 samples.
  const std::int64_t total_samples = static_cast<std::int64_t>(o.frames) * o.audio_rate / o.fps;
  for (int n = 0; n < o.frames; ++n) {
    for (int y = 0; y < o.height; ++y) {
      for (int x = 0; x < o.width; ++x) {
        Rgb p = PatternPixel(n, x, y, o.width, o.height);
        std::uint8_t* d = &rgb[(static_cast<std::size_t>(y) * o.width + x) * 3];
        d[0] = p.r;
        d[1] = p.g;
        d[2] = p.b;
      }
    }
    // The encoder may still hold a reference to the last picture; this gives the frame a fresh
    // buffer in that case.
    if ((rc = av_frame_make_writable(w.picture)) < 0) return Fail(error, "picture buffer", rc);
    const std::uint8_t* src[1] = {rgb.data()};
    int src_stride[1] = {o.width * 3};
    sws_scale(w.scaler, src, src_stride, 0, o.height, w.picture->data, w.picture->linesize);
    w.picture->pts = n;
    w.picture->quality = w.video->global_quality;
    if (!Encode(w, w.video, w.video_stream, w.picture, error)) return false;

    // The tone up to the start of the next picture, in whole encoder frames.
    const std::int64_t until = static_cast<std::int64_t>(n + 1) * o.audio_rate / o.fps;
    // With 882 samples a picture and 1152 a sound frame, the first four pictures bring one sound
    // frame each and the fifth none, as 4608 samples already pass 4410. Sound thus runs ahead by
    // less than one encoder frame.
    while (w.audio != nullptr && samples_written < std::min(until, total_samples)) {
      if ((rc = av_frame_make_writable(w.sound)) < 0) return Fail(error, "sound buffer", rc);
      int count = w.sound->nb_samples;
      bool variable = (w.audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
      // An encoder with variable frames gets a short last one. Others get a full one, filled up
      // with silence past the end: 44100 samples take 39 frames of 1152, the last 828 samples
      // being zero.
      if (variable) count = static_cast<int>(std::min<std::int64_t>(count, total_samples - samples_written));
      for (int i = 0; i < count; ++i) {
        std::int64_t k = samples_written + i;
        double v = k < total_samples ? o.amplitude * std::sin(2.0 * kPi * o.tone_hz * k / o.audio_rate) : 0.0;
        for (int c = 0; c < o.audio_channels; ++c) PutSample(w.sound, w.audio->sample_fmt, o.audio_channels, i, c, v);
      }
      w.sound->nb_samples = count;
      // The audio time base is one sample, so the running count is the timestamp.
      w.sound->pts = samples_written;
      if (!Encode(w, w.audio, w.audio_stream, w.sound, error)) return false;
      samples_written += count;
    }
  }
  // Fetches the packets still held in the encoders; they have to reach the muxer before the
  // trailer.
  if (!Encode(w, w.video, w.video_stream, nullptr, error)) return false;
  if (w.audio != nullptr && !Encode(w, w.audio, w.audio_stream, nullptr, error)) return false;
  if ((rc = av_write_trailer(w.format)) < 0) return Fail(error, "writing the trailer", rc);
  return true;
}

}  // namespace moviegen
