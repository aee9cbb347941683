// The music room as the running game's scene, with a sound list and one-second tones made here.
// The end of a track is made by stopping the room's channel, so the frame loop's timing does
// not decide which track follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "game/confirmation_window.h"
#include "game/menus/music_room_scene.h"
#include "game_runner.h"
#include "soundgen.h"

namespace gametest {
namespace {

class MusicRoomTest : public GameRunnerTest {
 protected:
  void MakeRoomPicture(const std::string& name, int w, int h) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x506070), w, h));
  }
  // Tracks "bgm\t<i>.wav"; `heard` lists the ones marked heard.
  void OpenRoom(int tracks, const std::vector<int>& heard) {
    MakeRoomPicture("obj/g003_001.bmp", 7 * 60, 5 * 40);
    MakeRoomPicture("obj/g000_001.bmp", std::max(1, tracks) * 50, 5 * 30);
    std::string list;
    soundgen::Signal tone;
    for (int i = 0; i < tracks; ++i) {
      tone.frequency = 300 + 50 * i;
      folder_.Write("bgm/t" + std::to_string(i) + ".wav",
                    soundgen::MakeWave(soundgen::MakeSamples(tone, 2, 44100, 44100), 2, 44100));
      list += "bgm\\t" + std::to_string(i) + ".wav b c 1 1 0 0 0 0 0 0 0 0 0 0\n";
    }
    folder_.Write("cfg/sound_view.ini", list);
    Start("2");
    for (int i : heard) App().m_ConfigData.SetSoundHeardMark(i, 1);
    App().JumpScene(SceneId_SoundView, 0, 0);
    ASSERT_GE(FramesUntil([this] { return Room() != nullptr && !App().m_SceneControl->IsChangingScene(); }), 0);
  }
  CSoundViewScene* Room() {
    return dynamic_cast<CSoundViewScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_SoundView));
  }
  // The track's end, then the frame's end-of-track rule.
  void EndTrack(CSoundViewScene* room) {
    room->GetRoomSound().Stop();
    room->AutoAdvance();
  }
};

TEST_F(MusicRoomTest, PlayPauseStopAndSelection) {
  OpenRoom(5, {1, 3, 4});
  CSoundViewScene* room = Room();
  ASSERT_NE(room, nullptr);
  EXPECT_FALSE(room->IsPlayingFlag());
  EXPECT_TRUE(room->GetPlayButton(CSoundViewScene::kPause).IsDisabled());
  // Unheard tracks are parked out of reach.
  EXPECT_EQ(room->GetTrackButton(0).GetPosition().x, CButtonManager::kOffScreen);
  // Selecting while stopped only moves the selection.
  room->SelectTrack(3);
  EXPECT_EQ(room->GetCurrentTrack(), 3);
  EXPECT_FALSE(room->IsPlayingFlag());
  EXPECT_FALSE(room->GetRoomSound().IsPlaying());
  room->Play();
  EXPECT_TRUE(room->GetRoomSound().IsPlaying());
  EXPECT_TRUE(room->GetTrackButton(3).IsSelected());
  room->Pause();
  EXPECT_TRUE(room->IsPausedFlag());
  // Cancel while paused resumes; the second cancel leaves and brings the music back.
  Frame("0 key_down ESCAPE\n");
  Frame("0 key_up ESCAPE\n");
  EXPECT_FALSE(room->IsPausedFlag());
  EXPECT_TRUE(room->IsPlayingFlag());
  EXPECT_TRUE(room->IsRestorePending());
  Frame("0 key_down ESCAPE\n");
  EXPECT_FALSE(room->IsRestorePending());
}

TEST_F(MusicRoomTest, PlayWithoutATrackStartsTheFirstHeardAndNextWraps) {
  OpenRoom(5, {1, 3});
  CSoundViewScene* room = Room();
  ASSERT_NE(room, nullptr);
  room->Play();
  EXPECT_EQ(room->GetCurrentTrack(), 1);
  struct Step {
    bool next;
    int to;
  } steps[] = {{true, 3}, {true, 1}, {false, 3}, {false, 1}};
  for (const Step& s : steps) {
    if (s.next) {
      room->Next();
    } else {
      room->Previous();
    }
    EXPECT_EQ(room->GetCurrentTrack(), s.to);
    EXPECT_TRUE(room->IsPlayingFlag());
  }
}

