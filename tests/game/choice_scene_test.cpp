// The choice scene through the real frame loop: a new game without scripts walks straight to
// the first choice (each missing script ends at once), or a choice is restored from a record.
#include <gtest/gtest.h>

#include "game/game_choice_scene.h"
#include "game/game_talk_scene.h"
#include "draw_log.h"
#include "game_runner.h"
#include "platform/kernel/files.h"
#include "platform/kernel/kernel.h"

namespace gametest {
namespace {

class ChoiceSceneTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    // The choice picture (2 x 5 cells of 300 x 60), the panels (2 x 1 of 100 x 80), the plate.
    Picture("obj/l000_000.bmp", 600, 300, 0x806040);
    Picture("obj/a003_001.bmp", 200, 80, 0x4080C0);
    Picture("obj/a003_003.bmp", 500, 100, 0x30A030);
  }
  void Picture(const std::string& path, int w, int h, uint32_t colour) {
    const std::filesystem::path host = std::filesystem::path(folder_.host()) / path;
    std::filesystem::create_directories(host.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(host.string(), std::vector<uint32_t>(static_cast<size_t>(w) * h, colour), w, h));
  }
  float Scale() { return static_cast<float>(App().m_ConfigData.GetScreenWidth()) / 1280.0f; }
  // A new game up to the first choice's first update.
  void StartAtTheChoice() {
    Start("14");
    ASSERT_GE(FramesUntil([&] { return Choice() != nullptr && Choice()->GetPanels().alpha[0].GetStep() >= 1; }, 300),
              0);
    ASSERT_EQ(Choice()->GetPanels().alpha[0].GetStep(), 1);
  }
  // The play state holds a choice of `count` options (columns `c0`, `c1`) and the main game
  // scene is restored from it: a new choice scene is made.
  void RestoreChoice(int count, int c0, int c1, const char* picture = "obj\\l000_000.bmp") {
    CGameSelectionScene* old = Choice();
    Data().SetSystemInt(kSystemTaskId, GameMainTaskId_Selection);
    Data().SetSystemInt(kSystemScenarioStep, 1006);
    Data().SetSystemInt(kSystemChoiceCount, count);
    Data().SetSystemInt(kSystemChoicePick, 2);
    Data().SetSystemInt(kSystemChoiceColumn0, c0);
    Data().SetSystemInt(kSystemChoiceColumn1, c1);
    Data().SetSystemString(kSystemStringChoicePicture, picture);
    App().m_CurrentGameMainScene->RestoreGame();
    ASSERT_GE(FramesUntil([&] { return Choice() != nullptr && Choice() != old; }, 10), 0);
  }
};

// Fly-in 20 updates, flash from 200 over 20 more, choosing from the 40th update; clicks before
// are ignored; a pick records the option's position, freezes input, closes the decoration over
// 10 updates and the rest over 15, and then the director plays the branch.
TEST_F(ChoiceSceneTest, TheChoiceFliesInFlashesTakesOneClickAndCloses) {
  StartAtTheChoice();
  CGameSelectionScene* choice = Choice();
  EXPECT_EQ(choice->GetOptionCount(), 2);
  EXPECT_EQ(choice->GetState(), CGameSelectionScene::kAppearing);
  const float s = Scale();
  EXPECT_EQ(choice->GetOption(0).GetPosition().x, static_cast<int>(306 * s));
  EXPECT_EQ(choice->GetOption(1).GetPosition().x, static_cast<int>(650 * s));
  EXPECT_EQ(choice->GetOption(0).GetPosition().y, static_cast<int>(288 * s));
  ASSERT_EQ(choice->GetPanels().positions.size(), 2u);
  EXPECT_EQ(choice->GetPanels().positions[0].first, 351.0f);
  EXPECT_EQ(choice->GetPanels().positions[1].first, 695.0f);
  const POINT centre = OptionCentre(1);

  // Updates 2..19: flying in, the options' clicks go nowhere.
  for (int update = 2; update < 20; ++update) {
    Frame(update % 2 == 0 ? "0 move " + std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n0 down left\n"
                          : "0 up left\n");
    ASSERT_TRUE(choice->GetPanels().running) << update;
    EXPECT_EQ(choice->GetFlashValue(), 0);
  }
  Frame();  // update 20: the decoration is in, the flash starts
  EXPECT_TRUE(choice->GetPanels().done);
  EXPECT_EQ(choice->GetFlashValue(), 200);
  EXPECT_EQ(choice->GetContentAlpha(), 255);
  EXPECT_EQ(choice->GetFadeValue(), 255);
  ASSERT_TRUE(Shot());
  EXPECT_GT(Pixel(5, 5) & 0xFF, 150u);  // the white flash over the backdrop
  for (int update = 21; update < 39; update += 2) {
    ClickAt(centre.x, centre.y);  // updates `update` and `update` + 1
    ASSERT_EQ(choice->GetState(), CGameSelectionScene::kAppearing) << update;
  }
  Frame();  // update 39
  EXPECT_EQ(choice->GetState(), CGameSelectionScene::kAppearing);
  EXPECT_GT(choice->GetFlashValue(), 0);
  Frame();  // update 40
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 2);  // still the column count
  EXPECT_EQ(choice->GetState(), CGameSelectionScene::kChoosing);
  EXPECT_EQ(choice->GetFlashValue(), 0);
  Frame();
  ASSERT_TRUE(Shot());
  EXPECT_EQ(Pixel(5, 5), 0u);  // the backdrop, no flash

  // The first click in state 2 decides.
  ClickAt(centre.x, centre.y);
  EXPECT_EQ(choice->GetState(), CGameSelectionScene::kClosing);
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 1);
  EXPECT_EQ(choice->GetPanels().chosen, 1);
  EXPECT_TRUE(App().m_Mouse.IsFrozen());
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 1);
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemChoicePick), 2);  // the snapshot holds the open choice
  // The click was the update of the pick and the one after: closing update 1 has run.
  for (int update = 2; update <= 10; ++update) Frame();
  EXPECT_TRUE(choice->GetPanels().done);
  EXPECT_FALSE(choice->GetPanels().running);
  for (int update = 11; update < 15; ++update) {
    Frame();
    ASSERT_EQ(choice->GetState(), CGameSelectionScene::kClosing) << update;
  }
  EXPECT_EQ(Step(), 1006);
  Frame();  // update 15: the director
  EXPECT_EQ(Step(), 1030);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(400), 2);
  ASSERT_GE(FramesUntil([&] { return Data().GetSystemInt(kSystemTaskId) == GameMainTaskId_Talk; }, 5), 0);
}

