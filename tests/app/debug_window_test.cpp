#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_print.h"
#include "app/debug_window.h"
#include "platform/kernel/kernel.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/text_encoding.h"
#include "platform/window/backend.h"

using namespace LumoGameSDK4th::Base::Auxiliary;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountRuns(const std::string& text) {
  int runs = 0;
  for (std::size_t at = 0; (at = text.find("### ---", at)) != std::string::npos; ++at) ++runs;
  return runs;
}

class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "debug_window_test_" + std::to_string(::getpid());
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    log_ = dir_ + "/Tamsel/log.txt";
  }
  void Run(const char* line) {
    CDebugWindow* w = CDebugWindow::GetInstance();
    w->SetLogEnabled(true);
    w->OpenLogFile();
    DebugPrint("%s", line);
    w->CloseLogFile();
    w->SetLogEnabled(false);
  }
  std::string dir_;
  std::string log_;
};

TEST_F(LogFixture, EachRunIsFramedAndOnlyTheLastTenRemain) {
  Run("first run");
  std::string one = ReadAll(log_);
  ASSERT_EQ(one.compare(0, 18, "### --------------"), 0) << one;
  EXPECT_NE(one.find("first run\r\n ---------end of process "), std::string::npos);
  EXPECT_EQ(one.substr(one.size() - 14), "--------- \r\n\r\n");
  for (int i = 2; i <= 11; ++i) Run(("run " + std::to_string(i)).c_str());
  // Trimming happens as a run starts: eleven finished runs are all still there.
  EXPECT_EQ(CountRuns(ReadAll(log_)), 11);
  Run("run 12");
  std::string text = ReadAll(log_);
  EXPECT_EQ(CountRuns(text), 11);  // the last ten of before, and this one
  EXPECT_EQ(text.find("first run"), std::string::npos);
  EXPECT_NE(text.find("run 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("run 12\r\n"), std::string::npos);
  EXPECT_EQ(text.compare(0, 4, "### "), 0);  // starts at a kept header
  std::ifstream backup(dir_ + "/Tamsel/backup_log.txt");
  EXPECT_FALSE(backup.good());
}

TEST_F(LogFixture, OnlyLongHeaderLinesWithASpaceStartARunWhenTrimming) {
  // Eleven counted runs; lines that look almost like headers are body lines.
  std::system(("mkdir -p '" + dir_ + "/Tamsel'").c_str());
  std::ofstream out(log_, std::ios::binary);
  out << "before\r\n";
  for (int i = 1; i <= 11; ++i) out << "### run" << i << "\r\n###x body\r\n";
  out.close();
  Run("new");
  std::string text = ReadAll(log_);
  EXPECT_EQ(text.find("before"), std::string::npos);
  EXPECT_EQ(text.find("### run1\r\n"), std::string::npos);
  EXPECT_NE(text.find("### run2\r\n###x body\r\n### run3"), std::string::npos);
}

TEST(DebugTraceTest, TracesGoNowhereWithoutTheWindowAndPercentSignsSurvive) {
  platform::ClearDebugOutputLines();
  DebugTrace("trace %d", 1);
  EXPECT_TRUE(platform::DebugOutputLines().empty());
  DebugPrint("100%% done\n\n");
  ASSERT_EQ(platform::DebugOutputLines().size(), 1u);
  EXPECT_EQ(platform::DebugOutputLines()[0], "100% done\n\r\n");
}

// The window's picture once it shows the newest line selected on the last row of the list (its
// long run of white blocks on the selection), or empty after five seconds.
std::vector<std::uint32_t> WaitForNewestShown(HWND hwnd) {
  for (int i = 0; i < 500; ++i) {
    for (const platform::SecondWindowRecord& r : platform::ListSecondWindows()) {
      if (r.hwnd != hwnd || r.image_width != 300 || r.image_height != 150) continue;
      int lit = 0;
      int selected = 0;
      for (int y = 9 * platform::kListItemHeight; y < 10 * platform::kListItemHeight; ++y) {
        for (int x = 0; x < 300 - platform::kScrollBarWidth; ++x) {
          lit += (r.image[y * 300 + x] & 0xFFFFFFu) == 0xFFFFFFu;
          selected += (r.image[y * 300 + x] & 0xFFFFFFu) == 0x0A246Au;
        }
      }
      if (lit > 400 && selected > 1000) return r.image;
    }
    usleep(10000);
  }
  return {};
}

int TopIndex(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, LB_GETTOPINDEX, 0, 0)); }

