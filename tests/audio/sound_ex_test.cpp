// Levels, fades and repeats of the game's sound object, driven by an application's interval
// timer on the manual clock and checked in the mixed capture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/app_base.h"
#include "audio/sound_ex.h"
#include "audio/wave_sound.h"
#include "app/debug_window.h"
#include "audio_fixture.h"

namespace audio_test {
namespace {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
using Sound::CSoundEx;


double Db(double rms) { return 20 * std::log10(rms / kToneRms); }

// Tests run with an application registered for the test thread, so each sound finds its
// interval timer. Two threads wait on the manual clock: that timer's and the one of the debug
// window, which the first debug line of the process brings up; it is brought up here so the
// count does not depend on which tests ran before.
constexpr int kClockWaiters = 2;
class SoundExTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    LumoGameSDK4th::Base::Auxiliary::CDebugWindow::GetInstance();
    folder_.Write("tone.wav", Wave(Tone(1000, 0.5, 2, 44100, 1.0), 2, 44100));
    folder_.Write("blip.wav", Wave(Tone(1000, 0.5, 2, 44100, 0.2), 2, 44100));
    app_ = std::make_unique<AppFrame::CAppBase>();
    AppFrame::CAppManager::GetInstance()->RegisterApp(app_.get());
    ASSERT_TRUE(platform::SettleManualClock(kClockWaiters));
  }
  void TearDown() override {
    AppFrame::CAppManager::GetInstance()->UnregisterApp(app_.get());
    app_.reset();
    Sound::UnmuteAllWaveSounds();
    SoundTest::TearDown();
  }

  static std::unique_ptr<CSoundEx> OpenSound(const char* name) {
    auto sound = std::make_unique<CSoundEx>();
    sound->SetWindow(TestWindow());
    EXPECT_TRUE(sound->Open(name)) << name;
    return sound;
  }

  // Advances the clock one millisecond at a time: the timer thread makes its calls for each
  // millisecond, then the mixer plays it. `each` sees the elapsed milliseconds after every step.
  std::vector<std::int16_t> Step(DWORD ms, const std::function<void(DWORD)>& each = {}) {
    platform::PumpSoundMixer();
    platform::ClearSoundCapture();
    for (DWORD t = 1; t <= ms; ++t) {
      platform::AdvanceManualClock(1);
      EXPECT_TRUE(platform::SettleManualClock(kClockWaiters));
      platform::PumpSoundMixer();
      if (each) each(t);
    }
    return platform::SoundCapture();
  }

  static int BufferVolume(CSoundEx& s) { return s.GetWaveSound()->GetVolume(); }

  // The one secondary buffer's snapshot.
  static platform::SoundBufferInfo Secondary() {
    for (const platform::SoundBufferInfo& info : platform::ListSoundBuffers()) {
      if (!info.primary) return info;
    }
    ADD_FAILURE() << "no secondary buffer";
    return {};
  }

  std::unique_ptr<AppFrame::CAppBase> app_;
};

TEST_F(SoundExTest, LevelsFollowTheLogarithmicCurvesBothWays) {
  struct Case {
    int level, volume, pan;
  } cases[] = {{0, -10000, 0},   {1, -8996, 1},     {10, -6529, 14},   {100, -3319, 152},
               {250, -2002, -1}, {500, -1001, 1001}, {750, -415, -1},   {900, -152, 3319},
               {999, -1, 8996},  {1000, 0, 10000},   {1500, 0, 10000}};
  for (const Case& c : cases) {
    EXPECT_EQ(CSoundEx::LevelToVolume(c.level), c.volume) << c.level;
    EXPECT_EQ(CSoundEx::LevelToVolume(-c.level), c.volume) << c.level;
    if (c.pan < 0) continue;
    EXPECT_EQ(CSoundEx::LevelToPan(c.level), c.pan) << c.level;
    EXPECT_EQ(CSoundEx::LevelToPan(-c.level), -c.pan) << c.level;
  }

  auto sound = OpenSound("tone.wav");
  for (int level = 0; level <= 1000; ++level) {
    ASSERT_TRUE(sound->SetVolumeLevel(level));
    ASSERT_EQ(sound->GetVolumeLevel(), level);
  }
  EXPECT_EQ(sound->GetVolume(), 0);
  for (int level = -1000; level <= 1000; ++level) {
    ASSERT_TRUE(sound->SetPanLevel(level));
    ASSERT_EQ(sound->GetPanLevel(), level);
  }
  ASSERT_TRUE(sound->SetPanLevel(-500));
  EXPECT_EQ(sound->GetPan(), -1001);
  sound->SetVolume(300);  // above full: stored, and read as no level
  EXPECT_EQ(sound->GetVolumeLevel(), 0);

  // The level is heard: 500 is -10 dB.
  ASSERT_TRUE(sound->SetVolumeLevel(500));
  ASSERT_TRUE(sound->SetPanLevel(0));
  ASSERT_TRUE(sound->Play(true, 0.0));
  std::vector<std::int16_t> out = Run(200);
  EXPECT_NEAR(Db(Rms(out, 0)), -10.01, 0.1);
  EXPECT_NEAR(Db(Rms(out, 1)), -10.01, 0.1);
  sound->Close();
  EXPECT_EQ(sound->GetVolumeLevel(), 1000);  // a closed sound reads volume 0
  EXPECT_FALSE(sound->SetVolumeLevel(1000));
}

