// The game's own talk scene as inner task 1.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/game_talk_scene.h"
#include "game_runner.h"
#include "talk/talk_manager.h"
#include "talk/talk_message_manager.h"

namespace gametest {
namespace {

class GameTalkSceneTest : public GameRunnerTest {};

// No script is there: each one ends at once and the scene hands over to the director, once per
// script, so the story walks on to the first choice.
TEST_F(GameTalkSceneTest, MissingScriptsArePassedOverOncePerScript) {
  Start("14");
  ASSERT_GE(FramesUntil([&] { return Data().GetSystemInt(kSystemTaskId) == GameMainTaskId_Selection; }, 300), 0);
  EXPECT_GE(Step(), 1005);
  EXPECT_TRUE(HasDebugLine("ep_00_00_00"));
}

// The leave flag keeps the director waiting at the end of a script.
TEST_F(GameTalkSceneTest, TheLeaveFlagHoldsTheDirector) {
  Start("14");
  App().m_ConfigData.SetSetting(kConfigLeaveTalk, 1);
  Frames(20);
  EXPECT_EQ(Step(), 1);
  App().m_ConfigData.SetSetting(kConfigLeaveTalk, 0);
  Frames(5);
  EXPECT_GT(Step(), 1);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// The size-change broadcast around a typing message: the working files are written, read back
// and deleted, and the story resumes in the same script; a file that cannot be written (a folder
// in its place) leaves the records in memory, so the story still goes on in the same script.
TEST_F(GameTalkSceneTest, ASizeChangeParksThePlayStateEvenWhenTheWriteFails) {
  WriteMessageStory("00_00_00", "The first message of the prologue");
  Start("14");
  Frames(5);
  ASSERT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_00_00_00.txt");
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    const std::filesystem::path file = folder_.SaveFile("save00.sav");
    if (blocked) std::filesystem::create_directories(file);
    const int step = Step();
    CChangeWindowManager::GetInstance()->NotifyBeforeChange();
    if (!blocked) {
      EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
    CChangeWindowManager::GetInstance()->NotifyAfterChange();
    EXPECT_FALSE(std::filesystem::exists(folder_.SaveFile("save00s.sav")));
    if (!blocked) {
      EXPECT_FALSE(std::filesystem::exists(file));
    }
    Frames(3);
    EXPECT_EQ(Step(), step);
    EXPECT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_00_00_00.txt");
    EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Talk);
  }
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// A right click while a message is on: config 11 = 1, 3 and 4 call the configuration, save and
// load screens; 0 (the message window) and 2 (skip while held) are the talk system's and call
// nothing here.
TEST_F(GameTalkSceneTest, ARightClickCallsTheScreenOfConfigEleven) {
  WriteMessageStory("00_00_00", "A message that is long enough to be typed for a while");
  struct Case {
    int action, scene;
  };
  Start("14");
  ASSERT_GE(FramesUntil([&] { return App().m_TalkManager->GetMessageManager()->IsTyping(); }, 60), 0);
  const int main_scene = App().m_SceneControl->GetCurrentScene();
  // 0 last: it hides the message window, and the next right click would only show it again.
  for (const Case c : {Case{1, SceneId_Config}, Case{3, SceneId_Save}, Case{4, SceneId_Load}, Case{2, -1}, Case{0, -1}}) {
    SCOPED_TRACE(c.action);
    App().m_ConfigData.SetSetting(GameSdk::Talk::kConfigRightButton, c.action);
    Frame("0 move 400 100\n0 down right\n");
    Frame("0 up right\n");
    Frames(2);
    EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), c.scene < 0 ? main_scene : c.scene);
    if (c.scene >= 0) {
      App().ReturnScene();
      ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == main_scene &&
                                         !App().m_CurrentGameMainScene->IsAnyTransition(); }, 90), 0);
    }
  }
}

// While a question is up the talk system is held (no automatic paging) and gets no clicks:
// the typed message stays on screen under clicks until the question is answered no.
TEST_F(GameTalkSceneTest, AQuestionHoldsTheTalkSystemUntilItIsAnswered) {
  WriteStory("00_00_00", "ShowMsgWindow\nShowMsg text=\"one\"\nShowMsg text=\"two\"\n");
  Start("14");
  ASSERT_GE(FramesUntil([&] {
              auto* m = App().m_TalkManager->GetMessageManager();
              return m->IsTextBusy() && !m->IsTyping();
            }, 120), 0);
  App().m_TalkManager->SetAutoMode(true);
  CGameTalkScene* scene = dynamic_cast<CGameTalkScene*>(
      App().m_CurrentGameMainScene->GetInnerSceneControl()->GetTaskControl()->GetTask(GameMainTaskId_Talk));
  ASSERT_NE(scene, nullptr);
  scene->GetConfirmationWindow()->Open(kConfirmTitle);
  const uint32_t command = App().m_TalkManager->GetLiveData().commandId;
  for (int i = 0; i < 30; ++i) Click();
  EXPECT_EQ(App().m_TalkManager->GetLiveData().commandId, command);
  EXPECT_EQ(scene->GetConfirmationWindow()->GetState(), CConfirmationWindow::kOpen);
  // The cancel key closes it; then the auto mode pages on.
  Frame("0 down right\n");
  Frame("0 up right\n");
  ASSERT_GE(FramesUntil([&] { return scene->GetConfirmationWindow()->GetState() == CConfirmationWindow::kClosed; }, 30),
            0);
  EXPECT_EQ(Step(), 1);
  ASSERT_GE(FramesUntil([&] { return App().m_TalkManager->GetLiveData().commandId != command; }, 600), 0);
}

// The save thumbnail's draw leaves out the question, whatever is open.
TEST_F(GameTalkSceneTest, TheCaptureDrawLeavesTheQuestionOut) {
  WriteMessageStory("00_00_00", "m");
  Start("14");
  Frames(5);
  CGameTalkScene* scene = dynamic_cast<CGameTalkScene*>(
      App().m_CurrentGameMainScene->GetInnerSceneControl()->GetTaskControl()->GetTask(GameMainTaskId_Talk));
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(App().m_CurrentGameMainScene->WriteThumbnail(CGameMainScene::GetWorkingFilePath("plain.bmp").c_str()));
  scene->GetConfirmationWindow()->Open(kConfirmQuit);
  ASSERT_GE(FramesUntil([&] { return scene->GetConfirmationWindow()->GetState() == CConfirmationWindow::kOpen; }, 60), 0);
  ASSERT_TRUE(App().m_CurrentGameMainScene->WriteThumbnail(CGameMainScene::GetWorkingFilePath("asking.bmp").c_str()));
  std::ifstream a(folder_.SaveFile("plain.bmp"), std::ios::binary), b(folder_.SaveFile("asking.bmp"), std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace gametest
