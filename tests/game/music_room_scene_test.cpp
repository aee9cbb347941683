// The music room as the running game's scene, with a sound list and one-second tones made here.
// The end of a track is made by stopping the room's channel, so the frame loop's timing does
// not decide which track follows.
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace gametest
