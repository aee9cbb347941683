// The scene replay list as the running game's scene: unlocking by scripts run to their end,
// paging, and the start of a replay (records parked, globals set, the replay jump called).
#include <gtest/gtest.h>

#include <filesystem>

#include "files/archive.h"
#include "game/menus/play_view_scene.h"
#include "game_runner.h"

namespace gametest {
namespace {

class PlayViewSceneTest : public GameRunnerTest {
 protected:
  void MakeReplayPicture(const std::string& name, int w, int h) {
    const std::filesystem::path path = std::filesystem::path(folder_.host()) / name;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(path.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x203040), w, h));
  }
  void OpenList(const std::string& list, const std::vector<std::string>& ended,
                const std::vector<std::string>& part_read = {}) {
    MakeReplayPicture("obj/f001_000.bmp", 600, 350);
    MakeReplayPicture("obj/e001_003.bmp", 600, 150);
    MakeReplayPicture("obj/f000_000.bmp", 230, 700);
    folder_.Write("cfg/play_view2.ini", list);
    Start("2");
    for (const std::string& s : ended) App().m_ConfigData.GetReadChecker().Add(s, 0xFFFFFFFEu);
    for (const std::string& s : part_read) App().m_ConfigData.GetReadChecker().Add(s, 3);
    App().JumpScene(SceneId_PlayView, 0, 0);
    ASSERT_GE(FramesUntil([this] {
                return List() != nullptr && !App().IsSceneTransition() && !App().m_SceneControl->IsChangingScene();
              }),
              0);
  }
  // The mouse moved onto thumbnail `slot` and `press` ("down left", "key_down SPACE") in one frame.
  void PressThumbnail(int slot, const std::string& press) {
    const POINT p = List()->GetThumbnail(slot).GetPosition();
    Frame("0 move " + std::to_string(p.x + 3) + " " + std::to_string(p.y + 3) + "\n0 " + press + "\n");
  }
  CPlayViewScene* List() {
    return dynamic_cast<CPlayViewScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_PlayView));
  }
  // Clicks thumbnail `slot`, then runs the replay until the list is the scene again; the frames
  // run, or -1.
  int ReplayFromSlot(int slot) {
    const POINT p = List()->GetThumbnail(slot).GetPosition();
    Frame("0 move " + std::to_string(p.x + 3) + " " + std::to_string(p.y + 3) + "\n0 down left\n");
    Frame("0 up left\n");
    const int away = FramesUntil([this] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMainPlayView; });
    if (away < 0) return -1;
    const int back = FramesUntil([this] {
      return App().m_SceneControl->GetCurrentScene() == SceneId_PlayView && !App().IsSceneTransition() &&
             !App().m_SceneControl->IsChangingScene();
    });
    return back < 0 ? -1 : away + back;
  }
};

TEST_F(PlayViewSceneTest, OnlyScriptsRunToTheirEndUnlock) {
  OpenList(
      "0 t.bmp x 100 scr\\a.txt\n"
      "0 t.bmp x 200 scr\\b.txt scr\\c.txt scr\\d.txt\n"
      "0 t.bmp x 300\n"
      "0 t.bmp x 400 scr\\e.txt\n",
      {"scr\\d.txt"}, {"scr\\e.txt", "scr\\a.txt"});
  CPlayViewScene* list = List();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsSlotUnlocked(0));  // read in part only
  EXPECT_TRUE(list->IsSlotUnlocked(1));   // its third script ended
  EXPECT_FALSE(list->IsSlotUnlocked(2));  // no scripts
  EXPECT_FALSE(list->IsSlotUnlocked(3));
  EXPECT_TRUE(list->GetThumbnail(0).IsDisabled());
  EXPECT_EQ(list->GetThumbnail(4).GetPosition().y, CCgViewScene::kParked);
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), -1);
}

