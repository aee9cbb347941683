// The message window: its show and hide effects and the plate's, step by step; the buttons of
// the declaration file and the mouse through the window's input path; the drawn window, and a
// frame of a whole message window kept as a picture.
#include "talk/talk_msg_win_task.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "talk/talk_message_manager.h"
#include "talk_window_fixture.h"

#ifndef TAMSEL_TALK_SHOTS_DIR
#define TAMSEL_TALK_SHOTS_DIR "."
#endif

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::GameBase::CButton;

constexpr uint32_t kTaskWindowColor = 0x203060;
constexpr uint32_t kPlateColor = 0x40A040;
constexpr uint32_t kButtonColor = 0xC04080;
constexpr uint32_t kUnderColor = 0x30C0C0;
constexpr uint32_t kEffectColor = 0xE0E020;

// A button block on a 1 x 5 sheet, closed by "##"; `effect` holds the optional effect lines.
std::string Block(const char* group, const char* name, const char* picture, int behaviour, int x, int y,
                  const std::string& effect = "") {
  return std::string(group) + " " + name + "\n" + picture + "\n" + std::to_string(behaviour) + "\n" +
         std::to_string(x) + " " + std::to_string(y) + "\n1 5\n0 0\n0 1\n0 2\n0 3\n0 4\n" + effect + "##\n";
}

class MsgWinTest : public TalkWindowTest {
 protected:
  void SetUp() override {
    TalkWindowTest::SetUp();
    WritePicture("sys/msgwin.bmp", 1280, 200, {kTaskWindowColor});
    WritePicture("sys/plate.bmp", 200, 60, {kPlateColor});
    WritePicture("sys/btn.bmp", 80, 200, {kButtonColor});
    WritePicture("sys/under.bmp", 80, 200, {kUnderColor});
    WritePicture("sys/fx.bmp", 40, 40, {kEffectColor});
  }
  std::unique_ptr<CTalkMessageManager> Make(const std::string& settings, const std::string& buttons = "") {
    folder_.Write("cfg/msgbutton.ini", buttons);
    UseSettings("MsgWinFilename sys\\msgwin.bmp\nMsgWinPosX 0\nMsgWinPosY 520\n"
                "MsgButtonDeclFilename cfg\\msgbutton.ini\n" +
                settings);
    return std::make_unique<CTalkMessageManager>(&Config(), false);
  }
  // One frame of the talk scene's input: the mouse, sampled from the window, to the window task.
  bool Input(CTalkMsgWinTask& win, const std::string& script = "") {
    Frame(script);
    const POINT p = MousePosition();
    return win.Input(p.x, p.y, mouse_.IsLeftPressed());
  }
};

TEST_F(MsgWinTest, SlideAndFadeRunsItsFifteenEasedSteps) {
  Config(1280, 720);
  auto m = Make("MsgWinShowType 2\n");
  CTalkMsgWinTask& win = *m->GetWinTask();
  win.Show();
  EXPECT_EQ(win.GetState(), CTalkMsgWinTask::kShowing);
  std::vector<int> offsets{win.GetOffset().y};
  std::vector<int> alphas{win.GetAlpha()};
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(win.IsAnimating());
    win.Update();
    offsets.push_back(win.GetOffset().y);
    alphas.push_back(win.GetAlpha());
  }
  EXPECT_EQ(offsets.front(), 200);
  EXPECT_EQ(alphas.front(), 0);
  EXPECT_EQ(offsets.back(), 0);
  EXPECT_EQ(alphas.back(), 255);
  EXPECT_EQ(win.GetState(), CTalkMsgWinTask::kShown);
  // Decelerating: each step shorter than the one before.
  for (size_t i = 2; i < offsets.size(); ++i) EXPECT_LE(offsets[i - 1] - offsets[i], offsets[i - 2] - offsets[i - 1]);

  win.Hide();
  offsets = {win.GetOffset().y};
  for (int i = 0; i < 14; ++i) {
    win.Update();
    offsets.push_back(win.GetOffset().y);
  }
  // Accelerating on the way out; the last step hides it with its offsets back at 0.
  for (size_t i = 2; i < offsets.size(); ++i) EXPECT_GE(offsets[i] - offsets[i - 1], offsets[i - 1] - offsets[i - 2]);
  EXPECT_EQ(win.GetState(), CTalkMsgWinTask::kHiding);
  win.Update();
  EXPECT_EQ(win.GetState(), CTalkMsgWinTask::kHidden);
  EXPECT_EQ(win.GetOffset().y, 0);
}

