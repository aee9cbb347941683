/*
 * Provides DirectSound devices and buffers on top of one shared software mixer. A device creates
 * buffers, and each buffer registers its BufferState in the mixer's list; the interface methods
 * then read and change that state under the mixer's mutex. Most entry points first mix up to the
 * present, so a change applies from the moment of the call and not to sound that was already due.
 * The free functions after the classes create devices, force failures, lose buffers, capture the
 * mix and report on buffers.
 */
#include "platform/dsound/dsound.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/dsound/mixer.h"

using platform::DirectSoundCall;
using platform::dsound::BufferState;
using platform::dsound::LockedRegion;
using platform::dsound::Mixer;

namespace {

// The guard every entry point takes: the mixer's mutex, after mixing up to the clock.
class MixerGuard {
 public:
  // Members are built in declaration order, so the mutex is held before the body mixes. The mutex
  // is not recursive: code that holds a guard must not make a second one or call a method that
  // does, or it deadlocks.
  MixerGuard() : mixer_(Mixer::Get()), guard_(mixer_.mutex) { mixer_.CatchUpLocked(); }
  Mixer& mixer() { return mixer_; }

 private:
  Mixer& mixer_;
  std::lock_guard<std::mutex> guard_;
};

bool ValidPcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels != 1 && f.nChannels != 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  // The frame size must agree with the other fields: 16-bit stereo needs 2 x 16 / 8 = 4. The byte
  // rate is not checked.
  if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
  return f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// One buffer as the program sees it, a shell around the BufferState that the mixer's list points
// to. The destructor is private, so the object ends only through Release. When its device goes
// first, the object stays valid but is marked detached, and calls such as Play, Stop and Lock are
// refused.
class SoundBuffer final : public IDirectSoundBuffer {
 public:
  SoundBuffer(const void* device, bool primary) {
    state_.self = this;
    state_.device = device;
    state_.primary = primary;
    Mixer::Get().buffers.push_back(&state_);  // caller holds the mutex
  }

