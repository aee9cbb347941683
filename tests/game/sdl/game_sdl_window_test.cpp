// The game's frame loop on a real window of the sdl backend (under the virtual display in CI):
// size changes, full screen and back, a lost device, and what the desktop does to the window
// from outside (as a window manager or another program does it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "game_runner.h"

// After the game's headers: Xlib's macros (None, Bool, Status, ...) would meet their names.
#include "x11_connection.h"
#include "x11_window_of_process.h"

namespace gametest {
namespace {

// Another client of the display, acting on the game's window as a window manager would. Its
// requests' errors stay its own: the game's handler in this process would take them for its
// display failing.
class Desktop {
 public:
  Desktop() : display_(testx11::Connect(nullptr)) {}
  ~Desktop() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  Display* display() const { return display_; }

  // This process's top-level window of the given size, or 0.
  Window GameWindow(int width, int height) const {
    return display_ != nullptr ? WindowOfProcess(display_, getpid(), width, height) : 0;
  }

  // Gives a shown window the keyboard focus, as a click on it would: without a window manager
  // a window another program shows takes the focus.
  void Focus(Window window) {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    XWindowAttributes a;
    if (focused != window && XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable) {
      XSetInputFocus(display_, window, RevertToParent, CurrentTime);
      XSync(display_, False);
    }
  }

  void Size(Window window, int& width, int& height) {
    XWindowAttributes a;
    width = height = 0;
    if (XGetWindowAttributes(display_, window, &a)) {
      width = a.width;
      height = a.height;
    }
  }

 private:
  Display* display_;
};

class GameSdlWindowTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    platform::SetBackendKindForTest(platform::BackendKind::kSdl);
    platform::SetDebugOutputEcho(false);
    // One raster thread: see the device's own window test.
    platform::SetD3D8RasterThreads(1);
    GameRunnerTest::SetUp();
  }

  // The game started in its 800 x 600 mode, and its window as the desktop sees it (0: not seen).
  Window StartInAWindow(const Desktop& desktop) {
    Start("2");
    Frames(2);
    return desktop.GameWindow(800, 600);
  }
};

TEST_F(GameSdlWindowTest, SizesFullScreenAndALostDeviceInARealWindow) {
  Start("2");
  Frames(2);
  int width = 0, height = 0;
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  App().m_RequestedWindowMode = 0;
  Frames(2);
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 1280);
  App().m_ConfigData.SetSetting(0, 32);
  App().ApplyConfig();
  Frames(2);
  EXPECT_EQ(App().GetFullScreenMode(), 32);
  App().m_ConfigData.SetSetting(0, 0);
  App().ApplyConfig();
  Frames(2);
  EXPECT_EQ(App().GetFullScreenMode(), 0);
  const int64_t drawn = App().GetDrawnFrames();
  platform::LoseD3D8Device(nullptr, 2);
  Frames(6);
  EXPECT_FALSE(App().m_DrawFrame.IsLost());
  EXPECT_GT(App().GetDrawnFrames(), drawn);
}

// Runs frames until `done` holds; false after a minute of real time (the events come from the
// display server, in its own time).
bool FramesUntilState(const std::function<void()>& frame, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    frame();
    usleep(5000);
  }
  return true;
}

// Without a window manager, hiding the window is what minimises it, and showing it again
// restores it: the game waits while hidden and plays on once shown again and focused (not
// left frozen as if still minimised, which no click or focus would mend).
TEST_F(GameSdlWindowTest, AWindowHiddenFromOutsideIsMinimisedAndShownAgainIsRestored) {
  Desktop desktop;
  ASSERT_NE(desktop.display(), nullptr);
  const Window window = StartInAWindow(desktop);
  ASSERT_NE(window, 0u) << "no 800 x 600 window of this process on the display";
  HWND hwnd = host_->GetWindow()->GetHandle();
  ASSERT_TRUE(FramesUntilState([&] { desktop.Focus(window); Frame(); },
                               [&] { return host_->GetWindow()->IsActive(); }));
  XUnmapWindow(desktop.display(), window);
  XSync(desktop.display(), False);
  ASSERT_TRUE(FramesUntilState([&] { Frame(); }, [&] { return IsIconic(hwnd) != FALSE; }));
  EXPECT_FALSE(host_->GetWindow()->IsActive());
  XMapWindow(desktop.display(), window);
  XSync(desktop.display(), False);
  EXPECT_TRUE(FramesUntilState([&] { desktop.Focus(window); Frame(); },
                               [&] { return IsIconic(hwnd) == FALSE && host_->GetWindow()->IsActive(); }))
      << "still minimised: " << (IsIconic(hwnd) != FALSE);
}

// Sized from outside (a window manager's border, another program), the window snaps back to
// the size of its mode; sized so again before a frame has seen it snap back (a user dragging its
// border on, a manager placing it twice), it snaps back again.
TEST_F(GameSdlWindowTest, AWindowSizedFromOutsideSnapsBackToItsModesSize) {
  Desktop desktop;
  ASSERT_NE(desktop.display(), nullptr);
  const Window window = StartInAWindow(desktop);
  ASSERT_NE(window, 0u) << "no 800 x 600 window of this process on the display";
  for (const int round : {1, 2}) {
    XResizeWindow(desktop.display(), window, 1000, 700);
    XSync(desktop.display(), False);
    int width = 0, height = 0;
    ASSERT_TRUE(FramesUntilState([&] { Frame(); }, [&] {
      desktop.Size(window, width, height);
      return width == 800 && height == 600;
    })) << "sized from outside " << round << " time(s): the window stays " << width << " x " << height;
  }
  int client_width = 0, client_height = 0;
  App().GetClientSize(client_width, client_height);
  EXPECT_EQ(client_width, 800);
  EXPECT_EQ(client_height, 600);
}

}  // namespace
}  // namespace gametest