TEST_F(PlayViewSceneTest, TwentyFiveEntriesAndHiddenGroups) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "0 t.bmp x " + std::to_string(i) + " scr\\s" + std::to_string(i) + ".txt\n";
  text += "8 t.bmp x 1 scr\\s0.txt\n";
  OpenList(text, {"scr\\s24.txt"});
  CPlayViewScene* list = List();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->GetPageButton(2).IsDisabled());
  EXPECT_EQ(list->GetList().GetCount(8), 1);
  list->SetPage(2);
  EXPECT_TRUE(list->IsSlotUnlocked(0));
  EXPECT_EQ(list->GetThumbnail(1).GetPosition().y, CCgViewScene::kParked);
}

TEST_F(PlayViewSceneTest, ClickingAnEntryParksTheRecordsAndStartsTheReplay) {
  OpenList("0 t.bmp x 5 scr\\x.txt\n0 t.bmp x 10000 scr\\y.txt\n", {"scr\\y.txt"});
  ASSERT_NE(List(), nullptr);
  PressThumbnail(1, "down left");
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(201), 1);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(202), 10000);
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), 101);
  int parked = 0;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder_.host())) {
    const std::string name = f.path().filename().string();
    if (name == "play_view.sav" || name == "play_view2.sav") ++parked;
  }
  EXPECT_EQ(parked, 2);
}

std::vector<uint8_t> TalkBytes(const GameSdk::Talk::TalkManagerData& data) {
  LumoGameSDK4th::Base::File::CArchive archive(true);
  GameSdk::Talk::TalkManagerData copy = data;
  copy.Serialize(archive);
  return archive.GetBuffer();
}

// Every field of a play-state record but the save mark and the date stamp (system 0-5), which
// parking the record on disk sets.
void ExpectSameRecord(const GameSdk::Talk::CGameData& was, const GameSdk::Talk::CGameData& is) {
  EXPECT_EQ(is.caption, was.caption);
  EXPECT_EQ(is.scenarioStrings, was.scenarioStrings);
  EXPECT_EQ(is.systemStrings, was.systemStrings);
  EXPECT_EQ(is.scenarioInts, was.scenarioInts);
  ASSERT_EQ(is.systemInts.size(), was.systemInts.size());
  for (size_t i = 6; i < is.systemInts.size(); ++i) EXPECT_EQ(is.systemInts[i], was.systemInts[i]) << "system " << i;
  ASSERT_EQ(is.scenes.size(), was.scenes.size());
  for (size_t i = 0; i < is.scenes.size(); ++i) {
    EXPECT_EQ(is.scenes[i].kind, was.scenes[i].kind);
    EXPECT_EQ(is.scenes[i].scriptFile, was.scenes[i].scriptFile);
    EXPECT_EQ(is.scenes[i].function, was.scenes[i].function);
  }
  ASSERT_NE(is.talk, nullptr);
  ASSERT_NE(was.talk, nullptr);
  EXPECT_EQ(TalkBytes(*is.talk), TalkBytes(*was.talk));
}

// A replay writes over both play-state records and runs its own talk system; coming back
// puts everything as it was.
TEST_F(PlayViewSceneTest, AReplayRoundTripGivesBackBothRecordsFieldByField) {
  WriteStory("02_12_00", "ShowMsgWindow\n");
  OpenList("0 t.bmp x 10400 scr\\ep_02_12_00.txt\n", {"scr\\ep_02_12_00.txt"});
  ASSERT_NE(List(), nullptr);
  GameSdk::Talk::CGameData& game = App().m_GameData;
  GameSdk::Talk::CGameData& choice = App().m_SelectionGameData;
  game.caption = "chapter one";
  game.SetScenarioInt(kScenarioRoute, 2);
  game.SetScenarioInt(kScenarioPoints, 4);
  game.SetScenarioString(17, "a scenario string");
  game.SetSystemInt(kSystemScenarioStep, 2036);
  game.SetSystemInt(9999, -5);
  game.SetSystemString(kSystemStringChoicePicture, "obj\\l000_002.bmp");
  game.PushScene(3, "pg\\a.nut", "scene");
  game.PushScene(1, "pg\\b.nut", "main");
  choice.caption = "before the choice";
  choice.SetSystemInt(kSystemScenarioStep, 2036);
  choice.SetSystemInt(kSystemSelectionValid, 1);
  choice.SetScenarioInt(4999, 77);
  ASSERT_TRUE(App().m_TalkManager->PlayScript("scr\\ep_02_12_00.txt"));
  Frames(2);
  // A restored talk system shows its pictures as they end up; start from that state, so that
  // the round trip is byte for byte.
  App().m_TalkManager->SetData(App().m_TalkManager->GetData());
  // The earlier state: the records as they are, with the main talk system's state the list stores.
  GameSdk::Talk::CGameData game_was, choice_was;
  game_was.Assign(game);
  *game_was.talk = App().m_TalkManager->GetData();
  choice_was.Assign(choice);
  const std::vector<uint8_t> main_talk_was = TalkBytes(App().m_TalkManager->GetData());

  ASSERT_GT(ReplayFromSlot(0), 0);
  ExpectSameRecord(game_was, game);
  ExpectSameRecord(choice_was, choice);
  EXPECT_EQ(TalkBytes(App().m_TalkManager->GetData()), main_talk_was);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(201), 0);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(202), 10400);
  // The next update releases the thumbnail and clears the mark.
  Frame();
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), -1);
  EXPECT_FALSE(List()->GetThumbnail(0).IsSelected());
}

