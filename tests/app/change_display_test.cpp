/*
 * Drives the changers of the display mode against an emulated DirectDraw and window system,
 * checking the result, the held change, the mode, the pauses and the reported text.
 * CChangeDisplayDDraw looks for the current application's window and its DirectDraw object when it
 * is constructed; with both it works through that object, otherwise it follows the display
 * settings like CChangeDisplayWin32API. A test of the DirectDraw route therefore initializes the
 * manager before it makes a changer. The two routes have separate emulated modes, so the width
 * read from each tells which one was used.
 */
#include "app/change_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "gfx2d/direct_draw.h"
#include "platform/ddraw/ddraw.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"

using namespace LumoGameSDK4th::Base::AppFrame;
using LumoGameSDK4th::Base::Graphics::Graphics2D::CDirectDraw;
using LumoGameSDK4th::Base::Graphics::Graphics2D::CDirectDrawManager;
using platform::DirectDrawCall;

namespace {

constexpr DWORD kFullScreenLevel = DDSCL_MULTITHREADED | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
constexpr DWORD kNormalLevel = DDSCL_MULTITHREADED | DDSCL_NORMAL;

// Reads the mode set through the display settings, 0 while the desktop's own mode stands;
// ModeWidth below reads the one set through DirectDraw.
int EmulatedWidth() {
  int w = 0, h = 0, bits = 0;
  platform::GetEmulatedDisplayMode(w, h, bits);
  return w;
}

// One step of a changer: its result, then whether it holds a change, the emulated display
// width and how long it paused.
struct Step {
  bool result;
  bool changed;
  int width;
  DWORD paused;
  bool operator==(const Step&) const = default;
};
// Google Test prints a step through this when a comparison fails, for example {1 1 800 300} for a
// change to width 800 with 300 ms of pauses.
std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{" << s.result << " " << s.changed << " " << s.width << " " << s.paused << "}";
}

// A game application with its window, current for the test's thread, on a clock that every
// Sleep moves at once, so a pause shows as the clock's step.
class ChangeDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystemForTest();
    platform::ResetDirectDrawForTest();
    platform::SetDebugOutputEcho(false);
    platform::UseAutoAdvanceClock(10000);
    host_.CreateWindow();
    ASSERT_TRUE(host_.GetWindow()->Create(CWindowInfo()));
    CAppManager::GetInstance()->RegisterApp(&host_);
    platform::ClearDebugOutputLines();
  }
  void TearDown() override {
    // Goes by the window handle, so it comes before DestroyWindow. Some tests have already
    // uninitialized the manager or unregistered the host themselves, so both calls must bear being
    // repeated.
    Manager()->Uninitialize(Window());
    CAppManager::GetInstance()->UnregisterApp(&host_);
    host_.DestroyWindow();
    platform::UseRealClock();
    platform::SetDebugOutputEcho(true);
    platform::ResetDirectDrawForTest();
    platform::ResetWindowSystemForTest();
    EXPECT_EQ(platform::LiveDirectDrawObjectCount(), 0);
  }

  static CDirectDrawManager* Manager() { return CDirectDrawManager::GetInstance(); }
  HWND Window() { return host_.GetWindowHandle(); }
  DWORD Level() {
    CDirectDraw* dd = Manager()->GetDirectDraw(Window());
    return platform::DirectDrawCooperativeLevel(dd != nullptr ? dd->m_pDirectDraw : nullptr);
  }
  static DWORD ModeWidth() { return platform::CurrentDirectDrawMode().width; }
  // How long the clock moved while the step ran.
  static DWORD Paused(const std::function<void()>& step) {
    // DWORD arithmetic keeps the difference right across a wrap: a start 16 ms before it and an
    // end at 284 still give 300.
    const DWORD start = timeGetTime();
    step();
    return timeGetTime() - start;
  }

  CGameAppBase host_;
};