TEST_F(MsgWinTest, FadesOfTheWindowAndThePlateRunFifteenSteps) {
  // (window type, plate type, window alpha, plate alpha and plate offset after one step):
  // the fades are linear, the plate's slide starts at its picture's height and decelerates.
  struct Case {
    int window, plate;
    int alpha1, plate_alpha1, plate_offset1;
  } cases[] = {{1, 1, 17, 17, 0}, {2, 2, 17, 17, 52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    config_.reset();
    auto m = Make("MsgWinShowType " + std::to_string(c.window) + "\nMsgWinButtonShowType " + std::to_string(c.plate) +
                  "\nMsgWinButtonPlateFilename sys\\plate.bmp\n");
    CTalkMsgWinTask& win = *m->GetWinTask();
    win.Show();
    win.Update();
    EXPECT_EQ(win.GetAlpha(), c.alpha1);
    for (int i = 1; i < 15; ++i) win.Update();
    EXPECT_EQ(win.GetState(), CTalkMsgWinTask::kShown);
    EXPECT_EQ(win.GetAlpha(), 255);
    win.ShowPlate();
    EXPECT_EQ(win.GetPlateOffset().y, c.plate == 2 ? 60 : 0);
    win.Update();
    EXPECT_EQ(win.GetPlateAlpha(), c.plate_alpha1);
    EXPECT_EQ(win.GetPlateOffset().y, c.plate_offset1);
    for (int i = 1; i < 15; ++i) {
      EXPECT_TRUE(win.IsPlateAnimating());
      win.Update();
    }
    EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kShown);
    EXPECT_EQ(win.GetPlateAlpha(), 255);
    EXPECT_EQ(win.GetPlateOffset().y, 0);
    // Hiding the window takes the plate along.
    win.Hide();
    EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHiding);
    for (int i = 0; i < 15; ++i) win.Update();
    EXPECT_EQ(win.GetState(), CTalkMsgWinTask::kHidden);
    EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHidden);
  }
}

TEST_F(MsgWinTest, AMovingPlateRestsAtTheBottomAndGlidesUpWhenTheMouseComes) {
  // At s = 0.5: plate 100 x 30 at (500, 300), resting 30 lower; its hover area starts 10 below
  // the resting plate's top.
  auto m = Make("MsgWinButtonShowType 3\nMsgWinButtonPlateFilename sys\\plate.bmp\n"
                "MsgWinButtonPlatePosX 1000\nMsgWinButtonPlatePosY 600\n"
                "MsgWinButtonPlateBottomPosX 1000\nMsgWinButtonPlateBottomPosY 660\n");
  CTalkMsgWinTask& win = *m->GetWinTask();
  win.ShowAtOnce();
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHidden);
  EXPECT_EQ(win.GetPlateOffset().y, 30);
  const RECT area = win.GetPlateHoverArea();
  EXPECT_EQ(area.left, 500);
  EXPECT_EQ(area.top, 340);
  EXPECT_EQ(area.right, 600);
  EXPECT_EQ(area.bottom, 360);

  auto draw = [&] {
    Present(0x000000, [&] {
      win.Draw();
      win.DrawOverlay();
    });
  };
  draw();
  EXPECT_EQ(Pixel(550, 345), kPlateColor);  // resting at the bottom
  EXPECT_NE(Pixel(550, 315), kPlateColor);

  EXPECT_FALSE(Input(win, "0 move 550 320\n"));
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHidden);
  // A plate on its way is not yet the window's part.
  EXPECT_FALSE(Input(win, "0 move 550 350\n"));
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kShowing);
  std::vector<int> offsets{win.GetPlateOffset().y};
  for (int i = 0; i < 15; ++i) {
    win.Update();
    offsets.push_back(win.GetPlateOffset().y);
  }
  EXPECT_EQ(offsets.front(), 30);
  EXPECT_EQ(offsets.back(), 0);
  for (size_t i = 2; i < offsets.size(); ++i) EXPECT_LE(offsets[i - 1] - offsets[i], offsets[i - 2] - offsets[i - 1]);
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kShown);
  draw();
  EXPECT_EQ(Pixel(550, 315), kPlateColor);

  // Leaving the area sends it back down.
  Input(win, "0 move 100 100\n");
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHiding);
  for (int i = 0; i < 15; ++i) win.Update();
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHidden);
  EXPECT_EQ(win.GetPlateOffset().y, 30);
}

