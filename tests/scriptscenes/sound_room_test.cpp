// The music room on the real mixer: the player buttons and their states, random and repeat,
// shuffle order, unheard tracks, the volume setting, long lists, and leaving by every way out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "layout_screens_fixture.h"
#include "platform/dsound/dsound.h"

namespace scripttest {
namespace {

using SS::CExecuteSoundViewScene;
using Room = SS::CExecuteSoundViewScene;

// Player buttons along y 300, 80 apart from x 0; tracks in a 2 x 2 grid from (20, 20).
std::string SoundRoomIni() {
  std::string s = "#page_sound\n2 2\n20 20\n100 60\n400 20\n##\n";
  const char* keys[] = {"#button_play", "#button_pause", "#button_stop",  "#button_prev",
                        "#button_next", "#button_random", "#button_repeat", "#button_return"};
  for (int i = 0; i < 8; ++i) s.append(ButtonBlock(keys[i], 80 * i, 300));
  s.append(ButtonBlock("#button_gotosave", 560, 200));
  s.append(ButtonBlock("#button_gototitle", 560, 140));
  return s;
}

class SoundRoomTest : public LayoutScreensTest {
 protected:
  void SetUp() override {
    LayoutScreensTest::SetUp();
    WritePicture("sys/cap.bmp", 100, 20, {0x808080});
    WriteFile("cfg/SoundViewScene.ini", SoundRoomIni());
    WriteTracks(5);
  }
  void WriteTracks(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
      const std::string name = "snd/t" + std::to_string(i) + ".wav";
      if (i < 5) WriteSound(name, 0.5);
      list.append("snd\\t" + std::to_string(i) + ".wav sys\\btn.bmp sys\\cap.bmp 5 1 0 0 1 0 2 0 3 0 4 0\n");
    }
    WriteFile("cfg/sound_view.ini", list);
  }
  // The mixer starts a sound on its own thread: bounded wait for it.
  bool PlayerStarts(Room* room) {
    return WaitFor([room] { return room->GetPlayer().IsPlaying(); });
  }
  // The peak of the mix over `frames` frames `gapUs` apart (real time for the mixer's timers).
  int MixPeak(int frames, int gapUs) {
    platform::ClearSoundCapture();
    for (int i = 0; i < frames; ++i) {
      StepFrame();
      usleep(static_cast<useconds_t>(gapUs));
      platform::PumpSoundMixer();
    }
    int peak = 0;
    for (int16_t v : platform::SoundCapture()) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
  }
  // The room over the tracks written, with the given ones heard.
  Room* OpenRoom(const std::vector<int>& heard) {
    MakeFreshFrame();
    for (int t : heard) TheFrame().GetConfigData().SetSoundHeardMark(t, 1);
    TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
    StepFrame();
    TheFrame().CallBuiltinScene(SS::SceneKind_SoundView, 0, 0);
    StepFrame();
    return Scene_<Room>(SS::SceneKind_SoundView);
  }
};

TEST_F(SoundRoomTest, PlayPauseStopPrevAndNext) {
  Room* room = OpenRoom({0, 1, 3});
  ASSERT_NE(room, nullptr);
  EXPECT_FALSE(room->IsPlaying());
  EXPECT_EQ(room->GetCurrentTrack(), -1);
  Click(40, 320);  // play: the lowest heard track
  EXPECT_TRUE(room->IsPlaying());
  EXPECT_EQ(room->GetCurrentTrack(), 0);
  EXPECT_TRUE(PlayerStarts(room));
  Click(120, 320);  // pause
  EXPECT_TRUE(room->IsPaused());
  EXPECT_FALSE(room->GetPlayer().IsPlaying());
  // A track change while paused loads the track and stays paused.
  room->Next();
  EXPECT_EQ(room->GetCurrentTrack(), 1);
  EXPECT_TRUE(room->IsPaused());
  EXPECT_FALSE(room->GetPlayer().IsPlaying());
  room->Play();
  EXPECT_FALSE(room->IsPaused());
  EXPECT_TRUE(PlayerStarts(room));
  // Unheard track 2 is skipped both ways, and the ends wrap.
  room->Next();
  EXPECT_EQ(room->GetCurrentTrack(), 3);
  room->Next();
  EXPECT_EQ(room->GetCurrentTrack(), 0);
  room->Prev();
  EXPECT_EQ(room->GetCurrentTrack(), 3);
  Click(200, 320);  // stop
  EXPECT_FALSE(room->IsPlaying());
  EXPECT_FALSE(room->GetPlayer().IsPlaying());
  EXPECT_TRUE(room->GetParts()->Button(Room::kPause)->IsDisabled());
}

TEST_F(SoundRoomTest, RandomAndRepeatExcludeEachOtherAndNextWalksTheShuffleOrder) {
  Room* room = OpenRoom({0, 1, 2, 3, 4});
  ASSERT_NE(room, nullptr);
  Click(440, 320);  // random
  EXPECT_TRUE(room->IsRandom());
  StepFrames(8);
  Click(520, 320);  // repeat
  EXPECT_TRUE(room->IsRepeat());
  EXPECT_FALSE(room->IsRandom());
  room->SetRandom(true);
  EXPECT_FALSE(room->IsRepeat());
  const std::vector<int> order = room->GetShuffleOrder();
  ASSERT_EQ(order.size(), 5u);
  room->SelectTrack(order[0]);
  for (size_t i = 1; i < order.size(); ++i) {
    room->Next();
    EXPECT_EQ(room->GetCurrentTrack(), order[i]) << i;
  }
  // Turning random on does not reshuffle.
  room->SetRandom(true);
  EXPECT_EQ(room->GetShuffleOrder(), order);
}

TEST_F(SoundRoomTest, UnheardTracksLeaveGapsAndTheVolumeSettingAppliesAtOnce) {
  Room* room = OpenRoom({1, 3});
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetTrackButton(0)->button_, nullptr);
  ASSERT_NE(room->GetTrackButton(1)->button_, nullptr);
  EXPECT_EQ(room->GetTrackButton(2)->button_, nullptr);
  // Column-major: slot 1 is the second row of the first column.
  EXPECT_EQ(room->GetTrackButton(1)->GetPosition().x, 20);
  EXPECT_EQ(room->GetTrackButton(1)->GetPosition().y, 80);
  EXPECT_EQ(room->GetTrackButton(3)->GetPosition().x, 120);
  room->Play();
  auto& config = TheFrame().GetConfigData();
  config.SetSetting(8, 37);
  config.NotifyUpdate();
  EXPECT_EQ(room->GetPlayer().GetVolumeLevel(), 370);
}