TEST_F(MusicRoomTest, EndOfTrackFollowsThePlayMode) {
  OpenRoom(6, {0, 2, 3, 5});
  CSoundViewScene* room = Room();
  ASSERT_NE(room, nullptr);
  room->SelectTrack(2);
  room->Play();
  // Single: the same track again.
  EndTrack(room);
  EXPECT_EQ(room->GetCurrentTrack(), 2);
  EXPECT_TRUE(room->GetRoomSound().IsPlaying());
  // Continuous (its button): the next heard track.
  const POINT at = room->GetPlayButton(CSoundViewScene::kContinuous).GetPosition();
  Frame("0 move " + std::to_string(at.x + 3) + " " + std::to_string(at.y + 3) + "\n0 down left\n");
  Frame("0 up left\n");
  ASSERT_FALSE(room->IsRepeat());
  EndTrack(room);
  EXPECT_EQ(room->GetCurrentTrack(), 3);
  EndTrack(room);
  EXPECT_EQ(room->GetCurrentTrack(), 5);
  EndTrack(room);
  EXPECT_EQ(room->GetCurrentTrack(), 0);
  // Shuffle keeps the current track's place and then follows the order over heard tracks.
  room->SetShuffle(true);
  const std::vector<int> order = room->GetPlayOrder();
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order[static_cast<size_t>(room->GetShufflePosition())], room->GetCurrentTrack());
  int expected = -1;
  for (size_t n = 1; n <= order.size(); ++n) {
    const int candidate = order[(static_cast<size_t>(room->GetShufflePosition()) + n) % order.size()];
    if (candidate == 0 || candidate == 2 || candidate == 3 || candidate == 5) {
      expected = candidate;
      break;
    }
  }
  EndTrack(room);
  EXPECT_EQ(room->GetCurrentTrack(), expected);
}

TEST_F(MusicRoomTest, SmallRoomsGetOneColumnAndNoHeardTrackDisablesThePlayer) {
  struct Case {
    int tracks;
    int column;
  } cases[] = {{1, 1}, {2, 1}, {3, 1}, {13, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tracks);
    OpenRoom(c.tracks, {});
    CSoundViewScene* room = Room();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->GetColumnHeight(), c.column);
    for (int o = 0; o < CSoundViewScene::kPlayButtons; ++o) EXPECT_TRUE(room->GetPlayButton(o).IsDisabled()) << o;
    room->Play();
    EXPECT_FALSE(room->IsPlayingFlag());
    Stop();
  }
}

TEST_F(MusicRoomTest, MusicComesBackOnceWhicheverWayOut) {
  folder_.Write("bgm/bgm09.ogg", "");
  OpenRoom(2, {0});
  CSoundViewScene* room = Room();
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->IsRestorePending());
  room->RestoreMusic();
  EXPECT_FALSE(room->IsRestorePending());
  const int level = App().m_BgmLevelScale;
  App().m_BgmLevelScale = 1;
  // A second way out does nothing more.
  room->RestoreMusic();
  EXPECT_EQ(App().m_BgmLevelScale, 1);
  (void)level;
}

// The music as the mixer plays it: the peak of each 10 ms of the left channel.
class MusicRoomMixTest : public MusicRoomTest {
 protected:
  void SetUp() override {
    MusicRoomTest::SetUp();
    // The bar's pictures (bar, 9 x 5 buttons of 100 x 50, effects) and the question's.
    MakeRoomPicture("obj/e001_000.bmp", 177, 720);
    MakeRoomPicture("obj/e001_001.bmp", 900, 250);
    MakeRoomPicture("obj/e001_002.bmp", 1800, 100);
    MakeRoomPicture("obj/a003_000.bmp", 700, 40);
    MakeRoomPicture("obj/a003_002.bmp", 200, 250);
    MakeRoomPicture("obj/a003_001.bmp", 300, 120);
    soundgen::Signal tone;
    tone.frequency = 500;
    const std::vector<uint8_t> ogg = soundgen::MakeOgg(soundgen::MakeSamples(tone, 2, 44100, 3 * 44100), 2, 44100);
    ASSERT_FALSE(ogg.empty());
    folder_.Write("bgm/bgm09.ogg", std::string(ogg.begin(), ogg.end()));
  }
  // One frame; the sound timers take the fade steps now due, then the mix.
  void MixFrame(const std::string& input = "") {
    Frame(input);
    EXPECT_TRUE(SettleSoundTimers()) << "the sound timers did not take their ticks";
    platform::PumpSoundMixer();
  }
  std::vector<int> Peaks() {
    const std::vector<int16_t> pcm = platform::SoundCapture();
    std::vector<int> peaks;
    for (size_t at = 0; at + 882 <= pcm.size(); at += 882) {
      int peak = 0;
      for (size_t i = at; i < at + 882; i += 2) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
      peaks.push_back(peak);
    }
    return peaks;
  }
  // The 10 ms windows from the first below `from` of full to the first at or below `to`.
  static int Span(const std::vector<int>& peaks, int full, double from, double to, bool rising) {
    int start = -1;
    for (size_t i = 0; i < peaks.size(); ++i) {
      const double level = static_cast<double>(peaks[i]) / full;
      if (start < 0 && (rising ? level > from : level < from)) start = static_cast<int>(i);
      if (start >= 0 && (rising ? level >= to : level <= to)) return static_cast<int>(i) - start;
    }
    return -1;
  }
  POINT BarButton(int i) {
    const POINT p = Room()->GetMenuBar().GetButton(i).GetPosition();
    return POINT{p.x + 5, p.y + 5};
  }
  void ClickAt(POINT p) {
    MixFrame("0 move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n0 down left\n");
    MixFrame("0 up left\n");
  }
};