  BufferState& state() { return state_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IDirectSoundBuffer)) {
      AddRef();
      *object = static_cast<IDirectSoundBuffer*>(this);
      return S_OK;
    }
    // Position notification is not offered: callers take this as "no notify".
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      {
        // The mixer's list holds a bare pointer to state_, so the entry must leave under the mutex
        // before the object is deleted. Clearing the device's slot makes its next request for a
        // primary buffer build a new one instead of handing out a dead pointer.
        std::lock_guard<std::mutex> guard(Mixer::Get().mutex);
        auto& list = Mixer::Get().buffers;
        list.erase(std::remove(list.begin(), list.end(), &state_), list.end());
        if (primary_slot_ != nullptr) *primary_slot_ = nullptr;
      }
      delete this;
    }
    return left;
  }

  HRESULT GetCaps(LPDSBCAPS caps) override {
    MixerGuard g;
    if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = state_.flags;
    caps->dwBufferBytes = static_cast<DWORD>(state_.data.size());
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) override {
    MixerGuard g;
    if (state_.detached) return DSERR_INVALIDCALL;
    CursorsLocked(play_cursor, write_cursor);
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size_allocated, LPDWORD size_written) override {
    MixerGuard g;
    // A null format is a question about size: the caller learns how many bytes to allocate and
    // then calls again.
    if (format == nullptr) {
      if (size_written == nullptr) return DSERR_INVALIDPARAM;
      *size_written = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    // A caller with less room gets a shortened copy and the count really written, not an error.
    DWORD n = std::min<DWORD>(size_allocated, sizeof(WAVEFORMATEX));
    std::memcpy(format, &state_.format, n);
    if (size_written != nullptr) *size_written = n;
    return DS_OK;
  }

  HRESULT GetVolume(LPLONG volume) override {
    MixerGuard g;
    if (volume == nullptr) return DSERR_INVALIDPARAM;
    if (!(state_.flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = state_.volume;
    return DS_OK;
  }

  HRESULT GetPan(LPLONG pan) override {
    MixerGuard g;
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    if (!(state_.flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    *pan = state_.pan;
    return DS_OK;
  }

  HRESULT GetFrequency(LPDWORD frequency) override {
    MixerGuard g;
    if (frequency == nullptr) return DSERR_INVALIDPARAM;
    if (!(state_.flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    *frequency = state_.frequency;
    return DS_OK;
  }

  HRESULT GetStatus(LPDWORD status) override {
    MixerGuard g;
    if (status == nullptr) return DSERR_INVALIDPARAM;
    if (state_.lost) {
      *status = DSBSTATUS_BUFFERLOST;
      return DS_OK;
    }
    *status = 0;
    if (state_.playing) *status = DSBSTATUS_PLAYING | (state_.looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
  }

  // The caller gets private copies of the locked ranges, not the ring's own memory, and nothing it
  // writes reaches the ring until Unlock. The state checks come first, so a lost buffer answers
  // DSERR_BUFFERLOST even when the arguments are bad.
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
               DWORD flags) override {
    MixerGuard g;
    if (state_.detached) return DSERR_INVALIDCALL;
    if (state_.primary) return DSERR_PRIOLEVELNEEDED;
    if (state_.lost) return DSERR_BUFFERLOST;
    if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
    DWORD size = static_cast<DWORD>(state_.data.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
      offset = 0;
      bytes = size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
      // The write cursor replaces the offset that was passed in, while the byte count is kept.
      CursorsLocked(nullptr, &offset);
    }
    // A size of 0 or beyond the ring, or an offset outside it, is refused, not clamped.
    if (bytes == 0 || bytes > size || offset >= size) return DSERR_INVALIDPARAM;
    // A range that runs past the end continues at the start: in a 1000-byte ring, 200 bytes from
    // 900 become 100 at 900 and 100 at 0.
    DWORD first = std::min(bytes, size - offset);
    DWORD second = bytes - first;
    // Checked before the first Hand, so a refused call leaves no region behind in the list of
    // locks.
    if (second != 0 && (part2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;
    *part1 = Hand(offset, first);
    *bytes1 = first;
    if (part2 != nullptr) *part2 = second ? Hand(0, second) : nullptr;
    if (bytes2 != nullptr) *bytes2 = second;
    return DS_OK;
  }

  // The position is not touched: a stopped buffer resumes where it was, and a call on a playing
  // one only updates the looping flag. The first two arguments are ignored.
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    MixerGuard g;
    if (state_.detached) return DSERR_INVALIDCALL;
    if (state_.lost) return DSERR_BUFFERLOST;
    if (g.mixer().ShouldFail(DirectSoundCall::kPlay)) return DSERR_GENERIC;
    if (state_.primary && !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    state_.playing = true;
    state_.looping = (flags & DSBPLAY_LOOPING) != 0;
    ++state_.plays;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position) override {
    MixerGuard g;
    if (state_.detached) return DSERR_INVALIDCALL;
    if (state_.primary) return DSERR_INVALIDCALL;
    if (position >= state_.data.size()) return DSERR_INVALIDPARAM;
    // Whole sample frames only: an offset inside a frame would swap bytes and channels.
    state_.frame = position / state_.format.nBlockAlign;
    state_.fraction = 0;
    return DS_OK;
  }

  HRESULT SetFormat(LPCWAVEFORMATEX format) override {
    MixerGuard g;
    if (!state_.primary) return DSERR_INVALIDCALL;
    if (format == nullptr || !ValidPcm(*format)) return DSERR_BADFORMAT;
    // The level is read through the pointer at the time of the call, so a SetCooperativeLevel made
    // after the primary buffer was created still counts.
    if (primary_level_ != nullptr && *primary_level_ < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    // The mix stays 44.1 kHz stereo 16-bit whatever the primary format says.
    state_.format = *format;
    return DS_OK;
  }

  HRESULT SetVolume(LONG volume) override {
    MixerGuard g;
    if (!(state_.flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    // Values out of range are refused and the old volume stays, so callers that want clamping do
    // it themselves, as MovieSound does.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    state_.volume = volume;
    // The gains depend on volume and pan together, so both setters work them out again.
    state_.UpdateGains();
    return DS_OK;
  }

  HRESULT SetPan(LONG pan) override {
    MixerGuard g;
    if (!(state_.flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    state_.pan = pan;
    state_.UpdateGains();
    return DS_OK;
  }

  HRESULT SetFrequency(DWORD frequency) override {
    MixerGuard g;
    if (!(state_.flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // Replaced before the range check, because this constant is 0 and would fall below the
    // minimum.
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = state_.format.nSamplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    state_.frequency = frequency;
    return DS_OK;
  }

  HRESULT Stop() override {
    MixerGuard g;
    if (state_.detached) return DSERR_INVALIDCALL;
    state_.playing = false;
    ++state_.stops;
    return DS_OK;
  }

  // Regions are found by the pointers Lock handed out, so the caller must pass those same pointers
  // back. A pointer that is unknown or already unlocked is refused.
  HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    MixerGuard g;
    if (part1 == nullptr) return DSERR_INVALIDPARAM;
    if (!Take(part1, bytes1)) return DSERR_INVALIDPARAM;
    if (part2 != nullptr && !Take(part2, bytes2)) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  HRESULT Restore() override {
    MixerGuard g;
    if (state_.detached) return DSERR_INVALIDCALL;
    if (!state_.lost) return DS_OK;
    // Each refused call uses up one refusal: with a count of 2, two calls fail and the third
    // restores the buffer.
    if (state_.restores_refused > 0) {
      --state_.restores_refused;
      return DSERR_BUFFERLOST;
    }
    // Back stopped, at position 0, with its memory zeroed.
    state_.lost = false;
    state_.playing = false;
    state_.looping = false;
    state_.frame = 0;
    state_.fraction = 0;
    std::fill(state_.data.begin(), state_.data.end(), BYTE{0});
    return DS_OK;
  }

  // Set for a primary buffer while its device lives: the device's cooperative level, which
  // SetFormat checks, and the device's pointer to it, cleared when the buffer goes.
  const DWORD* primary_level_ = nullptr;
  SoundBuffer** primary_slot_ = nullptr;

 private:
  ~SoundBuffer() override = default;

  // The caller holds the mutex, and either pointer may be null. Both cursors are byte offsets on a
  // frame boundary. They are equal while the buffer is stopped, and both are 0 for a primary
  // buffer, which has no data of its own here.
  void CursorsLocked(LPDWORD play_cursor, LPDWORD write_cursor) const {
    DWORD play = 0;
    DWORD write = 0;
    if (!state_.primary && !state_.data.empty()) {
      DWORD align = state_.format.nBlockAlign;
      DWORD frames = state_.Frames();
      play = static_cast<DWORD>(state_.frame) * align;
      write = play;
      if (state_.playing) {
        // The cap keeps the write cursor from going a full lap in a small ring: with 10 frames,
        // play at 8 and the lead cut to 9, write lands on frame 7, just behind play.
        // CreateSoundBuffer refuses less than one frame, so frames - 1 cannot wrap below zero.
        DWORD lead = std::min<DWORD>(state_.frequency * platform::dsound::kLeadMilliseconds / 1000, frames - 1);
        write = static_cast<DWORD>((state_.frame + lead) % frames) * align;
      }
    }
    if (play_cursor != nullptr) *play_cursor = play;
    if (write_cursor != nullptr) *write_cursor = write;
  }

  // The copy starts with the ring's present bytes, so whatever the caller leaves alone is written
  // back as it was when locked.
  LPVOID Hand(DWORD offset, DWORD bytes) {
    LockedRegion region{offset, bytes, std::make_unique<BYTE[]>(bytes)};
    std::memcpy(region.copy.get(), state_.data.data() + offset, bytes);
    // The pointer stays good after the move below, since moving the region hands over ownership of
    // the heap block without relocating it.
    LPVOID p = region.copy.get();
    state_.locks.push_back(std::move(region));
    return p;
  }

  bool Take(LPVOID p, DWORD bytes) {
    auto it = std::find_if(state_.locks.begin(), state_.locks.end(),
                           [&](const LockedRegion& r) { return r.copy.get() == p; });
    if (it == state_.locks.end()) return false;
    // Writes into a buffer that was lost meanwhile are dropped, as its memory was.
    if (!state_.lost) std::memcpy(state_.data.data() + it->offset, it->copy.get(), std::min(bytes, it->bytes));
    state_.locks.erase(it);
    return true;
  }

  std::atomic<ULONG> refs_{1};
  BufferState state_;
};

// Device and buffers hold no references to each other. A buffer keeps the device's address only to
// be matched against, and the device keeps a plain pointer to its primary buffer, so either side
// may be released first and each clears what the other would still use.
class Device final : public IDirectSound {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IDirectSound) || IsEqualGUID(iid, IID_IDirectSound8)) {
      AddRef();
      *object = static_cast<IDirectSound*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      bool was_initialised;
      {
        MixerGuard g;
        // Its buffers fall silent and refuse further work, as when the device goes.
        for (BufferState* b : g.mixer().buffers) {
          if (b->device != this) continue;
          b->detached = true;
          b->playing = false;
        }
        // Both links point into this device. Without this, a primary buffer released later would
        // write its null into freed memory.
        if (primary_ != nullptr) {
          primary_->primary_level_ = nullptr;
          primary_->primary_slot_ = nullptr;
        }
        was_initialised = initialised_;
      }
      // Balances the DeviceCreated call in Initialize, so a device that was never initialised
      // skips it. Both calls are made after the guard has gone out of scope.
      if (was_initialised) Mixer::Get().DeviceReleased();
      delete this;
    }
    return left;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override {
    MixerGuard g;
    if (buffer == nullptr) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (!initialised_) return DSERR_UNINITIALIZED;
    if (desc == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
    if (desc->dwSize != 36 && desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (g.mixer().ShouldFail(DirectSoundCall::kCreateSoundBuffer)) return DSERR_OUTOFMEMORY;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
      // A device has one primary buffer at a time. A further request gets the same object with one
      // more reference, and the flags in the new description are ignored.
      if (primary_ != nullptr) {
        primary_->AddRef();
        *buffer = primary_;
        return DS_OK;
      }
      auto* p = new SoundBuffer(this, true);
      p->state().flags = desc->dwFlags;
      p->state().format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
      p->primary_level_ = &level_;
      p->primary_slot_ = &primary_;
      primary_ = p;
      *buffer = p;
      return DS_OK;
    }
    if (desc->lpwfxFormat == nullptr || !ValidPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    // Any size of at least one frame; a trailing partial frame is kept but never played.
    DWORD bytes = desc->dwBufferBytes;
    // ValidPcm has already fixed the frame size at 1, 2 or 4 bytes, so this check also rules out
    // an empty buffer.
    if (bytes < f.nBlockAlign || bytes > platform::dsound::kMaxBufferBytes) return DSERR_INVALIDPARAM;
    auto* b = new SoundBuffer(this, false);
    BufferState& s = b->state();
    s.flags = desc->dwFlags;
    s.format = f;
    s.format.cbSize = 0;
    // A new buffer must be silent until it is written: 8-bit PCM is unsigned and rests at 0x80,
    // while 16-bit PCM is signed and rests at 0.
    s.data.assign(bytes, f.wBitsPerSample == 8 ? BYTE{0x80} : BYTE{0});
    s.frequency = f.nSamplesPerSec;
    *buffer = b;
    return DS_OK;
  }

  HRESULT GetCaps(LPDSCAPS caps) override {
    MixerGuard g;
    if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    if (!initialised_) return DSERR_UNINITIALIZED;
    if (g.mixer().ShouldFail(DirectSoundCall::kGetCaps)) return DSERR_GENERIC;
    std::memset(caps, 0, sizeof(DSCAPS));
    // The memset wiped the size the caller had filled in, so it is put back.
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO |
                    DSCAPS_SECONDARY8BIT | g.mixer().caps_flags;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    caps->dwMaxHwMixingAllBuffers = g.mixer().caps_hw_buffers;
    caps->dwMaxHwMixingStaticBuffers = g.mixer().caps_hw_buffers;
    caps->dwMaxHwMixingStreamingBuffers = g.mixer().caps_hw_buffers;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    MixerGuard g;
    if (!initialised_) return DSERR_UNINITIALIZED;
    if (window == nullptr || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    // The forced failure touches only priority and higher levels, so a program can still fall back
    // to the normal level. A refused call leaves the earlier level in force.
    if (level >= DSSCL_PRIORITY && g.mixer().ShouldFail(DirectSoundCall::kSetCooperativeLevelPriority)) {
      return DSERR_GENERIC;
    }
    level_ = level;
    return DS_OK;
  }

  // Works once per device, and only for the default device: any other identifier is answered as a
  // missing driver. Until it succeeds, creating buffers, reading caps and setting the level return
  // DSERR_UNINITIALIZED.
  HRESULT Initialize(LPCGUID device) override {
    {
      MixerGuard g;
      if (initialised_) return DSERR_ALREADYINITIALIZED;
      if (device != nullptr) return DSERR_NODRIVER;
      if (g.mixer().ShouldFail(DirectSoundCall::kInitialize)) return DSERR_NODRIVER;
      initialised_ = true;
    }
    Mixer::Get().DeviceCreated();
    return DS_OK;
  }

 private:
  ~Device() = default;

  std::atomic<ULONG> refs_{1};
  bool initialised_ = false;
  DWORD level_ = 0;
  SoundBuffer* primary_ = nullptr;
};

// The device class is reached through CoCreateInstance.
[[maybe_unused]] const bool kRegistered =
    platform::RegisterComClass(CLSID_DirectSound, &platform::CreateDirectSoundInstance) &&
    platform::RegisterComClass(CLSID_DirectSound8, &platform::CreateDirectSoundInstance);

}  // namespace

// Creates and initialises in one go, unlike CreateDirectSoundInstance, whose callers must call
// Initialize themselves. If that step fails, the only reference is dropped, which deletes the
// device, and the caller's pointer stays null.
HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* object, LPUNKNOWN outer) {
  if (object == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
  *object = nullptr;
  IDirectSound* ds = nullptr;
  HRESULT hr = platform::CreateDirectSoundInstance(IID_IDirectSound, reinterpret_cast<void**>(&ds));
  if (FAILED(hr)) return hr;
  hr = ds->Initialize(device);
  if (FAILED(hr)) {
    ds->Release();
    return hr;
  }
  *object = ds;
  return DS_OK;
}

HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* object, LPUNKNOWN outer) {
  return DirectSoundCreate(device, object, outer);
}

namespace platform {

HRESULT CreateDirectSoundInstance(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  {
    // The guard must end before the Release below, which takes the mutex itself when it drops the
    // last reference.
    MixerGuard g;
    if (g.mixer().ShouldFail(DirectSoundCall::kCreate)) return DSERR_NODRIVER;
  }
  auto* device = new Device;
  HRESULT hr = device->QueryInterface(iid, object);
  // Drops the reference the device was born with. With a known interface the count goes 1, 2, 1
  // and the caller owns the one left; with an unknown one it goes 1, 0 and the device is deleted
  // here.
  device->Release();
  return hr;
}

// Sets how often the given call is to fail. A new count replaces what was left of the old one and
// is not added to it.
void FailDirectSoundCall(DirectSoundCall call, int times) {
  std::lock_guard<std::mutex> guard(Mixer::Get().mutex);
  Mixer::Get().fail_counts[static_cast<int>(call)] = times;
}

void SetDirectSoundCaps(DWORD flags, DWORD max_hw_mixing_all_buffers) {
  std::lock_guard<std::mutex> guard(Mixer::Get().mutex);
  Mixer::Get().caps_flags = flags;
  Mixer::Get().caps_hw_buffers = max_hw_mixing_all_buffers;
}

namespace {
// The caller holds the mutex. Position and looping stay as they are until Restore resets them.
void Lose(BufferState& b, int restores_refused) {
  b.lost = true;
  b.playing = false;
  b.restores_refused = restores_refused;
}
}  // namespace

void LoseSoundBuffer(IDirectSoundBuffer* buffer, int restores_refused) {
  MixerGuard g;
  // Only addresses are compared, so a pointer to a buffer that is already gone matches nothing and
  // is not followed.
  for (BufferState* b : g.mixer().buffers) {
    if (b->self == buffer) Lose(*b, restores_refused);
  }
}

void LoseAllSoundBuffers(int restores_refused) {
  MixerGuard g;
  for (BufferState* b : g.mixer().buffers) {
    if (!b->primary) Lose(*b, restores_refused);
  }
}

// The guard's constructor does all the work, mixing up to the present; the lock is dropped again
// at once.
void PumpSoundMixer() { MixerGuard g; }

// Returns a copy made while the mutex is held, so the caller can read it while mixing goes on.
std::vector<std::int16_t> SoundCapture() {
  MixerGuard g;
  return g.mixer().capture;
}

void ClearSoundCapture() {
  MixerGuard g;
  g.mixer().capture.clear();
}

// The guard catches up before the flag changes, so sound that was due earlier is still handled
// under the old setting.
void SetSoundCapture(bool on) {
  MixerGuard g;
  g.mixer().capture_on = on;
  if (!on) g.mixer().capture.clear();
}

// Takes the plain lock and not MixerGuard, so no catch-up by the clock comes before the frames
// asked for here.
void MixSoundFrames(std::int16_t* out, std::size_t frames) {
  std::lock_guard<std::mutex> guard(Mixer::Get().mutex);
  Mixer::Get().MixLocked(out, frames);
}

namespace {
SoundBufferInfo Describe(const BufferState& b) {
  SoundBufferInfo info{};
  info.buffer = b.self;
  info.primary = b.primary;
  info.flags = b.flags;
  info.format = b.format;
  info.bytes = static_cast<DWORD>(b.data.size());
  info.volume = b.volume;
  info.pan = b.pan;
  info.frequency = b.frequency;
  info.playing = b.playing;
  info.looping = b.looping;
  info.lost = b.lost;
  // The state counts frames but the report is in bytes: frame 100 of a 16-bit stereo buffer gives
  // 400.
  info.play_cursor = static_cast<DWORD>(b.frame) * b.format.nBlockAlign;
  info.plays = b.plays;
  info.stops = b.stops;
  return info;
}
}  // namespace

// The entries are snapshots and hold no references, so a listed buffer may be gone by the time the
// caller looks at its pointer.
std::vector<SoundBufferInfo> ListSoundBuffers() {
  MixerGuard g;
  std::vector<SoundBufferInfo> list;
  for (const BufferState* b : g.mixer().buffers) list.push_back(Describe(*b));
  return list;
}

// False means the buffer is no longer registered, and info is then left untouched.
bool GetSoundBufferInfo(const IDirectSoundBuffer* buffer, SoundBufferInfo* info) {
  MixerGuard g;
  for (const BufferState* b : g.mixer().buffers) {
    if (b->self != buffer) continue;
    *info = Describe(*b);
    return true;
  }
  return false;
}

int LiveDirectSoundDevices() {
  std::lock_guard<std::mutex> guard(Mixer::Get().mutex);
  return Mixer::Get().devices;
}

// Returns forced failures, caps and capture to their defaults, with capture switched on. Buffers
// and devices that are still alive are not released, and the plain lock means no catch-up mixing
// runs first.
void ResetDirectSoundForTest() {
  Mixer& m = Mixer::Get();
  std::lock_guard<std::mutex> guard(m.mutex);
  for (int& count : m.fail_counts) count = 0;
  m.caps_flags = DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO;
  m.caps_hw_buffers = 0;
  m.capture.clear();
  m.capture_on = true;
  m.AnchorLocked();
}

}  // namespace platform
