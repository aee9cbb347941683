// The main game scene and the director through the real frame loop: stories of one message
// each, played on the real main talk system by the game's talk scene.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game_runner.h"
#include "platform/kernel/files.h"

namespace gametest {
namespace {

class StoryTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    const std::filesystem::path host = std::filesystem::path(folder_.host()) / "sys/msgwin.bmp";
    std::filesystem::create_directories(host.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(host.string(), std::vector<uint32_t>(800 * 140, 0x203060), 800, 140));
    // The choice picture: 2 columns x 5 rows of 300 x 60 cells.
    const std::filesystem::path choice = std::filesystem::path(folder_.host()) / "obj/l000_000.bmp";
    std::filesystem::create_directories(choice.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(choice.string(), std::vector<uint32_t>(600 * 300, 0x806040), 600, 300));
    for (const char* code : {"00_00_00", "01_01_00", "01_02_00", "01_03_00", "01_04_00", "01_04_01", "01_04_02",
                             "01_04_03", "01_04_04"}) {
      WriteMessageStory(code, std::string("m") + code);
    }
  }
  // Plays scripts (clicking through their messages) until the step is `step`.
  bool PlayUntilStep(int step, int limit = 3000) {
    return FramesUntil(
               [&] {
                 if (Step() == step) return true;
                 GameSdk::Talk::CTalkManager* talk = App().m_TalkManager.get();
                 if (talk->GetMessageManager()->IsTextBusy() && !talk->GetMessageManager()->IsTyping()) Click();
                 return Step() == step;
               },
               limit) >= 0;
  }
};

TEST_F(StoryTest, ANewGameTypesThePrologueAndReachesTheFirstChoice) {
  Start("14");
  Frames(3);
  // Step 0 started the prologue in the main talk system, task 1.
  EXPECT_EQ(Step(), 1);
  EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Talk);
  EXPECT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_00_00_00.txt");
  EXPECT_EQ(Data().GetScenarioInt(kScenarioRoute), 0);
  EXPECT_NE(App().m_CurrentGameMainScene, nullptr);
  EXPECT_EQ(App().m_GameMainSceneCount, 1);
  // The message is typed into the window: the text area holds pixels of another colour than the
  // window's picture. The talk
  // system lays out 1280 x 720 and draws scaled to the 800 x 600 window (x 0.625).
  ASSERT_GE(FramesUntil([&] { return !App().m_TalkManager->GetMessageManager()->IsTyping() &&
                                     App().m_TalkManager->GetMessageManager()->IsTextBusy(); }),
            0);
  ASSERT_TRUE(Shot());
  if (const char* keep = std::getenv("TAMSEL_GAME_SHOT")) platform::WriteBmp24(keep, shot_, shot_width_, shot_height_);
  int text_pixels = 0;
  for (int y = 320; y < 360; ++y)
    for (int x = 50; x < 200; ++x) text_pixels += Pixel(x, y) != 0x203060u ? 1 : 0;
  EXPECT_GT(text_pixels, 40);
  EXPECT_NE(Pixel(5, 290), 0u);   // the message window's picture
  EXPECT_EQ(Pixel(5, 100), 0u);   // the main scene's black
  EXPECT_EQ(Pixel(700, 300), 0u);
  ASSERT_TRUE(PlayUntilStep(1006));
  // Step 1 passed: global 2 and route 1; the choice of step 1005 is open in task 3.
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(2), 1);
  EXPECT_EQ(Data().GetScenarioInt(kScenarioRoute), 1);
  Frames(2);
  EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Selection);
  EXPECT_EQ(Data().GetSystemInt(kSystemChoiceCount), 2);
  EXPECT_EQ(Data().GetSystemInt(kSystemChoicePick), 2);
  EXPECT_EQ(Data().GetSystemString(kSystemStringChoicePicture), "obj\\l000_000.bmp");

  // A pick of 1: flag 2 in global 400, no point, the branch's script plays.
  ASSERT_TRUE(Pick(1));
  ASSERT_GE(FramesUntil([&] { return App().m_TalkManager->GetScriptName() == "scr\\ep_01_04_03.txt"; }, 60), 0);
  EXPECT_EQ(Step(), 1030);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(400), 2);
  EXPECT_EQ(Data().GetScenarioInt(kScenarioPoints), 0);
  // The snapshot holds the choice still open.
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemSelectionValid), 1);
  EXPECT_TRUE(App().m_SelectionGameData.saved);
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemChoicePick), 2);
  EXPECT_EQ(App().m_SelectionGameData.GetSystemInt(kSystemScenarioStep), 1006);
}

// Points waiting in system 300-399 (set here: no script writes them) move onto system 200-299
// when a script ends.
TEST_F(StoryTest, PendingPointsAreCommittedAtEachScriptEnd) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  Data().SetSystemInt(305, 3);
  Data().SetSystemInt(399, -2);
  Data().SetSystemInt(205, 1);
  ASSERT_TRUE(PlayUntilStep(1002));
  EXPECT_EQ(Data().GetSystemInt(205), 4);
  EXPECT_EQ(Data().GetSystemInt(299), -2);
  EXPECT_EQ(Data().GetSystemInt(305), 0);
  EXPECT_EQ(Data().GetSystemInt(399), 0);
}