// Restored records: the option count is taken into 1..2 (0 and 1000 come from damaged saves);
// one option is centred and records its position 0 even when it shows picture column 1.
TEST_F(ChoiceSceneTest, RestoredChoicesKeepOneOrTwoOptionsAndRecordPositions) {
  StartAtTheChoice();
  const float s = Scale();
  struct Case {
    int count, expected;
  };
  for (const Case c : {Case{0, 1}, Case{1000, 2}, Case{-5, 1}, Case{1, 1}}) {
    SCOPED_TRACE(c.count);
    RestoreChoice(c.count, 1, 0);
    CGameSelectionScene* choice = Choice();
    ASSERT_EQ(choice->GetOptionCount(), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(choice->GetOption(0).GetPosition().x, static_cast<int>((640 - 300 / 2) * s));
      EXPECT_EQ(choice->GetPanels().positions[0].first, 640.0f);
    } else {
      EXPECT_EQ(choice->GetOption(1).GetPosition().x, static_cast<int>(650 * s));
    }
  }
  // The last record: one option in column 1.
  ASSERT_TRUE(Pick(0));
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 0);
}

// A choice picture that is missing draws no options, a line names it (the story cannot go on,
// and only the log says why), and the timings run as ever.
TEST_F(ChoiceSceneTest, AMissingChoicePictureIsNamedAndStillRunsTheTimings) {
  StartAtTheChoice();
  platform::ClearDebugOutputLines();
  RestoreChoice(2, 0, 1, "obj\\none.bmp");
  CGameSelectionScene* choice = Choice();
  EXPECT_FALSE(choice->GetOption(0).IsCreated());
  bool told = false;
  for (const std::string& line : platform::DebugOutputLines())
    told = told || line.find("選択肢の画像を読み込めません : obj\\none.bmp") != std::string::npos;
  EXPECT_TRUE(told);
  // The frame that made the scene ran its first update: choosing from the 40th.
  EXPECT_EQ(choice->GetPanels().alpha[0].GetStep(), 1);
  EXPECT_EQ(FramesUntil([&] { return choice->GetState() == CGameSelectionScene::kChoosing; }, 60), 39);
}

// A choice picture named out of the game folder by the play state (a save) is not loaded, and a
// line says so; the choice still runs.
TEST_F(ChoiceSceneTest, AChoicePictureNamedOutOfTheGameIsRefusedWithALine) {
  StartAtTheChoice();
  platform::ClearDebugOutputLines();
  RestoreChoice(2, 0, 1, "obj\\..\\obj\\a003_001.bmp");
  EXPECT_FALSE(Choice()->GetOption(0).IsCreated());
  bool told = false;
  for (const std::string& line : platform::DebugOutputLines())
    told = told || line.find("ゲームの外を指しています : obj\\..\\obj\\a003_001.bmp") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(FramesUntil([&] { return Choice()->GetState() == CGameSelectionScene::kChoosing; }, 60), 39);
}

