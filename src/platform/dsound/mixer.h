// Inside the sound-device stand-in: the buffers' state and the one mixer that plays them.
// One mutex guards all of it; a mixing step holds it for at most one step, and no caller of
// the stand-in holds it while it calls back into anything else.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/dsound.h"

namespace platform::dsound {

constexpr DWORD kOutputRate = 44100;
constexpr DWORD kMaxBufferBytes = 64u * 1024u * 1024u;
// The write cursor runs this far ahead of the play cursor (one mixing period).
constexpr DWORD kLeadMilliseconds = 20;

// A region handed out by Lock: the caller writes into a copy, Unlock writes it back, so the
// mixer never reads memory that another thread is writing.
struct LockedRegion {
  DWORD offset;
  DWORD bytes;
  std::unique_ptr<BYTE[]> copy;
};

struct BufferState {
  IDirectSoundBuffer* self = nullptr;
  const void* device = nullptr;
  bool detached = false;  // its device was released
  bool primary = false;
  DWORD flags = 0;
  WAVEFORMATEX format{};
  std::vector<BYTE> data;
  LONG volume = 0;
  LONG pan = 0;
  DWORD frequency = 0;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  int restores_refused = 0;
  std::uint64_t frame = 0;  // next frame the mixer takes
  std::uint32_t fraction = 0;  // sub-frame position when resampling, 1/2^32 frames
  std::int32_t gain_left = 65536;  // Q16
  std::int32_t gain_right = 65536;
  std::vector<LockedRegion> locks;
  int plays = 0;
  int stops = 0;

  DWORD Frames() const { return format.nBlockAlign ? static_cast<DWORD>(data.size() / format.nBlockAlign) : 0; }
  void UpdateGains();
};

class Mixer {
 public:
  static Mixer& Get();

  std::mutex mutex;
  std::vector<BufferState*> buffers;  // every live buffer, primary ones included
  int devices = 0;
  bool sdl_output = false;  // SDL pulls the mix; otherwise the clock drives it

  // Failure injection and reported caps.
  int fail_counts[6] = {0, 0, 0, 0, 0, 0};
  DWORD caps_flags = DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO;
  DWORD caps_hw_buffers = 0;

  // Clock-driven mixing: milliseconds since the anchor and frames mixed so far.
  bool anchored = false;
  DWORD last_ms = 0;
  std::uint64_t elapsed_ms = 0;
  std::uint64_t mixed_frames = 0;
  std::vector<std::int16_t> capture;
  bool capture_on = true;  // the player turns it off: nothing there reads it

  // Returns true when the forced failure of `call` fires now.
  bool ShouldFail(DirectSoundCall call);
  // Mixes up to the clock (no-op while SDL pulls). Needs the mutex.
  void CatchUpLocked();
  void AnchorLocked();
  // Mixes `frames` into `out`. Needs the mutex.
  void MixLocked(std::int16_t* out, std::size_t frames);

  void DeviceCreated();
  void DeviceReleased();

 private:
  Mixer() = default;
  std::vector<std::int32_t> accumulator_;
};

}  // namespace platform::dsound