TEST_F(ChangeDisplayTest, TheWindowsDirectDrawChangesAndRestoresTheMode) {
  ASSERT_TRUE(Manager()->Initialize(Window()));
  {
    CChangeDisplayDDraw changer;
    EXPECT_EQ(changer.GetKind(), 2);
    EXPECT_FALSE(changer.IsChanged());
    // 100 ms before the change, 200 after it.
    EXPECT_EQ(Paused([&] { EXPECT_TRUE(changer.ChangeDisplay(800, 600, 16)); }), 300u);
    EXPECT_TRUE(changer.IsChanged());
    EXPECT_EQ(Level(), kFullScreenLevel);
    const platform::DirectDrawMode mode = platform::CurrentDirectDrawMode();
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.height, 600u);
    EXPECT_EQ(mode.bits, 16u);
    EXPECT_EQ(mode.refresh, 0u) << "the default rate";

    EXPECT_EQ(Paused([&] { EXPECT_TRUE(changer.Reset()); }), 300u);
    EXPECT_FALSE(changer.IsChanged());
    EXPECT_EQ(Level(), kNormalLevel);
    EXPECT_EQ(ModeWidth(), 0u);
    EXPECT_EQ(Paused([&] { EXPECT_TRUE(changer.Reset()); }), 0u) << "nothing to restore";

    // Depth 0 restores.
    ASSERT_TRUE(changer.ChangeDisplay(1024, 768, 32));
    // The size plays no part at depth 0; the 300 ms are the 100 and 200 of a reset.
    EXPECT_EQ(Paused([&] { EXPECT_TRUE(changer.ChangeDisplay(1024, 768, 0)); }), 300u);
    EXPECT_FALSE(changer.IsChanged());
    EXPECT_EQ(Level(), kNormalLevel);
    EXPECT_EQ(ModeWidth(), 0u);

    // The mode test stays with the display settings.
    EXPECT_TRUE(changer.IsModeSupported(800, 600, 15));
    EXPECT_FALSE(changer.IsModeSupported(800, 600, 24));

    // Leaves a change held at the end of the block, so the destructor has something to restore.
    ASSERT_TRUE(changer.ChangeDisplay(640, 480, 32));
  }
  EXPECT_EQ(ModeWidth(), 0u) << "the changer restores the mode as it goes";
  EXPECT_EQ(Level(), kNormalLevel);
  EXPECT_TRUE(platform::DebugOutputLines().empty());
}

