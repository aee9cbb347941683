/*
 * Sums the playing secondary buffers into 16-bit stereo at the output rate. MixLocked clears a
 * 32-bit accumulator, lets MixVoice add each buffer and move its cursor, then clamps the sum. The
 * SDL callback drives it while SDL output is open; otherwise CatchUpLocked mixes the frames that
 * the millisecond clock says are due. Functions ending in Locked expect the caller to hold the
 * mutex. DeviceCreated and DeviceReleased switch between the two drivers with the first and last
 * device.
 */
#include "platform/dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dsound/sdl_audio.h"
#include "platform/kernel/kernel.h"

namespace platform::dsound {
namespace {

// A clock jump larger than this is a switch of clocks (real to manual), not elapsed time.
constexpr DWORD kClockJumpMs = 10u * 60u * 1000u;
// The capture keeps at most five minutes; a long headless run must not grow without end.
constexpr std::size_t kMaxCaptureSamples = 5u * 60u * kOutputRate * 2u;
constexpr std::size_t kChunkFrames = 4096;

// Widens one frame to the signed 16-bit range. Mono feeds both sides, because kChannels - 1 is
// then 0. Eight-bit samples are unsigned around 128, so byte 255 becomes 127 << 8 = 32512.
template <int kChannels, int kBits>
inline void Fetch(const BYTE* data, std::uint64_t frame, std::int32_t& left, std::int32_t& right) {
  if constexpr (kBits == 16) {
    std::int16_t s[kChannels];
    std::memcpy(s, data + frame * kChannels * 2, sizeof(s));
    left = s[0];
    right = s[kChannels - 1];
  } else {
    const BYTE* p = data + frame * kChannels;
    left = (static_cast<std::int32_t>(p[0]) - 128) << 8;
    right = (static_cast<std::int32_t>(p[kChannels - 1]) - 128) << 8;
  }
}

inline void StopAtEnd(BufferState& b) {
  b.playing = false;
  b.looping = false;
  b.frame = 0;
  b.fraction = 0;
}

// Adds `frames` output frames of one buffer into the accumulator and advances its cursor.
template <int kChannels, int kBits>
void MixVoice(BufferState& b, std::int32_t* acc, std::size_t frames) {
  const std::uint64_t n = b.Frames();
  if (n == 0) return;
  const BYTE* data = b.data.data();
  const std::int32_t gl = b.gain_left;
  const std::int32_t gr = b.gain_right;
  // A cursor past the end would make n - b.frame wrap to a huge unsigned span and read outside the
  // data.
  if (b.frame >= n) b.frame %= n;
  if (b.frequency == kOutputRate) {
    std::size_t i = 0;
    while (i < frames) {
      std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(frames - i, n - b.frame));
      std::int32_t* out = acc + i * 2;
      for (std::size_t j = 0; j < span; ++j) {
        std::int32_t l, r;
        Fetch<kChannels, kBits>(data, b.frame + j, l, r);
        // The gain must not exceed 65536: -32768 * 65536 is exactly the lowest 32-bit value.
        out[j * 2] += (l * gl) >> 16;
        out[j * 2 + 1] += (r * gr) >> 16;
      }
      b.frame += span;
      i += span;
      if (b.frame >= n) {
        if (!b.looping) {
          StopAtEnd(b);
          return;
        }
        b.frame = 0;
      }
    }
    return;
  }
  // Another rate: linear interpolation between neighbouring frames, 32.32 fixed point.
  const std::uint64_t step = (static_cast<std::uint64_t>(b.frequency) << 32) / kOutputRate;
  // The high half is the frame index, the low half the fraction. At 22050 Hz step is 0x80000000,
  // so each source frame spans two output frames.
  std::uint64_t pos = (b.frame << 32) | b.fraction;
  const std::uint64_t end = n << 32;
  for (std::size_t i = 0; i < frames; ++i) {
    std::uint64_t idx = pos >> 32;
    // The last frame of a loop blends into frame 0, which keeps the seam smooth; a one-shot blends
    // with itself instead of reading past the data.
    std::uint64_t next = idx + 1 < n ? idx + 1 : (b.looping ? 0 : idx);
    std::int32_t l0, r0, l1, r1;
    Fetch<kChannels, kBits>(data, idx, l0, r0);
    Fetch<kChannels, kBits>(data, next, l1, r1);
    std::int64_t f = static_cast<std::int64_t>((pos & 0xFFFFFFFFu) >> 16);
    std::int32_t l = l0 + static_cast<std::int32_t>(((l1 - l0) * f) >> 16);
    std::int32_t r = r0 + static_cast<std::int32_t>(((r1 - r0) * f) >> 16);
    acc[i * 2] += (l * gl) >> 16;
    acc[i * 2 + 1] += (r * gr) >> 16;
    pos += step;
    if (pos >= end) {
      if (!b.looping) {
        StopAtEnd(b);
        return;
      }
      while (pos >= end) pos -= end;
    }
  }
  b.frame = pos >> 32;
  b.fraction = static_cast<std::uint32_t>(pos & 0xFFFFFFFFu);
}

}  // namespace

