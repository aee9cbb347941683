/*
 * Exercises window creation, message hooks, display mode changes and the drop-down strip against
 * an emulated window system that is reset around each test. Tests either send a message directly,
 * when they need its result, or queue input script lines and pump them through to the window.
 * Queued input is pumped before the expectations that depend on it. Outcomes are read back from
 * the window object, from Win32 queries and from the platform's own records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/game_window.h"
#include "app/window.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"

using namespace LumoGameSDK4th::Base::AppFrame;

namespace {

// A message is recorded before the result is chosen, so a consumed one still appears in the list.
// The default of 0 matches only WM_NULL, which lets other messages through.
struct RecordingHook : IWinMsgHook {
  std::vector<UINT> seen;
  UINT consume = 0;
  LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM) override {
    seen.push_back(message);
    return message == consume ? 7 : 0;
  }
};

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetWindowSystemForTest(); }
  void TearDown() override { platform::ResetWindowSystemForTest(); }
  // Peeking returns false on an empty queue instead of waiting, which ends the loop. The null
  // handle takes messages for any window of the thread, the strip included.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
};

TEST_F(WindowFixture, DefaultDescriptionGivesACentredClientOf1280x720) {
  CWindow window;
  ASSERT_TRUE(window.Create(CWindowInfo()));
  HWND h = window.GetHandle();
  EXPECT_EQ(window.GetTitle(), "Application");
  RECT client, outer;
  GetClientRect(h, &client);
  GetWindowRect(h, &outer);
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 720);
  int w = outer.right - outer.left;
  int hh = outer.bottom - outer.top;
  // The outer frame is centred, not the client area, and each half is rounded on its own: a width
  // of 1287 would give 960 - 643 = 317, where (1920 - 1287) / 2 gives 316.
  EXPECT_EQ(outer.left, 1920 / 2 - w / 2);
  EXPECT_EQ(outer.top, 1080 / 2 - hh / 2);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(window.IsActive());
  // The input method is off while the window lives.
  EXPECT_EQ(ImmGetContext(h), nullptr);
  window.Destroy();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(window.GetHandle(), nullptr);
}

TEST_F(WindowFixture, HooksRunInOrderAndANonZeroResultStopsTheRest) {
  CWindow window;
  CWindowInfo info;
  info.style &= ~WS_VISIBLE;
  ASSERT_TRUE(window.Create(info));
  RecordingHook first, second;
  first.consume = WM_USER + 1;
  // Hooks go in after Create, so creation messages stay out of the lists, which are compared whole
  // below.
  window.AddHook(&first);
  window.AddHook(&second);
  // The first hook's 7 becomes the result of the send and the second hook is skipped; for WM_USER
  // + 2 both return 0 and both record it.
  EXPECT_EQ(SendMessageA(window.GetHandle(), WM_USER + 1, 0, 0), 7);
  EXPECT_EQ(SendMessageA(window.GetHandle(), WM_USER + 2, 0, 0), 0);
  EXPECT_EQ(first.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(second.seen, (std::vector<UINT>{WM_USER + 2}));
  window.RemoveHook(&first);
  SendMessageA(window.GetHandle(), WM_USER + 1, 0, 0);
  EXPECT_EQ(first.seen.size(), 2u);
}

TEST_F(WindowFixture, ASubclassedListBoxShowsItsMessagesToHooksFirst) {
  CWindow list;
  CWindowInfo info;
  info.class_name = "LISTBOX";
  info.style = WS_CAPTION | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
  info.center = false;
  info.width = 300;
  info.height = 150;
  ASSERT_TRUE(list.Create(info));
  RecordingHook hook;
  list.AddHook(&hook);
  // This 0 is the list box's own answer, the index of its first line; the count of 1 then shows
  // that the text got past the hook.
  EXPECT_EQ(SendMessageA(list.GetHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("line")), 0);
  EXPECT_EQ(SendMessageA(list.GetHandle(), LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(hook.seen, (std::vector<UINT>{LB_ADDSTRING, LB_GETCOUNT}));
  hook.consume = LB_ADDSTRING;
  // The hook's 7 comes back in place of the index 1, and the text never reaches the list.
  EXPECT_EQ(SendMessageA(list.GetHandle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("eaten")), 7);
  EXPECT_EQ(platform::GetListBoxLines(list.GetHandle()), (std::vector<std::string>{"line"}));
}

TEST_F(WindowFixture, DisplayModeSupportFollowsTheAcceptedDepths) {
  CWindow window;
  ASSERT_TRUE(window.Create(CWindowInfo()));
  EXPECT_TRUE(window.IsDisplayModeSupported(0));
  EXPECT_TRUE(window.IsDisplayModeSupported(15));
  EXPECT_TRUE(window.IsDisplayModeSupported(32));
  EXPECT_FALSE(window.IsDisplayModeSupported(24));
  platform::FailCall("ChangeDisplaySettingsA", 2);  // with and without the refresh rate
  EXPECT_FALSE(window.SetFullScreen(32));  // refused: back in a window, not topmost
  EXPECT_EQ(window.GetFullScreenMode(), 0);
  // The styles are checked as well as the mode, since a topmost bit or a missing caption would
  // betray a switch abandoned halfway.
  EXPECT_FALSE(GetWindowLongA(window.GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongA(window.GetHandle(), GWL_STYLE) & WS_CAPTION);
}

class GameWindowFixture : public WindowFixture {
 protected:
  // Keeps the notified modes in order, so a test can compare the whole sequence of switches.
  struct Window : CGameWindow {
    std::vector<int> notified;
    void NotifyFullScreenChanged(int mode) override { notified.push_back(mode); }
  };
  int EmulatedWidth() {
    int w, h, b;
    platform::GetEmulatedDisplayMode(w, h, b);
    return w;
  }
};

TEST_F(GameWindowFixture, MaximiseMinimiseAndRestoreMoveBetweenWindowAndFullScreen) {
  Window window;
  ASSERT_TRUE(window.Create(CWindowInfo()));
  HWND h = window.GetHandle();
  platform::QueueInputScript("0 maximize\n");
  Pump();
  EXPECT_EQ(window.GetFullScreenMode(), 32);  // the desktop's depth
  // The mode takes its width from the 1280 client, not from the 1920 desktop, and the screen
  // metric follows it.
  EXPECT_EQ(EmulatedWidth(), 1280);
  EXPECT_TRUE(window.IsDisplayChanged());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  platform::QueueInputScript("0 minimize\n");
  Pump();
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(EmulatedWidth(), 0);  // the desktop is back while minimised
  EXPECT_EQ(window.GetFullScreenMode(), 0);
  platform::QueueInputScript("0 restore\n");
  Pump();
  // The restore leads back to full screen, not to the window, although the mode read 0 while
  // minimised.
  EXPECT_EQ(window.GetFullScreenMode(), 32);
  EXPECT_EQ(EmulatedWidth(), 1280);
  // One entry for each of the three switches, so a missing or repeated notification fails here.
  EXPECT_EQ(window.notified, (std::vector<int>{32, 0, 32}));
  // Losing the activation with the display-settings changer returns to the window.
  platform::QueueInputScript("0 focus_lost\n");
  Pump();
  EXPECT_EQ(window.GetFullScreenMode(), 0);
  EXPECT_EQ(EmulatedWidth(), 0);
}

TEST_F(GameWindowFixture, TheStripDropsAtTheTopRowAndGoesBelowIt) {
  Window window;
  ASSERT_TRUE(window.Create(CWindowInfo()));
  ASSERT_TRUE(window.SetFullScreen(32));
  Pump();
  platform::QueueInputScript("0 move 100 5\n");
  Pump();
  EXPECT_FALSE(window.IsStripShown());
  platform::QueueInputScript("0 move 100 0\n");
  Pump();
  ASSERT_TRUE(window.IsStripShown());
  RECT r;
  GetWindowRect(window.GetStripHandle(), &r);
  EXPECT_EQ(r.right - r.left, 1280);
  EXPECT_EQ(r.bottom - r.top, 26);  // caption and border of the stored style
  EXPECT_TRUE(window.IsActive());
  // It is a window of its own over the top of the screen, its caption drawn in the title font.
  std::vector<platform::SecondWindowRecord> shown = platform::ListSecondWindows();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].hwnd, window.GetStripHandle());
  EXPECT_EQ(shown[0].title_utf8, "Application");
  EXPECT_TRUE(shown[0].topmost);
  EXPECT_FALSE(shown[0].framed);
  EXPECT_EQ(shown[0].rect.left, 0);
  EXPECT_EQ(shown[0].rect.top, 0);
  EXPECT_EQ(shown[0].rect.right, 1280);
  // The sizes are asserted, not just expected, because the pixel reads below index the image by
  // them.
  ASSERT_EQ(shown[0].image_width, 1280);
  ASSERT_EQ(shown[0].image_height, 26);
  // Rows are stored one after another, so (600, 13) is index 13 * 1280 + 600 = 17240. The mask
  // drops the top byte and leaves the colour.
  auto pixel = [&](int x, int y) { return shown[0].image[static_cast<std::size_t>(y) * 1280 + x] & 0xFFFFFFu; };
  EXPECT_EQ(pixel(600, 13), 0x0A246Au);  // the caption's background
  int lit = 0;  // the title's white letters at the caption's left
  for (int y = 1; y < 25; ++y)
    for (int x = 1; x < 120; ++x) lit += pixel(x, y) == 0xFFFFFFu;
  // Only pure white pixels are counted, and the loose bound leaves the exact letter shapes open.
  EXPECT_GT(lit, 40);
  // Over the strip the mouse is the strip's: it stays, and a click on its caption reaches the
  // game's window; its minimise button minimises the game out of full screen.
  RecordingHook hook;
  // Added once the strip is down, so the only move this hook could have seen by the checks below
  // is the one to (600, 10), inside the strip's 26 rows.
  window.AddHook(&hook);
  platform::QueueInputScript("0 move 600 10\n0 down left\n0 up left\n");
  Pump();
  EXPECT_TRUE(window.IsStripShown());
  EXPECT_NE(std::find(hook.seen.begin(), hook.seen.end(), WM_NCLBUTTONUP), hook.seen.end());
  EXPECT_EQ(std::find(hook.seen.begin(), hook.seen.end(), static_cast<UINT>(WM_MOUSEMOVE)), hook.seen.end());
  // Row 30 lies below the strip and hides it; row 0 then drops it again, so the click at x 1240
  // meets a newly shown strip.
  platform::QueueInputScript("0 move 100 30\n");
  Pump();
  platform::QueueInputScript("0 move 100 0\n");
  Pump();
  platform::QueueInputScript("0 move 1240 12\n0 down left\n0 up left\n");
  Pump();
  EXPECT_TRUE(IsIconic(window.GetHandle()));
  EXPECT_EQ(window.GetFullScreenMode(), 0);
  EXPECT_FALSE(window.IsStripShown());
  EXPECT_TRUE(platform::ListSecondWindows().empty());
  window.RemoveHook(&hook);
  platform::QueueInputScript("0 restore\n0 move 100 0\n");
  Pump();
  ASSERT_TRUE(window.IsStripShown());
  // The menu key does nothing in full screen while the strip is hidden.
  platform::QueueInputScript("0 move 100 30\n");
  Pump();
  EXPECT_FALSE(window.IsStripShown());
  EXPECT_TRUE(window.IsActive());
  // Sent directly, not queued, because the test needs the return value; the strip is checked as
  // hidden first, since the expected 1 belongs to that state.
  EXPECT_EQ(SendMessageA(window.GetHandle(), WM_SYSCOMMAND, SC_KEYMENU, 0), 1);
}

}  // namespace