TEST_F(ChangeDisplayTest, EachRefusalIsReportedAfterTheFirstPause) {
  struct Case {
    DirectDrawCall call;
    bool on_reset;
    const char* message;
    // A refused ChangeDisplay still counts as a held change, so a later reset can undo it; a Reset
    // refused by DirectDraw gives the change up all the same.
    bool changed_after;
  } cases[] = {
      {DirectDrawCall::kSetCooperativeLevel, false, "CChangeDisplayDDraw::ChangeDisplay() SetCooperativeLevelに失敗", true},
      {DirectDrawCall::kSetDisplayMode, false, "CChangeDisplayDDraw::ChangeDisplay() SetDisplayModeに失敗", true},
      {DirectDrawCall::kRestoreDisplayMode, true, "CChangeDisplayDDraw::Reset() RestoreDisplayModeに失敗", false},
      {DirectDrawCall::kSetCooperativeLevel, true, "CChangeDisplayDDraw::Reset() SetCooperativeLevelに失敗", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(Manager()->Initialize(Window()));
    {
      CChangeDisplayDDraw changer;
      if (c.on_reset) {
        ASSERT_TRUE(changer.ChangeDisplay(800, 600, 32));
      }
      platform::ClearDebugOutputLines();
      // Armed after the preparing change above, which also sets the cooperative level and would
      // otherwise use up the single failure.
      platform::FailDirectDrawCall(c.call, 1);
      const DWORD paused = Paused([&] {
        EXPECT_FALSE(c.on_reset ? changer.Reset() : changer.ChangeDisplay(800, 600, 32));
      });
      EXPECT_EQ(paused, 100u);
      EXPECT_EQ(changer.IsChanged(), c.changed_after);
      const std::vector<std::string> lines = platform::DebugOutputLines();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    }
    Manager()->Uninitialize(Window());
    // After a refused Reset the changer holds no change and its destructor does not try again, so
    // this shows that the mode is back once the object has been given up.
    EXPECT_EQ(ModeWidth(), 0u);
  }
}

TEST_F(ChangeDisplayTest, AnObjectGoneFromTheManagerRefusesWithoutAPause) {
  ASSERT_TRUE(Manager()->Initialize(Window()));
  {
    CChangeDisplayDDraw changer;
    // The changer chose DirectDraw while the object existed and stays with that choice: losing the
    // object makes it refuse, not turn to the display settings.
    Manager()->Uninitialize(Window());
    EXPECT_EQ(Paused([&] { EXPECT_FALSE(changer.ChangeDisplay(800, 600, 32)); }), 0u);
    EXPECT_FALSE(changer.IsChanged());
    EXPECT_EQ(EmulatedWidth(), 0) << "not through the display settings either";
  }
  ASSERT_TRUE(Manager()->Initialize(Window()));
  {
    CChangeDisplayDDraw changer;
    ASSERT_TRUE(changer.ChangeDisplay(800, 600, 32));
    Manager()->Uninitialize(Window());
    EXPECT_EQ(Paused([&] { EXPECT_FALSE(changer.Reset()); }), 0u);
    // Unlike a Reset refused by a DirectDraw call, this one keeps the change as held.
    EXPECT_TRUE(changer.IsChanged());
  }  // its own reset is refused as well
  EXPECT_TRUE(platform::DebugOutputLines().empty());
}

// Without a DirectDraw object the changer is the display-settings changer, step for step.
TEST_F(ChangeDisplayTest, WithoutAnObjectItBehavesAsTheDisplaySettingsChanger) {
  // Takes ownership of the changer and deletes it, so that the last step can show the effect of
  // its destructor.
  auto run = [](IChangeDisplay* changer) {
    std::vector<Step> steps;
    auto step = [&](const std::function<bool()>& call) {
      bool result = false;
      const DWORD paused = Paused([&] { result = call(); });
      steps.push_back({result, changer->IsChanged(), EmulatedWidth(), paused});
    };
    step([&] { return changer->IsModeSupported(800, 600, 0); });
    step([&] { return changer->IsModeSupported(800, 600, 15); });
    step([&] { return changer->IsModeSupported(800, 600, 24); });
    step([&] { return changer->Reset(); });
    step([&] { return changer->ChangeDisplay(800, 600, 32); });
    step([&] { return changer->ChangeDisplay(800, 600, 0); });
    platform::FailCall("ChangeDisplaySettingsA", 2);  // with and without the refresh rate
    step([&] { return changer->ChangeDisplay(1024, 768, 16); });
    step([&] { return changer->Reset(); });  // the failed change is still undone
    step([&] { return changer->ChangeDisplay(1024, 768, 16); });
    delete changer;
    // Only the width is measured here; the other values are fixed, as the changer is gone.
    steps.push_back({true, false, EmulatedWidth(), 0});  // the desktop is back
    return steps;
  };
  // One entry per step above, in the same order. The failed change is {false, true, 0, 100}: still
  // held, desktop width, first pause only. Resets take no pause here, against 300 ms with
  // DirectDraw.
  const std::vector<Step> expected = {
      {true, false, 0, 0},       {true, false, 0, 0},      {false, false, 0, 0},
      {true, false, 0, 0},       {true, true, 800, 300},   {true, false, 0, 0},
      {false, true, 0, 100},     {true, false, 0, 0},      {true, true, 1024, 300},
      {true, false, 0, 0},
  };
  ASSERT_EQ(run(new CChangeDisplayWin32API), expected);

  struct Case {
    bool with_window;
    const char* message;
  } cases[] = {
      {true, "CChangeDisplayDDraw::CChangeDisplayDDraw() DirectDrawインターフェースを取得できません.以後Win32APIを使用します"},
      {false, "CChangeDisplayDDraw::CChangeDisplayDDraw() CAppManager::GetHWnd()に失敗.以後Win32APIを使用します"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Without a registered application no window can be found. This case comes last, since the
    // host is not registered again.
    if (!c.with_window) CAppManager::GetInstance()->UnregisterApp(&host_);
    platform::ClearDebugOutputLines();
    // Made apart from run, which deletes it, so that the constructor's output is read before the
    // steps begin.
    auto* changer = new CChangeDisplayDDraw;
    const std::vector<std::string> lines = platform::DebugOutputLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    EXPECT_EQ(changer->GetKind(), 2);
    EXPECT_EQ(run(changer), expected);
    EXPECT_EQ(platform::DebugOutputLines().size(), 1u) << "reported once";
    EXPECT_EQ(ModeWidth(), 0u) << "DirectDraw is never asked";
  }
}

TEST_F(ChangeDisplayTest, AWindowWithTheDirectDrawChangerGoesToFullScreenAndBackThroughIt) {
  ASSERT_TRUE(Manager()->Initialize(Window()));
  IWindow* window = host_.GetWindow();
  // The argument selects a changer and is not its GetKind, which is 2 for the DirectDraw one.
  window->SelectDisplayChanger(1);
  ASSERT_TRUE(window->SetFullScreen(32));
  EXPECT_EQ(Level(), kFullScreenLevel);
  const platform::DirectDrawMode mode = platform::CurrentDirectDrawMode();
  EXPECT_EQ(mode.width, 1280u);
  EXPECT_EQ(mode.height, 720u);
  EXPECT_EQ(mode.bits, 32u);
  EXPECT_TRUE(window->IsDisplayChanged());
  // Losing the activation keeps full screen with this changer.
  platform::QueueInputScript("0 focus_lost\n");
  // The loop below delivers the queued focus loss to the window; without it the next check would
  // pass with nothing having happened.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(window->GetFullScreenMode(), 32);
  ASSERT_TRUE(window->SetFullScreen(0));
  EXPECT_EQ(Level(), kNormalLevel);
  EXPECT_EQ(ModeWidth(), 0u);
  EXPECT_FALSE(window->IsDisplayChanged());
  // Empty output also shows that the changer found its object, as the fallback reports itself when
  // constructed.
  EXPECT_TRUE(platform::DebugOutputLines().empty());
}

}  // namespace
