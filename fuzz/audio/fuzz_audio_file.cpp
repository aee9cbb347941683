// The audio-file readers on arbitrary bytes: the input is read whole as a WAVE file and as an
// Ogg Vorbis file, then sought and read again with looping.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "platform/kernel/kernel.h"

using LumoGameSDK4th::Base::Sound::CAudioFile;

namespace {
std::string g_folder;

void WriteHostFile(const std::string& host, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(host.c_str(), "wb");
  if (f == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void ReadThrough(const char* name) {
  CAudioFile file;
  if (!file.Open(name)) return;
  file.GetTotalTime();
  file.GetFormat();
  std::vector<uint8_t> buffer(16384);
  // Bounded: a file may claim hours of sound.
  for (int i = 0; i < 256; ++i) {
    bool end = false;
    uint32_t got = file.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), false, &end);
    if (end || got == 0) break;
  }
  file.SeekTime(0.25);
  file.GetCurrentTime();
  bool end = false;
  file.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), true, &end);
  file.SeekTime(-1.0);
  file.Read(buffer.data(), 3, true, &end);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/tamsel-fuzz-audio-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) abort();
  g_folder = tmpl;
  if (chdir(g_folder.c_str()) != 0) abort();
  platform::SetDebugOutputEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ClearDebugOutputLines();
  WriteHostFile(g_folder + "/f.wav", data, size);
  ReadThrough("f.wav");
  WriteHostFile(g_folder + "/f.ogg", data, size);
  ReadThrough("f.ogg");
  return 0;
}
