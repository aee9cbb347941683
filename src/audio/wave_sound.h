// The wave-sound interface (a sound with a device buffer that can be rebuilt after a loss)
// and CWaveSound, the entry of the process-wide table that mutes every sound while the game
// window is in the background.
#pragma once

#include "audio/sound.h"

namespace LumoGameSDK4th::Base::Sound {

class CWaveSoundDS;

class IWaveSound : public ISound {
 public:
  // Rebuilds a lost buffer and carries the sound's state over.
  virtual bool Restore() = 0;
};

class CWaveSound : public IWaveSound {
 public:
  static constexpr int kTableSize = 100000;

  explicit CWaveSound(HWND window);
  ~CWaveSound() override;
  CWaveSound(const CWaveSound&) = delete;
  CWaveSound& operator=(const CWaveSound&) = delete;

  bool Open(const char* name) override;
  void Close() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetPosition(double seconds) override;
  double GetPosition() override;
  // Kept as the stored volume; the buffer gets it only while the game is audible.
  bool SetVolume(int volume) override;
  // The buffer's volume (so -10000 while muted).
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

  CWaveSoundDS* GetInner() const { return inner_; }

 private:
  friend void MuteAllWaveSounds();
  friend void UnmuteAllWaveSounds();

  HWND window_;
  CWaveSoundDS* inner_ = nullptr;
  int volume_ = 0;
};

// Mute every entered wave sound (their stored volumes stay) / give them their stored volumes
// back. Each does nothing when the game is already in the wanted state.
void MuteAllWaveSounds();
void UnmuteAllWaveSounds();

}  // namespace LumoGameSDK4th::Base::Sound