void BufferState::UpdateGains() {
  if (volume <= DSBVOLUME_MIN) {
    gain_left = gain_right = 0;
    return;
  }
  // Volume and pan count hundredths of a decibel: -2000 gives 0.1, stored as 6554. Pan only
  // attenuates the opposite side.
  double g = std::pow(10.0, volume / 2000.0);
  double l = g;
  double r = g;
  if (pan > 0) l *= std::pow(10.0, -pan / 2000.0);
  if (pan < 0) r *= std::pow(10.0, pan / 2000.0);
  gain_left = static_cast<std::int32_t>(std::lround(l * 65536.0));
  gain_right = static_cast<std::int32_t>(std::lround(r * 65536.0));
}

Mixer& Mixer::Get() {
  // Never destroyed: SDK singletons still release buffers while the process exits.
  static Mixer* mixer = new Mixer;
  return *mixer;
}

bool Mixer::ShouldFail(DirectSoundCall call) {
  int& count = fail_counts[static_cast<int>(call)];
  if (count == 0) return false;
  if (count > 0) --count;
  return true;
}

void Mixer::AnchorLocked() {
  anchored = true;
  last_ms = timeGetTime();
  elapsed_ms = 0;
  mixed_frames = 0;
}

void Mixer::CatchUpLocked() {
  if (sdl_output) return;
  if (!anchored) {
    AnchorLocked();
    return;
  }
  DWORD now = timeGetTime();
  DWORD delta = now - last_ms;
  // Unsigned subtraction survives the clock's wrap at 2^32, while a clock that steps back gives a
  // huge delta and re-anchors here.
  if (delta > kClockJumpMs) {
    AnchorLocked();
    return;
  }
  last_ms = now;
  elapsed_ms += delta;
  // Derived from the running total so that rounding never accumulates: ten 1 ms steps reach 441
  // frames, where adding 44 each time would give 440.
  std::uint64_t target = elapsed_ms * (kOutputRate / 100) / 10;
  if (target <= mixed_frames) return;
  std::vector<std::int16_t> chunk;
  while (mixed_frames < target) {
    std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkFrames, target - mixed_frames));
    chunk.resize(frames * 2);
    MixLocked(chunk.data(), frames);
    if (!capture_on) {
      mixed_frames += frames;
      continue;
    }
    // A full capture drops the newest samples, but mixing goes on so that play cursors still
    // follow the clock.
    std::size_t room = capture.size() < kMaxCaptureSamples ? kMaxCaptureSamples - capture.size() : 0;
    capture.insert(capture.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(room, chunk.size())));
    mixed_frames += frames;
  }
}

void Mixer::MixLocked(std::int16_t* out, std::size_t frames) {
  accumulator_.assign(frames * 2, 0);
  std::int32_t* acc = accumulator_.data();
  for (BufferState* state : buffers) {
    BufferState& b = *state;
    if (b.primary || !b.playing || b.lost || b.data.empty()) continue;
    int kind = b.format.nChannels * 100 + b.format.wBitsPerSample;
    switch (kind) {
      case 216: MixVoice<2, 16>(b, acc, frames); break;
      case 116: MixVoice<1, 16>(b, acc, frames); break;
      case 208: MixVoice<2, 8>(b, acc, frames); break;
      case 108: MixVoice<1, 8>(b, acc, frames); break;
      default: break;
    }
  }
  for (std::size_t i = 0; i < frames * 2; ++i) {
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[i], -32768, 32767));
  }
}

void Mixer::DeviceCreated() {
  std::unique_lock<std::mutex> guard(mutex);
  ++devices;
  if (devices != 1 || sdl_output || GetBackendKind() != BackendKind::kSdl) return;
  guard.unlock();
  // The SDL callback takes the mutex, so the output is opened without holding it.
  bool opened = OpenSdlOutput();
  guard.lock();
  if (opened) sdl_output = true;
}

void Mixer::DeviceReleased() {
  std::unique_lock<std::mutex> guard(mutex);
  --devices;
  if (devices != 0 || !sdl_output) return;
  sdl_output = false;
  // Closing waits for a running callback, which itself needs the mutex, so holding it here would
  // deadlock.
  guard.unlock();
  CloseSdlOutput();
  guard.lock();
  // Restarts the clock count, so time that SDL already played is not mixed again.
  AnchorLocked();
}

}  // namespace platform::dsound
