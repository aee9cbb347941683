// Wave sounds on a sound device: the base of the sounds that own a device buffer, the
// wrapper that picks a whole-file or a streamed sound by length, and the registry of live
// sounds per device.
#pragma once

#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "audio/direct_sound.h"
#include "audio/wave_sound.h"
#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Sound {

class IWaveSoundDSBase : public IWaveSound {
 public:
  // Builds the buffer from an opened audio file.
  virtual bool Create(const char* name, CAudioFile* file) = 0;
};

// Files shorter than this play whole from one buffer; longer ones are streamed.
inline constexpr double kStreamThresholdSeconds = 3.0;

class CWaveSoundDS : public IWaveSound {
 public:
  explicit CWaveSoundDS(CDirectSound* device);
  ~CWaveSoundDS() override;
  CWaveSoundDS(const CWaveSoundDS&) = delete;
  CWaveSoundDS& operator=(const CWaveSoundDS&) = delete;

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
  bool Restore() override;

  CDirectSound* GetDevice() const { return device_; }
  // The inner sound (null when closed); for tests.
  IWaveSoundDSBase* GetInner() const { return inner_; }

 private:
  bool _Create(const char* name);

  CDirectSound* device_;
  IWaveSoundDSBase* inner_ = nullptr;
};

class CWaveSoundDSManager {
 public:
  static CWaveSoundDSManager* GetInstance();

  void Register(CDirectSound* device, CWaveSoundDS* sound);
  void Unregister(CWaveSoundDS* sound);
  // Closes every live sound of the device; the sounds stay alive but closed.
  void ReleaseDevice(CDirectSound* device);

 private:
  struct Entry {
    CDirectSound* device;
    CWaveSoundDS* sound;
    bool alive;
  };
  std::vector<Entry> entries_;
  std::vector<Entry> added_during_pass_;
  bool in_pass_ = false;
  CWaveSoundDS* closing_ = nullptr;
  Thread::CCriticalSection lock_;
};

// The fade-out of Stop and Pause: about 20 ms from the current volume down to silence; the
// caller then stops the buffer and sets the volume back.
void RampVolumeDown(IDSoundBuffer* buffer);

}  // namespace LumoGameSDK4th::Base::Sound
