/*
 * Wraps a DirectSound buffer so that each operation takes the object's lock, checks that device
 * and buffer exist, and turns the HRESULT into a bool or a three-way result. Create and
 * CreatePrimary first release what was held, then build a new buffer; until one succeeds, the
 * other operations fail quietly. The device is borrowed and must outlive the wrapper, while the
 * buffer and notify interfaces are owned and dropped by Release. Methods call each other with the
 * lock held, so it must be recursive.
 */
#include "audio/direct_sound_buffer.h"

#include <cstring>

#include "audio/direct_sound.h"

namespace LumoGameSDK4th::Base::Sound {

using Thread::CCriticalLock;

namespace {
// Keeps a lost buffer apart from other failures, since a lost one can be brought back with
// Restore.
int Tristate(HRESULT hr) {
  if (hr == DS_OK) return 1;
  if (hr == DSERR_BUFFERLOST) return -1;
  return 0;
}
}  // namespace

CDirectSoundBuffer::CDirectSoundBuffer(CDirectSound* device) : device_(device) {}

// The qualified name states that this class's own Release runs, as virtual dispatch no longer
// reaches derived classes in a destructor.
CDirectSoundBuffer::~CDirectSoundBuffer() { CDirectSoundBuffer::Release(); }

bool CDirectSoundBuffer::_Ready() const {
  return device_ != nullptr && device_->GetInterface() != nullptr && buffer_ != nullptr;
}

bool CDirectSoundBuffer::Create(const WAVEFORMATEX* format, DWORD size, bool notify) {
  CCriticalLock lock(lock_);
  Release();
  if (device_ == nullptr || device_->GetInterface() == nullptr || format == nullptr) return false;
  const CDirectSoundConfig::_InnerConfig& config = CDirectSoundConfig::GetInnerConfig();
  // The descriptor takes a non-const pointer, so it gets a local copy instead of the caller's
  // record.
  WAVEFORMATEX f = *format;
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwBufferBytes = size;
  desc.lpwfxFormat = &f;
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME;
  // DirectSound fixes these abilities at creation: with frequency_control at 0, a later
  // SetFrequency on this buffer returns false.
  if (config.pan_control) desc.dwFlags |= DSBCAPS_CTRLPAN;
  if (config.frequency_control) desc.dwFlags |= DSBCAPS_CTRLFREQUENCY;
  if (config.global_focus) desc.dwFlags |= DSBCAPS_GLOBALFOCUS;
  if (!config.hardware_mixing) desc.dwFlags |= DSBCAPS_LOCSOFTWARE;
  if (notify) desc.dwFlags |= DSBCAPS_CTRLPOSITIONNOTIFY;
  IDirectSoundBuffer* buffer = nullptr;
  if (device_->GetInterface()->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) return false;
  buffer_ = buffer;
  if (notify) {
    void* n = nullptr;
    // Failing to get the notify interface does not fail Create; GetNotify then returns null, which
    // callers should check.
    if (buffer_->QueryInterface(IID_IDirectSoundNotify, &n) == S_OK) notify_ = static_cast<IDirectSoundNotify*>(n);
  }
  // A fresh buffer starts silent.
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  // From here on a failure must release the buffer, or _Ready would accept one whose contents were
  // never cleared.
  if (buffer_->Lock(0, size, &p1, &n1, &p2, &n2, 0) != DS_OK) {
    Release();
    return false;
  }
  if (p1 != nullptr) std::memset(p1, 0, n1);
  if (p2 != nullptr) std::memset(p2, 0, n2);
  if (buffer_->Unlock(p1, n1, p2, n2) != DS_OK) {
    Release();
    return false;
  }
  return true;
}

void CDirectSoundBuffer::Release() {
  CCriticalLock lock(lock_);
  // Pointers are nulled as they are released, so repeated calls, as from Create and then the
  // destructor, are harmless.
  if (notify_ != nullptr) {
    notify_->Release();
    notify_ = nullptr;
  }
  if (buffer_ != nullptr) {
    buffer_->Release();
    buffer_ = nullptr;
  }
}

bool CDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetFormat(format) == DS_OK;
}

