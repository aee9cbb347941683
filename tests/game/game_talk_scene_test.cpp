// The game's own talk scene as inner task 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game_talk_scene.h"
#include "game_runner.h"
#include "talk/talk_manager.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_msg_win_task.h"
#include "talk/talk_test_hooks.h"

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

namespace gametest {
namespace {

// The message-window buttons as the sample declares them (one 12 x 5 sheet of 40 x 32 cells, at
// y 680): the story's file and the replay's, where "Exit" takes the place of "Title".
class TalkButtonsTest : public GameRunnerTest {
 protected:
  struct Decl {
    const char* name;
    int column, x;
  };
  void DeclareButtons() {
    std::filesystem::create_directories("sys");
    ASSERT_TRUE(platform::WriteBmp24("sys/msgbtn.bmp", std::vector<uint32_t>(480 * 160, 0x405878u), 480, 160));
    const Decl story[] = {{"Save", 0, 880},  {"Load", 1, 928},          {"Config", 2, 976}, {"Title", 3, 1024},
                          {"Skip", 4, 1072}, {"Auto", 5, 1120},         {"BackText", 6, 1168},
                          {"Voice", 7, 1216}, {"BackSelection", 8, 688}, {"Exit", 9, 736}};
    const Decl replay[] = {{"Exit", 9, 1216},  {"Save", 0, 880},  {"Load", 1, 928},          {"Config", 2, 976},
                           {"Title", 3, 1024}, {"Skip", 4, 1072}, {"BackSelection", 8, 688}, {"Voice", 7, 736}};
    folder_.Write("cfg/msgbutton.ini", Blocks(story, std::size(story)));
    folder_.Write("cfg/msgbutton_replay.ini", Blocks(replay, std::size(replay)));
    Settings("MsgWinButtonShowType 0\nMsgButtonDeclFilename cfg\\msgbutton.ini\nMsgButtonPlayViewDeclFilename cfg\\msgbutton_replay.ini\n");
  }
  static std::string Blocks(const Decl* decls, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      const Decl& d = decls[i];
      const std::string c = std::to_string(d.column);
      // Kinds with a state (Skip, Auto) toggle; the rest release by themselves.
      const bool toggles = std::string(d.name) == "Skip" || std::string(d.name) == "Auto";
      text.append("#inner ").append(d.name).append("\nsys\\msgbtn.bmp\n").append(toggles ? "2" : "1");
      text.append("\n").append(std::to_string(d.x)).append(" 680\n12 5\n");
      for (int row = 0; row < 5; ++row) text.append(c).append(" ").append(std::to_string(row)).append("\n");
      text.append("##\n");
    }
    return text;
  }
  // A click on the centre of a message-window button's hit rectangle (the declaration's places
  // are scaled to the configured screen, whatever the window).
  void ClickButton(GameSdk::Talk::CTalkManager* talk, int kind) {
    auto* button = talk->GetMessageManager()->GetWinTask()->GetButton(talk->GetMessageManager()->GetButtonIndex(kind));
    ASSERT_NE(button, nullptr);
    const RECT r = button->GetHitRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The talk task of the running main scene (a replay's is not the current main scene: it is
  // found as the application's task).
  CGameTalkScene* TalkTask(int id) {
    CGameMainScene* main = App().m_CurrentGameMainScene;
    if (main == nullptr) {
      main = dynamic_cast<CGameMainScene*>(
          App().m_SceneControl->GetTaskControl()->GetTask(App().m_SceneControl->GetCurrentScene()));
    }
    if (main == nullptr) return nullptr;
    return dynamic_cast<CGameTalkScene*>(main->GetInnerSceneControl()->GetTaskControl()->GetTask(id));
  }
};

// In a replay Save, Load, BackSelection, Config and Title are disabled, and Exit ends the replay
// at once, with no question; in the story the same Exit asks first.
TEST_F(TalkButtonsTest, AReplayDisablesTheMenuButtonsAndExitsWithoutAQuestion) {
  DeclareButtons();
  WriteMessageStory("01_04_01", "A line of the replayed scene");
  Start(std::to_string(SceneId_GameMainPlayView));
  App().m_ConfigData.SetGlobalData(202, 10000);  // the replay of the first choice's scene
  App().ResetReplayTalkManager();
  GameSdk::Talk::CTalkManager* talk = App().m_PlayViewTalkManager.get();
  ASSERT_GE(FramesUntil([&] { return talk->GetMessageManager()->IsTextBusy(); }, 120), 0);
  CGameTalkScene* scene = TalkTask(GameMainTaskId_PlayViewTalk);
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->IsReplay());
  auto slot = [&](int kind) { return talk->GetMessageManager()->GetButtonIndex(kind); };
  for (int kind : {MsgButton_Save, MsgButton_Load, MsgButton_BackSelection, MsgButton_Config, MsgButton_Title}) {
    SCOPED_TRACE(kind);
    ASSERT_GE(slot(kind), 0);
    EXPECT_TRUE(talk->IsMsgButtonDisabled(slot(kind)));
  }
  EXPECT_FALSE(talk->IsMsgButtonDisabled(slot(MsgButton_Exit)));
  // Skip stays usable; Voice follows the voice to replay, and this line has none.
  EXPECT_FALSE(talk->IsMsgButtonDisabled(slot(MsgButton_Skip)));
  EXPECT_TRUE(talk->IsMsgButtonDisabled(slot(MsgButton_Voice)));
  ClickButton(talk, MsgButton_Exit);
  bool asked = false;
  // Until the replay's talk task is gone (the replay has ended), it never asks.
  const int away = FramesUntil([&] {
    if (TalkTask(GameMainTaskId_PlayViewTalk) != scene) return true;
    asked |= scene->GetConfirmationWindow()->GetState() != CConfirmationWindow::kClosed;
    return false;
  }, 120);
  EXPECT_GE(away, 0);
  EXPECT_FALSE(asked);
  // On its way back to the replay list.
  EXPECT_TRUE(App().IsSceneTransition() || App().m_SceneControl->GetCurrentScene() != SceneId_GameMainPlayView);
}

TEST_F(TalkButtonsTest, InTheStoryExitAsksTheQuitQuestion) {
  DeclareButtons();
  WriteMessageStory("00_00_00", "A line of the prologue");
  Start("14");
  ASSERT_GE(FramesUntil([&] { return App().m_TalkManager->GetMessageManager()->IsTextBusy(); }, 120), 0);
  CGameTalkScene* scene = TalkTask(GameMainTaskId_Talk);
  ASSERT_NE(scene, nullptr);
  Frames(30);  // past the start's transition
  ClickButton(App().m_TalkManager.get(), MsgButton_Exit);
  EXPECT_GE(FramesUntil([&] { return scene->GetConfirmationWindow()->GetState() != CConfirmationWindow::kClosed; }, 10),
            0);
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_GameMain);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// Which button the talk scene acts on when one click presses several: the real buttons' hit
// rectangles are laid over one another (the test switch lets one click reach them all), and
// the first group's first match acts in the order Save, Load, BackSelection, Skip on, Skip off,
// Auto on, Auto off, Config, Title, Exit; the second group (here BackText) acts as well unless
// Title or Exit ended the update.
TEST_F(TalkButtonsTest, OneClickOnSeveralButtonsActsOnTheFirstOfEachGroup) {
  DeclareButtons();
  WriteStory("00_00_00", "ShowMsgWindow\nShowMsg text=\"one\"\nShowMsg text=\"two\"\nShowMsg text=\"three\"\n");
  Start("14");
  GameSdk::Talk::CTalkManager* talk = App().m_TalkManager.get();
  auto* messages = talk->GetMessageManager();
  auto standing = [&] { return messages->IsTextBusy() && !messages->IsTyping(); };
  ASSERT_GE(FramesUntil(standing, 120), 0);
  Frames(30);  // past the start's transition
  Click();     // on to "two": "one" is in the log, so BackText is usable
  ASSERT_GE(FramesUntil(standing, 120), 0);
  CGameTalkScene* scene = TalkTask(GameMainTaskId_Talk);
  ASSERT_NE(scene, nullptr);
  CConfirmationWindow* question = scene->GetConfirmationWindow();
  const int main_scene = App().m_SceneControl->GetCurrentScene();
  // BackSelection is usable once a choice snapshot is there.
  App().m_SelectionGameData.SetSystemInt(kSystemSelectionValid, 1);
  Frame();
  auto button = [&](int kind) { return messages->GetWinTask()->GetButton(messages->GetButtonIndex(kind)); };
  for (int kind : {MsgButton_Save, MsgButton_Load, MsgButton_BackSelection, MsgButton_Skip, MsgButton_Auto,
                   MsgButton_Config, MsgButton_Title, MsgButton_Exit, MsgButton_BackText}) {
    ASSERT_NE(button(kind), nullptr) << kind;
    ASSERT_FALSE(button(kind)->IsDisabled()) << kind;
  }
  // A place of the button row where no button is.
  const RECT save = button(MsgButton_Save)->GetHitRect();
  const RECT spot{40, save.top, 40 + save.right - save.left, save.bottom};
  const int x = (spot.left + spot.right) / 2, y = (spot.top + spot.bottom) / 2;

  struct Case {
    std::vector<int> stacked;
    std::vector<int> on;  // Skip or Auto already on, so the click switches it off
    int scene;            // the screen called, -1 none
    int asked;            // the question opened, -1 none
    bool skip, autom, log;
  };
  const Case cases[] = {
      {{MsgButton_BackText, MsgButton_Exit, MsgButton_Title, MsgButton_Config, MsgButton_Auto, MsgButton_Skip,
        MsgButton_BackSelection, MsgButton_Load, MsgButton_Save},
       {}, SceneId_Save, -1, false, false, true},
      {{MsgButton_Title, MsgButton_Config, MsgButton_Skip, MsgButton_BackSelection, MsgButton_Load},
       {}, SceneId_Load, -1, false, false, false},
      {{MsgButton_Exit, MsgButton_Title, MsgButton_Config, MsgButton_Auto, MsgButton_Skip, MsgButton_BackSelection},
       {}, -1, kConfirmBackSelection, false, false, false},
      {{MsgButton_Title, MsgButton_Config, MsgButton_Auto, MsgButton_Skip}, {}, -1, -1, true, false, false},
      {{MsgButton_Auto, MsgButton_Skip}, {MsgButton_Skip}, -1, -1, false, false, false},
      {{MsgButton_Exit, MsgButton_Title, MsgButton_Config, MsgButton_Auto}, {}, -1, -1, false, true, false},
      {{MsgButton_Config, MsgButton_Auto}, {MsgButton_Auto}, -1, -1, false, false, false},
      {{MsgButton_Exit, MsgButton_Title, MsgButton_Config}, {}, SceneId_Config, -1, false, false, false},
      {{MsgButton_BackText, MsgButton_Exit, MsgButton_Title}, {}, -1, kConfirmTitle, false, false, false},
      {{MsgButton_BackText, MsgButton_Exit}, {}, -1, kConfirmQuit, false, false, false},
      {{MsgButton_BackText, MsgButton_Skip}, {}, -1, -1, true, false, true},
  };
  // Off again however the test ends.
  struct SharedClicks {
    SharedClicks() { GameSdk::Talk::SetMsgButtonsShareClicksForTest(true); }
    ~SharedClicks() { GameSdk::Talk::SetMsgButtonsShareClicksForTest(false); }
  } shared_clicks;
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(n);
    std::vector<RECT> saved;
    for (int kind : c.stacked) {
      saved.push_back(button(kind)->GetHitRect());
      button(kind)->SetHitRect(spot.left, spot.top, spot.right, spot.bottom);
    }
    // The button is shown on for the click to switch it off; the mode follows in the update.
    for (int kind : c.on) {
      talk->SelectMsgButton(messages->GetButtonIndex(kind));
      if (kind == MsgButton_Skip) talk->SetSkipMode(true);
      if (kind == MsgButton_Auto) talk->SetAutoMode(true);
    }
    Frame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    EXPECT_EQ(question->GetState() != CConfirmationWindow::kClosed ? question->GetKind() : -1, c.asked);
    EXPECT_EQ(talk->GetSkipMode(), c.skip);
    EXPECT_EQ(talk->GetAutoMode(), c.autom);
    EXPECT_EQ(talk->IsLogOpen(), c.log);
    // Off again before the story pages on by itself.
    talk->SetSkipMode(false);
    talk->SetAutoMode(false);
    Frame("0 move 400 100\n0 up left\n");
    Frames(2);
    EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), c.scene < 0 ? main_scene : c.scene);