TEST_F(SoundExTest, VolumeFadeStepsEveryFifteenMillisecondsAfterTen) {
  // fade time -> when the target is reached (first call at 10 ms, one more per step)
  struct Case {
    int ms;
    DWORD reached;
  } cases[] = {{1000, 1000}, {100, 100}, {10, 25}, {0, 25}};
  for (const Case& c : cases) {
    auto sound = OpenSound("tone.wav");
    ASSERT_TRUE(sound->Play(true, 0.0));
    const int steps = std::max(c.ms / 15, 1);
    const int second = 1000 - 1000 / steps;  // the level of the second call
    DWORD first_change = 0, silent = 0;
    int first_volume = 0;
    sound->FadeVolume(0, c.ms);
    Step(c.reached + 20, [&](DWORD t) {
      int v = BufferVolume(*sound);
      if (first_change == 0 && v != 0) {
        first_change = t;
        first_volume = v;
      }
      if (silent == 0 && v == DSBVOLUME_MIN) silent = t;
    });
    // The first call, at 10 ms, sets the starting level 1000 again; the second moves.
    EXPECT_EQ(first_change, 25u) << c.ms;
    EXPECT_EQ(first_volume, CSoundEx::LevelToVolume(second)) << c.ms;
    EXPECT_EQ(silent, c.reached) << c.ms;
    EXPECT_EQ(sound->GetVolumeLevel(), 0);
    EXPECT_TRUE(sound->IsPlaying());  // a plain fade does not stop
  }
}

TEST_F(SoundExTest, FadeIsHeardAsAFallingLevelThatSettlesOnItsTarget) {
  auto sound = OpenSound("tone.wav");
  ASSERT_TRUE(sound->Play(true, 0.0));
  sound->FadeVolume(500, 300);
  std::vector<std::int16_t> out = Step(400);
  // 50 ms windows: never louder than the one before, from full down to -10 dB.
  double last = 1e9;
  for (std::size_t from = 0; from + 2205 <= 44100 * 3 / 10; from += 2205) {
    double level = Rms(out, 0, from, from + 2205);
    EXPECT_LE(level, last + 1.0) << from;
    last = level;
  }
  EXPECT_NEAR(Db(Rms(out, 0, 0, 441)), 0.0, 0.2);
  EXPECT_NEAR(Db(Rms(out, 0, 44100 * 31 / 100)), -10.01, 0.1);
  EXPECT_EQ(sound->GetVolumeLevel(), 500);
}

TEST_F(SoundExTest, PanFadeMovesTheSoundToOneSide) {
  auto sound = OpenSound("tone.wav");
  ASSERT_TRUE(sound->Play(true, 0.0));
  sound->FadePan(-1000, 150);  // 10 steps: reached at 10 + 10 x 15 ms
  DWORD reached = 0;
  std::vector<std::int16_t> out = Step(200, [&](DWORD t) {
    if (reached == 0 && sound->GetPan() == DSBPAN_LEFT) reached = t;
  });
  EXPECT_EQ(reached, 160u);
  EXPECT_EQ(sound->GetPanLevel(), -1000);
  EXPECT_NEAR(Db(Rms(out, 0, 44100 * 17 / 100)), 0.0, 0.1);
  EXPECT_LT(Rms(out, 1, 44100 * 17 / 100), 1.0);
  // Setting the pan ends a running pan fade, which first jumps to its target.
  sound->FadePan(1000, 1000);
  Step(40);
  EXPECT_LT(sound->GetPan(), 0);
  ASSERT_TRUE(sound->SetPan(200));
  Step(100);
  EXPECT_EQ(sound->GetPan(), 200);
}