// A choice replay whose choice was never taken starts nothing after its first script: the
// replay ends there rather than leave a black screen.
TEST_F(PlayViewSceneTest, AReplayThatReachesAStepStartingNothingComesBack) {
  WriteStory("01_07_01", "ShowMsgWindow\n");
  OpenList("0 t.bmp x 10200 scr\\ep_01_07_01.txt\n", {"scr\\ep_01_07_01.txt"});
  ASSERT_NE(List(), nullptr);
  App().m_ConfigData.SetGlobalData(402, 0);
  platform::ClearDebugOutputLines();
  ASSERT_GT(ReplayFromSlot(0), 0);
  EXPECT_TRUE(HasDebugLine("the replay ends at step 10201"));
  EXPECT_EQ(tasks_made_[GameMainTaskId_Selection], 0);
  Frame();
  EXPECT_EQ(App().m_ConfigData.GetSetting(36), -1);
}

// Space over an entry starts its replay as a click does.
TEST_F(PlayViewSceneTest, SpaceOverAnEntryStartsTheReplay) {
  OpenList("0 t.bmp x 5 scr\\x.txt\n0 t.bmp x 10000 scr\\y.txt\n", {"scr\\y.txt"});
  ASSERT_NE(List(), nullptr);
  PressThumbnail(1, "key_down SPACE");
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(202), 10000);
}

// The menu bar keeps taking the mouse while the thumbnails' wave runs (the gallery's does not).
TEST_F(PlayViewSceneTest, TheMenuBarFollowsTheMouseThroughTheWave) {
  MakeReplayPicture("obj/e001_001.bmp", 900, 250);  // the bar's buttons, 9 x 5 cells
  OpenList("0 t.bmp x 5 scr\\x.txt\n1 t.bmp x 20000 scr\\y.txt\n", {"scr\\y.txt"});
  CPlayViewScene* list = List();
  ASSERT_NE(list, nullptr);
  const POINT tab = list->GetTab(1).GetPosition();
  Frame("0 move " + std::to_string(tab.x + 3) + " " + std::to_string(tab.y + 3) + "\n0 down left\n");
  Frame("0 up left\n");
  ASSERT_TRUE(list->IsSwitching());
  CButtonManager& bar = list->GetMenuBar().GetManager();
  GameSdk::Objects::CButton* button = nullptr;
  for (int i = 0; i < bar.GetCount() && button == nullptr; ++i) {
    auto* b = dynamic_cast<GameSdk::Objects::CButton*>(bar.GetEntry(i).button);
    if (b != nullptr && b->IsCreated() && !b->IsDisabled() && !b->IsSelected()) button = b;
  }
  ASSERT_NE(button, nullptr);
  const RECT r = button->GetHitRect();
  Frame("0 move " + std::to_string(r.left + 3) + " " + std::to_string(r.top + 3) + "\n");
  ASSERT_TRUE(list->IsSwitching());
  EXPECT_TRUE(button->IsMouseOver());
}

}  // namespace
}  // namespace gametest
