// The sound-device interface of the platform: device objects, primary and secondary buffers,
// played by our own software mixer (44.1 kHz, 16-bit, stereo). The sdl backend sends the mix
// to SDL audio; the headless backend mixes on demand against the millisecond clock into a
// capture that tests read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/com_classes.h"
#include "platform/kernel/win_types.h"

#pragma pack(push, 1)
// Exactly 18 bytes: readers copy 16 bytes of a file straight into its head.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;
using LPCGUID = const GUID*;

#define WAVE_FORMAT_PCM 1

struct DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
};
static_assert(sizeof(DSCAPS) == 96, "DSCAPS is 96 bytes");
using LPDSCAPS = DSCAPS*;

struct DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
};
using LPDSBCAPS = DSBCAPS*;

// Natural 64-bit size; the 32-bit figure 36 is accepted in dwSize as well.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
};
using LPDSBUFFERDESC = DSBUFFERDESC*;
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

struct DSBPOSITIONNOTIFY {
  DWORD dwOffset;
  HANDLE hEventNotify;
};
using LPCDSBPOSITIONNOTIFY = const DSBPOSITIONNOTIFY*;

// Results.
#define DS_OK (static_cast<HRESULT>(0))
#define DSERR_GENERIC E_FAIL
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_CONTROLUNAVAIL (static_cast<HRESULT>(0x8878001Eu))
#define DSERR_INVALIDCALL (static_cast<HRESULT>(0x88780032u))
#define DSERR_PRIOLEVELNEEDED (static_cast<HRESULT>(0x88780046u))
#define DSERR_BADFORMAT (static_cast<HRESULT>(0x88780064u))
#define DSERR_NODRIVER (static_cast<HRESULT>(0x88780078u))
#define DSERR_ALREADYINITIALIZED (static_cast<HRESULT>(0x88780082u))
#define DSERR_BUFFERLOST (static_cast<HRESULT>(0x88780096u))
#define DSERR_UNINITIALIZED (static_cast<HRESULT>(0x887800AAu))

// Device capability flags.
#define DSCAPS_PRIMARYMONO 0x00000001u
#define DSCAPS_PRIMARYSTEREO 0x00000002u
#define DSCAPS_PRIMARY8BIT 0x00000004u
#define DSCAPS_PRIMARY16BIT 0x00000008u
#define DSCAPS_CONTINUOUSRATE 0x00000010u
#define DSCAPS_EMULDRIVER 0x00000020u
#define DSCAPS_SECONDARYMONO 0x00000100u
#define DSCAPS_SECONDARYSTEREO 0x00000200u
#define DSCAPS_SECONDARY8BIT 0x00000400u
#define DSCAPS_SECONDARY16BIT 0x00000800u

// Cooperative levels.
#define DSSCL_NORMAL 0x00000001u
#define DSSCL_PRIORITY 0x00000002u
#define DSSCL_EXCLUSIVE 0x00000003u
#define DSSCL_WRITEPRIMARY 0x00000004u

// Buffer description flags.
#define DSBCAPS_PRIMARYBUFFER 0x00000001u
#define DSBCAPS_STATIC 0x00000002u
#define DSBCAPS_LOCHARDWARE 0x00000004u
#define DSBCAPS_LOCSOFTWARE 0x00000008u
#define DSBCAPS_CTRL3D 0x00000010u
#define DSBCAPS_CTRLFREQUENCY 0x00000020u
#define DSBCAPS_CTRLPAN 0x00000040u
#define DSBCAPS_CTRLVOLUME 0x00000080u
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100u
#define DSBCAPS_STICKYFOCUS 0x00004000u
#define DSBCAPS_GLOBALFOCUS 0x00008000u
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000u

#define DSBPLAY_LOOPING 0x00000001u

#define DSBSTATUS_PLAYING 0x00000001u
#define DSBSTATUS_BUFFERLOST 0x00000002u
#define DSBSTATUS_LOOPING 0x00000004u

#define DSBLOCK_FROMWRITECURSOR 0x00000001u
#define DSBLOCK_ENTIREBUFFER 0x00000002u

#define DSBFREQUENCY_ORIGINAL 0u
#define DSBFREQUENCY_MIN 100u
#define DSBFREQUENCY_MAX 200000u
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000

