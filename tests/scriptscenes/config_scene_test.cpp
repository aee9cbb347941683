// The frame's settings screen over its layout file, driven by scripted clicks on the headless
// window: option buttons and the selection that follows, cancel and OK, a slider drag, the
// wait display, shared help pictures, the confirmation switch and bad layout files.
#include <gtest/gtest.h>

#include <climits>

#include "frame_runner.h"
#include "scriptscenes/config_scene.h"

namespace scripttest {
namespace {

using ConfigScreen = SS::CExecuteConfigScene;

// Button cells 80 x 40: normal, over, selected, selected and over, disabled.
std::string ConfigButtonBlock(const char* keyword, int x, int y, const char* help = "sys\\help.bmp", int hx = 500,
                              int hy = 300, int kind = 0) {
  char text[512];
  std::snprintf(text, sizeof text,
                "%s\nsys\\btn.bmp\n%d %d\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n%s\n%d %d\n0 0\n0 0\n%d\n##\n", keyword, x, y,
                help, hx, hy, kind);
  return text;
}

std::string ConfigSliderBlock(const char* keyword, int barY, int maximum, const char* help = "sys\\help.bmp") {
  char text[512];
  std::snprintf(text, sizeof text,
                "%s\nsys\\frame.bmp\nsys\\bar.bmp\nsys\\knob.bmp\n600 %d\n50 %d\n48 %d\n%d\n%s\n500 300\n0 0\n0 0\n0\n##\n",
                keyword, barY, barY, barY + 12, maximum, help);
  return text;
}

// The wait display: glyphs 0..11 of a 12-cell sheet; places 0..3 right to left.
std::string ConfigNumberBlock(const char* keyword) {
  std::string text = std::string(keyword) + "\n";
  for (int g = 0; g < 12; ++g) text.append("sys\\digits.bmp 12 1 ").append(std::to_string(g)).append(" 0\n");
  text.append("460 250\n440 250\n420 250\n400 250\n##\n");
  return text;
}

const uint32_t kGlyphColors[12] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x600000,
                                   0x700000, 0x800000, 0x900000, 0xA00000, 0x00A000, 0x0000A0};

class ConfigSceneTest : public FrameRunnerTest {
 protected:
  void SetUp() override {
    FrameRunnerTest::SetUp();
    WritePicture("sys/btn.bmp", 400, 40, {0x800000, 0x008000, 0x000080, 0x808000, 0x808080});
    WritePicture("sys/bar.bmp", 100, 10, {0xFF0000});
    WritePicture("sys/frame.bmp", 10, 10, {0x0000FF});
    WritePicture("sys/knob.bmp", 4, 4, {0xFFFF00});
    WritePicture("sys/help.bmp", 40, 20, {0x00FFFF});
    WritePicture("sys/back.bmp", 20, 20, {0x404040});
    WritePicture("sys/digits.bmp", 120, 10, std::vector<uint32_t>(std::begin(kGlyphColors), std::end(kGlyphColors)));
    WriteFile("pg/s.nut", "function scene() { while (true) Suspend(); }\n");
    // Both confirmation boxes: a background only (answers are the message box's own tests).
    WriteFile("cfg/MessageBox.ini",
              "#msgbox_exit\nsys\\back.bmp\n100 100\n1 1\n0 0\n##\n"
              "#msgbox_gototitle\nsys\\back.bmp\n100 100\n1 1\n0 0\n##\n");
  }
  void WriteLayout() {
    std::string text = "// the settings screen\n#object\nsys\\back.bmp\n600 330\n1 1\n0 0\n##\n";
    text += ConfigButtonBlock("#cfg_button_window", 10, 10);
    text += ConfigButtonBlock("#cfg_button_full", 100, 10, "sys\\none.bmp");
    text += ConfigButtonBlock("#cfg_button_24bit", 190, 10);
    text += ConfigButtonBlock("#button_cancel", 10, 60, "none");
    text += ConfigButtonBlock("#button_ok", 100, 60, "none");
    text += ConfigButtonBlock("#button_gototitle", 190, 60, "none");
    text += ConfigButtonBlock("#button_gotoexit", 280, 60, "none");
    text += ConfigButtonBlock("#cfg_button_tutorial_off", 370, 60, "none");
    text += ConfigSliderBlock("#mater_msg_speed", 150, 100);
    text += ConfigSliderBlock("#mater_wait_speed", 200, 200, "sys\\help.bmp");
    text += ConfigNumberBlock("#number_wait_speed");
    WriteFile("cfg/ConfigScene.ini", text);
  }
  // The frame on a looping script scene with the settings screen called over it.
  ConfigScreen* Open(const std::function<void(LumoGameSDK4th::GameLibrary::CConfigData&)>& before = nullptr) {
    MakeFrame();
    auto& f = TheFrame();
    if (before) before(f.GetConfigData());
    f.JumpScriptScene("pg\\s.nut", "scene", 0, 0);
    StepFrame();
    f.CallBuiltinScene(SS::SceneKind_Config, 0, 0);
    StepFrames(2);
    return Screen();
  }
  ConfigScreen* Screen() {
    if (CurrentKind() != SS::SceneKind_Config) return nullptr;
    return dynamic_cast<ConfigScreen*>(TheFrame().GetSceneControl().GetTaskControl()->GetTask(SS::SceneKind_Config));
  }
  void Click(int x, int y) {
    StepFrame("0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n");
    StepFrame("0 up left\n");
  }
  int Setting(int n) { return TheFrame().GetConfigData().GetSetting(n); }
  bool Selected(ConfigScreen* screen, int id) { return screen->GetButton(id)->IsSelected(); }
};

TEST_F(ConfigSceneTest, TwentyFourBitSetsTheModeAndTheSelectionFollows) {
  WriteLayout();
  ConfigScreen* screen = Open([](auto& config) { config.SetSetting(0, 0); });
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->HasLayout());
  EXPECT_EQ(screen->GetPictureCount(), 1u);
  EXPECT_TRUE(Selected(screen, ConfigScreen::kWindow));
  EXPECT_FALSE(Selected(screen, ConfigScreen::kFull));
  EXPECT_FALSE(Selected(screen, ConfigScreen::kGotoConfig));  // no block: no button to select
  Click(195, 15);
  EXPECT_EQ(Setting(0), 24);
  EXPECT_EQ(app_.mode, 24);  // applied, and the frame leaves it as it is
  StepFrames(2);
  EXPECT_EQ(Setting(0), 24);
  EXPECT_TRUE(Selected(screen, ConfigScreen::kFull));
  EXPECT_TRUE(Selected(screen, ConfigScreen::k24Bit));
  EXPECT_FALSE(Selected(screen, ConfigScreen::kWindow));
  // Drawn: the selected cell on the two chosen buttons, the normal one on the window button.
  EXPECT_EQ(Pixel(195, 15), 0x000080u);
  EXPECT_EQ(Pixel(105, 15), 0x000080u);
  EXPECT_EQ(Pixel(15, 15), 0x800000u);
  EXPECT_EQ(Pixel(605, 335), 0x404040u);  // the still picture
}

