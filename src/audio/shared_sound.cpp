/*
 * Serializes a sound object for use from several threads: each method takes shared_lock_ for its
 * whole body and then calls the CSound version by its qualified name. The qualified call skips
 * virtual dispatch, so an override in a derived class is not entered again from here. One call is
 * atomic by itself, but a sequence of calls is not.
 */
#include "audio/shared_sound.h"

namespace LumoGameSDK4th::Base::Sound {

using Thread::CCriticalLock;

CSharedSound::~CSharedSound() {
  // The wave is closed here because shared_lock_ is destroyed before the CSound destructor runs;
  // that destructor then finds no wave left to delete.
  CCriticalLock lock(shared_lock_);
  CSound::Close();
}

bool CSharedSound::Open(const char* name) {
  CCriticalLock lock(shared_lock_);
  return CSound::Open(name);
}

void CSharedSound::Close() {
  CCriticalLock lock(shared_lock_);
  CSound::Close();
}

bool CSharedSound::Play(bool loop, double start) {
  CCriticalLock lock(shared_lock_);
  return CSound::Play(loop, start);
}

bool CSharedSound::Stop() {
  CCriticalLock lock(shared_lock_);
  return CSound::Stop();
}

bool CSharedSound::Pause() {
  CCriticalLock lock(shared_lock_);
  return CSound::Pause();
}

bool CSharedSound::Replay() {
  CCriticalLock lock(shared_lock_);
  return CSound::Replay();
}

bool CSharedSound::SetPosition(double seconds) {
  CCriticalLock lock(shared_lock_);
  return CSound::SetPosition(seconds);
}

double CSharedSound::GetPosition() {
  CCriticalLock lock(shared_lock_);
  return CSound::GetPosition();
}

bool CSharedSound::SetVolume(int volume) {
  CCriticalLock lock(shared_lock_);
  return CSound::SetVolume(volume);
}

int CSharedSound::GetVolume() {
  CCriticalLock lock(shared_lock_);
  return CSound::GetVolume();
}

bool CSharedSound::SetPan(int pan) {
  CCriticalLock lock(shared_lock_);
  return CSound::SetPan(pan);
}

int CSharedSound::GetPan() {
  CCriticalLock lock(shared_lock_);
  return CSound::GetPan();
}

bool CSharedSound::SetFrequency(DWORD frequency) {
  CCriticalLock lock(shared_lock_);
  return CSound::SetFrequency(frequency);
}

DWORD CSharedSound::GetFrequency() {
  CCriticalLock lock(shared_lock_);
  return CSound::GetFrequency();
}

// The answer can be out of date once the lock is released. Code that acts on it needs a lock of
// its own around both steps.
bool CSharedSound::IsPlaying() {
  CCriticalLock lock(shared_lock_);
  return CSound::IsPlaying();
}

bool CSharedSound::IsPaused() {
  CCriticalLock lock(shared_lock_);
  return CSound::IsPaused();
}

bool CSharedSound::IsLoop() {
  CCriticalLock lock(shared_lock_);
  return CSound::IsLoop();
}

double CSharedSound::GetLength() {
  CCriticalLock lock(shared_lock_);
  return CSound::GetLength();
}

// The string is returned by value and built before the lock is released, so the caller holds no
// reference into the wave.
std::string CSharedSound::GetFileName() {
  CCriticalLock lock(shared_lock_);
  return CSound::GetFileName();
}

// Open reads the window under the same lock, so it cannot change halfway through an open.
void CSharedSound::SetWindow(HWND window) {
  CCriticalLock lock(shared_lock_);
  CSound::SetWindow(window);
}

}  // namespace LumoGameSDK4th::Base::Sound