TEST(DebugWindowTest, EnabledWindowListsEveryLineInAWindowOfItsOwnFollowingTheNewest) {
  platform::ResetWindowSystemForTest();
  platform::InstallWindowTextPainter();
  EnableDebugWindow();
  ASSERT_TRUE(IsDebugWindowEnabled());
  CDebugWindow* w = CDebugWindow::GetInstance();
  ASSERT_NE(w->GetWindowHandle(), nullptr);
  DebugPrint("%s", "");
  DebugTrace("traced %d%%", 5);
  std::vector<std::string> lines = platform::GetListBoxLines(w->GetWindowHandle());
  EXPECT_EQ(lines, (std::vector<std::string>{"", "traced 5%"}));
  ClearDebugWindow();
  EXPECT_TRUE(platform::GetListBoxLines(w->GetWindowHandle()).empty());

  HWND hwnd = w->GetWindowHandle();
  RECT outer;
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  std::vector<platform::SecondWindowRecord> shown = platform::ListSecondWindows();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].hwnd, hwnd);
  EXPECT_EQ(shown[0].title_utf8, platform::SjisToUtf8("デバッグ表示"));
  EXPECT_TRUE(shown[0].framed);
  EXPECT_FALSE(shown[0].topmost);
  POINT client{0, 0};
  ClientToScreen(hwnd, &client);
  EXPECT_EQ(shown[0].rect.left, client.x);
  EXPECT_EQ(shown[0].rect.top, client.y);
  EXPECT_EQ(shown[0].rect.right - shown[0].rect.left, 300);
  EXPECT_EQ(shown[0].rect.bottom - shown[0].rect.top, 150);

  std::vector<std::string> expected;
  for (int i = 0; i < 999; ++i) {
    DebugPrint("line %d", i);
    expected.push_back("line " + std::to_string(i));
  }
  DebugPrint("%s", "■■■■■■■■■■■■■■■■");
  expected.push_back("■■■■■■■■■■■■■■■■");
  EXPECT_EQ(platform::GetListBoxLines(hwnd), expected);
  // Ten rows of 14 pixels fit in 150: the newest line is the last one shown, selected.
  EXPECT_EQ(TopIndex(hwnd), 990);
  std::vector<std::uint32_t> image = WaitForNewestShown(hwnd);
  ASSERT_FALSE(image.empty());
  auto dark_in_row = [&](int row) {
    int dark = 0;
    for (int y = row * platform::kListItemHeight; y < (row + 1) * platform::kListItemHeight; ++y)
      for (int x = 0; x < 300 - platform::kScrollBarWidth; ++x) dark += (image[y * 300 + x] & 0xFFu) < 0x60u;
    return dark;
  };
  EXPECT_GT(dark_in_row(8), 10);  // "line 998" in black on white
  EXPECT_EQ(image[9 * platform::kListItemHeight * 300 + 250] & 0xFFFFFFu, 0x0A246Au);  // the selection
  // The scroll bar's thumb sits at the bottom of its track.
  EXPECT_EQ(image[(150 - platform::kScrollBarWidth - 4) * 300 + 292] & 0xFFFFFFu, 0xD4D0C8u);
  EXPECT_NE(image[(platform::kScrollBarWidth + 4) * 300 + 292] & 0xFFFFFFu, 0xD4D0C8u);

  // The wheel, the scroll-bar requests and presses, each from where the previous one left it.
  struct Step {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    int top;
  };
  const Step steps[] = {
      {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, 987},       // away from the user: up three
      {WM_MOUSEWHEEL, MAKEWPARAM(0, -2 * WHEEL_DELTA), 0, 990},  // down, no further than the end
      {WM_VSCROLL, SB_TOP, 0, 0},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 10},
      {WM_VSCROLL, SB_LINEUP, 0, 9},
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 500), 0, 500},
      {WM_LBUTTONDOWN, 0, MAKELPARAM(292, 145), 501},  // the bottom arrow
      {WM_LBUTTONUP, 0, MAKELPARAM(292, 145), 501},
      {WM_LBUTTONDOWN, 0, MAKELPARAM(292, 5), 500},  // the top arrow
      {WM_LBUTTONUP, 0, MAKELPARAM(292, 5), 500},
      {WM_LBUTTONDOWN, 0, MAKELPARAM(292, 20), 490},  // the track above the thumb: a page
      {WM_LBUTTONUP, 0, MAKELPARAM(292, 20), 490},
      {WM_LBUTTONDOWN, 0, MAKELPARAM(100, 20), 490},  // the list itself does not scroll
      {WM_VSCROLL, SB_BOTTOM, 0, 990},
  };
  for (const Step& step : steps) {
    SendMessageA(hwnd, step.message, step.wparam, step.lparam);
    EXPECT_EQ(TopIndex(hwnd), step.top) << step.message << " " << step.wparam;
  }
  // Dragging the thumb from the bottom to the top of the track.
  SendMessageA(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(292, 150 - platform::kScrollBarWidth - 2));
  SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(292, 0));
  EXPECT_EQ(TopIndex(hwnd), 0);
  SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
  SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(292, 140));
  EXPECT_EQ(TopIndex(hwnd), 0);
  // Scrolled back, the list follows the next line again.
  DebugPrint("one more");
  EXPECT_EQ(TopIndex(hwnd), 991);

  // Closed by its close button, it is gone for good; the log still takes the lines.
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  for (int i = 0; i < 500 && IsWindow(hwnd); ++i) usleep(10000);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(platform::ListSecondWindows().empty());
  platform::ClearDebugOutputLines();
  DebugPrint("after closing");
  EXPECT_EQ(platform::DebugOutputLines().size(), 1u);
  EXPECT_EQ(w->GetWindowHandle(), nullptr);
  w->Shutdown();
  w->Stop();
}