TEST_F(ConfigSceneTest, SliderDragThenCancelRestoresAndOkKeeps) {
  WriteLayout();
  for (const bool ok : {false, true}) {
    ConfigScreen* screen = Open([](auto& config) { config.SetSetting(4, 30); });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetSlider(1)->GetValue(), 30);
    // Held inside the widened bar the value follows the mouse; released or outside it stays.
    StepFrame("0 move 100 155\n0 down left\n");
    EXPECT_EQ(Setting(4), 50);
    StepFrame("0 move 120 155\n");
    EXPECT_EQ(Setting(4), 70);
    StepFrame("0 move 120 170\n");
    EXPECT_EQ(Setting(4), 70);
    StepFrame("0 up left\n0 move 60 155\n");
    EXPECT_EQ(Setting(4), 70);
    EXPECT_EQ(Pixel(115, 155), 0xFF0000u);  // the bar filled to 70
    EXPECT_EQ(Pixel(125, 155), 0x000000u);
    Click(ok ? 105 : 15, 65);
    StepFrames(2);
    EXPECT_EQ(Setting(4), ok ? 70 : 30) << ok;
    EXPECT_EQ(CurrentKind(), SS::SceneKind_Normal) << ok;
    EXPECT_EQ(TheFrame().GetGameData().scenes.size(), 1u);
  }
}

