#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "audio/wave_sound_ds.h"
#include "audio/wave_sound_ds_stream.h"
#include "../poll_until.h"
#include "../stuck_process.h"
#include "audio_fixture.h"

namespace audio_test {
namespace {

using Sound::CWaveSoundDS;
using Sound::CWaveSoundDSStream;

constexpr int kRate = 44100;

class StreamTest : public SoundTest {
 protected:
  CWaveSoundDSStream* StreamOf(CWaveSoundDS& sound) { return dynamic_cast<CWaveSoundDSStream*>(sound.GetInner()); }

  // Waits (in real time, a minute at most however loaded the machine) until the stream's thread
  // has done everything due by now.
  void Settle(CWaveSoundDSStream* stream) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stream->IsIdleAt(timeGetTime()) && std::chrono::steady_clock::now() < deadline) usleep(50);
    ASSERT_TRUE(stream->IsIdleAt(timeGetTime())) << "now " << timeGetTime() << " fills " << stream->GetFillCount();
  }

  // Steps the clock 10 ms at a time, letting the stream thread keep up, and returns the mix.
  std::vector<std::int16_t> Stream(CWaveSoundDSStream* stream, DWORD ms) {
    Settle(stream);
    platform::PumpSoundMixer();
    platform::ClearSoundCapture();
    for (DWORD t = 0; t < ms; t += 10) {
      platform::AdvanceManualClock(10);
      Settle(stream);
      platform::PumpSoundMixer();
    }
    return platform::SoundCapture();
  }
};

