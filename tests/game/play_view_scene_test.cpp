// The scene replay list as the running game's scene: unlocking by scripts run to their end,
// paging, and the start of a replay (records parked, globals set, the replay jump called).
#include <gtest/gtest.h>

#include <filesystem>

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
  CPlayViewScene* List() {
    return dynamic_cast<CPlayViewScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_PlayView));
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
  CPlayViewScene* list = List();
  ASSERT_NE(list, nullptr);
  const POINT p = list->GetThumbnail(1).GetPosition();
  Frame("0 move " + std::to_string(p.x + 3) + " " + std::to_string(p.y + 3) + "\n0 down left\n");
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

}  // namespace
}  // namespace gametest
