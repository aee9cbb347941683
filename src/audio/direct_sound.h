// The sound device of a window, the registry that keeps one per window, the frame member that
// ties a device's life to the application frame, and the process-wide buffer configuration.
#pragma once

#include <atomic>
#include <vector>

#include "audio/direct_sound_buffer.h"
#include "core/critical_section.h"
#include "platform/dsound/dsound.h"

namespace LumoGameSDK4th::Base::Sound {

class CDirectSoundConfig {
 public:
  // Read without a lock after it is built; the flags are bytes written whole.
  struct _InnerConfig {
    std::atomic<BYTE> pan_control{1};
    std::atomic<BYTE> frequency_control{0};
    std::atomic<BYTE> global_focus{1};
    std::atomic<BYTE> hardware_mixing{0};
  };
  static _InnerConfig& GetInnerConfig();
};

class CDirectSound {
 public:
  explicit CDirectSound(HWND window);
  virtual ~CDirectSound();
  CDirectSound(const CDirectSound&) = delete;
  CDirectSound& operator=(const CDirectSound&) = delete;

  bool _Initialize();
  HWND GetWindow() const { return window_; }
  IDirectSound* GetInterface() const { return direct_sound_; }
  const DSCAPS& GetCaps() const { return caps_; }
  CDirectSoundPrimaryBuffer* GetPrimaryBuffer() const { return primary_; }

 private:
  bool _CreatePrimaryBuffer();
  void _ReleasePrimaryBuffer();
  void _Release();

  HWND window_;
  IDirectSound* direct_sound_ = nullptr;
  DSCAPS caps_{};
  CDirectSoundPrimaryBuffer* primary_ = nullptr;
  bool com_initialised_ = false;
};

class CDirectSoundManager {
 public:
  static CDirectSoundManager* GetInstance();

  CDirectSoundManager() = default;
  ~CDirectSoundManager();
  CDirectSoundManager(const CDirectSoundManager&) = delete;
  CDirectSoundManager& operator=(const CDirectSoundManager&) = delete;

  bool Initialize(HWND window);
  void Finalize(HWND window);
  CDirectSound* Find(HWND window);

 private:
  std::vector<CDirectSound*> devices_;
  Thread::CCriticalSection lock_;
};

// The application frame's sound member (AppFrame::CDirectSoundFrame) opens its window's device
// when the frame is built and finalises it when the frame goes. The base library cannot call
// this one, so the member calls two hooks that this library installs as the program starts,
// wherever the device code is linked in (any program that can open a sound).

}  // namespace LumoGameSDK4th::Base::Sound
