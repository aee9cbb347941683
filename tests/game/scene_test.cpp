// The scene factory, the scene requests and the jump scenes; snapshots and restores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "game/jump_scenes.h"
#include "soundgen.h"
#include "game_runner.h"

namespace gametest {
namespace {

class SceneTest : public GameRunnerTest {};

TEST_F(SceneTest, TheFactoryMakesTheMainAndJumpScenesWithTheirOwner) {
  Start("2");
  CSceneFactory factory(&App());
  struct Row {
    int id;
    bool made;
  };
  const std::set<int> kMadeScenes = {0,  1,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                     15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
  for (int id = -1; id <= 28; ++id) {
    SCOPED_TRACE(id);
    GameSdk::Objects::ITask* task = factory.CreateTask(id);
    // 0 and 1 are the begin scenes of the script frame; 2 and 3 make no scene.
    EXPECT_EQ(task != nullptr, kMadeScenes.count(id) == 1);
    if (task == nullptr) continue;
    auto* game_task = dynamic_cast<IGameTask*>(task);
    ASSERT_NE(game_task, nullptr);
    EXPECT_EQ(game_task->GetMediator(), &App());
    if (id >= 14 && id <= 19) {
      const GameMainSceneFlags& f = static_cast<CGameMainScene*>(task)->GetFlags();
      EXPECT_EQ(f.playView, id == 15);
      EXPECT_EQ(f.skipTitle, id == 16);
      EXPECT_EQ(f.restore, id == 17);
      EXPECT_EQ(f.restoreSelection, id == 18);
      EXPECT_EQ(f.trial, id == 19);
    }
    factory.DestroyTask(task);
  }
  EXPECT_TRUE(HasDebugLine("no scene for id 3"));
  factory.DestroyTask(nullptr);
}

TEST_F(SceneTest, RequestsQueueTheirTransitions) {
  Start("2");
  Frame();
  App().CallScene(SceneId_JumpToGameMain, 12);
  EXPECT_TRUE(App().IsSceneTransition());
  Frame();
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_JumpToGameMain);
  App().ReturnScene();
  Frame();
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), 2);
}

// Each jump scene: black while it waits, its target asked for once, 60 frames to the title and
// 30 into the game.
TEST_F(SceneTest, JumpScenesKeepTheScreenBlackAndHandOverOnce) {
  struct Case {
    int id;
    int target;
  };
  const Case cases[] = {{SceneId_JumpToTitle, SceneId_Title},
                        {SceneId_JumpToGameMain, SceneId_GameMain},
                        {SceneId_JumpToGameMainSkipTitle, SceneId_GameMainSkipTitle},
                        {SceneId_JumpToGameMainRestore, SceneId_GameMainRestore},
                        {SceneId_JumpToGameMainRestoreSelection, SceneId_GameMainRestoreSelection},
                        {SceneId_JumpToGameMainTrial, SceneId_GameMainTrial},
                        {SceneId_JumpToGameMainPlayView, SceneId_GameMainPlayView}};
  Start("2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    App().JumpScene(2, 0, 0);
    Frames(2);
    App().JumpScene(c.id, 1, 4);
    Frames(2);
    ASSERT_EQ(App().m_SceneControl->GetCurrentScene(), c.id);
    auto* jump = dynamic_cast<CJumpSceneBase*>(App().m_SceneControl->GetTaskControl()->GetTask(c.id));
    ASSERT_NE(jump, nullptr);
    EXPECT_FALSE(jump->HasHandedOver());  // the fade that brought it in still runs
    ASSERT_TRUE(Shot());
    EXPECT_EQ(Pixel(400, 300), 0u);
    ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == c.target; }, 200), 0);
    // The fade to the target: 60 frames to the title, 30 into the game.
    int fade = 0;
    while (App().m_SceneControl->GetTaskControl()->IsInTransition() && fade < 100) {
      Frame();
      ++fade;
    }
    EXPECT_NEAR(fade, c.target == SceneId_Title ? 60 : 30, 2);
  }
}