TEST_F(MusicRoomMixTest, TheMusicFadesOutOnEntryAndEveryWayOutBringsItBackOnce) {
  enum Way { kCancel, kBarReturn, kOtherExtra, kTitleYes };
  const std::pair<Way, const char*> ways[] = {{kCancel, "cancel"},
                                              {kBarReturn, "the bar's return"},
                                              {kOtherExtra, "another extra"},
                                              {kTitleYes, "yes to the title question"}};
  for (const auto& [way, name] : ways) {
    SCOPED_TRACE(name);
    Start("2");
    App().m_ConfigData.SetSetting(8, 100);
    App().m_ConfigData.SetSoundHeardMark(0, 1);
    ASSERT_TRUE(App().m_BgmSound.Open("bgm\\bgm09.ogg"));
    App().m_BgmSound.SetVolumeLevel(1000);
    ASSERT_TRUE(App().m_BgmSound.Play(true, 0.0));
    for (int n = 0; n < 3; ++n) MixFrame();
    platform::ClearSoundCapture();
    for (int n = 0; n < 3; ++n) MixFrame();
    const std::vector<int> before = Peaks();
    ASSERT_FALSE(before.empty());
    const int full = *std::max_element(before.begin(), before.end());
    ASSERT_GT(full, 4000);
    // Entry: the music fades out over 500 ms and stops; the talk sounds are muted.
    platform::ClearSoundCapture();
    App().JumpScene(SceneId_SoundView, 0, 0);
    for (int n = 0; n < 45; ++n) MixFrame();
    ASSERT_NE(Room(), nullptr);
    const int out = Span(Peaks(), full, 0.97, 0.0, false);
    EXPECT_GE(out * 10, 450);
    EXPECT_LE(out * 10, 620);  // the sound timers run on real time: some slack
    EXPECT_FALSE(App().m_BgmSound.IsPlaying());
    EXPECT_TRUE(App().m_TalkManager->GetSoundManager()->IsMuted());
    // A way out: the menu music fades in over 500 ms, once, at config 8's level.
    platform::ClearSoundCapture();
    switch (way) {
      case kCancel:
        MixFrame("0 key_down ESCAPE\n");
        MixFrame("0 key_up ESCAPE\n");
        break;
      case kBarReturn: ClickAt(BarButton(CMenuBar::kReturn)); break;
      case kOtherExtra: ClickAt(BarButton(CMenuBar::kCgView)); break;
      case kTitleYes: {
        ClickAt(BarButton(CMenuBar::kTitle));
        CConfirmationWindow* question = Room()->GetConfirmation();
        for (int n = 0; n < 60 && question->GetState() != CConfirmationWindow::kOpen; ++n) MixFrame();
        ASSERT_EQ(question->GetState(), CConfirmationWindow::kOpen);
        const RECT yes = question->GetButton(0).GetHitRect();
        ClickAt(POINT{(yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2});
        break;
      }
    }
    std::vector<int> peaks;
    for (int n = 0; n < 45 && App().m_SceneControl->GetCurrentScene() != SceneId_Title; ++n) MixFrame();
    peaks = Peaks();
    ASSERT_GT(peaks.size(), 50u);
    const int back = *std::max_element(peaks.begin(), peaks.end());
    EXPECT_GT(back, 0);
    EXPECT_EQ(App().m_BgmLevelScale, 500);
    EXPECT_FALSE(App().m_TalkManager->GetSoundManager()->IsMuted());
    if (way == kTitleYes) {
      // The jump to the title fades everything out over its own frames, over the fade-in.
      Stop();
      continue;
    }
    const int in = Span(peaks, back, 0.0, 0.97, true);
    EXPECT_GE(in * 10, 450);
    EXPECT_LE(in * 10, 620);
    // Never started twice: once up, it stays up.
    const size_t up = static_cast<size_t>(std::find_if(peaks.begin(), peaks.end(), [&](int p) { return p >= back * 97 / 100; }) - peaks.begin());
    for (size_t i = up; i < peaks.size(); ++i) EXPECT_GE(peaks[i], back * 9 / 10) << i;
    Stop();
  }
}

}  // namespace
}  // namespace gametest
