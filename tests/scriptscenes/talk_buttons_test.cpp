// The frame's talk scene on the real talk manager with a message window of buttons: what each
// button does when clicked, and config 14 choosing between the confirmation box and acting at
// once for the title and exit buttons.
#include <gtest/gtest.h>

#include "frame_runner.h"
#include "talk/talk_message_manager.h"
#include "talk/talk_msg_win_task.h"

namespace scripttest {
namespace {

constexpr int kTalkSave = 0, kTalkLoad = 1, kTalkAuto = 5, kTalkSkip = 6, kTalkConfig = 8, kTalkTitle = 9,
              kTalkExit = 10;

// Behaviour 1 releases itself, 2 toggles.
std::string TalkButtonBlock(const char* name, int behaviour, int x) {
  return std::string("#inner ") + name + "\nsys\\msgbtn.bmp\n" + std::to_string(behaviour) + "\n" + std::to_string(x) +
         " 560\n1 5\n0 0\n0 1\n0 2\n0 3\n0 4\n##\n";
}

class TalkButtonsTest : public FrameRunnerTest {
 protected:
  void SetUp() override {
    FrameRunnerTest::SetUp();
    WritePicture("sys/msgwin.bmp", 1280, 200, {0x202020});
    WritePicture("sys/msgbtn.bmp", 80, 200, {0x0000C0});
    WritePicture("sys/box.bmp", 100, 50, {0x00C000});
    WritePicture("sys/boxbtn.bmp", 200, 20, {0x400000, 0x004000, 0x000040, 0x404000, 0x404040});
    std::string buttons;
    const char* names[] = {"Save", "Load", "Auto", "Skip", "Config", "Title", "Exit"};
    for (int i = 0; i < 7; ++i) buttons += TalkButtonBlock(names[i], i == 2 || i == 3 ? 2 : 1, 100 + 160 * i);
    WriteFile("cfg/msgbutton.ini", buttons);
    // Box buttons 0 (yes) at (120, 100) and 1 (no) at (220, 100), 40 x 20 each.
    const std::string box =
        "sys\\box.bmp\n100 50\n1 1\n0 0\n"
        "sys\\boxbtn.bmp\n120 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n"
        "sys\\boxbtn.bmp\n220 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n##\n";
    WriteFile("cfg/MessageBox.ini", "#msgbox_exit\n" + box + "#msgbox_gototitle\n" + box);
    UseSettings(
        "MsgWinFilename sys\\msgwin.bmp\nMsgWinPosX 0\nMsgWinPosY 520\n"
        "MsgButtonDeclFilename cfg\\msgbutton.ini\n");
    const std::vector<uint8_t> adv = CompileScript("ShowMsgWindow\nShowMsg text=\"hello\"\nShowMsg text=\"two\"\n");
    WriteFile("scr/m.txt", std::string(adv.begin(), adv.end()));
  }
  // The frame with a talk scene called over the clear-and-jump scene, its message shown.
  void StartTalk(int confirmations) {
    MakeFrame();
    auto& f = TheFrame();
    f.GetConfigData().SetSetting(14, confirmations);
    f.JumpBuiltinScene(SS::SceneKind_ClearJumpInit, 0, 0);
    StepFrame();
    f.CallTalkScene("scr\\m.txt", false, 0, 0);
    for (int i = 0; i < 30 && !f.GetTalkManager()->GetMessageManager()->IsBusy(); ++i) StepFrame();
    StepFrames(20);
    ASSERT_EQ(CurrentKind(), SS::SceneKind_Talk);
  }
  SS::CExecuteTalkScene* Talk() {
    return dynamic_cast<SS::CExecuteTalkScene*>(
        TheFrame().GetSceneControl().GetTaskControl()->GetTask(SS::SceneKind_Talk));
  }
  // A click in the middle of a message-window button's hit rectangle.
  void ClickTalkButton(int id) {
    auto* messages = TheFrame().GetTalkManager()->GetMessageManager();
    auto* button = messages->GetWinTask()->GetButton(messages->GetButtonIndex(id));
    ASSERT_NE(button, nullptr) << id;
    const RECT r = button->GetHitRect();
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Click(int x, int y) {
    StepFrame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    StepFrame("0 up left\n");
  }
  int TopKind() { return TheFrame().GetGameData().scenes.back().kind; }
};

TEST_F(TalkButtonsTest, EachButtonDoesItsAction) {
  // Calls: the menu kind goes on the stack over the talk scene.
  const std::pair<int, int> calls[] = {{kTalkSave, SS::SceneKind_Save},
                                       {kTalkLoad, SS::SceneKind_Load},
                                       {kTalkConfig, SS::SceneKind_Config}};
  for (const auto& [button, kind] : calls) {
    StartTalk(0);
    ClickTalkButton(button);
    ASSERT_EQ(TheFrame().GetGameData().scenes.size(), 3u) << button;
    EXPECT_EQ(TopKind(), kind) << button;
  }
  // Toggles: auto follows the button on and off; skip runs the script to its end, and the
  // scene returns.
  StartTalk(0);
  auto* talk = TheFrame().GetTalkManager();
  ClickTalkButton(kTalkAuto);
  EXPECT_TRUE(talk->GetAutoMode());
  ClickTalkButton(kTalkAuto);
  EXPECT_FALSE(talk->GetAutoMode());
  EXPECT_EQ(TheFrame().GetGameData().scenes.size(), 2u);
  ClickTalkButton(kTalkSkip);
  EXPECT_TRUE(talk->GetSkipMode() || talk->IsScriptEnded());
  StepFrames(10);
  EXPECT_EQ(TheFrame().GetGameData().scenes.size(), 1u);
}

TEST_F(TalkButtonsTest, ConfigFourteenChoosesTheBoxesForTitleAndExit) {
  // Off: the title button jumps to the title at once, the exit button starts the fade.
  StartTalk(0);
  ClickTalkButton(kTalkTitle);
  EXPECT_EQ(TopKind(), SS::SceneKind_ClearJumpTitle);
  StartTalk(0);
  ClickTalkButton(kTalkExit);
  EXPECT_TRUE(Talk()->IsExiting());
  EXPECT_FALSE(Talk()->GetBox()->IsOpen());
  const int quits = app_.quits;
  StepFrames(60);
  EXPECT_GT(app_.quits, quits);
  // On: each opens its box; "no" closes it, "yes" acts.
  StartTalk(1);
  ClickTalkButton(kTalkExit);
  ASSERT_TRUE(Talk()->GetBox()->IsOpen());
  EXPECT_EQ(Talk()->GetBox()->GetKind(), SS::kMessageBoxExit);
  EXPECT_FALSE(Talk()->IsExiting());
  StepFrames(16);
  Click(225, 105);  // no
  EXPECT_FALSE(Talk()->GetBox()->IsOpen());
  EXPECT_FALSE(Talk()->IsExiting());
  EXPECT_FALSE(TheFrame().GetTalkManager()->IsMsgButtonSelected(kTalkExit));
  StepFrames(16);
  ClickTalkButton(kTalkTitle);
  ASSERT_TRUE(Talk()->GetBox()->IsOpen());
  EXPECT_EQ(Talk()->GetBox()->GetKind(), SS::kMessageBoxGotoTitle);
  EXPECT_EQ(TopKind(), SS::SceneKind_Talk);
  StepFrames(16);
  Click(125, 105);  // yes
  EXPECT_EQ(TopKind(), SS::SceneKind_ClearJumpTitle);
}

// A box whose layout did not load still opens, unseen; the cancel key closes it and the scene
// goes on (the exit is not taken).
TEST_F(TalkButtonsTest, WithoutItsLayoutTheBoxOpensUnseenUntilTheCancelKey) {
  WriteFile("cfg/MessageBox.ini", "");
  StartTalk(1);
  ClickTalkButton(kTalkExit);
  ASSERT_TRUE(Talk()->GetBox()->IsOpen());
  EXPECT_FALSE(Talk()->GetBox()->IsPrepared());
  StepFrames(16);
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  EXPECT_FALSE(Talk()->GetBox()->IsOpen());
  EXPECT_FALSE(Talk()->IsExiting());
  EXPECT_EQ(TopKind(), SS::SceneKind_Talk);
}

}  // namespace
}  // namespace scripttest