// The title jump erases the scenes kept alive by calls and silences the application's music
// within its 1000 ms fade (60 frames of 1/60 s).
TEST_F(SceneTest, TheTitleJumpClearsKeptCallersAndSilencesTheMusic) {
  soundgen::Signal tone;
  tone.frequency = 440;
  folder_.Write("bgm/a.wav", soundgen::MakeWave(soundgen::MakeSamples(tone, 2, 44100, 44100 * 4), 2, 44100));
  Start("14");
  Frames(3);
  EXPECT_EQ(App().m_GameMainSceneCount, 1);
  ASSERT_TRUE(App().m_BgmSound.Open("bgm\\a.wav"));
  ASSERT_TRUE(App().m_BgmSound.Play(true, 0));
  App().CallScene(2, 0);  // the main scene is kept alive under it
  Frames(2);
  EXPECT_EQ(App().m_GameMainSceneCount, 1);
  App().JumpScene(SceneId_JumpToTitle, 0, 0);
  Frames(2);
  EXPECT_EQ(App().m_GameMainSceneCount, 0);  // erased with the call stack
  EXPECT_TRUE(App().m_BgmSound.IsPlaying());
  // The fade runs on the sound timers' own thread: it ends within a bounded wait. Each step moves
  // the fixed clock on and then waits until that thread has taken the ticks now due.
  const DWORD begun = timeGetTime();
  for (int i = 0; i < 2000 && App().m_BgmSound.IsPlaying(); ++i) {
    Sleep(5);
    ASSERT_TRUE(SettleSoundTimers()) << "the sound timers did not take their ticks";
  }
  EXPECT_FALSE(App().m_BgmSound.IsPlaying());
  EXPECT_GE(timeGetTime() - begun, 900u);
}

// The three ways a jump scene quiets the game, each within its 1000 ms: music only; the call
// stack and both talk systems; the main talk system only (a replay keeps its own).
TEST_F(SceneTest, EachJumpVariantSilencesItsSoundsWithinASecond) {
  soundgen::Signal tone;
  tone.frequency = 440;
  folder_.Write("bgm/a.wav", soundgen::MakeWave(soundgen::MakeSamples(tone, 2, 44100, 44100 * 4), 2, 44100));
  struct Case {
    int id;
    bool main_talk_silent, replay_talk_silent;
  };
  const Case cases[] = {{SceneId_JumpToGameMain, false, false},
                        {SceneId_JumpToTitle, true, true},
                        {SceneId_JumpToGameMainPlayView, true, false}};
  Start("2");
  Frames(2);
  App().ResetReplayTalkManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    GameSdk::Talk::CTalkManager* talks[2] = {App().m_TalkManager.get(), App().m_PlayViewTalkManager.get()};
    for (GameSdk::Talk::CTalkManager* talk : talks) {
      ASSERT_NE(talk, nullptr);
      ASSERT_TRUE(talk->GetSoundManager()->Open(0, 0, "bgm\\a.wav"));
      ASSERT_TRUE(talk->GetSoundManager()->Play(0, 0, 0, 0.0, 0));
    }
    ASSERT_TRUE(App().m_BgmSound.Open("bgm\\a.wav"));
    ASSERT_TRUE(App().m_BgmSound.Play(true, 0));
    // A long incoming fade keeps the jump scene waiting while the sounds fade.
    App().JumpScene(c.id, 1, 200);
    Frames(2);
    ASSERT_EQ(App().m_SceneControl->GetCurrentScene(), c.id);
    auto still = [&](int which) { return talks[which]->IsSoundPlaying(0, 0); };
    auto pending = [&] {
      return App().m_BgmSound.IsPlaying() || (c.main_talk_silent && still(0)) || (c.replay_talk_silent && still(1));
    };
    const DWORD begun = timeGetTime();
    // The fades run on the sound timers' thread: move the fixed clock on, then wait until that
    // thread has taken the ticks now due.
    while (timeGetTime() - begun < 1000 && pending()) {
      Sleep(5);
      ASSERT_TRUE(SettleSoundTimers()) << "the sound timers did not take their ticks";
    }
    EXPECT_LE(timeGetTime() - begun, 1150u);
    EXPECT_FALSE(App().m_BgmSound.IsPlaying());
    EXPECT_EQ(still(0), !c.main_talk_silent);
    EXPECT_EQ(still(1), !c.replay_talk_silent);
    for (GameSdk::Talk::CTalkManager* talk : talks) talk->GetSoundManager()->Stop(0, 0, 0);
    App().JumpScene(2, 0, 0);
    Frames(2);
  }
}

TEST_F(SceneTest, TheExitJumpEndsTheLoop) {
  Start("20");
  Frames(3);
  EXPECT_FALSE(App().IsRunning());
}

