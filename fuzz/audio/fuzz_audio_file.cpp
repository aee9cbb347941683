// The audio-file readers on arbitrary bytes: the input is read whole as a WAVE file and as an
// Ogg Vorbis file, then sought and read again with looping.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "fuzz_folder.h"
#include "platform/kernel/kernel.h"

using LumoGameSDK4th::Base::Sound::CAudioFile;

namespace {
std::string g_host;
std::string g_win;

void ReadThrough(const std::string& name) {
  CAudioFile file;
  if (!file.Open(name.c_str())) return;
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
  fuzz::FuzzFolder::Make("audio", false);
  g_host = fuzz::FuzzFolder::Host();
  g_win = fuzz::FuzzFolder::Windows();
  platform::SetDebugOutputEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ClearDebugOutputLines();
  fuzz::WriteHostFile(g_host + "/f.wav", data, size);
  ReadThrough(g_win + "\\f.wav");
  fuzz::WriteHostFile(g_host + "/f.ogg", data, size);
  ReadThrough(g_win + "\\f.ogg");
  return 0;
}
