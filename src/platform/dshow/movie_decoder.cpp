/*
 * Decodes a movie's picture and sound streams with FFmpeg into BGR24 frames and interleaved 16-bit
 * stereo samples. Open comes first, then StartVideo and StartAudio for the streams wanted, then
 * NextFrame and ReadSound in any mix. Both pull from one demuxer through ReadPacket, which queues
 * picture packets undecoded but decodes sound packets at once into the sound buffer. Reading one
 * stream therefore stores up data for the other.
 */
#include "platform/dshow/movie_decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::dshow {
namespace {

// Time base of the output clock: rescaling a stream's ticks to it gives REFERENCE_TIME values.
constexpr AVRational kUnits = {1, static_cast<int>(kUnitsPerSecond)};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

// Returns false in every case, so callers can set the message and leave in one statement; a null
// error just drops the text.
bool Fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what;
  return false;
}

// The libraries' own console output is off: failures reach the debug output through us.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The caller owns the returned context. On failure the result is null, the message is set and
// nothing stays allocated.
AVCodecContext* OpenDecoder(const AVStream* stream, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) {
    Fail(error, std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    return nullptr;
  }
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) {
    Fail(error, "out of memory");
    return nullptr;
  }
  int rc = avcodec_parameters_to_context(context, stream->codecpar);
  if (rc >= 0) {
    context->pkt_timebase = stream->time_base;
    context->thread_count = 1;
    rc = avcodec_open2(context, codec, nullptr);
  }
  if (rc < 0) {
    Fail(error, std::string("cannot open the ") + codec->name + " decoder: " + AvError(rc));
    avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

}  // namespace

MovieDecoder::MovieDecoder() { frame_ = av_frame_alloc(); }

MovieDecoder::~MovieDecoder() {
  // Packets still queued here were never handed to the decoder, so the queue is their only owner.
  // The FFmpeg calls below accept null, which covers an object that was opened or started only in
  // part.
  for (AVPacket* p : video_packets_) av_packet_free(&p);
  av_frame_free(&frame_);
  swr_free(&resampler_);
  sws_freeContext(scaler_);
  avcodec_free_context(&audio_);
  avcodec_free_context(&video_);
  avformat_close_input(&format_);
}

bool MovieDecoder::Open(const std::string& host_path, std::string* error) {
  QuietLibraries();
  if (frame_ == nullptr) return Fail(error, "out of memory");
  // Local files only: a playlist or reference inside a movie must not reach the network.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int rc = avformat_open_input(&format_, host_path.c_str(), nullptr, &options);
  // The open call leaves behind the entries it did not use, so the dictionary is freed whether or
  // not it succeeded.
  av_dict_free(&options);
  if (rc < 0) return Fail(error, AvError(rc));
  rc = avformat_find_stream_info(format_, nullptr);
  if (rc < 0) return Fail(error, "cannot read the streams: " + AvError(rc));
  video_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // Passing the picture stream makes the search prefer sound from the same program.
  audio_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, video_index_, nullptr, 0);
  // The search reports a missing stream as a negative error code; both indexes are reduced to -1,
  // which matches no packet's stream index.
  if (video_index_ < 0) video_index_ = -1;
  if (audio_index_ < 0) audio_index_ = -1;
  if (video_index_ < 0 && audio_index_ < 0) return Fail(error, "no picture or sound stream");
  if (video_index_ >= 0) {
    AVStream* s = format_->streams[video_index_];
    width_ = s->codecpar->width;
    height_ = s->codecpar->height;
    AVRational rate = av_guess_frame_rate(format_, s, nullptr);
    // The inverted rate is the length of one frame: 10/1 becomes 1/10 second, or kUnitsPerSecond /
    // 10. Without a usable rate, 25 frames per second is assumed.
    if (rate.num > 0 && rate.den > 0) frame_interval_ = av_rescale_q(1, av_inv_q(rate), kUnits);
    if (frame_interval_ <= 0) frame_interval_ = kUnitsPerSecond / 25;
    if (s->duration > 0 && s->duration != AV_NOPTS_VALUE) duration_ = av_rescale_q(s->duration, s->time_base, kUnits);
  }
  // The container's length is used when there is no picture stream or that stream does not state
  // its own.
  if (duration_ <= 0 && format_->duration > 0 && format_->duration != AV_NOPTS_VALUE)
    duration_ = av_rescale_q(format_->duration, AV_TIME_BASE_Q, kUnits);
  return true;
}