// A debug window slow to come, as on a loaded machine where Run stops waiting and the program
// goes on: lines printed meanwhile (from here, while its window is being made) are not lost.
class LateDebugWindow : public CDebugWindow {
 public:
  void GetWindowInfo(LumoGameSDK4th::Base::AppFrame::CWindowInfo& info) override {
    CDebugWindow::GetWindowInfo(info);
    Output("cleared before the window came");
    Clear();
    Output("before the window");
  }
};

TEST(DebugWindowTest, LinesPrintedWhileTheWindowIsMadeAreListedOnceItExists) {
  platform::ResetWindowSystemForTest();
  // Never destroyed: the end of a debug window marks the debug sink gone for the process.
  static LateDebugWindow* late = new LateDebugWindow;
  late->Enable();
  HWND hwnd = late->GetWindowHandle();
  ASSERT_NE(hwnd, nullptr);
  // Listed by the window's own thread once it exists, with no further line to bring them.
  std::vector<std::string> lines;
  for (int i = 0; i < 1000 && lines.empty(); ++i, usleep(10000)) lines = platform::GetListBoxLines(hwnd);
  EXPECT_EQ(lines, (std::vector<std::string>{"before the window"}));
  late->Output("after");
  EXPECT_EQ(platform::GetListBoxLines(hwnd), (std::vector<std::string>{"before the window", "after"}));
  EXPECT_EQ(SendMessageA(hwnd, LB_GETCURSEL, 0, 0), 1);
  late->Shutdown();
  late->Stop();
}

}  // namespace

// A debug window whose thread is still starting, and printing, when the window is destroyed
// (at the process's exit a window opened late may be): the thread is held until the
// destruction begins, then prints until it is asked to stop.
class DyingDebugWindow : public CDebugWindow {
 public:
  ~DyingDebugWindow() override { release_ = true; }
  void GetWindowInfo(LumoGameSDK4th::Base::AppFrame::CWindowInfo& info) override {
    CDebugWindow::GetWindowInfo(info);
    held_ = true;
    while (!release_) usleep(1000);
    while (CThread::IsRunning()) Output("still starting");
  }
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
};

TEST(DebugWindowDeathTest, ADebugWindowEndsItsThreadBeforeItsMembersGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own: the end of a debug window marks the debug sink gone for the process.
  auto destroy_while_starting = [] {
    platform::ResetWindowSystemForTest();
    auto* w = new DyingDebugWindow;
    if (!w->Start(0)) std::exit(2);
    for (int i = 0; i < 1000 && !w->held_; ++i) usleep(10000);
    if (!w->held_) std::exit(3);
    // Under the address sanitizer a line printed into a member already gone ends the process.
    delete w;
    std::exit(0);
  };
  EXPECT_EXIT(destroy_while_starting(), ::testing::ExitedWithCode(0), "");
}

// An application's thread ending while the process's statics are destroyed still unregisters
// itself from a live manager: the handler that ends it runs after any static the manager could be.
TEST(DebugWindowDeathTest, AWindowThreadEndingAsTheProcessEndsFindsItsManager) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto end_while_exiting = [] {
    static CDebugWindow* window = nullptr;
    std::atexit([] {
      window->Shutdown();
      window->Stop();
    });
    platform::ResetWindowSystemForTest();
    window = new CDebugWindow;
    window->Enable();
    if (window->GetWindowHandle() == nullptr) std::_Exit(2);
    std::exit(0);
  };
  EXPECT_EXIT(end_while_exiting(), ::testing::ExitedWithCode(0), "");
}
