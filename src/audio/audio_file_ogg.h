// Ogg Vorbis reader: vorbisfile over the file layer (so .pak members play too), decoded to
// 16-bit signed little-endian PCM.
#pragma once

#include <vorbis/vorbisfile.h>

#include "audio/audio_file.h"
#include "files/file.h"

namespace LumoGameSDK4th::Base::Sound {

class CAudioFileOGG : public IAudioFile {
 public:
  CAudioFileOGG();
  ~CAudioFileOGG() override;

  bool Open(const char* name) override;
  void Close() override;
  double GetTotalTime() override;
  WAVEFORMATEX GetFormat() override { return format_; }
  double GetCurrentTime() override;
  bool SeekTime(double seconds) override;
  uint32_t Read(void* buffer, uint32_t length, bool loop, bool* end) override;
  uint32_t GetFileSize() override;
  bool IsOpen() override;
  int GetType() override { return kTypeOgg; }

 private:
  static size_t _ReadCallback(void* ptr, size_t size, size_t count, void* source);
  static int _SeekCallback(void* source, ogg_int64_t offset, int origin);
  static int _CloseCallback(void* source);
  static long _TellCallback(void* source);

  File::CFile* file_ = nullptr;
  OggVorbis_File vorbis_;
  WAVEFORMATEX format_{};
};

}  // namespace LumoGameSDK4th::Base::Sound