TEST_F(SoundRoomTest, EveryWayOutLeavesOnce) {
  struct Way {
    const char* name;
    std::function<void()> leave;
  };
  const std::vector<Way> ways = {
      {"cancel key", [this] {
         StepFrame("0 key_down ESCAPE\n");
         StepFrame("0 key_up ESCAPE\n");
       }},
      {"return button", [this] { Click(600, 320); }},
      {"save button", [this] { Click(600, 220); }},
      {"title button without confirmation",
       [this] {
         TheFrame().GetConfigData().SetSetting(14, 0);
         Click(600, 160);
       }},
  };
  for (const Way& way : ways) {
    Room* room = OpenRoom({0});
    ASSERT_NE(room, nullptr);
    room->Play();
    ASSERT_TRUE(PlayerStarts(room));
    EXPECT_EQ(room->GetLeaveCount(), 0);
    way.leave();
    EXPECT_EQ(room->GetLeaveCount(), 1) << way.name;
    EXPECT_TRUE(room->HasLeft());
    // The track fades out and stops (300 ms on the mixer's timer).
    EXPECT_TRUE(WaitFor([room] { return !room->GetPlayer().IsPlaying(); })) << way.name;
    // The left room restarts nothing while its scene winds down.
    for (int i = 0; i < 5 && Scene_<Room>(SS::SceneKind_SoundView) == room; ++i) StepFrame();
  }
}

TEST_F(SoundRoomTest, ALongListAndEmptyGridsStillOpenPageAndPlay) {
  WriteTracks(150);
  for (const char* grid : {"0 0", "2 2", "30 30"}) {
    std::string ini = SoundRoomIni();
    ini.replace(ini.find("2 2"), 3, grid);
    WriteFile("cfg/SoundViewScene.ini", ini);
    std::vector<int> heard;
    for (int t = 0; t < 150; t += 7) heard.push_back(t);
    Room* room = OpenRoom(heard);
    ASSERT_NE(room, nullptr) << grid;
    EXPECT_EQ(room->GetShuffleOrder().size(), 150u);
    room->SelectPage(3);
    room->SelectTrack(140);
    room->Prev();
    EXPECT_EQ(room->GetCurrentTrack(), 133) << grid;
    room->SetRandom(true);
    room->Next();
    StepFrames(2);
    EXPECT_EQ(CurrentKind(), SS::SceneKind_SoundView);
  }
}

// The played track reaches the mix, and the mix goes quiet once the room is left.
TEST_F(SoundRoomTest, ThePlayedTrackIsHeardInTheMixUntilTheRoomIsLeft) {
  Room* room = OpenRoom({0});
  ASSERT_NE(room, nullptr);
  auto mixPeak = [this](int frames) { return MixPeak(frames, 3000); };
  EXPECT_LT(mixPeak(3), 100);
  room->Play();
  ASSERT_TRUE(PlayerStarts(room));
  EXPECT_GT(mixPeak(10), 1000);
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  ASSERT_TRUE(WaitFor([room] { return !room->GetPlayer().IsPlaying(); }));
  EXPECT_LT(mixPeak(3), 100);
}

// The talk's music is faded out while the room is open and comes back once it is left.
TEST_F(SoundRoomTest, TheTalksMusicIsMutedInTheRoomAndBackAfterIt) {
  const std::vector<uint8_t> adv = CompileScript("PlayBGM ch=0 volume=100 pan=0 fade=0 file=snd\\t1.wav\n"
                                                 "ShowMsgWindow\nShowMsg text=\"a\"\n");
  WriteFile("scr/m.txt", std::string(adv.begin(), adv.end()));
  MakeFreshFrame();
  auto& f = TheFrame();
  f.GetConfigData().SetSoundHeardMark(0, 1);
  f.JumpScriptScene("pg\\s.nut", "scene", 0, 0);
  StepFrame();
  f.CallTalkScene("scr\\m.txt", false, 0, 0);
  auto mixPeak = [this](int frames) { return MixPeak(frames, 10000); };
  auto within = [&](int tries, const std::function<bool(int)>& ok) {
    for (int i = 0; i < tries; ++i) {
      if (ok(mixPeak(10))) return true;
    }
    return false;
  };
  ASSERT_TRUE(within(20, [](int peak) { return peak > 1000; }));
  f.CallBuiltinScene(SS::SceneKind_SoundView, 0, 0);
  StepFrame();
  ASSERT_EQ(CurrentKind(), SS::SceneKind_SoundView);
  EXPECT_TRUE(within(20, [](int peak) { return peak < 100; }));  // the 1 s fade out
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  EXPECT_TRUE(within(20, [](int peak) { return peak > 1000; }));
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Talk);
}

}  // namespace
}  // namespace scripttest