TEST_F(SoundExTest, FadeOutStopStopsAtLevelZeroAndEndingItEarlyJumpsToTheEnd) {
  auto sound = OpenSound("tone.wav");
  ASSERT_TRUE(sound->SetVolumeLevel(800));
  ASSERT_TRUE(sound->Play(true, 0.0));
  ASSERT_TRUE(sound->FadeOutStop(500));
  DWORD stopped = 0;
  std::vector<std::int16_t> out = Step(600, [&](DWORD t) {
    if (stopped == 0 && !sound->IsPlaying()) stopped = t;
  });
  EXPECT_GE(stopped, 500u);
  EXPECT_LE(stopped, 530u);  // the stop ramp runs on the timer thread
  EXPECT_EQ(Rms(out, 0, 44100 * 53 / 100), 0.0);
  EXPECT_EQ(sound->GetVolumeLevel(), 0);
  EXPECT_EQ(sound->GetVolume(), DSBVOLUME_MIN);
  // The stored level stays at 0: the next play is silent until a level is set.
  ASSERT_TRUE(sound->Play(true, 0.0));
  EXPECT_EQ(Rms(Step(50), 0), 0.0);

  // Setting a level during a fade-out ends the fade as if it had run out: the sound stops.
  ASSERT_TRUE(sound->SetVolumeLevel(1000));
  ASSERT_TRUE(sound->Play(true, 0.0));
  ASSERT_TRUE(sound->FadeOutStop(500));
  Step(200);
  EXPECT_TRUE(sound->IsPlaying());
  ASSERT_TRUE(sound->SetVolumeLevel(700));
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(sound->GetVolumeLevel(), 700);
  Step(400);  // and the removed fade does no more steps
  EXPECT_EQ(sound->GetVolumeLevel(), 700);

  CSoundEx closed;
  EXPECT_FALSE(closed.FadeOutStop(100));
}

TEST_F(SoundExTest, PauseFreezesAFadeAndReplayContinuesIt) {
  auto sound = OpenSound("tone.wav");
  ASSERT_TRUE(sound->Play(true, 0.0));
  sound->FadeVolume(0, 300);  // 20 steps, reached at 310 ms
  Step(100);
  ASSERT_TRUE(sound->Pause());
  int frozen = BufferVolume(*sound);
  EXPECT_GT(frozen, DSBVOLUME_MIN);
  Step(500);
  EXPECT_EQ(BufferVolume(*sound), frozen);
  EXPECT_FALSE(sound->IsPlaying());
  ASSERT_TRUE(sound->Replay());
  DWORD silent = 0;
  Step(300, [&](DWORD t) {
    if (silent == 0 && BufferVolume(*sound) == DSBVOLUME_MIN) silent = t;
  });
  // The rest of the fade: about 210 ms, shifted by the pause.
  EXPECT_GE(silent, 195u);
  EXPECT_LE(silent, 225u);
  EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SoundExTest, RepeatPlaysTheCountedPassesThenStops) {
  // count -> passes started, still playing after 1 s
  struct Case {
    int count, plays;
    bool playing;
  } cases[] = {{3, 3, false}, {2, 2, false}, {1, 1, false}, {0, 1, true}, {-2, 1, true}};
  for (const Case& c : cases) {
    auto sound = OpenSound("blip.wav");  // 200 ms
    ASSERT_TRUE(sound->PlayRepeat(c.count, 0.0)) << c.count;
    std::vector<std::int16_t> out = Step(1000);
    platform::SoundBufferInfo info = Secondary();
    EXPECT_EQ(info.plays, c.plays) << c.count;
    EXPECT_EQ(sound->IsPlaying(), c.playing) << c.count;
    if (c.count >= 1) {
      // Each pass follows the last within a few milliseconds.
      std::size_t heard = 0;
      for (std::size_t i = 0; i < out.size(); i += 2) heard += out[i] != 0 ? 1 : 0;
      EXPECT_NEAR(static_cast<double>(heard), c.count * 8820.0, c.count * 8820.0 * 0.01 + 200) << c.count;
      EXPECT_EQ(Rms(out, 0, 44100 * c.count / 5 + 441 * c.count), 0.0) << c.count;
    }
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
  }
  CSoundEx closed;
  EXPECT_FALSE(closed.PlayRepeat(3, 0.0));
}