TEST_F(ConfigSceneTest, WaitDisplayShowsTheSignsAndDigitsOfTwoHundredLessTheWait) {
  WriteLayout();
  ConfigScreen* screen = Open([](auto& config) { config.SetSetting(12, 60); });
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetSlider(ConfigScreen::kWaitSlider)->GetValue(), 60);
  StepFrame();
  EXPECT_EQ(Setting(12), 60);  // the slider's value maps back to the same slot
  // v = 140: glyph 10, 1, glyph 11, 4 at places 3 to 0.
  EXPECT_EQ(Pixel(405, 255), kGlyphColors[10]);
  EXPECT_EQ(Pixel(425, 255), kGlyphColors[1]);
  EXPECT_EQ(Pixel(445, 255), kGlyphColors[11]);
  EXPECT_EQ(Pixel(465, 255), kGlyphColors[4]);
}

TEST_F(ConfigSceneTest, ButtonAndSliderShareOneHelpPictureThatTutorialOffHides) {
  WriteLayout();
  ConfigScreen* screen = Open([](auto& config) {
    config.SetSetting(0, 0);
    config.SetSetting(13, 1);
  });
  ASSERT_NE(screen, nullptr);
  SS::CHelpPreviewSlots* help = screen->GetHelp();
  // Window, 24bit and both sliders name one picture at one place; "full" names a missing one.
  EXPECT_NE(help->GetOwnMotion(ConfigScreen::kWindow), nullptr);
  EXPECT_EQ(help->GetShared(ConfigScreen::k24Bit), ConfigScreen::kWindow);
  EXPECT_EQ(help->GetShared(ConfigScreen::kButtonCount + 1), ConfigScreen::kWindow);
  EXPECT_EQ(help->GetShared(ConfigScreen::kButtonCount + 3), ConfigScreen::kWindow);
  EXPECT_EQ(help->GetMotion(ConfigScreen::kFull), nullptr);
  LumoGameSDK4th::GameBase::CMotionTextureBase* motion = help->GetOwnMotion(ConfigScreen::kWindow);
  StepFrame("0 move 195 15\n");  // onto the 24bit button
  EXPECT_TRUE(motion->IsVisible());
  EXPECT_EQ(Pixel(505, 305), 0x00FFFFu);
  StepFrame("0 move 60 152\n");  // onto the slider's help area: the same picture stays
  EXPECT_TRUE(motion->IsVisible());
  EXPECT_FALSE(motion->IsDisappearing());
  StepFrame("0 move 630 350\n");  // nothing under the mouse
  EXPECT_TRUE(motion->IsDisappearing());
  StepFrame();
  EXPECT_FALSE(motion->IsVisible());
  EXPECT_EQ(Pixel(505, 305), 0x000000u);
  // Tutorial off: the motion still runs, but nothing is drawn.
  Click(375, 65);
  EXPECT_EQ(Setting(13), 0);
  StepFrame("0 move 195 15\n");
  EXPECT_TRUE(motion->IsVisible());
  EXPECT_EQ(Pixel(505, 305), 0x000000u);
}

TEST_F(ConfigSceneTest, ConfirmationSettingDecidesTheTitleButton) {
  WriteLayout();
  // With confirmations on, the box of kind 1 opens and the cancel key closes it.
  ConfigScreen* screen = Open([](auto& config) { config.SetSetting(14, 1); });
  ASSERT_NE(screen, nullptr);
  Click(195, 65);
  ASSERT_TRUE(screen->GetBox()->IsOpen());
  EXPECT_EQ(screen->GetBox()->GetKind(), 1);
  StepFrames(16);
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  EXPECT_FALSE(screen->GetBox()->IsOpen());
  EXPECT_FALSE(Selected(screen, ConfigScreen::kGotoTitle));
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Config);
  // With them off it goes to the title at once.
  screen = Open([](auto& config) { config.SetSetting(14, 0); });
  ASSERT_NE(screen, nullptr);
  Click(195, 65);
  EXPECT_FALSE(screen->GetBox()->IsOpen());
  EXPECT_EQ(TheFrame().GetGameData().scenes.back().kind, SS::SceneKind_ClearJumpTitle);
  // And the exit button starts the fade that ends the program.
  screen = Open([](auto& config) { config.SetSetting(14, 0); });
  ASSERT_NE(screen, nullptr);
  Click(285, 65);
  EXPECT_TRUE(screen->IsExiting());
  // One step went with the click's release: the end comes 59 frames later.
  StepFrames(ConfigScreen::kExitFadeSteps - 2);
  EXPECT_EQ(app_.quits, 0);
  StepFrame();
  EXPECT_EQ(app_.quits, 1);
}