TEST_F(MsgWinTest, TheWindowOpacitySettingFadesThePictureButNotTheButtons) {
  auto m = Make("", Block("#inner", "Save", "sys\\btn.bmp", 1, 100, 560));
  Config().SetSetting(kConfigWindowOpacity, 50);
  CTalkMsgWinTask& win = *m->GetWinTask();
  win.ShowAtOnce();
  Present(0x000000, [&] { win.Draw(); });
  const DWORD half = Pixel(300, 300);
  for (int shift : {0, 8, 16}) {
    const int expected = static_cast<int>((kTaskWindowColor >> shift) & 0xFF) / 2;
    EXPECT_NEAR(static_cast<int>((half >> shift) & 0xFF), expected, 1) << shift;
  }
  EXPECT_EQ(Pixel(55, 285), kButtonColor);  // the button at (50, 280), 40 x 20
  EXPECT_EQ(Pixel(300, 200), 0u);            // above the window
}

TEST_F(MsgWinTest, APlateButtonTakesTheClickOverAnInnerButtonUnderIt) {
  // Both buttons cover (520..560, 310..330) on screen; the plate's area is (500..600, 320..360).
  const std::string buttons =
      Block("#inner", "Save", "sys\\btn.bmp", 2, 1040, 620) + Block("#under", "Load", "sys\\under.bmp", 2, 1040, 620);
  auto m = Make("MsgWinButtonPlateFilename sys\\plate.bmp\nMsgWinButtonPlatePosX 1000\nMsgWinButtonPlatePosY 640\n",
                buttons);
  CTalkMsgWinTask& win = *m->GetWinTask();
  win.ShowAtOnce();
  CButton* inner = win.GetButton(m->GetButtonIndex(0));
  CButton* under = win.GetButton(m->GetButtonIndex(1));
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(m->GetButtonIndex(0), CTalkMsgWinTask::kGroupSize);
  EXPECT_EQ(m->GetButtonIndex(1), 0);

  // Outside the plate area the inner button alone takes the mouse.
  EXPECT_TRUE(Input(win, "0 move 525 315\n"));
  EXPECT_TRUE(inner->IsMouseOver());
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kHidden);

  EXPECT_TRUE(Input(win, "0 move 525 325\n"));  // the plate comes (at once)
  EXPECT_EQ(win.GetPlateState(), CTalkMsgWinTask::kShown);
  EXPECT_FALSE(inner->IsMouseOver());
  EXPECT_TRUE(Input(win, "0 down left\n0 up left\n"));
  EXPECT_TRUE(under->IsSelected());
  EXPECT_FALSE(inner->IsSelected());
  Present(0x000000, [&] {
    win.Draw();
    win.DrawOverlay();
  });
  EXPECT_EQ(Pixel(530, 325), kUnderColor);

  // Away from every part: nothing is the window's.
  EXPECT_FALSE(Input(win, "0 move 100 100\n"));
}

TEST_F(MsgWinTest, TheDeclarationFileFillsEachGroupUpToTwentyButtons) {
  std::string buttons = "DisableWaitMark\n";
  for (int i = 0; i < 21; ++i) buttons += Block("#under", i == 0 ? "Skip" : "Pad", "sys\\btn.bmp", 0, 40 * i, 600);
  buttons += Block("#inner", "Auto", "sys\\btn.bmp", 2, 0, 650, "sys\\fx.bmp\n10 640\n1 1\n0 0\n1\n");
  buttons += Block("#inner", "NoSuchButton", "sys\\btn.bmp", 0, 100, 650);
  for (int i = 0; i < 21; ++i) buttons += Block("#under2", i == 20 ? "Exit" : "Pad", "sys\\btn.bmp", 0, 40 * i, 700);
  WritePicture("sys/mark.bmp", 32, 8, {0xFFFFFF});
  auto m = Make("MsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 4\n", buttons);
  CTalkMsgWinTask& win = *m->GetWinTask();
  int created[3] = {};
  for (int i = 0; i < CTalkMsgWinTask::kButtonCount; ++i) created[i / 20] += win.GetButton(i)->IsCreated() ? 1 : 0;
  EXPECT_EQ(created[0], 20);
  EXPECT_EQ(created[1], 2);
  EXPECT_EQ(created[2], 20);
  EXPECT_TRUE(HasDebugLine("#under Pad"));
  EXPECT_TRUE(HasDebugLine("#under2 Exit"));
  EXPECT_EQ(m->GetButtonIndex(6), 0);   // "Skip"
  EXPECT_EQ(m->GetButtonIndex(5), 20);  // "Auto"
  EXPECT_EQ(m->GetButtonIndex(10), -1);  // the 21st "#under2" was dropped
  for (int id = 0; id < CTalkMessageManager::kButtonSlotCount; ++id) EXPECT_NE(m->GetButtonIndex(id), 21);
  EXPECT_FALSE(m->GetWaitMarkTask()->HasPicture());

  // Behaviours: push, toggle; the toggle's effect appears when the mouse enters it.
  EXPECT_FALSE(win.GetButton(0)->IsSelectedEnabled());
  EXPECT_TRUE(win.GetButton(20)->IsSelectedEnabled());
  ASSERT_NE(win.GetEffect(20), nullptr);
  EXPECT_EQ(win.GetEffect(21), nullptr);
  win.ShowAtOnce();
  Input(win, "0 move 5 330\n");
  EXPECT_TRUE(win.GetEffect(20)->IsAppearing());
  Input(win, "0 move 300 100\n");
  EXPECT_TRUE(win.GetEffect(20)->IsDisappearing());
}

