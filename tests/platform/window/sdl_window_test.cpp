#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"
#include "platform/window/x11_watch.h"
#include "../../display_relay.h"
#include "../../private_display.h"
#include "../../x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool g_closed = false;
LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    g_closed = true;
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(SdlWindow, RealWindowShowsPresentsAndClosesOnRequest) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  WNDCLASSEXA wc{};
  wc.cbSize = 48;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "Application";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND h = CreateWindowExA(0, "Application", "SDL test", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 322, 266,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(platform::GetRealWindow(), h);
  ShowWindow(h, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(h));
  RECT r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  std::vector<std::uint32_t> pixels(320 * 240, 0x00336699);
  EXPECT_TRUE(platform::PresentPixels(h, pixels.data(), 320, 240, 320 * 4));
  EXPECT_TRUE(SetWindowTextA(h, "renamed"));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  // A close request through the input script reaches the real window too.
  platform::QueueInputScript("0 close\n");
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_TRUE(g_closed);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_EQ(platform::GetRealWindow(), nullptr);
}

int g_close_answer = 0;
LRESULT AskingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    g_close_answer = MessageBoxA(hwnd, "quit?", "cap", MB_YESNO | MB_ICONINFORMATION);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Without a display no box can be shown: a question is not answered yes (the game goes on),
// and the debug output says why; a scripted answer still stands. The question a close request
// asks is the exception: taken as no, the request could never end the program.
TEST(SdlWindow, AQuestionNoBoxCouldShowIsNotAYesButForAClose) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  platform::ClearDebugOutputLines();
  EXPECT_EQ(MessageBoxA(nullptr, "quit?", "cap", MB_YESNO | MB_ICONINFORMATION), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "note", "cap", MB_OK), IDOK);
  std::vector<std::string> lines = platform::DebugOutputLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("taken as no"), std::string::npos) << lines[0];
  platform::QueueInputScript("5 answer yes\n");
  EXPECT_EQ(MessageBoxA(nullptr, "quit?", "cap", MB_YESNO), IDYES);
  // A window of the system's own classes needs no display.
  HWND h = CreateWindowExA(0, "LISTBOX", "asks", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AskingProc));
  platform::ClearDebugOutputLines();
  const MSG close{h, WM_CLOSE, 0, 0, 0, POINT{0, 0}};
  DispatchMessageA(&close);
  EXPECT_EQ(g_close_answer, IDYES);
  lines = platform::DebugOutputLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the close request ends the game as yes would"), std::string::npos) << lines[0];
  DestroyWindow(h);
  if (display != nullptr) setenv("DISPLAY", kept.c_str(), 1);
}

// A termination (a signal, the display lost) answers the close question yes, so that the close
// it asked about ends the program: when it comes while the question is open (here among the
// events handled before the box returns) or before the question is asked. Any other question
// keeps the player's answer, and one nobody answered is no, never yes: a "no" to it may be what
// keeps a save from being overwritten. Each case runs in a process of its own (a termination is
// for good) on a display of its own whose only fonts are the server's own, where the system's
// box cannot be shown and a scripted answer stands for the player's.
constexpr UINT kTerminate = WM_USER + 1;
enum class Termination { kWhileOpen, kBefore };
Termination g_termination = Termination::kWhileOpen;
bool g_asks_on_close = false;
int g_answer = 0;

// The termination as the case has it, then the question.
int Ask(HWND hwnd, const char* text) {
  if (g_termination == Termination::kBefore) {
    std::raise(SIGTERM);
  } else {
    PostMessageA(hwnd, kTerminate, 0, 0);
    platform::QueueInputScript("0 answer no\n");
  }
  return MessageBoxA(hwnd, text, "cap", MB_YESNO);
}

