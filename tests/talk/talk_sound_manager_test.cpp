// The talk scene's sounds: configured levels per kind, mute and restore, second voices giving
// way to a message voice, the saved record played back, sounds opened ahead on the worker
// and handed over, channels outside the table refused, and the worker started and ended
// cleanly while it has work.
#include "talk/talk_sound_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "talk_window_fixture.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::Thread::CCriticalLock;

class SoundManagerTest : public TalkWindowTest {
 protected:
  void SetUp() override {
    TalkWindowTest::SetUp();
    std::string types;
    for (int t = 50; t <= 55; ++t) {
      types += "#type " + std::to_string(t) + "\nsv" + std::to_string(t) + "\n##\n";
      WriteSound("voice/sv" + std::to_string(t) + ".wav", 2.0);
    }
    folder_.Write("cfg/voice_type.ini", types + "#type 7\nhra\n##\n");
    WriteSound("voice/hra0.wav", 2.0);
    WriteSound("bgm/a.wav", 2.0);
    WriteSound("se/b.wav", 0.2);
  }
  int Level(CTalkSoundManager& s, int kind, int channel) { return s.GetSound(kind, channel)->GetVolumeLevel(); }
  // Waits for the fades of the listed channels to reach their levels.
  bool Settles(CTalkSoundManager& s, const std::vector<std::array<int, 3>>& expected) {
    return WaitFor([&] {
      for (const auto& e : expected) {
        if (Level(s, e[0], e[1]) != e[2]) return false;
      }
      return true;
    });
  }
};

