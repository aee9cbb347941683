// A sound object that may be driven from several threads: every operation holds its lock.
#pragma once

#include "audio/sound.h"
#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Sound {

// CSoundEx holds its own fade lock when it calls into this class, so the order is fade lock first,
// then this one. Code holding this lock must not call a method that takes the fade lock, or two
// threads can block each other.
class CSharedSound : public CSound {
 public:
  CSharedSound() = default;
  ~CSharedSound() override;

  bool Open(const char* name) override;
  void Close() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetPosition(double seconds) override;
  double GetPosition() override;
  bool SetVolume(int volume) override;
  int GetVolume() override;
  bool SetPan(int pan) override;
  int GetPan() override;
  bool SetFrequency(DWORD frequency) override;
  DWORD GetFrequency() override;
  bool IsPlaying() override;
  bool IsPaused() override;
  bool IsLoop() override;
  double GetLength() override;
  std::string GetFileName() override;
  void SetWindow(HWND window) override;

 protected:
  // One lock for each object, so different sounds do not wait for one another here.
  Thread::CCriticalSection shared_lock_;
};

}  // namespace LumoGameSDK4th::Base::Sound