// A size change with the choice open: the working files are written, read back and deleted,
// the choice starts anew, and a question that was open is gone.
TEST_F(ChoiceSceneTest, ASizeChangeShowsTheChoiceAnewAndDropsAnOpenQuestion) {
  StartAtTheChoice();
  CGameSelectionScene* choice = Choice();
  ASSERT_GE(FramesUntil([&] { return choice->GetState() == CGameSelectionScene::kChoosing; }), 0);
  choice->GetConfirmationWindow()->Open(kConfirmTitle);
  Frames(3);
  ASSERT_EQ(choice->GetConfirmationWindow()->GetState(), CConfirmationWindow::kOpening);
  const std::filesystem::path play = folder_.SaveFile("save00.sav");
  const std::filesystem::path snapshot = folder_.SaveFile("save00s.sav");
  CChangeWindowManager::GetInstance()->NotifyBeforeChange();
  EXPECT_TRUE(std::filesystem::is_regular_file(play));
  EXPECT_TRUE(std::filesystem::is_regular_file(snapshot));
  EXPECT_EQ(choice->GetConfirmationWindow(), nullptr);
  CChangeWindowManager::GetInstance()->NotifyAfterChange();
  EXPECT_FALSE(std::filesystem::exists(play));
  EXPECT_FALSE(std::filesystem::exists(snapshot));
  ASSERT_GE(FramesUntil([&] { return Choice() != nullptr && Choice() != choice; }, 5), 0);
  choice = Choice();
  EXPECT_EQ(choice->GetState(), CGameSelectionScene::kAppearing);
  EXPECT_EQ(choice->GetConfirmationWindow()->GetState(), CConfirmationWindow::kClosed);
  EXPECT_EQ(Step(), 1006);
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 2);
  EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Selection);
  ASSERT_TRUE(Pick(0));
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 0);
}

// Back to the last choice from the talk after it: the question (kind 5, answered yes at once
// with confirmations off) jumps through scene 26 to the same choice, shown anew, and the
// snapshot is used up, so "BackSelection" is disabled until the next pick.
TEST_F(ChoiceSceneTest, BackToTheLastChoiceShowsTheSameChoiceAgain) {
  WriteMessageStory("01_04_03", "After the first choice");
  StartAtTheChoice();
  ASSERT_TRUE(Pick(1));
  ASSERT_GE(FramesUntil([&] { return Data().GetSystemInt(kSystemTaskId) == GameMainTaskId_Talk; }, 60), 0);
  Frames(2);
  auto* talk = dynamic_cast<CGameTalkScene*>(
      App().m_CurrentGameMainScene->GetInnerSceneControl()->GetTaskControl()->GetTask(GameMainTaskId_Talk));
  ASSERT_NE(talk, nullptr);
  ASSERT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 1);
  App().m_ConfigData.SetSetting(GameSdk::Talk::kConfigConfirmations, 0);
  talk->GetConfirmationWindow()->Open(kConfirmBackSelection);
  bool through_26 = false;
  ASSERT_GE(FramesUntil([&] {
              through_26 = through_26 || App().m_SceneControl->GetCurrentScene() == SceneId_JumpToGameMainRestoreSelection;
              return Choice() != nullptr && Choice()->GetState() == CGameSelectionScene::kAppearing;
            }, 200), 0);
  EXPECT_TRUE(through_26);
  EXPECT_EQ(Step(), 1006);
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 2);
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 0);
  ASSERT_TRUE(Pick(0));
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 0);
}

// "Exit" answered yes with a choice on screen asks nothing more: the exit scene follows, as from
// the talk scene, and not the window-close question.
TEST_F(ChoiceSceneTest, ExitAnsweredYesAtTheChoiceGoesToTheExitScene) {
  StartAtTheChoice();
  ASSERT_GE(FramesUntil([&] { return Choice()->GetState() == CGameSelectionScene::kChoosing; }, 100), 0);
  App().m_ConfigData.SetSetting(GameSdk::Talk::kConfigConfirmations, 0);
  Choice()->GetConfirmationWindow()->Open(kConfirmQuit);
  EXPECT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_JumpToExit; }, 100), 0);
}

// Arrived, both halves of each panel (cells 100 x 80 here) stand centred on the panel's point:
// (351, 228) and (695, 228) for two options, (640, 228) for one, scaled with the window.
TEST_F(ChoiceSceneTest, DecorationsStandCentredOnTheirPoints) {
  StartAtTheChoice();
  for (int count : {2, 1}) {
    if (count == 1) RestoreChoice(1, 0, 0);
    ASSERT_GE(FramesUntil([&] { return Choice()->GetState() == CGameSelectionScene::kChoosing; }), 0);
    const std::vector<float> centres = count == 2 ? std::vector<float>{351.0f, 695.0f} : std::vector<float>{640.0f};
    for (float s : {1.0f, 0.625f}) {
      SCOPED_TRACE(std::to_string(count) + " options at " + std::to_string(s));
      const std::vector<platform::DrawRecord> log = DrawsOf([&] { Choice()->GetPanels().Draw(s); });
      ASSERT_FALSE(log.empty());
      for (const float centre : centres) {
        // Both halves of the panel, tile by tile.
        const DrawnBox box =
            UnionOf(log, [&](const DrawnBox& b) { return std::abs(b.CentreX() - centre * s) < 120.0f * s; });
        EXPECT_NEAR(box.CentreX(), centre * s, 1.0f) << centre;
        EXPECT_NEAR(box.CentreY(), 228.0f * s, 1.0f) << centre;
        EXPECT_NEAR(box.right - box.left, 100.0f * s, 1.0f) << centre;
        EXPECT_NEAR(box.bottom - box.top, 80.0f * s, 1.0f) << centre;
      }
    }
  }
}

}  // namespace
}  // namespace gametest
