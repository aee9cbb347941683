/*
 * Drives the mouse, keyboard and virtual-key classes with scripted window input and checks the
 * states they report. Each fixture frame queues script lines, dispatches the messages they cause,
 * then updates both devices, so an expectation describes the latest frame. The window system is
 * shared global state, reset before and after every fixture test. The binding test at the end
 * needs no window.
 */
#include <gtest/gtest.h>

#include "app/app_base.h"
#include "app/input.h"
#include "platform/window/backend.h"

using namespace LumoGameSDK4th::Base;
using namespace LumoGameSDK4th::Base::Input;

namespace {

// An application whose window lives on the test thread, so the test pumps it.
class InputFixture : public ::testing::Test {
 protected:
  struct Host : AppFrame::CAppBase {};
  // A failed ASSERT here skips the test body, but TearDown still runs. The closing Pump drains the
  // messages from creating the window, so a test's first frame starts with none pending.
  void SetUp() override {
    platform::ResetWindowSystemForTest();
    host_.CreateWindow();
    AppFrame::CWindowInfo info;
    info.width = 640;
    info.height = 480;
    ASSERT_TRUE(host_.GetWindow()->Create(info));
    AppFrame::CAppManager::GetInstance()->RegisterApp(&host_);
    Pump();
  }
  void TearDown() override {
    AppFrame::CAppManager::GetInstance()->UnregisterApp(&host_);
    host_.DestroyWindow();
    platform::ResetWindowSystemForTest();
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Feeds script lines for this frame, then samples like a frame loop.
  void Frame(const char* script = "") {
    // The order matters: sampling before the pump would miss this frame's input.
    platform::QueueInputScript(script);
    Pump();
    mouse_.Update();
    keyboard_.Update();
  }
  Host host_;
  CMouse mouse_;
  CKeyboard keyboard_;
};

TEST_F(InputFixture, AClickWithinOneFrameIsPressedThenReleased) {
  mouse_.Create();
  keyboard_.Create();
  // Both edges arrive before one update, so the press is reported now and the release only in the
  // next frame.
  Frame("0 move 10 10\n0 down left\n0 up left\n");
  EXPECT_TRUE(mouse_.IsLeftPressed());
  EXPECT_TRUE(mouse_.IsDown(1));
  Frame();
  EXPECT_TRUE(mouse_.IsLeftReleased());
  EXPECT_FALSE(mouse_.IsLeftDown());
  // Right button held across frames, middle never.
  Frame("0 down right\n");
  Frame();
  EXPECT_TRUE(mouse_.IsRightDown());
  EXPECT_FALSE(mouse_.IsRightPressed());
  EXPECT_FALSE(mouse_.IsDown(3));
  // Held while leaving the client area: cleared, no release.
  Frame("0 move 700 10\n");
  // x = 700 lies outside the 640 wide client area, yet the position is still tracked there.
  EXPECT_FALSE(mouse_.IsRightDown());
  EXPECT_FALSE(mouse_.IsRightReleased());
  int x, y;
  mouse_.GetPosition(x, y);
  EXPECT_EQ(x, 700);
}

TEST_F(InputFixture, WheelNotchesCountTowardTheUserAsPositive) {
  mouse_.Create();
  Frame("0 move 5 5\n0 wheel -1\n");
  // The sign is the reverse of the script's, and the count covers one frame: -1 reads 1, then 2
  // reads -2, not -1.
  EXPECT_EQ(mouse_.GetWheel(), 1);
  Frame("0 wheel 2\n");
  EXPECT_EQ(mouse_.GetWheel(), -2);
  Frame();
  EXPECT_EQ(mouse_.GetWheel(), 0);
}

TEST_F(InputFixture, FreezeForFramesSilencesTwoUpdatesAndEndsAtTheThird) {
  mouse_.Create();
  Frame("0 move 5 5\n0 down left\n");
  mouse_.FreezeForFrames(2);
  Frame();
  EXPECT_FALSE(mouse_.IsLeftDown());
  EXPECT_TRUE(mouse_.IsFrozen());
  // Starts nonzero, so the zero below shows that the frozen mouse wrote the point.
  POINT p{1, 1};
  mouse_.GetPosition(p);
  EXPECT_EQ(p.x, 0);
  Frame();
  EXPECT_TRUE(mouse_.IsFrozen());
  Frame("0 up left\n0 down left\n");
  EXPECT_FALSE(mouse_.IsFrozen());
  EXPECT_TRUE(mouse_.IsLeftPressed());  // the freeze forgot the button held before it
}

TEST_F(InputFixture, KeyboardStatesAndInactiveWindow) {
  keyboard_.Create();
  Frame("0 key_down VK_SPACE\n");
  EXPECT_EQ(keyboard_.GetState(VK_SPACE), 1);
  Frame();
  EXPECT_EQ(keyboard_.GetState(VK_SPACE), 2);
  Frame("0 key_up VK_SPACE\n");
  EXPECT_EQ(keyboard_.GetState(VK_SPACE), 3);
  Frame();
  EXPECT_EQ(keyboard_.GetState(VK_SPACE), 0);
  // While inactive, even a held key reads up.
  Frame("0 key_down VK_RETURN\n0 focus_lost\n");
  EXPECT_FALSE(keyboard_.IsDown(VK_RETURN));
  Frame("0 focus_gained\n");
  EXPECT_TRUE(keyboard_.IsDown(VK_RETURN));
  // A failing key-table read clears both tables.
  platform::FailCall("GetKeyboardState", 1);
  // Done by hand because Frame discards the result of Update, which is checked here.
  platform::QueueInputScript("");
  Pump();
  EXPECT_FALSE(keyboard_.Update());
  EXPECT_FALSE(keyboard_.IsDown(VK_RETURN));
}

TEST_F(InputFixture, SwappedButtonsAreExchangedForTheKeyboardsMouseCodes) {
  keyboard_.Create();
  platform::SetSwapButtonsForTest(true);
  Frame("0 move 5 5\n0 down right\n");
  EXPECT_TRUE(keyboard_.IsDown(VK_LBUTTON));  // the physical right button
  EXPECT_FALSE(keyboard_.IsDown(VK_RBUTTON));
}

TEST(VirtualKey, BindingsAreUniquePerDeviceAndCode) {
  CKeyboard keyboard;
  CMouse mouse;
  CVirtualKey keys;
  keys.AddKey(1, &mouse, 2);
  keys.AddKey(1, &keyboard, VK_SPACE);
  keys.AddKey(1, &keyboard, VK_ESCAPE);
  keys.AddKey(1, &keyboard, VK_SPACE);
  // Four adds leave three bindings, as the second VK_SPACE is a duplicate.
  EXPECT_EQ(keys.GetBindings(1).size(), 3u);
  // Without a code, only one of the keyboard's two bindings goes: VK_SPACE, leaving VK_ESCAPE at
  // index 1 behind the mouse's.
  keys.RemoveKey(1, &keyboard);
  ASSERT_EQ(keys.GetBindings(1).size(), 2u);
  EXPECT_EQ(keys.GetBindings(1)[1].code, VK_ESCAPE);
  // Devices without a device object answer false.
  EXPECT_FALSE(keys.IsDown(1));
}

}  // namespace