TEST_F(SoundManagerTest, EachKindPlaysAtItsConfiguredLevel) {
  CConfigData& config = Config();
  config.SetSetting(kConfigMusicVolume, 60);
  config.SetSetting(kConfigEffectVolume, 90);
  config.SetSetting(kConfigVoiceVolume, 80);
  config.SetSetting(kConfigSecondVoiceVolume, 80);
  config.SetSetting(kConfigVoiceTypeVolume + 7, 50);
  CTalkSoundManager s(&config);
  struct Case {
    int kind, channel;
    const char* file;
    int percent, level;
  } cases[] = {
      {0, 0, "bgm\\a.wav", 50, 300},       {1, 4, "se\\b.wav", 100, 900},      {2, 1, "voice\\sv50.wav", 100, 800},
      {3, 1, "voice\\sv51.wav", 100, 800}, {2, 2, "voice\\hra0.wav", 100, 400}, {3, 2, "voice\\hra0.wav", 50, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(s.Open(c.kind, c.channel, c.file));
    EXPECT_TRUE(s.SetVolume(c.channel, c.kind, c.percent));
    EXPECT_EQ(Level(s, c.kind, c.channel), c.level);
  }
  EXPECT_TRUE(s.SetPan(50, 0, 0));
  EXPECT_EQ(s.GetSound(0, 0)->GetPanLevel(), 500);

  // A changed configuration reaches every channel through the listener call.
  config.SetSetting(kConfigMusicVolume, 100);
  config.NotifyUpdate();
  EXPECT_EQ(Level(s, 0, 0), 500);

  // An empty channel keeps only the record.
  EXPECT_FALSE(s.SetVolume(9, 1, 70));
  EXPECT_EQ(s.GetData().Get(1, 9)->volume, 70);
  EXPECT_EQ(s.GetData().Get(1, 9)->file, "");
}

TEST_F(SoundManagerTest, MutedSoundsStaySilentUntilRestoredToTheirNewVolumes) {
  CTalkSoundManager s(&Config());  // music at 60
  ASSERT_TRUE(s.Open(0, 3, "bgm\\a.wav"));
  s.SetVolume(3, 0, 100);
  ASSERT_TRUE(s.Play(3, 0, 0, 0.0, 0));
  s.FadeMuteAll(30);
  EXPECT_TRUE(s.IsMuted());
  ASSERT_TRUE(Settles(s, {{0, 3, 0}}));
  s.SetVolume(3, 0, 50);
  EXPECT_EQ(Level(s, 0, 3), 0);
  EXPECT_EQ(s.GetData().Get(0, 3)->volume, 50);
  s.FadeRestoreAll(30);
  EXPECT_FALSE(s.IsMuted());
  EXPECT_TRUE(Settles(s, {{0, 3, 300}}));
  EXPECT_TRUE(s.IsPlaying(0, 3));
  EXPECT_EQ(s.GetData().Get(0, 3)->loop, 1);
  EXPECT_TRUE(s.Stop(0, 3, 0));
  EXPECT_FALSE(s.IsPlaying(0, 3));
  EXPECT_EQ(s.GetData().Get(0, 3)->loop, 0);
}

TEST_F(SoundManagerTest, SecondVoicesGiveWayToTheMessageVoice) {
  CTalkSoundManager s(&Config());  // second voices at 80, every type at 100
  for (int c = 0; c <= 6; ++c) {
    const std::string file = "voice\\sv" + std::to_string(c == 0 ? 50 : 49 + c) + ".wav";
    ASSERT_TRUE(s.Open(3, c, file.c_str()));
    s.SetVolume(c, 3, 100);
  }
  // Channel c holds type 49 + c; channel 0 is not among the ducked channels.
  auto expect = [&](std::initializer_list<int> silent) {
    std::vector<std::array<int, 3>> levels;
    for (int c = 0; c <= 6; ++c) {
      const bool quiet = std::find(silent.begin(), silent.end(), 49 + c) != silent.end() && c != 0;
      levels.push_back({3, c, quiet ? 0 : 800});
    }
    return Settles(s, levels);
  };
  s.DuckSecondVoices(0);
  EXPECT_TRUE(expect({50}));
  s.DuckSecondVoices(18);
  EXPECT_TRUE(expect({50, 51, 52, 53, 54}));
  s.DuckSecondVoices(3);  // type 53 is 3 + 50
  EXPECT_TRUE(expect({53}));
  s.RestoreSecondVoices();
  EXPECT_TRUE(expect({}));
}

TEST_F(SoundManagerTest, ARestoredRecordRestartsOnlyTheLoopingChannels) {
  TalkSoundManagerData record;
  auto* music = record.Get(0, 0);
  music->file = "bgm\\a.wav";
  music->loop = 1;
  music->volume = 100;
  music->position = 0.5;
  auto* effect = record.Get(1, 2);
  effect->file = "se\\b.wav";
  effect->volume = 100;
  auto* voice = record.Get(2, 1);
  voice->file = "voice\\hra0.wav";
  voice->loop = 1;
  voice->volume = 100;
  voice->kindSilenced = 1;
  voice->pan = -40;

  CTalkSoundManager s(&Config());
  s.SetData(record);
  EXPECT_TRUE(s.IsPlaying(0, 0));
  EXPECT_GE(s.GetSound(0, 0)->GetPosition(), 0.5);
  EXPECT_LT(Level(s, 0, 0), 600);  // fading in over 500 ms
  EXPECT_FALSE(s.IsPlaying(1, 2));
  EXPECT_EQ(Level(s, 1, 2), 600);
  EXPECT_TRUE(s.IsPlaying(2, 1));
  EXPECT_EQ(s.GetSound(2, 1)->GetPanLevel(), -400);
  EXPECT_TRUE(Settles(s, {{0, 0, 600}}));
  // The silenced kind stays silent, also through a configuration change.
  Config().NotifyUpdate();
  EXPECT_EQ(Level(s, 2, 1), 0);
  const TalkSoundManagerData back = s.GetData();
  EXPECT_EQ(back.Get(2, 1)->kindSilenced, 1);
  EXPECT_EQ(back.Get(1, 2)->loop, 0);
  EXPECT_GT(back.Get(0, 0)->position, 0.5);
  EXPECT_EQ(back.Get(0, 1)->position, 0.0);
}

TEST_F(SoundManagerTest, APreloadedSoundIsHandedOverWithoutASecondOpen) {
  CTalkSoundManager s(&Config());
  s.Preload(1, 3, "se\\b.wav");
  s.Preload(1, 3, "se\\b.wav");
  s.Preload(1, 4, "se\\b.wav");
  ASSERT_EQ(s.GetPending().size(), 2u);
  ASSERT_TRUE(WaitFor([&] {
    const auto pending = s.GetPending();
    return pending[0].opened && pending[1].opened;
  }));
  // With the file gone, only the preloaded sound can open the channel.
  std::filesystem::remove("se/b.wav");
  EXPECT_TRUE(s.Open(1, 3, "se\\b.wav"));
  EXPECT_EQ(s.GetSound(1, 3)->GetFileName(), "se\\b.wav");
  ASSERT_EQ(s.GetPending().size(), 1u);
  EXPECT_EQ(s.GetPending()[0].channel, 4);
  // A preload for another channel is not taken.
  EXPECT_FALSE(s.Open(1, 5, "se\\b.wav"));
  EXPECT_EQ(s.GetPending().size(), 1u);

  // Opened before the worker reached it: the entry goes and the file opens directly.
  {
    CCriticalLock hold(s.GetLock());
    s.Preload(0, 1, "bgm\\a.wav");
    EXPECT_TRUE(s.Open(0, 1, "bgm\\a.wav"));
    EXPECT_EQ(s.GetPending().size(), 1u);
  }
  s.ClearPending();
  EXPECT_TRUE(s.GetPending().empty());
}

// A preload whose file does not open hands nothing over: the channel's own open then fails, so
// a caller can still look for the file elsewhere.
TEST_F(SoundManagerTest, APreloadThatDidNotOpenIsNotTakenForAnOpenChannel) {
  CTalkSoundManager s(&Config());
  s.Preload(2, 1, "voice\\missing.ogg");
  ASSERT_TRUE(WaitFor([&] { return s.GetPending()[0].tried; }));
  EXPECT_FALSE(s.GetPending()[0].opened);
  EXPECT_FALSE(s.Open(2, 1, "voice\\missing.ogg"));
  EXPECT_TRUE(s.GetPending().empty());
}

TEST_F(SoundManagerTest, ChannelsOutsideTheTableAreRefused) {
  CTalkSoundManager s(&Config());
  EXPECT_FALSE(s.Open(2, 30, "voice\\hra0.wav"));  // a script voice on channel 29, shifted by one
  EXPECT_TRUE(HasDebugLine("CTalkSoundManager::Open()"));
  EXPECT_FALSE(s.Open(1, -1, "se\\b.wav"));
  EXPECT_FALSE(s.Open(4, 0, "se\\b.wav"));
  s.Preload(3, 30, "voice\\hra0.wav");
  EXPECT_TRUE(s.GetPending().empty());
  EXPECT_FALSE(s.SetVolume(30, 0, 50));
  EXPECT_FALSE(s.Play(-1, 0, 0, 0.0, 1));
  EXPECT_FALSE(s.Stop(3, 30, 0));
  const TalkSoundManagerData data = s.GetData();
  for (const auto& e : data.sounds) {
    EXPECT_EQ(e.file, "");
    EXPECT_EQ(e.volume, 0);
  }
  EXPECT_EQ(s.GetSound(3, 0), nullptr);
}

TEST_F(SoundManagerTest, TheWorkerStartsAndEndsCleanlyWithWorkPendingManyTimes) {
  const char* files[] = {"se\\b.wav", "voice\\hra0.wav", "bgm\\a.wav"};
  for (int round = 0; round < 40; ++round) {
    CTalkSoundManager s(&Config());
    for (int j = 0; j < 8; ++j) s.Preload(j % 4, j, files[j % 3]);
    switch (round % 3) {
      case 0:  // ended at once, every preload still waiting
        break;
      case 1:  // ended while the worker is between two files
        ASSERT_TRUE(WaitFor([&] { return s.GetPending()[0].opened; }));
        break;
      default:  // the game thread opens while the worker works
        for (int j = 0; j < 8; j += 2) s.Open(j % 4, j, files[j % 3]);
        s.Preload(1, 9, files[0]);
        break;
    }
  }
  // A manager made after all that still opens ahead.
  CTalkSoundManager s(&Config());
  s.Preload(0, 0, files[0]);
  EXPECT_TRUE(WaitFor([&] { return s.GetPending()[0].opened; }));
}

}  // namespace
}  // namespace talktest