TEST_F(StoryTest, ARecordRestoredThroughJumpSceneTwentyFiveResumesAtItsStep) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1003));
  CGameMainScene* scene = App().m_CurrentGameMainScene;
  ASSERT_NE(scene, nullptr);
  scene->StoreTalkState();
  ASSERT_TRUE(Data().Save(CGameMainScene::GetWorkingFilePath("save001.sav").c_str(), true));
  ASSERT_TRUE(PlayUntilStep(1005));
  // Load as the load screen will, then go through the restore jump scene.
  ASSERT_TRUE(Data().Load(CGameMainScene::GetWorkingFilePath("save001.sav").c_str()));
  App().JumpScene(SceneId_JumpToGameMainRestore, 1, 30);
  Frames(2);
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_JumpToGameMainRestore);
  ASSERT_TRUE(Shot());
  ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == SceneId_GameMainRestore; }), 0);
  Frames(3);
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(100), 1);  // the restore flag
  EXPECT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_01_03_00.txt");
  EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Talk);
  ASSERT_TRUE(PlayUntilStep(1005));
  EXPECT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_01_04_01.txt");
}

TEST_F(StoryTest, ASizeChangeInTheMiddleKeepsStepAndMessage) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1002));
  // Into the typing of the script's message (a record taken before its typing has begun does not
  // hold the message as shown).
  Frames(3);
  ASSERT_TRUE(App().m_TalkManager->GetMessageManager()->IsTyping());
  const std::string script = App().m_TalkManager->GetScriptName();
  // The talk scene parks the play state on disk around the change and takes it back.
  App().m_RequestedWindowMode = 0;
  Frame();
  int width = 0, height = 0;
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  EXPECT_FALSE(std::filesystem::exists(folder_.SaveFile("save00.sav")));
  EXPECT_FALSE(std::filesystem::exists(folder_.SaveFile("save00s.sav")));
  Frames(3);
  EXPECT_EQ(Step(), 1002);
  EXPECT_EQ(App().m_TalkManager->GetScriptName(), script);
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 1280);
}

// The save thumbnail: a 154 x 87 24-bit picture of the capture draw (here the message window
// band at y 275-362 of the 800 x 600 frame), whole or its top 3/4 by config 52.
TEST_F(StoryTest, TheThumbnailIsTheCaptureDrawCroppedByConfig52) {
  Start("14");
  ASSERT_TRUE(PlayUntilStep(1001));
  ASSERT_GE(FramesUntil([&] { return !App().m_TalkManager->GetMessageManager()->IsTyping(); }), 0);
  CGameMainScene* scene = App().m_CurrentGameMainScene;
  const std::string path = CGameMainScene::GetWorkingFilePath("save001.bmp");
  auto read = [&] {
    std::ifstream in(folder_.SaveFile("save001.bmp"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // 0x00RRGGBB of the thumbnail's pixel (x, y from the top).
  auto pixel = [](const std::string& bmp, int x, int y) {
    const std::size_t at = 54 + static_cast<std::size_t>(86 - y) * 464 + x * 3;
    return static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
           static_cast<unsigned char>(bmp[at]);
  };
  App().m_ConfigData.SetSetting(52, 0);
  ASSERT_TRUE(scene->WriteThumbnail(path.c_str()));
  std::string bmp = read();
  ASSERT_EQ(bmp.size(), 40422u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(pixel(bmp, 5, 46), 0x203060u);  // the band, 275-362 of 600
  EXPECT_EQ(pixel(bmp, 5, 20), 0u);
  EXPECT_EQ(pixel(bmp, 5, 60), 0u);
  App().m_ConfigData.SetSetting(52, 1);
  ASSERT_TRUE(scene->WriteThumbnail(path.c_str()));
  bmp = read();
  ASSERT_EQ(bmp.size(), 40422u);
  EXPECT_EQ(pixel(bmp, 5, 62), 0x203060u);  // the band, 275-362 of the top 450
  EXPECT_EQ(pixel(bmp, 5, 46), 0u);
  // Other crops write nothing; the previous picture stays.
  App().m_ConfigData.SetSetting(52, 2);
  EXPECT_FALSE(scene->WriteThumbnail(path.c_str()));
  EXPECT_EQ(read(), bmp);
  // A failing write leaves the previous picture whole, with a line.
  App().m_ConfigData.SetSetting(52, 0);
  platform::SetFileWriteFailure(true);
  EXPECT_FALSE(scene->WriteThumbnail(path.c_str()));
  platform::SetFileWriteFailure(false);
  EXPECT_EQ(read(), bmp);
  EXPECT_TRUE(HasDebugLine("was not written"));
  // None on a lost device.
  platform::LoseD3D8Device(nullptr);
  EXPECT_FALSE(scene->WriteThumbnail(path.c_str()));
  EXPECT_EQ(read(), bmp);
  platform::EndD3D8DeviceLoss(nullptr);
}

}  // namespace
}  // namespace gametest
