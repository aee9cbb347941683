// The game's frame loop on a real window of the sdl backend (under the virtual display in CI):
// size changes, full screen and back, a lost device, and what the desktop does to the window
// from outside (as a window manager or another program does it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "game_runner.h"

// After the game's headers: Xlib's macros (None, Bool, Status, ...) would meet their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace gametest {
namespace {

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

// Another client of the display, acting on the game's window as a window manager would.
class Desktop {
 public:
  Desktop() : display_(XOpenDisplay(nullptr)) {}
  ~Desktop() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  Display* display() const { return display_; }

  // This process's top-level window of the given size (_NET_WM_PID), or 0.
  Window GameWindow(int width, int height) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", True);
    if (pid_atom == 0 || !XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) == Success &&
          items == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(getpid())) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) && a.width == width && a.height == height) found = children[i];
      }
      if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return found;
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
// restores it: the game waits while hidden and plays on once shown again (not left frozen as
// if still minimised, which no click or focus would mend).
TEST_F(GameSdlWindowTest, AWindowHiddenFromOutsideIsMinimisedAndShownAgainIsRestored) {
  Start("2");
  Frames(2);
  Desktop desktop;
  ASSERT_NE(desktop.display(), nullptr);
  const Window window = desktop.GameWindow(800, 600);
  ASSERT_NE(window, 0u) << "no 800 x 600 window of this process on the display";
  HWND hwnd = host_->GetWindow()->GetHandle();
  ASSERT_TRUE(host_->GetWindow()->IsActive());
  XUnmapWindow(desktop.display(), window);
  XSync(desktop.display(), False);
  ASSERT_TRUE(FramesUntilState([&] { Frame(); }, [&] { return IsIconic(hwnd) != FALSE; }));
  EXPECT_FALSE(host_->GetWindow()->IsActive());
  XMapWindow(desktop.display(), window);
  XSync(desktop.display(), False);
  EXPECT_TRUE(FramesUntilState([&] { Frame(); },
                               [&] { return IsIconic(hwnd) == FALSE && host_->GetWindow()->IsActive(); }))
      << "still minimised: " << (IsIconic(hwnd) != FALSE);
}

// Sized from outside (a window manager's border, another program), the window snaps back to
// the size of its mode.
TEST_F(GameSdlWindowTest, AWindowSizedFromOutsideSnapsBackToItsModesSize) {
  Start("2");
  Frames(2);
  Desktop desktop;
  ASSERT_NE(desktop.display(), nullptr);
  const Window window = desktop.GameWindow(800, 600);
  ASSERT_NE(window, 0u) << "no 800 x 600 window of this process on the display";
  XResizeWindow(desktop.display(), window, 1000, 700);
  XSync(desktop.display(), False);
  int width = 0, height = 0;
  EXPECT_TRUE(FramesUntilState([&] { Frame(); }, [&] {
    desktop.Size(window, width, height);
    return width == 800 && height == 600;
  })) << "the window stays " << width << " x " << height;
  int client_width = 0, client_height = 0;
  App().GetClientSize(client_width, client_height);
  EXPECT_EQ(client_width, 800);
  EXPECT_EQ(client_height, 600);
}

}  // namespace
}  // namespace gametest