bool MovieDecoder::StartVideo(bool top_down, std::string* error) {
  if (video_index_ < 0) return Fail(error, "no picture stream");
  // A repeated call succeeds without change, so the row order of the first call stays.
  if (video_ != nullptr) return true;
  // Pictures past this size are not movies this player can show; refuse instead of
  // allocating what a damaged header claims.
  if (width_ <= 0 || height_ <= 0 || width_ > 8192 || height_ > 8192)
    return Fail(error, "bad picture size " + std::to_string(width_) + "x" + std::to_string(height_));
  video_ = OpenDecoder(format_->streams[video_index_], error);
  if (video_ == nullptr) return false;
  top_down_ = top_down;
  return true;
}

bool MovieDecoder::StartAudio(std::string* error) {
  if (audio_index_ < 0) return Fail(error, "no sound stream");
  if (audio_ != nullptr) return true;
  audio_ = OpenDecoder(format_->streams[audio_index_], error);
  if (audio_ == nullptr) return false;
  AVChannelLayout in_layout;
  // An unspecified layout gives at most a channel count, so the usual layout for that count is
  // taken, with at least one channel.
  if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audio_->ch_layout.nb_channels <= 0) {
    av_channel_layout_default(&in_layout, std::max(1, audio_->ch_layout.nb_channels));
  } else {
    av_channel_layout_copy(&in_layout, &audio_->ch_layout);
  }
  AVChannelLayout out_layout = AV_CHANNEL_LAYOUT_STEREO;
  int rc = swr_alloc_set_opts2(&resampler_, &out_layout, AV_SAMPLE_FMT_S16, kSoundRate, &in_layout,
                               audio_->sample_fmt, audio_->sample_rate, 0, nullptr);
  // A mono movie sounds at full level on both sides, not 3 dB down as a centre channel.
  if (rc >= 0 && in_layout.nb_channels == 1) {
    const double both[2] = {1.0, 1.0};
    // The matrix has one row per output and one column per input, and must be set before swr_init.
    rc = swr_set_matrix(resampler_, both, 1);
  }
  av_channel_layout_uninit(&in_layout);
  if (rc >= 0) rc = swr_init(resampler_);
  if (rc < 0) {
    // The decoder goes too, so a non-null audio_ always means the converter is ready, as
    // DecodeSound requires.
    swr_free(&resampler_);
    avcodec_free_context(&audio_);
    return Fail(error, "cannot convert the sound: " + AvError(rc));
  }
  return true;
}

// Returns true once one packet of a started stream is handled, which may be of either kind, so
// callers must check again for what they need. A read error counts as the end of the movie.
bool MovieDecoder::ReadPacket() {
  if (packets_done_) return false;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return false;
  for (;;) {
    int rc = av_read_frame(format_, packet);
    if (rc < 0) {
      av_packet_free(&packet);
      packets_done_ = true;
      // The end of the sound: let the decoder and the converter give what they hold.
      if (audio_ != nullptr) DecodeSound(nullptr);
      return false;
    }
    if (packet->stream_index == video_index_ && video_ != nullptr) {
      video_packets_.push_back(packet);
      return true;
    }
    if (packet->stream_index == audio_index_ && audio_ != nullptr) {
      DecodeSound(packet);
      av_packet_free(&packet);
      return true;
    }
    // Packets of streams not started are dropped for good, so start both before the first read if
    // both are wanted.
    av_packet_unref(packet);
  }
}

// A null packet flushes the decoder at the end; the send result is then ignored so that the
// converter is still drained.
void MovieDecoder::DecodeSound(const AVPacket* packet) {
  // A damaged packet is skipped; the decoder goes on with the next one.
  if (avcodec_send_packet(audio_, packet) < 0 && packet != nullptr) return;
  while (avcodec_receive_frame(audio_, frame_) >= 0) {
    if (!sound_started_) {
      sound_started_ = true;
      // Sound that starts after the movie does is preceded by silence.
      std::int64_t pts = frame_->best_effort_timestamp;
      const AVStream* s = format_->streams[audio_index_];
      if (pts != AV_NOPTS_VALUE) {
        std::int64_t origin = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        // The container's start takes precedence, giving sound and picture the same zero point.
        if (format_->start_time != AV_NOPTS_VALUE)
          origin = av_rescale_q(format_->start_time, AV_TIME_BASE_Q, s->time_base);
        // Counted in stereo sample pairs: a start half a second late gives kSoundRate / 2 pairs,
        // or kSoundRate zero values. A negative lead, or one of ten seconds or more, adds nothing.
        std::int64_t lead = av_rescale_q(pts - origin, s->time_base, AVRational{1, kSoundRate});
        if (lead > 0 && lead < 10 * kSoundRate) sound_.resize(sound_.size() + static_cast<std::size_t>(lead) * 2, 0);
      }
    }
    AppendSound(frame_->extended_data, frame_->nb_samples);
    av_frame_unref(frame_);
  }
  if (packet == nullptr) AppendSound(nullptr, 0);  // drain the converter
}