TEST_F(MsgWinTest, AMessageWindowFrameWithATwoLineJapaneseMessage) {
  WritePicture("sys/mark.bmp", 64, 16, {0xFF8000, 0xFFA000, 0xFFC000, 0xFFE000});
  auto m = Make("MsgWinShowType 1\nMsgWaitMarkFilename sys\\mark.bmp\nMsgWaitMarkPattern 4\nMsgWaitMarkSpeed 0.25\n"
                "MsgWaitMarkPosX 1200\nMsgWaitMarkPosY 660\n"
                "MsgNamePosX 40\nMsgNamePosY 532\nMsgStringPosX 80\nMsgStringPosY 584\nMsgFontSize 48\n"
                "MsgColorR 255\nMsgColorG 255\nMsgColorB 255\nMsgNameColorR 255\nMsgNameColorG 224\nMsgNameColorB 64\n"
                "MsgShadowBright 160\nMsgLineInterval 8\nMsgMaxCharNum 60\nMsgMaxLineNum 3\n");
  m->SetCharDelay(1);
  m->SetAppearMotion(1, 4);
  MSG_INFO message;
  message.name = "さくら";
  message.text = "今日はとてもいい天気ですね。\n一緒に散歩に出かけましょう。";
  m->SetMessage(message);
  m->RequestTyping();
  int frames = 0;
  while (!m->GetWaitMarkTask()->IsVisible() && frames < 200) {
    m->Update();
    ++frames;
  }
  ASSERT_LT(frames, 200);
  EXPECT_EQ(m->GetTextTask()->GetMessageText().GetLineCount(), 2);
  Present(0x000000, [&] { m->Draw(); });
  const std::string shot = std::string(TAMSEL_TALK_SHOTS_DIR) + "/message_window.bmp";
  EXPECT_TRUE(platform::WriteBmp24(shot, frame_.pixels, frame_.width, frame_.height)) << shot;

  // The window 640 x 100 at y 260; the name from (20, 266), the lines from (40, 292), 24
  // pixels high with 8 between them; the mark at (600, 330).
  auto count = [&](int x0, int y0, int x1, int y1, const std::function<bool(DWORD)>& is) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += is(Pixel(x, y)) ? 1 : 0;
    }
    return n;
  };
  auto white = [](DWORD c) { return (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && (c >> 16) > 0xC0; };
  auto name_colour = [](DWORD c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) > 0xA0 && (c & 0xFF) < 0x80; };
  const int line1 = count(40, 290, 640, 318, white);
  const int line2 = count(40, 318, 640, 346, white);
  EXPECT_GT(line1, 400);
  EXPECT_GT(line2, 400);
  EXPECT_GT(count(20, 264, 200, 290, name_colour), 100);
  EXPECT_EQ(count(0, 0, 640, 260, [](DWORD c) { return c != 0; }), 0);  // nothing above the window
  EXPECT_EQ(Pixel(4, 350), kTaskWindowColor);                                // the window itself
  EXPECT_EQ(Pixel(604, 334), 0xFF8000u);                                 // the mark's first cell
}

}  // namespace
}  // namespace talktest