    for (size_t i = 0; i < saved.size(); ++i) {
      button(c.stacked[i])->SetHitRect(saved[i].left, saved[i].top, saved[i].right, saved[i].bottom);
    }
    if (talk->IsLogOpen()) talk->CloseLog();
    if (question->GetState() != CConfirmationWindow::kClosed) {
      question->Close();
      ASSERT_GE(FramesUntil([&] { return question->GetState() == CConfirmationWindow::kClosed; }, 30), 0);
    }
    if (App().m_SceneControl->GetCurrentScene() != main_scene) {
      App().ReturnScene();
      ASSERT_GE(FramesUntil([&] { return App().m_SceneControl->GetCurrentScene() == main_scene &&
                                         !App().m_CurrentGameMainScene->IsAnyTransition(); }, 90), 0);
    }
    // The buttons that release by themselves are up again; Skip and Auto follow their modes.
    Frames(8);
    EXPECT_FALSE(button(MsgButton_Skip)->IsSelected());
    EXPECT_FALSE(button(MsgButton_Auto)->IsSelected());
  }
}

// "HideWin" as the sample game declares it: one press plays the decide sound and, once the
// button lets itself go, the message window is hidden; the next click shows it again.
TEST_F(TalkButtonsTest, OnePressOfTheSamplesHideWinHidesTheWindowAndAClickBringsItBack) {
  DeclareButtons();
  std::filesystem::copy_file(std::string(TAMSEL_PLAYER_DIR) + "/cfg/msgbutton.ini", "cfg/msgbutton.ini",
                             std::filesystem::copy_options::overwrite_existing);
  WriteMessageStory("00_00_00", "A line to hide");
  Start("14");
  GameSdk::Talk::CTalkManager* talk = App().m_TalkManager.get();
  ASSERT_GE(FramesUntil([&] { return talk->GetMessageManager()->IsTextBusy(); }, 120), 0);
  Frames(30);
  ASSERT_TRUE(talk->IsWindowShown());
  ClickButton(talk, MsgButton_HideWin);
  Frames(10);
  EXPECT_FALSE(talk->IsWindowShown());
  ClickAt(300, 200);
  EXPECT_TRUE(talk->IsWindowShown());
  EXPECT_TRUE(talk->GetMessageManager()->IsTextBusy());  // the click showed the window, it did not page on
}

}  // namespace
}  // namespace gametest