// Class and interface ids (own values).
inline constexpr GUID CLSID_DirectSound = {0x7a5c1d01, 0x3b21, 0x4e6a, {0x9d, 0x10, 0x54, 0x61, 0x6d, 0x73, 0x65, 0x01}};
inline constexpr GUID CLSID_DirectSound8 = {0x7a5c1d01, 0x3b21, 0x4e6a, {0x9d, 0x10, 0x54, 0x61, 0x6d, 0x73, 0x65, 0x08}};
inline constexpr GUID IID_IDirectSound = {0x7a5c1d02, 0x3b21, 0x4e6a, {0x9d, 0x10, 0x54, 0x61, 0x6d, 0x73, 0x65, 0x01}};
inline constexpr GUID IID_IDirectSound8 = {0x7a5c1d02, 0x3b21, 0x4e6a, {0x9d, 0x10, 0x54, 0x61, 0x6d, 0x73, 0x65, 0x08}};
inline constexpr GUID IID_IDirectSoundBuffer = {0x7a5c1d03, 0x3b21, 0x4e6a, {0x9d, 0x10, 0x54, 0x61, 0x6d, 0x73, 0x65, 0x01}};
inline constexpr GUID IID_IDirectSoundNotify = {0x7a5c1d04, 0x3b21, 0x4e6a, {0x9d, 0x10, 0x54, 0x61, 0x6d, 0x73, 0x65, 0x01}};

struct IDirectSoundBuffer : IUnknown {
  virtual HRESULT GetCaps(LPDSBCAPS caps) = 0;
  virtual HRESULT GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) = 0;
  virtual HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size_allocated, LPDWORD size_written) = 0;
  virtual HRESULT GetVolume(LPLONG volume) = 0;
  virtual HRESULT GetPan(LPLONG pan) = 0;
  virtual HRESULT GetFrequency(LPDWORD frequency) = 0;
  virtual HRESULT GetStatus(LPDWORD status) = 0;
  virtual HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                       DWORD flags) = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT SetFormat(LPCWAVEFORMATEX format) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT SetPan(LONG pan) = 0;
  virtual HRESULT SetFrequency(DWORD frequency) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) = 0;
  virtual HRESULT Restore() = 0;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

struct IDirectSoundNotify : IUnknown {
  virtual HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) = 0;
};
using LPDIRECTSOUNDNOTIFY = IDirectSoundNotify*;

struct IDirectSound : IUnknown {
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) = 0;
  virtual HRESULT GetCaps(LPDSCAPS caps) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
  virtual HRESULT Initialize(LPCGUID device) = 0;
};
using LPDIRECTSOUND = IDirectSound*;
using IDirectSound8 = IDirectSound;
using LPDIRECTSOUND8 = IDirectSound8*;

// Creates an initialised device object (the default device; `device` must be null).
HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* object, LPUNKNOWN outer);
HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* object, LPUNKNOWN outer);

namespace platform {
// The class behind CoCreateInstance(CLSID_DirectSound): an uninitialised device that answers
// IID_IDirectSound / IID_IDirectSound8 and needs Initialize before use.
HRESULT CreateDirectSoundInstance(REFIID iid, void** object);

// --- Test hooks ---------------------------------------------------------------------------

// Calls whose failure a test can force.
enum class DirectSoundCall { kCreate, kInitialize, kGetCaps, kSetCooperativeLevelPriority, kCreateSoundBuffer, kPlay };
// Makes the call fail `times` times (-1: always) with a failure result.
void FailDirectSoundCall(DirectSoundCall call, int times);

// What GetCaps reports about hardware buffers (default: 16-bit and stereo flags, 0 buffers).
void SetDirectSoundCaps(DWORD flags, DWORD max_hw_mixing_all_buffers);

// Marks a buffer (or every secondary buffer) lost; it stays lost through `restores_refused`
// further Restore calls, then the next Restore succeeds.
void LoseSoundBuffer(IDirectSoundBuffer* buffer, int restores_refused);
void LoseAllSoundBuffers(int restores_refused);

// Mixes everything up to the clock's now (headless; nothing to do when SDL pulls the mix).
void PumpSoundMixer();
// The mixed output since the last clear: interleaved left/right 16-bit samples, 44.1 kHz.
std::vector<std::int16_t> SoundCapture();
void ClearSoundCapture();
// Whether the headless mix is kept for SoundCapture (on at first and after a reset). The player
// never reads it and turns it off, or a long headless run would hold minutes of sound.
void SetSoundCapture(bool on);

// Mixes `frames` stereo frames of every playing buffer into `out` (no capture, no clock).
// The SDL callback and the benchmarks use it.
void MixSoundFrames(std::int16_t* out, std::size_t frames);

// A snapshot of one live buffer, for tests.
struct SoundBufferInfo {
  const IDirectSoundBuffer* buffer;
  bool primary;
  DWORD flags;
  WAVEFORMATEX format;
  DWORD bytes;
  LONG volume;
  LONG pan;
  DWORD frequency;
  bool playing;
  bool looping;
  bool lost;
  DWORD play_cursor;
  int plays;  // Play calls that succeeded
  int stops;  // Stop calls
};
std::vector<SoundBufferInfo> ListSoundBuffers();
bool GetSoundBufferInfo(const IDirectSoundBuffer* buffer, SoundBufferInfo* info);

// Live device objects (for leak checks in tests).
int LiveDirectSoundDevices();

// Clears every forced failure, the caps setting and the capture, and re-anchors the mixer
// to the clock (call after switching to the manual clock).
void ResetDirectSoundForTest();
}  // namespace platform