bool CDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) {
  CCriticalLock lock(lock_);
  DWORD written = 0;
  return _Ready() && buffer_->GetFormat(format, sizeof(WAVEFORMATEX), &written) == DS_OK;
}

bool CDirectSoundBuffer::SetVolume(LONG volume) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetVolume(volume) == DS_OK;
}

bool CDirectSoundBuffer::GetVolume(LONG* volume) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->GetVolume(volume) == DS_OK;
}

bool CDirectSoundBuffer::SetPan(LONG pan) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetPan(pan) == DS_OK;
}

bool CDirectSoundBuffer::GetPan(LONG* pan) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->GetPan(pan) == DS_OK;
}

bool CDirectSoundBuffer::SetFrequency(DWORD frequency) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetFrequency(frequency) == DS_OK;
}

bool CDirectSoundBuffer::GetFrequency(DWORD* frequency) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->GetFrequency(frequency) == DS_OK;
}

bool CDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->SetCurrentPosition(position) == DS_OK;
}

bool CDirectSoundBuffer::GetCurrentPosition(DWORD* play_cursor, DWORD* write_cursor) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->GetCurrentPosition(play_cursor, write_cursor) == DS_OK;
}

int CDirectSoundBuffer::Play(bool loop) {
  CCriticalLock lock(lock_);
  if (!_Ready()) return 0;
  // A result of -1 tells the caller to Restore the buffer and fill it again before playing.
  return Tristate(buffer_->Play(0, 0, loop ? DSBPLAY_LOOPING : 0));
}

bool CDirectSoundBuffer::Stop() {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->Stop() == DS_OK;
}

int CDirectSoundBuffer::Lock(DWORD offset, DWORD size, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2) {
  CCriticalLock lock(lock_);
  if (!_Ready()) return 0;
  // A range past the buffer's end comes back in two parts: 300 bytes at offset 900 of a 1000-byte
  // buffer give 100 and then 200 from the start. The critical section ends with this call, so it
  // does not cover the caller's writes before Unlock.
  return Tristate(buffer_->Lock(offset, size, part1, bytes1, part2, bytes2, 0));
}

bool CDirectSoundBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
  CCriticalLock lock(lock_);
  return _Ready() && buffer_->Unlock(part1, bytes1, part2, bytes2) == DS_OK;
}

int CDirectSoundBuffer::GetStatus(DWORD* status) {
  CCriticalLock lock(lock_);
  if (!_Ready() || status == nullptr) return 0;
  if (buffer_->GetStatus(status) != DS_OK) return 0;
  // The call itself can succeed on a lost buffer, so the loss is read from the status bits.
  return (*status & DSBSTATUS_BUFFERLOST) ? -1 : 1;
}

int CDirectSoundBuffer::Restore() {
  CCriticalLock lock(lock_);
  if (!_Ready()) return 0;
  // Restoring brings back the memory, not the samples; the caller has to write them again.
  return Tristate(buffer_->Restore());
}

IDirectSoundNotify* CDirectSoundBuffer::GetNotify() {
  CCriticalLock lock(lock_);
  // No reference is added: the pointer belongs to the wrapper and dies with Release or the next
  // Create.
  return notify_;
}

bool CDirectSoundPrimaryBuffer::CreatePrimary(const WAVEFORMATEX* format) {
  Thread::CCriticalLock lock(lock_);
  Release();
  if (device_ == nullptr || device_->GetInterface() == nullptr) return false;
  // DirectSound wants no size and no format in a primary buffer's descriptor, so both stay zero
  // and the format is set afterwards.
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* buffer = nullptr;
  if (device_->GetInterface()->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) return false;
  // Must be stored before SetFormat, which refuses to work while buffer_ is null.
  buffer_ = buffer;
  if (!SetFormat(format)) {
    Release();
    return false;
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Sound