TEST_F(SoundExTest, RepeatOfASoundShorterThanItsLeadStillRepeats) {
  folder_.Write("tick.wav", Wave(Tone(1000, 0.5, 2, 44100, 0.01), 2, 44100));
  auto sound = OpenSound("tick.wav");
  ASSERT_TRUE(sound->PlayRepeat(4, 0.0));
  Step(200);
  EXPECT_EQ(Secondary().plays, 4);
  EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SoundExTest, PlayFadeInRisesFromSilenceToTheLevelSetBefore) {
  auto sound = OpenSound("blip.wav");
  ASSERT_TRUE(sound->SetVolumeLevel(800));
  ASSERT_TRUE(sound->PlayFadeIn(2, 150, 0.0));
  EXPECT_EQ(BufferVolume(*sound), DSBVOLUME_MIN);
  std::vector<std::int16_t> out = Step(500);
  EXPECT_EQ(Rms(out, 0, 0, 441 * 2), 0.0);  // level 0 until the second step, at 25 ms
  EXPECT_GT(Rms(out, 0, 441 * 3, 441 * 4), 0.0);
  EXPECT_NEAR(Db(Rms(out, 0, 441 * 17, 441 * 38)), CSoundEx::LevelToVolume(800) / 100.0, 0.1);
  EXPECT_EQ(sound->GetVolumeLevel(), 800);
  EXPECT_EQ(Secondary().plays, 2);
  CSoundEx closed;
  EXPECT_TRUE(closed.PlayFadeIn(1, 100, 0.0));
}

TEST_F(SoundExTest, FocusMuteHoldsWhileAFadeRunsAndUnmuteGivesTheFadedLevel) {
  auto sound = OpenSound("tone.wav");
  ASSERT_TRUE(sound->Play(true, 0.0));
  sound->FadeVolume(500, 300);
  Step(100);
  Sound::MuteAllWaveSounds();  // the window lost the focus
  std::vector<std::int16_t> muted = Step(300);
  EXPECT_EQ(Rms(muted, 0), 0.0);  // the fade's steps do not unmute it
  EXPECT_EQ(sound->GetVolumeLevel(), 500);
  Sound::UnmuteAllWaveSounds();
  EXPECT_NEAR(Db(Rms(Step(100), 0)), -10.01, 0.1);
  // A fade started while muted is silent and ends at its target.
  Sound::MuteAllWaveSounds();
  sound->FadeVolume(1000, 100);
  EXPECT_EQ(Rms(Step(200), 1), 0.0);
  Sound::UnmuteAllWaveSounds();
  EXPECT_NEAR(Db(Rms(Step(100), 1)), 0.0, 0.1);
}

TEST_F(SoundExTest, DestroyingASoundMidFadeAndMidRepeatLeavesNoTimerCall) {
  for (int round = 0; round < 3; ++round) {
    auto fading = OpenSound("tone.wav");
    auto repeating = OpenSound("blip.wav");
    ASSERT_TRUE(fading->Play(true, 0.0));
    fading->FadeVolume(0, 500);
    fading->FadePan(500, 500);
    ASSERT_TRUE(repeating->PlayRepeat(5, 0.0));
    Step(205 + round * 7);  // in and around the repeat's polling
    fading.reset();
    repeating.reset();
    EXPECT_EQ(app_->GetIntervalTimer()->GetEntryCount(), 0u);
    Step(50);
  }
  // From a thread of the application while the timer runs its calls.
  DWORD owner = GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    AppFrame::AttachCurrentThreadToApp(owner);
    for (int i = 0; i < 20; ++i) {
      CSoundEx s;
      s.SetWindow(TestWindow());
      s.Open(i % 2 ? "blip.wav" : "tone.wav");
      s.PlayRepeat(3, 0.0);
      s.FadeVolume(0, 30);
      usleep(static_cast<useconds_t>(i % 5) * 1000);
    }
    done = true;
  });
  while (!done) {
    platform::AdvanceManualClock(1);
    platform::PumpSoundMixer();
    usleep(200);
  }
  worker.join();
  EXPECT_EQ(app_->GetIntervalTimer()->GetEntryCount(), 0u);
}

TEST_F(SoundExTest, WithoutAnApplicationFadesEndAtOnce) {
  AppFrame::CAppManager::GetInstance()->UnregisterApp(app_.get());
  auto sound = OpenSound("blip.wav");
  ASSERT_TRUE(sound->Play(true, 0.0));
  sound->FadeVolume(500, 1000);
  EXPECT_EQ(sound->GetVolumeLevel(), 500);
  ASSERT_TRUE(sound->FadeOutStop(1000));
  EXPECT_FALSE(sound->IsPlaying());
  ASSERT_TRUE(sound->SetVolumeLevel(1000));
  ASSERT_TRUE(sound->PlayRepeat(3, 0.0));  // no timer for the later passes: one pass
  Step(700);
  EXPECT_EQ(Secondary().plays, 2);  // the play above and this one
  AppFrame::CAppManager::GetInstance()->RegisterApp(app_.get());
}

}  // namespace
}  // namespace audio_test