void MovieDecoder::AppendSound(const std::uint8_t* const* data, int count) {
  // This is an upper bound that includes samples held in the converter, so the buffer is grown to
  // it and then trimmed. With room for 1000 and 960 made, 2000 values are added and 1920 kept.
  int room = swr_get_out_samples(resampler_, count);
  if (room <= 0) return;
  std::size_t old = sound_.size();
  sound_.resize(old + static_cast<std::size_t>(room) * 2);
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(sound_.data() + old)};
  int made = swr_convert(resampler_, out, room, const_cast<const std::uint8_t**>(data), count);
  sound_.resize(old + static_cast<std::size_t>(std::max(made, 0)) * 2);
}

// Returns fewer frames than asked only when ReadPacket can deliver no more. With a null out the
// samples are skipped, yet still consumed.
std::size_t MovieDecoder::ReadSound(std::int16_t* out, std::size_t frames) {
  if (audio_ == nullptr) return 0;
  while ((sound_.size() - sound_head_) / 2 < frames && ReadPacket()) {
  }
  std::size_t n = std::min(frames, (sound_.size() - sound_head_) / 2);
  if (out != nullptr) std::memcpy(out, sound_.data() + sound_head_, n * 4);
  sound_head_ += n * 2;
  // Dropping the read part only when it is large and over half the buffer keeps the moves rare: a
  // head of 70000 is cut from 100000 values but not from 200000.
  if (sound_head_ > 65536 && sound_head_ * 2 > sound_.size()) {
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(sound_head_));
    sound_head_ = 0;
  }
  return n;
}

// The decoder is asked for a picture first and fed only when it wants more input. Any other error,
// including its end-of-stream code, finishes the stream for good.
bool MovieDecoder::NextFrame(VideoFrame* frame) {
  if (video_ == nullptr || video_done_) return false;
  for (;;) {
    int rc = avcodec_receive_frame(video_, frame_);
    if (rc >= 0) {
      bool ok = ConvertPicture(frame_, frame);
      av_frame_unref(frame_);
      if (ok) return true;
      continue;
    }
    if (rc != AVERROR(EAGAIN)) {
      video_done_ = true;
      return false;
    }
    if (video_packets_.empty() && !ReadPacket() && video_packets_.empty()) {
      if (video_flushed_) {
        video_done_ = true;
        return false;
      }
      // The null packet makes the decoder release the pictures it holds back for reordering; the
      // loop collects them until it reports the end.
      video_flushed_ = true;
      avcodec_send_packet(video_, nullptr);
      continue;
    }
    // ReadPacket may have handled a sound packet instead, so go round again.
    if (video_packets_.empty()) continue;
    AVPacket* packet = video_packets_.front();
    video_packets_.pop_front();
    // A damaged packet is skipped; the next key frame brings the picture back.
    avcodec_send_packet(video_, packet);
    av_packet_free(&packet);
  }
}

bool MovieDecoder::ConvertPicture(const AVFrame* picture, VideoFrame* frame) {
  // A stream that changes its size mid-way keeps the size it was connected with.
  scaler_ = sws_getCachedContext(scaler_, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                 width_, height_, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  const int stride = Stride();
  frame->bits.assign(static_cast<std::size_t>(stride) * height_, 0);
  std::uint8_t* rows[4] = {frame->bits.data(), nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  // With three rows, writing starts at offset 2 * stride and steps back to 0.
  if (!top_down_) {
    // Bottom-up: the first row in memory is the picture's last.
    rows[0] = frame->bits.data() + static_cast<std::size_t>(stride) * (height_ - 1);
    strides[0] = -stride;
  }
  sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, rows, strides);

  const AVStream* s = format_->streams[video_index_];
  std::int64_t pts = picture->best_effort_timestamp;
  REFERENCE_TIME start;
  if (pts == AV_NOPTS_VALUE) {
    // A picture without a timestamp follows the previous one by one frame interval; a negative
    // last_start_ means there was none, so it starts at 0.
    start = last_start_ < 0 ? 0 : last_start_ + frame_interval_;
  } else {
    REFERENCE_TIME origin = 0;
    if (format_->start_time != AV_NOPTS_VALUE) {
      origin = av_rescale_q(format_->start_time, AV_TIME_BASE_Q, kUnits);
    } else if (s->start_time != AV_NOPTS_VALUE) {
      origin = av_rescale_q(s->start_time, s->time_base, kUnits);
    }
    start = av_rescale_q(pts, s->time_base, kUnits) - origin;
  }
  // Pictures stamped before the movie's start are shown at 0.
  if (start < 0) start = 0;
  last_start_ = start;
  frame->start = start;
  return true;
}

}  // namespace platform::dshow
