// The sound interface every playable sound implements, and CSound, the sound object the game
// keeps: it can be opened on one file after another and follows the window's focus mute.
#pragma once

#include <string>

#include "app/window.h"
#include "platform/dsound/dsound.h"

namespace LumoGameSDK4th::Base::Sound {

class ISound {
 public:
  virtual bool Open(const char* name) = 0;
  virtual void Close() = 0;
  // start: seconds from the beginning.
  virtual bool Play(bool loop, double start) = 0;
  virtual bool Stop() = 0;
  virtual bool Pause() = 0;
  virtual bool Replay() = 0;
  virtual bool SetPosition(double seconds) = 0;
  virtual double GetPosition() = 0;
  // Hundredths of a decibel, -10000 (silent) .. 0 (full).
  virtual bool SetVolume(int volume) = 0;
  virtual int GetVolume() = 0;
  // -10000 (left) .. 10000 (right).
  virtual bool SetPan(int pan) = 0;
  virtual int GetPan() = 0;
  virtual bool SetFrequency(DWORD frequency) = 0;
  virtual DWORD GetFrequency() = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsPaused() = 0;
  virtual bool IsLoop() = 0;
  virtual double GetLength() = 0;
  virtual std::string GetFileName() = 0;
  virtual ~ISound() = default;
};

class CWaveSound;

// The sound object the game keeps. It reapplies its volume when the window is activated or
// deactivated, where it has been added to the window's message hooks.
class CSound : public ISound, public AppFrame::IWinMsgHook {
 public:
  // Plays in the window of the calling thread's application (none without one).
  CSound();
  ~CSound() override;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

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
  // Only stores the window; the next Open uses it.
  virtual void SetWindow(HWND window);

  // The window-message hook: WM_ACTIVATE and WM_ACTIVATEAPP set the stored volume again.
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  CWaveSound* GetWaveSound() const { return wave_; }

 private:
  HWND window_;
  CWaveSound* wave_ = nullptr;
  int volume_ = 0;
};

}  // namespace LumoGameSDK4th::Base::Sound