// Frame k of a counting file holds (k mod 65536) on the left and its negation on the right.
::testing::AssertionResult CountsFrom(const std::vector<std::int16_t>& out, std::size_t first_out, std::size_t frames,
                                      std::size_t first_in, std::size_t file_frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    std::size_t k = (first_in + i) % file_frames;
    auto left = static_cast<std::uint16_t>(out[(first_out + i) * 2]);
    auto right = static_cast<std::uint16_t>(-out[(first_out + i) * 2 + 1]);
    if (left != static_cast<std::uint16_t>(k) || right != static_cast<std::uint16_t>(k)) {
      return ::testing::AssertionFailure() << "output frame " << first_out + i << " holds " << left << "/" << right
                                           << ", expected file frame " << k;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(StreamTest, EveryFrameOfAFileArrivesInOrderAcrossRingWrapsThenSilence) {
  const std::size_t frames = 5 * kRate;
  folder_.Write("count.wav", Wave(Counting(2, kRate, 5.0), 2, kRate));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(sound.Play(false, 0.0));
  EXPECT_NEAR(sound.GetPosition(), 0.0, 1e-9);
  std::vector<std::int16_t> out = Stream(stream, 6000);
  ASSERT_EQ(out.size(), 6u * kRate * 2);
  EXPECT_TRUE(CountsFrom(out, 0, frames, 0, frames));
  EXPECT_EQ(Rms(out, 0, frames), 0.0);
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(sound.GetPosition(), 0.0);
}

TEST_F(StreamTest, LoopingStreamRunsSeamlesslyThroughTheLoopPoint) {
  const std::size_t frames = 3 * kRate + kRate / 2;  // 3.5 s: loop points and ring wraps disagree
  folder_.Write("count.wav", Wave(Counting(2, kRate, 3.5), 2, kRate));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  ASSERT_TRUE(sound.Play(true, 1.0));
  std::vector<std::int16_t> out = Stream(stream, 8000);
  EXPECT_TRUE(CountsFrom(out, 0, 8 * kRate, kRate, frames));
  EXPECT_TRUE(sound.IsPlaying());
  EXPECT_TRUE(sound.IsLoop());
  // 8 s after starting at 1 s of a 3.5-s loop: 9 s = 2 loops + 2 s.
  EXPECT_NEAR(sound.GetPosition(), 2.0, 0.001);
}

TEST_F(StreamTest, OggToneStreamsAtItsFrequencyAndLevelWithoutClicks) {
  // 441 Hz fits the 4-s file exactly, so the loop point continues the wave.
  folder_.Write("bgm.ogg", soundgen::MakeOgg(Tone(441, 0.5, 2, kRate, 4.0), 2, kRate, 0.6f));
  folder_.WritePak("bgm", {{"loop.ogg", soundgen::MakeOgg(Tone(441, 0.5, 2, kRate, 4.0), 2, kRate, 0.6f)}});
  for (const char* name : {"bgm.ogg", "bgm\\loop.ogg"}) {
    CWaveSoundDS sound(device_);
    ASSERT_TRUE(sound.Open(name)) << name;
    CWaveSoundDSStream* stream = StreamOf(sound);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(sound.SetVolume(-600));
    ASSERT_TRUE(sound.SetPan(-1000));
    ASSERT_TRUE(sound.Play(true, 0.0));
    std::vector<std::int16_t> out = Stream(stream, 9000);
    const double full = 0.5 * 32767 / std::sqrt(2.0);
    EXPECT_NEAR(Frequency(out, 0), 441.0, 0.05) << name;
    EXPECT_NEAR(20 * std::log10(Rms(out, 0) / full), -6.0, 0.1) << name;
    EXPECT_NEAR(20 * std::log10(Rms(out, 1) / full), -16.0, 0.1) << name;
    // A sine of this level moves at most ~520 per sample; a gap or a stale block jumps far more.
    EXPECT_LT(MaxStep(out, 0), 800) << name;
    EXPECT_LT(MaxStep(out, 1), 300) << name;
    sound.Close();
  }
}

TEST_F(StreamTest, StartNearTheEndDrainsAndRewinds) {
  const std::size_t frames = 5 * kRate;
  folder_.Write("count.wav", Wave(Counting(2, kRate, 5.0), 2, kRate));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  ASSERT_TRUE(sound.Play(false, 3.5));
  EXPECT_EQ(stream->GetFillCount(), 1u);  // the end was inside the first fill
  std::vector<std::int16_t> out = Stream(stream, 2000);
  EXPECT_TRUE(CountsFrom(out, 0, frames - 3 * kRate - kRate / 2, 3 * kRate + kRate / 2, frames));
  EXPECT_EQ(Rms(out, 0, frames - 3 * kRate - kRate / 2), 0.0);
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ(stream->GetFillCount(), 1u);
}

TEST_F(StreamTest, InflatedDataSizeStillEndsAfterTheRealLength) {
  soundgen::WaveOptions inflated;
  inflated.claimed_data_bytes = 8 * kRate * 4;
  folder_.Write("short.wav", Wave(Counting(2, kRate, 4.0), 2, kRate, inflated));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("short.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(sound.Play(false, 0.0));
  std::vector<std::int16_t> out = Stream(stream, 6000);
  EXPECT_TRUE(CountsFrom(out, 0, 4 * kRate, 0, 4 * kRate));
  EXPECT_EQ(Rms(out, 0, 4 * kRate), 0.0);  // no stale ring content after the end
  EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(StreamTest, PauseAndReplayResumeWhereItStopped) {
  folder_.Write("count.wav", Wave(Counting(2, kRate, 6.0), 2, kRate));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  ASSERT_TRUE(sound.Play(false, 0.0));
  Stream(stream, 3300);
  ASSERT_TRUE(sound.Pause());  // its ramp moves the auto-advancing clock 20 ms
  EXPECT_TRUE(sound.IsPaused());
  EXPECT_FALSE(sound.IsPlaying());
  std::vector<std::int16_t> silent = Stream(stream, 200);
  EXPECT_EQ(Rms(silent, 0), 0.0);
  ASSERT_TRUE(sound.Replay());
  EXPECT_FALSE(sound.IsPaused());
  std::vector<std::int16_t> out = Stream(stream, 100);
  // The position is taken before the fade-out, at 3.3 s; the resumed frame lies within a
  // millisecond before it (the counting source repeats every 65536 frames).
  std::size_t first = 2 * 65536 + static_cast<std::uint16_t>(out[0]);
  EXPECT_LE(first, 145530u);
  EXPECT_GE(first, 145530u - 45);
  EXPECT_TRUE(CountsFrom(out, 0, 4410, first, 6 * kRate));
  EXPECT_NEAR(sound.GetPosition(), first / static_cast<double>(kRate) + 0.1, 0.002);
}

TEST_F(StreamTest, StopThenPlayRestartsCleanly) {
  folder_.Write("count.wav", Wave(Counting(2, kRate, 4.0), 2, kRate));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(sound.Play(round == 1, 0.0));
    std::vector<std::int16_t> out = Stream(stream, 1500);
    EXPECT_TRUE(CountsFrom(out, 0, 1500 * kRate / 1000, 0, 4 * kRate)) << round;
    ASSERT_TRUE(sound.Stop());
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.GetPosition(), 0.0);
  }
}

TEST_F(StreamTest, LostRingIsRebuiltAndPlayContinues) {
  folder_.Write("count.wav", Wave(Counting(2, kRate, 8.0), 2, kRate));
  CWaveSoundDS sound(device_);
  ASSERT_TRUE(sound.Open("count.wav"));
  CWaveSoundDSStream* stream = StreamOf(sound);
  ASSERT_TRUE(sound.SetVolume(-100));
  ASSERT_TRUE(sound.Play(false, 0.0));
  Stream(stream, 1500);
  // Lost while the thread waits: its next refill finds out and rebuilds the ring.
  platform::LoseAllSoundBuffers(0);
  std::vector<std::int16_t> out = Stream(stream, 1000);
  EXPECT_TRUE(sound.IsPlaying());
  EXPECT_EQ(sound.GetVolume(), -100);
  out = Stream(stream, 500);
  EXPECT_GT(Rms(out, 0), 1000.0);
  // Lost again and noticed by the game thread first: IsPlaying restores it and goes on.
  platform::LoseAllSoundBuffers(0);
  EXPECT_TRUE(sound.IsPlaying());
  out = Stream(stream, 500);
  EXPECT_GT(Rms(out, 0), 1000.0);
  EXPECT_TRUE(sound.Stop());
}

// A stream draining its end keeps polling after its ring was lost, and each poll retakes the
// stream's lock: a new start must end that thread without holding the lock, then play from the
// start through a rebuilt ring.
TEST_F(StreamTest, StartWhileALostRingDrainsEndsTheOldThreadAndPlaysFromTheStart) {
  const std::size_t frames = 5 * kRate;
  folder_.Write("count.wav", Wave(Counting(2, kRate, 5.0), 2, kRate));
  for (const bool replay : {false, true}) {
    CWaveSoundDS sound(device_);
    ASSERT_TRUE(sound.Open("count.wav"));
    CWaveSoundDSStream* stream = StreamOf(sound);
    ASSERT_TRUE(sound.Play(false, 3.5));
    Stream(stream, 200);
    platform::LoseAllSoundBuffers(0);
    std::atomic<int> started{-1};
    std::thread caller([&] { started = (replay ? sound.Replay() : sound.Play(false, 0.0)) ? 1 : 0; });
    if (!testpoll::PollUntil([&] { return started.load() != -1; }, std::chrono::seconds(20))) {
      // The caller holds the stream's lock for ever: no clean-up could run, so the program ends.
      std::fprintf(stderr, "%s after a lost ring while draining never returned\n%s", replay ? "Replay" : "Play",
                   stuckprocess::Describe(getpid()).c_str());
      std::fflush(stderr);
      _exit(1);
    }
    caller.join();
    EXPECT_EQ(started.load(), 1) << replay;
    std::vector<std::int16_t> out = Stream(stream, 500);
    EXPECT_TRUE(CountsFrom(out, 0, kRate / 2, 0, frames)) << replay;
    EXPECT_TRUE(sound.IsPlaying()) << replay;
    EXPECT_TRUE(sound.Stop());
  }
}

}  // namespace
}  // namespace audio_test