TEST_F(SceneTest, MusicStaysSilentUntilAMenuScalesItUp) {
  soundgen::Signal tone;
  tone.frequency = 440;
  folder_.Write("bgm/a.wav", soundgen::MakeWave(soundgen::MakeSamples(tone, 2, 44100, 4410), 2, 44100));
  Start("2");
  ASSERT_TRUE(App().m_BgmSound.Open("bgm\\a.wav"));
  ASSERT_TRUE(App().m_SeSound[0].Open("bgm\\a.wav"));
  App().m_ConfigData.SetSetting(8, 100);
  App().m_ConfigData.SetSetting(9, 100);
  App().ApplyConfig();
  EXPECT_EQ(App().m_BgmSound.GetVolumeLevel(), 0);
  EXPECT_EQ(App().m_SeSound[0].GetVolumeLevel(), 0);
  App().m_BgmLevelScale = 500;
  App().ApplyConfig();
  EXPECT_EQ(App().m_BgmSound.GetVolumeLevel(), 500);
  EXPECT_EQ(App().m_SeSound[0].GetVolumeLevel(), 500);
}

class SnapshotTest : public GameRunnerTest {
 protected:
  CGameMainScene& Scene() {
    if (!app_ || App().m_CurrentGameMainScene == nullptr) {
      Start("14");
      Frames(3);
    }
    return *App().m_CurrentGameMainScene;
  }
};

TEST_F(SnapshotTest, TheSelectionSnapshotIsValidFromTheChoiceUntilItIsUsed) {
  CGameMainScene& scene = Scene();
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 0);
  Data().SetSystemInt(kSystemScenarioStep, 1006);
  Data().SetSystemInt(kSystemTaskId, GameMainTaskId_Selection);
  scene.TakeChoiceSnapshot();
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 1);
  EXPECT_TRUE(App().m_SelectionGameData.saved);
  Data().SetSystemInt(kSystemScenarioStep, 1030);
  App().m_ConfigData.SetGlobalData(100, 0);
  scene.RestoreSelection();
  EXPECT_EQ(Step(), 1006);
  EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Selection);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(100), 1);
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 0);
  EXPECT_FALSE(App().m_SelectionGameData.saved);
  Frames(2);
  EXPECT_EQ(tasks_made_[GameMainTaskId_Selection], 1);
}

// A record's system 6 picks the global that a restore raises: only a global of the block is.
TEST_F(SnapshotTest, ARestoreRaisesOnlyAGlobalOfTheBlock) {
  CGameMainScene& scene = Scene();
  for (int index : {20000, -101, 9900, -2000000000}) {
    SCOPED_TRACE(index);
    Data().SetSystemInt(kSystemRestoreFlagIndex, index);
    scene.RestoreGame();
    EXPECT_TRUE(HasDebugLine("outside the globals"));
    platform::ClearDebugOutputLines();
  }
  Data().SetSystemInt(kSystemRestoreFlagIndex, 5);
  scene.RestoreGame();
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(105), 1);
  EXPECT_FALSE(HasDebugLine("outside the globals"));
}

TEST_F(SnapshotTest, WorkingFilesRoundTripAndAReplayComesBack) {
  CGameMainScene& scene = Scene();
  Data().SetSystemInt(kSystemScenarioStep, 1234);
  Data().SetScenarioInt(kScenarioPoints, 3);
  scene.StoreTalkState();
  const std::string file = CGameMainScene::GetWorkingFilePath("play_view.sav");
  EXPECT_EQ(file.find("\\\\"), std::string::npos);
  ASSERT_TRUE(Data().Save(file.c_str(), true));
  App().m_SelectionGameData.SetSystemInt(kSystemSelectionValid, 1);
  ASSERT_TRUE(App().m_SelectionGameData.Save(CGameMainScene::GetWorkingFilePath("play_view2.sav").c_str(), true));
  Data().Clear();
  App().m_SelectionGameData.Clear();
  App().m_ConfigData.SetSetting(36, 105);
  App().ResetReplayTalkManager();
  scene.ReturnFromPlayView();
  EXPECT_EQ(Step(), 1234);
  EXPECT_EQ(Data().GetScenarioInt(kScenarioPoints), 3);
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 1);
  EXPECT_EQ(App().m_ConfigData.GetSetting(25), 1);
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), 5);
  EXPECT_TRUE(App().IsSceneTransition());  // back to the replay screen
  // Files that are not there leave the records cleared.
  std::filesystem::remove(folder_.SaveFile("play_view.sav"));
  scene.ReturnFromPlayView();
  EXPECT_EQ(Step(), 0);
}

}  // namespace
}  // namespace gametest
