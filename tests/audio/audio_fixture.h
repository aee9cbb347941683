// Shared set-up of the sound tests: a scratch folder as the current folder, generated sound
// files in it (loose and packed), a sound device for a fake window on the manual clock, and
// measures of the mixed capture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/direct_sound.h"
#include "files/pak_writer.h"
#include "platform/dsound/dsound.h"
#include "platform/kernel/kernel.h"
#include "soundgen.h"

namespace audio_test {

namespace Sound = LumoGameSDK4th::Base::Sound;

// RMS of the fixtures' full-scale-half sine tone, the 0 dB of the level checks.
inline const double kToneRms = 0.5 * 32767 / std::sqrt(2.0);

inline HWND TestWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5157)); }

class ScratchFolder {
 public:
  ScratchFolder() {
    char tmpl[] = "/tmp/tamsel-audio-XXXXXX";
    const char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    path_ = made != nullptr ? made : "/tmp";
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A directory archive "<folder>.pak" whose members are opened as "<folder>\<name>".
  void WritePak(const std::string& folder, const std::vector<LumoGameSDK4th::Base::File::pak::Member>& members) const {
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(LumoGameSDK4th::Base::File::pak::BuildDirectoryArchive(members, &bytes));
    Write(folder + ".pak", bytes);
  }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline std::vector<std::int16_t> Tone(double hz, double amplitude, int channels, int rate, double seconds) {
  soundgen::Signal s;
  s.frequency = hz;
  s.amplitude = amplitude;
  return soundgen::MakeSamples(s, channels, rate, static_cast<std::size_t>(seconds * rate));
}

inline std::vector<std::int16_t> Counting(int channels, int rate, double seconds) {
  soundgen::Signal s;
  s.kind = soundgen::Signal::Kind::kCounting;
  return soundgen::MakeSamples(s, channels, rate, static_cast<std::size_t>(seconds * rate));
}

inline std::vector<std::uint8_t> Wave(const std::vector<std::int16_t>& samples, int channels, int rate,
                                      soundgen::WaveOptions options = {}) {
  return soundgen::MakeWave(samples, channels, rate, options);
}

// A device on a fake window, the manual clock, and the capture cleared.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDebugOutputEcho(false);
    platform::UseAutoAdvanceClock(100000);
    platform::ResetDirectSoundForTest();
    platform::ClearDebugOutputLines();
    ASSERT_TRUE(Sound::CDirectSoundManager::GetInstance()->Initialize(TestWindow()));
    device_ = Sound::CDirectSoundManager::GetInstance()->Find(TestWindow());
  }
  void TearDown() override {
    Sound::CDirectSoundManager::GetInstance()->Finalize(TestWindow());
    platform::ResetDirectSoundForTest();
    platform::UseRealClock();
  }

  // Advances the clock in 10 ms steps (mixing as it goes) and returns the capture of the span.
  std::vector<std::int16_t> Run(DWORD ms) {
    platform::PumpSoundMixer();
    platform::ClearSoundCapture();
    for (DWORD t = 0; t < ms; t += 10) {
      platform::AdvanceManualClock(10);
      platform::PumpSoundMixer();
    }
    return platform::SoundCapture();
  }

  bool HasDebugLine(const std::string& part) {
    for (const std::string& line : platform::DebugOutputLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  ScratchFolder folder_;
  Sound::CDirectSound* device_ = nullptr;
};

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
inline double Rms(const std::vector<std::int16_t>& s, int channel, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = from * 2 + static_cast<std::size_t>(channel); i < s.size() && i / 2 < to; i += 2) {
    sum += static_cast<double>(s[i]) * s[i];
    ++n;
  }
  return n ? std::sqrt(sum / n) : 0.0;
}

// Frequency of one channel from its upward zero crossings.
inline double Frequency(const std::vector<std::int16_t>& s, int channel, int rate = 44100) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 2 + static_cast<std::size_t>(channel); i < s.size(); i += 2) {
    if (s[i - 2] < 0 && s[i] >= 0) {
      if (crossings == 0) first = i / 2;
      last = i / 2;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

// The largest jump between neighbouring samples of one channel (a click shows as a big one).
inline int MaxStep(const std::vector<std::int16_t>& s, int channel) {
  int worst = 0;
  for (std::size_t i = 2 + static_cast<std::size_t>(channel); i < s.size(); i += 2) {
    worst = std::max(worst, std::abs(s[i] - s[i - 2]));
  }
  return worst;
}

}  // namespace audio_test
