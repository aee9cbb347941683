// Audio files: one decoder interface over the Ogg Vorbis and RIFF/WAVE readers, and the
// facade that picks the reader from the file name's extension.
#pragma once

#include <cstdint>

#include "platform/dsound/dsound.h"

namespace LumoGameSDK4th::Base::Sound {

class IAudioFile {
 public:
  enum Type { kTypeNone = 0, kTypeWave = 1, kTypeOgg = 2 };

  virtual bool Open(const char* name) = 0;
  virtual void Close() = 0;
  // Seconds.
  virtual double GetTotalTime() = 0;
  virtual WAVEFORMATEX GetFormat() = 0;
  virtual double GetCurrentTime() = 0;
  virtual bool SeekTime(double seconds) = 0;
  // Up to `length` bytes of samples; with `loop` the read wraps to the start instead of
  // ending. `end` (may be null) becomes true when a read without loop reached the end.
  // Returns the bytes delivered.
  virtual uint32_t Read(void* buffer, uint32_t length, bool loop, bool* end) = 0;
  virtual uint32_t GetFileSize() = 0;
  virtual bool IsOpen() = 0;
  virtual int GetType() = 0;
  virtual ~IAudioFile() = default;
};

class CAudioFile : public IAudioFile {
 public:
  CAudioFile() = default;
  ~CAudioFile() override;
  CAudioFile(const CAudioFile&) = delete;
  CAudioFile& operator=(const CAudioFile&) = delete;

  // Builds the Ogg reader for an extension "ogg" (any letter case), else the WAVE reader.
  bool Open(const char* name) override;
  void Close() override;
  double GetTotalTime() override;
  WAVEFORMATEX GetFormat() override;
  double GetCurrentTime() override;
  bool SeekTime(double seconds) override;
  uint32_t Read(void* buffer, uint32_t length, bool loop, bool* end) override;
  uint32_t GetFileSize() override;
  bool IsOpen() override;
  int GetType() override;

 private:
  void CreateAudioFile(const char* name);

  IAudioFile* reader_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::Sound
