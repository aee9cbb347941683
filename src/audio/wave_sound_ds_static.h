// A wave sound played whole from one device buffer (files under 3 seconds).
#pragma once

#include <string>

#include "audio/wave_sound_ds.h"

namespace LumoGameSDK4th::Base::Sound {

// Holds a short sound's single device buffer together with the few format values needed to turn
// seconds into buffer bytes and back. Create or Open fills these fields and Close clears all of
// them except the device, so a closed object can be opened again. There is no lock in here: calls
// on one object must not overlap.
class CWaveSoundDSStatic : public IWaveSoundDSBase {
 public:
  explicit CWaveSoundDSStatic(CDirectSound* device) : device_(device) {}
  ~CWaveSoundDSStatic() override;
  CWaveSoundDSStatic(const CWaveSoundDSStatic&) = delete;
  CWaveSoundDSStatic& operator=(const CWaveSoundDSStatic&) = delete;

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
  bool IsPaused() override { return paused_ != 0; }
  bool IsLoop() override { return loop_ != 0; }
  double GetLength() override { return length_; }
  std::string GetFileName() override { return name_; }
  bool Restore() override;
  bool Create(const char* name, CAudioFile* file) override;

  CDirectSoundBuffer* GetBuffer() const { return buffer_; }

 private:
  // True only between a successful open and the next Close; buffer_ may be dereferenced only after
  // this test.
  bool _Ready() const { return device_ != nullptr && buffer_ != nullptr; }
  // Plays the buffer, restoring it once when it was lost.
  bool _PlayBuffer(bool loop);
  // Needs a non-null buffer_, and unlike IsPlaying it doesn't restore.
  bool _BufferPlaying();

  // Not owned, and must outlive the sound; buffer_ is owned.
  CDirectSound* device_;
  CDirectSoundBuffer* buffer_ = nullptr;
  std::string name_;
  double length_ = 0.0;
  // Together with block_align_, turns seconds into a byte offset on a frame boundary.
  DWORD bytes_per_second_ = 0;
  WORD block_align_ = 0;
  BYTE loop_ = 0;
  BYTE paused_ = 0;
};

}  // namespace LumoGameSDK4th::Base::Sound
