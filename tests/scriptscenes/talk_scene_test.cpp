// The frame's talk scene on the real talk manager: the one return at the script's end and the
// right-click menu chosen by config 11.
#include <gtest/gtest.h>

#include "frame_runner.h"

namespace scripttest {
namespace {

class TalkSceneTest : public FrameRunnerTest {
 protected:
  void WriteAdv(const std::string& path, const std::string& source) {
    const std::vector<uint8_t> bytes = CompileScript(source);
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(TalkSceneTest, ReturnsOnceWithoutTransitionAtTheScriptsEnd) {
  WriteAdv("scr/t.txt", "ShowMsgWindow\n");
  WriteFile("pg/s.nut",
            "function scene() {\n"
            "  ::back <- 0;\n"
            "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
            "  Suspend();\n"
            "  while (true) { ::back++; Suspend(); }\n"
            "}\n");
  MakeFrame();
  TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
  int talkFrames = 0;
  for (int i = 0; i < 40; ++i) {
    StepFrame();
    if (CurrentKind() == SS::SceneKind_Talk) {
      ++talkFrames;
      auto* talk = dynamic_cast<SS::CExecuteTalkScene*>(
          TheFrame().GetSceneControl().GetTaskControl()->GetTask(SS::SceneKind_Talk));
      ASSERT_NE(talk, nullptr);
    }
  }
  EXPECT_GT(talkFrames, 0);
  ASSERT_NE(RunningScript(), nullptr);
  EXPECT_GT(ScriptInt("back"), 0);
  // One pop only: the script scene's entry is still there.
  ASSERT_EQ(TheFrame().GetGameData().scenes.size(), 1u);
  EXPECT_EQ(TheFrame().GetGameData().scenes[0].kind, 0);
}

TEST_F(TalkSceneTest, ConfigElevenChoosesTheRightClick) {
  WriteAdv("scr/m.txt", "ShowMsgWindow\nShowMsg text=\"hello\"\n");
  const std::vector<std::pair<int, int>> rows = {{0, -1}, {1, SS::SceneKind_Config}, {3, SS::SceneKind_Save},
                                                 {4, SS::SceneKind_Load}};
  for (const auto& [setting, kind] : rows) {
    MakeFrame();
    auto& f = TheFrame();
    f.GetConfigData().SetSetting(11, setting);
    f.JumpBuiltinScene(SS::SceneKind_ClearJumpInit, 0, 0);
    StepFrame();
    f.CallTalkScene("scr\\m.txt", false, 0, 0);
    for (int i = 0; i < 30 && !f.GetTalkManager()->GetMessageManager()->IsBusy(); ++i) StepFrame();
    StepFrames(5);
    ASSERT_EQ(CurrentKind(), SS::SceneKind_Talk) << setting;
    ASSERT_EQ(f.GetGameData().scenes.size(), 2u) << setting;
    StepFrame("0 key_down ESCAPE\n");
    StepFrame("0 key_up ESCAPE\n");
    if (kind < 0) {
      EXPECT_EQ(f.GetGameData().scenes.size(), 2u) << setting;
    } else {
      ASSERT_EQ(f.GetGameData().scenes.size(), 3u) << setting;
      EXPECT_EQ(f.GetGameData().scenes.back().kind, kind) << setting;
      // Leaving the talk for a menu took the picture of it.
      EXPECT_TRUE(f.GetThumbnail().IsCreated()) << setting;
    }
  }
}

// A talk saved while it shows its first message and loaded after the second comes back on the
// first, waiting there for the click.
TEST_F(TalkSceneTest, ALoadedTalkShowsTheSavedMessage) {
  WriteAdv("scr/t.txt", "ShowMsgWindow\nShowMsg text=\"one\"\nShowMsg text=\"two\"\nWait ms=100000\n");
  WriteFile("pg/s.nut",
            "function scene() {\n"
            "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
            "  while (true) Suspend();\n"
            "}\n");
  MakeFrame();
  auto& f = TheFrame();
  f.JumpScriptScene("pg\\s.nut", "scene", 0, 0);
  auto shown = [&] { return f.GetTalkManager()->GetMessageManager()->GetTextTask()->GetMessage().text; };
  for (int i = 0; i < 60 && shown() != "one"; ++i) StepFrame();
  StepFrames(20);
  ASSERT_EQ(shown(), "one");
  ASSERT_EQ(CurrentKind(), SS::SceneKind_Talk);
  // Saved and loaded from the screens over the talk, as the player does.
  f.CallBuiltinScene(SS::SceneKind_Save, 0, 0);
  StepFrames(3);
  ASSERT_TRUE(f.SaveGameData("save\\t.sav"));
  f.ReturnScene(0, 0);
  StepFrames(3);
  ASSERT_EQ(CurrentKind(), SS::SceneKind_Talk);
  StepFrame("0 down left\n");
  StepFrame("0 up left\n");
  for (int i = 0; i < 60 && shown() != "two"; ++i) StepFrame();
  ASSERT_EQ(shown(), "two");
  f.CallBuiltinScene(SS::SceneKind_Load, 0, 0);
  StepFrames(3);
  ASSERT_TRUE(f.LoadGameData("save\\t.sav"));
  StepFrames(60);
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Talk);
  EXPECT_EQ(shown(), "one");
}

}  // namespace
}  // namespace scripttest
