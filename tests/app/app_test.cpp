/*
 * Exercises the start and end of an application: its command line, settings text, single-instance
 * name and per-thread lookup, then a whole run with a window. The early tests call the code
 * directly. The AppRun tests start a TestApp, whose loop goes round on a thread of its own while
 * the test watches its atomic counters by polling, since the effect of a close or quit may come
 * some time after the call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "core/thread_manager.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/threads.h"
#include "platform/window/backend.h"
#include "../poll_until.h"

using namespace LumoGameSDK4th::Base;
using AppFrame::SplitCommandLine;

namespace {

// An opening quote makes spaces part of the argument, and the quote that ends it is one followed
// by a space: "a"b" c gives a"b and c, because the middle quote is followed by b. With no closing
// quote the text stays whole, opening quote included. Two spaces in a row yield an empty argument,
// a trailing one does not.
TEST(CommandLine, SplitsOnSpacesWithItsOwnQuoteRule) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"word", {"word"}},
      {"a b ", {"a", "b"}},
      {"a  b", {"a", "", "b"}},
      {"a\tb", {"a\tb"}},
      {"\"C:\\my game\\tamsel.exe\" SCRIPT_TOOL_EXECUTE a.txt", {"C:\\my game\\tamsel.exe", "SCRIPT_TOOL_EXECUTE", "a.txt"}},
      {"\"open ended", {"\"open ended"}},
      {"\"a\"b\" c", {"a\"b", "c"}},
      {"\"\" x", {"", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text;
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(Settings, FirstKeyWinsAndIntegersReadLikeScanf) {
  std::string path = ::testing::TempDir() + "settings_test.ini";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("// comment\r\nAlone\r\nNum 12abc\r\nNum 99\r\nWord abc\r\nNeg -5\r\nTitle a,b\r\n", f);
  std::fclose(f);
  AppFrame::CInitializerScript script;
  ASSERT_TRUE(script.Load(path.c_str()));
  EXPECT_EQ(script.GetString("Alone"), "");
  EXPECT_EQ(script.GetInt("Alone"), 0);
  EXPECT_EQ(script.GetInt("Num"), 12);
  EXPECT_EQ(script.GetInt("Word"), 0);
  EXPECT_EQ(script.GetInt("Neg"), -5);
  EXPECT_EQ(script.GetString("Title"), "a");
  EXPECT_EQ(script.GetString("num"), "");  // case-sensitive
  // A failed load also drops what the earlier load had read, which is why the count falls to 0.
  EXPECT_FALSE(script.Load((path + ".missing").c_str()));
  EXPECT_EQ(script.GetCount(), 0u);
  std::remove(path.c_str());
}

TEST(SingleApp, MutexNameUpperCasesAndTurnsBackslashesButKeepsShiftJisPairs) {
  // 0x83 0x5C is one character whose second byte looks like a backslash; 0x82 0x61 like 'a'.
  EXPECT_EQ(AppFrame::CSingleApp::MutexNameForPath("c:\\game\\tamsel.exe"), "C:/GAME/TAMSEL.EXE");
  EXPECT_EQ(AppFrame::CSingleApp::MutexNameForPath("c:\\\x83\x5C\\\x82\x61x"), "C:/\x83\x5C/\x82\x61X");
}

TEST(AppManager, AttachedThreadsFindTheirAppAndEntriesLiveWhileEitherPartDoes) {
  AppFrame::CAppManager* m = AppFrame::CAppManager::GetInstance();
  // The manager is shared by the process and may already hold entries, so the test compares with
  // this count and not with 0.
  std::size_t before = m->GetEntryCount();
  // These addresses point at no object and serve as identities; a manager that called through them
  // while registering or looking up would crash the test.
  auto* fake_app = reinterpret_cast<AppFrame::IAppBase*>(0x1000);
  auto* fake_frame = reinterpret_cast<AppFrame::IAppFrame*>(0x2000);
  m->RegisterApp(fake_app);
  m->RegisterFrame(fake_frame);
  EXPECT_EQ(AppFrame::GetCurrentApp(), fake_app);
  DWORD owner = GetCurrentThreadId();
  AppFrame::IAppBase* seen_attached = nullptr;
  // Starts as a non-null value so that the null expected later shows the thread really stored its
  // result.
  AppFrame::IAppBase* seen_unattached = reinterpret_cast<AppFrame::IAppBase*>(1);
  std::thread([&] {
    seen_unattached = AppFrame::GetCurrentApp();
    AppFrame::AttachCurrentThreadToApp(owner);
    seen_attached = AppFrame::GetCurrentApp();
  }).join();
  EXPECT_EQ(seen_unattached, nullptr);
  EXPECT_EQ(seen_attached, fake_app);
  m->UnregisterApp(fake_app);
  EXPECT_EQ(m->GetEntryCount(), before + 1);  // the frame keeps it
  m->UnregisterFrame(fake_frame);
  EXPECT_EQ(m->GetEntryCount(), before);
}

TEST(AppFrameTest, ColourDepthQueriesWithoutAWindow) {
  AppFrame::CAppFrame frame;
  EXPECT_TRUE(frame.IsColorDepthSupported(0));
  EXPECT_FALSE(frame.IsColorDepthSupported(8));
  EXPECT_FALSE(frame.IsColorDepthSupported(16));
  EXPECT_FALSE(frame.SetFullScreen(32));
  EXPECT_FALSE(frame.IsRunning());
}

// An application whose close question answers from a script.
class TestApp : public AppFrame::CGameAppBase {
 public:
  std::atomic<int> asked{0};
  std::atomic<bool> answer{false};
  std::atomic<bool> second_close_during_question{false};
  std::atomic<int> frames{0};
  bool CanClose() override {
    // Counted before the nested close is sent: SendMessageA returns after that close has been
    // handled, so a second question would already show as a count above 1.
    ++asked;
    if (second_close_during_question) {
      // A second close while asking meets the asking flag and is swallowed.
      SendMessageA(GetWindowHandle(), WM_CLOSE, 0, 0);
    }
    return answer;
  }
  void GetWindowInfo(AppFrame::CWindowInfo& info) override {
    info.width = 320;
    info.height = 240;
    info.title = "test";
  }
  void RunLoop() override {
    AppFrame::CAppFrame frame;
    while (frame.IsRunning()) {
      ++frames;
      Sleep(1);
    }
  }
};

class AppRun : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetWindowSystemForTest(); }
  void TearDown() override { platform::ResetWindowSystemForTest(); }
};

TEST_F(AppRun, CloseAsksQuitDoesNotAndASecondCloseWhileAskingIsSwallowed) {
  TestApp app;
  app.SetMainApp(false);  // keep the rest of the process's threads alive
  ASSERT_TRUE(app.Run());
  HWND hwnd = app.GetWindowHandle();
  ASSERT_NE(hwnd, nullptr);
  RECT r;
  GetClientRect(hwnd, &r);
  EXPECT_EQ(r.right, 320);
  // Must be set before Close, because the question may be asked on the application's thread at
  // once.
  app.second_close_during_question = true;
  app.Close();
  ASSERT_TRUE(testpoll::PollUntil([&] { return app.asked.load() != 0; })) << "the close never asked";
  // Sampled after the question was asked, so three more rounds show a loop that outlived the
  // refused close.
  int frames = app.frames.load();
  ASSERT_TRUE(testpoll::PollUntil([&] { return app.frames.load() >= frames + 3; })) << "the loop stopped after the close";
  EXPECT_EQ(app.asked.load(), 1);
  EXPECT_TRUE(app.CThread::IsRunning());  // refused
  app.Quit();
  ASSERT_TRUE(testpoll::PollUntil([&] { return !app.CThread::IsRunning(); })) << "Quit did not end the loop";
  EXPECT_EQ(app.asked.load(), 1);
  app.Stop();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(AppRun, AFailedWindowStillLetsTheProgramEnd) {
  platform::FailCall("CreateWindowExA", 1);
  platform::ClearDebugOutputLines();
  {
    // Left as the main application, unlike the one in the test above; the wait at the end relies
    // on that.
    TestApp app;
    EXPECT_FALSE(app.Run());
    app.Stop();
  }
  bool reported = false;
  for (const std::string& l : platform::DebugOutputLines())
    reported |= l.find("CAppBase::ThreadProc()") != std::string::npos;
  EXPECT_TRUE(reported);
  // The main application's failure stops every thread, so the entry's wait-all returns.
  Thread::CThreadManager::GetInstance()->WaitAll();
  EXPECT_EQ(Thread::CThreadManager::GetInstance()->GetCount(), 0u);
}

}  // namespace