LRESULT TerminatingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kTerminate) {
    std::raise(SIGTERM);
    return 0;
  }
  if (message == WM_CLOSE) {
    // A close that comes while the question is open is not asked again, as the game does.
    static bool asking = false;
    if (g_asks_on_close && g_answer == 0 && !asking) {
      asking = true;
      g_answer = Ask(hwnd, "quit?");
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A real window of a class of its own, shown on the display `name`; null when none was made.
HWND ShowRealWindow(const std::string& name, const char* class_name, WNDPROC proc) {
  setenv("DISPLAY", name.c_str(), 1);
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  WNDCLASSEXA wc{};
  wc.cbSize = 48;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = class_name;
  if (RegisterClassExA(&wc) == 0) return nullptr;
  HWND h = CreateWindowExA(0, class_name, "asks", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 322, 266, nullptr, nullptr,
                           nullptr, nullptr);
  if (h == nullptr || platform::GetRealWindow() != h) return nullptr;
  ShowWindow(h, SW_SHOW);
  return h;
}

int AnswerWithATermination(bool close_question, Termination termination) {
  privatedisplay::PrivateDisplay display;
  if (display.Name().empty()) return 2;
  HWND h = ShowRealWindow(display.Name(), "Terminating", TerminatingProc);
  if (h == nullptr) return 3;
  g_termination = termination;
  MSG m;
  if (close_question) {
    g_asks_on_close = true;
    platform::QueueInputScript("0 close\n");
    while (g_answer == 0 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  } else {
    g_answer = Ask(h, "overwrite?");
  }
  display.End();
  return g_answer;
}

TEST(SdlWindowDeathTest, ATerminationAnswersOnlyTheCloseQuestionYes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    bool close_question;
    Termination termination;
    int answer;
    const char* what;
  } cases[] = {
      {false, Termination::kWhileOpen, IDNO, "another question keeps its no"},
      {true, Termination::kWhileOpen, IDYES, "the close question is answered yes"},
      {false, Termination::kBefore, IDNO, "another question asked after it, unanswered, is no"},
      {true, Termination::kBefore, IDYES, "the close question asked after it is yes"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(_exit(AnswerWithATermination(c.close_question, c.termination)), testing::ExitedWithCode(c.answer), "")
        << c.what;
  }
}

// A program that runs the platform in its own process (the game in a test program): the X
// server's end, met first by a write (the relay cuts the display under it), is a lost display,
// reported as a close request to the window, not a signal that ends the process. The exit code
// says how far it came.
int CloseAfterAWriteToADisplayThatEnded() {
  privatedisplay::PrivateDisplay display;
  if (display.Name().empty()) return 2;
  displayrelay::DisplayRelay relay(display.Name());
  if (relay.Name().empty()) return 3;
  HWND h = ShowRealWindow(relay.Name(), "Relayed", Proc);
  if (h == nullptr) return 4;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  relay.Cut();
  // Requests (the title), sent at each pump, until the loss comes back as a close; ten seconds
  // at most.
  for (int i = 0; i < 1000 && !g_closed; ++i) {
    SetWindowTextA(h, i % 2 == 0 ? "relayed" : "cut");
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(10);
  }
  return g_closed ? 0 : 5;
}

TEST(SdlWindowDeathTest, AWriteToADisplayThatEndedIsALostDisplayNotAnEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(CloseAfterAWriteToADisplayThatEnded()), testing::ExitedWithCode(0),
              "the connection to the X server was lost");
}

// Requests about a window of another program that went meanwhile are refused, and that says only
// that it is gone, whatever the request (one with a reply, one on a drawable, one whose refusal
// comes later): the display is not taken for lost. A refusal about a window of the process's
// own connection still is. The exit code says how far it came.
int RefusalsAboutWindowsThatWent() {
  privatedisplay::PrivateDisplay display;
  if (display.Name().empty()) return 2;
  // The platform's handlers are in place once its window shows.
  if (ShowRealWindow(display.Name(), "Refused", Proc) == nullptr) return 3;
  Display* ours = XOpenDisplay(display.Name().c_str());
  Display* another = testx11::Connect(display.Name().c_str());
  if (ours == nullptr || another == nullptr) return 4;
  const Window root = DefaultRootWindow(ours);
  auto gone = [&](Display* maker) {
    const Window window = XCreateSimpleWindow(maker, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(maker, window);
    XSync(maker, False);
    return window;
  };
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(ours, gone(another), XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                     &data);
  Window at = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(ours, gone(another), &at, &x, &y, &width, &height, &border, &depth);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.format = 32;
  XSendEvent(ours, gone(another), False, NoEventMask, &event);
  XSync(ours, False);
  if (platform::detail::X11Failed()) return 5;
  XGetWindowProperty(ours, gone(ours), XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data);
  return platform::detail::X11Failed() ? 0 : 6;
}

TEST(SdlWindowDeathTest, ARefusalAboutAnotherProgramsWindowThatWentIsNoLostDisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(RefusalsAboutWindowsThatWent()), testing::ExitedWithCode(0), "");
}

}  // namespace
