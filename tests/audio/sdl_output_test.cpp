// A sound played through the sdl backend reaches the output: SDL's file-writing audio
// driver stands in for the sound card, and the file holds what the game played.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/sound.h"
#include "audio_fixture.h"

namespace audio_test {
namespace {

TEST(SoundOutput, PlayedSoundReachesTheDiskDriverAtItsPitchAndVolume) {
  char path[] = "/tmp/tamsel_sound_output_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  platform::UseRealClock();
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  {
    ScratchFolder folder;
    folder.Write("tone.wav", Wave(Tone(1000, 0.5, 2, 44100, 0.3), 2, 44100));
    ASSERT_TRUE(Sound::CDirectSoundManager::GetInstance()->Initialize(TestWindow()));
    {
      Sound::CSound sound;
      sound.SetWindow(TestWindow());
      ASSERT_TRUE(sound.Open("tone.wav"));
      ASSERT_TRUE(sound.SetVolume(-600));
      ASSERT_TRUE(sound.Play(false, 0.0));
      // Real time, bounded generously: a loaded machine holds SDL's audio thread off for a while.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (sound.IsPlaying() && std::chrono::steady_clock::now() < deadline) usleep(10000);
      EXPECT_FALSE(sound.IsPlaying()) << "the half-second tone still played after a minute";
    }
    // The last device closes the output, which flushes the file.
    Sound::CDirectSoundManager::GetInstance()->Finalize(TestWindow());
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  // The played part: from the first sound to the last.
  std::size_t first = 0, last = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == 0) continue;
    if (first == 0) first = i;
    last = i;
  }
  ASSERT_GT(last, first + 2 * 44100 / 5) << "file bytes: " << bytes.size();
  std::vector<std::int16_t> played(out.begin() + static_cast<std::ptrdiff_t>(first & ~std::size_t{1}),
                                   out.begin() + static_cast<std::ptrdiff_t>(last + 1));
  EXPECT_NEAR(played.size() / 2.0, 0.3 * 44100, 44100 * 0.03);
  EXPECT_NEAR(Frequency(played, 0), 1000.0, 2.0);
  double expected = 0.5 * 32767 / std::sqrt(2.0) * std::pow(10.0, -600 / 2000.0);
  EXPECT_NEAR(20 * std::log10(Rms(played, 1) / expected), 0.0, 0.2);
  platform::SetBackendKindForTest(platform::BackendKind::kHeadless);
}

}  // namespace
}  // namespace audio_test
