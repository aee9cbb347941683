// The sdl backend's output, through SDL's file-writing audio driver: what a buffer plays
// reaches the device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/kernel/kernel.h"

namespace {

TEST(SdlSoundOutput, PlayedBufferReachesTheDiskDriver) {
  char path[] = "/tmp/tamsel_disk_audio_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  platform::UseRealClock();
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);

  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = 0x180C8;
  desc.dwBufferBytes = 4410 * 4;
  desc.lpwfxFormat = &f;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0), DS_OK);
  std::vector<std::int16_t> tone(n1 / 2, 12345);
  std::memcpy(p1, tone.data(), n1);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  // The play cursor moves as SDL pulls the mix.
  // Real time, bounded generously: a loaded machine holds SDL's audio thread off for a while.
  DWORD play = 0, write = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (play == 0 && std::chrono::steady_clock::now() < deadline) {
    usleep(10000);
    b->GetCurrentPosition(&play, &write);
  }
  EXPECT_GT(play, 0u) << "the play cursor did not move within a minute";
  usleep(100000);
  b->Release();
  ds->Release();  // the last device closes the output, which flushes the file

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  std::size_t matches = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t s;
    std::memcpy(&s, &bytes[i], 2);
    if (s == 12345) ++matches;
  }
  EXPECT_GT(matches, 1000u) << "file bytes: " << bytes.size();
  platform::SetBackendKindForTest(platform::BackendKind::kHeadless);
}

}  // namespace