TEST_F(ConfigSceneTest, MissingLayoutLeavesOnlyTheCancelKey) {
  ConfigScreen* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->HasLayout());
  EXPECT_TRUE(HasDebugLine("cfg\\ConfigScene.ini cannot be read"));
  Click(15, 15);
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Config);
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  StepFrames(2);
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Normal);
}

TEST_F(ConfigSceneTest, MalformedBlocksAreReadAsFarAsTheyGo) {
  std::string text;
  text += "#object\nsys\\back.bmp\n0 0\n0 0\n0 0\n##\n";            // a grid of no cells is one cell
  text += "#object\nsys\\missing.bmp\n0 0\n1 1\n0 0\n##\n";         // left out
  text += "#cfg_button_window\nsys\\btn.bmp\n10 10\n5 1\n##\n";     // ends in its cells
  text += ConfigSliderBlock("#mater_msg_speed", 150, 0);            // maximum 0 counts as 100
  text += "#mater_wait_speed\nsys\\frame.bmp\nsys\\bar.bmp\n##\n";  // no knob, no places
  text += ConfigButtonBlock("#cfg_button_full", 100, 10, "sys\\help.bmp", 0, 0, 9);  // no such motion
  text += "#number_msg_speed\nsys\\digits.bmp 12 1 0 0\n##\n";
  text += "#object\nsys\\back.bmp\n";  // the text ends inside a block
  WriteFile("cfg/ConfigScene.ini", text);
  ConfigScreen* screen = Open([](auto& config) { config.SetSetting(4, 40); });
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(HasDebugLine("#cfg_button_window: the block ends before its last line"));
  EXPECT_TRUE(HasDebugLine("a slider maximum below 1 counts as 100"));
  EXPECT_TRUE(HasDebugLine("a help motion kind outside 0 to 5"));
  EXPECT_EQ(screen->GetPictureCount(), 2u);
  EXPECT_EQ(screen->GetSlider(1)->GetMaximum(), 100);
  EXPECT_EQ(screen->GetSlider(1)->GetValue(), 40);
  EXPECT_EQ(screen->GetHelp()->GetMotion(ConfigScreen::kFull), nullptr);
  StepFrame("0 move 100 155\n0 down left\n");
  EXPECT_EQ(Setting(4), 50);
  StepFrame("0 up left\n");
  EXPECT_EQ(Pixel(60, 155), 0xFF0000u);
}

// A button, slider or help picture placed at an end of the int range is clamped with a line
// where the file is read: the screen opens, takes the mouse over it and draws.
TEST_F(ConfigSceneTest, PlacesAtTheIntEndsAreClampedWhereTheFileIsRead) {
  for (int n : {INT_MAX, INT_MIN}) {
    SCOPED_TRACE(n);
    std::string text = ConfigButtonBlock("#cfg_button_window", n, n, "sys\\help.bmp", n, n);
    text += "#mater_msg_speed\nsys\\frame.bmp\nsys\\bar.bmp\nsys\\knob.bmp\n";
    for (int i = 0; i < 3; ++i) text += std::to_string(n) + " " + std::to_string(n) + "\n";
    text += "100 0\nsys\\help.bmp\n" + std::to_string(n) + " 0\n0 0\n0 0\n0 0\n##\n";
    WriteFile("cfg/ConfigScene.ini", text);
    platform::ClearDebugOutputLines();
    ConfigScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(HasDebugLine("CLayoutFileReader: "));
    StepFrame("0 move 100 100\n0 down left\n");
    StepFrame("0 up left\n");
    StepFrames(2);
    EXPECT_EQ(CurrentKind(), SS::SceneKind_Config);
  }
}

}  // namespace
}  // namespace scripttest
