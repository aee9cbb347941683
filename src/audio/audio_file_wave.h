// RIFF/WAVE reader: PCM samples as stored, found positionally (see audio/wave_format.h).
#pragma once

#include "audio/audio_file.h"
#include "files/file.h"

namespace LumoGameSDK4th::Base::Sound {

class CAudioFileWAVE : public IAudioFile {
 public:
  CAudioFileWAVE() = default;
  ~CAudioFileWAVE() override;

  bool Open(const char* name) override;
  void Close() override;
  double GetTotalTime() override;
  WAVEFORMATEX GetFormat() override { return format_; }
  double GetCurrentTime() override;
  bool SeekTime(double seconds) override;
  uint32_t Read(void* buffer, uint32_t length, bool loop, bool* end) override;
  uint32_t GetFileSize() override;
  bool IsOpen() override;
  int GetType() override { return kTypeWave; }

 private:
  // Finds the "data" chunk and leaves the file at its first sample; closes on failure.
  bool _FindData();
  uint32_t _BytesToMilliseconds(uint64_t bytes) const;

  File::CFile file_;
  WAVEFORMATEX format_{};
  uint32_t data_size_ = 0;
  uint32_t data_start_ = 0;
};

}  // namespace LumoGameSDK4th::Base::Sound
