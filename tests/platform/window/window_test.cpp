/*
 * Tests a Win32-style window layer from the program's side: classes, geometry, activation, queues,
 * scripted input, display modes and input-method text. The fixture registers one window class
 * whose procedure stores the messages it gets in a global list, and the tests read that list back
 * after the calls or pumps that cause them. Input is given as a text script whose lines begin with
 * a frame number, and one pump of the queue, with or without a present before it, moves the script
 * on by one frame. The window system and the list are shared global state, so the fixture resets
 * them around each test. The last test needs no window and checks only the key code tables.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"
#include "platform/window/backend_internal.h"
#include "platform/window/window.h"

namespace {

// Only the raw values are kept. An lparam that carried a pointer must not be followed later, since
// its target may be gone by then.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
// Global because a window procedure is a plain function with no fixture to reach. It grows during
// dispatch, so pointers into it go stale with the next message.
std::vector<Seen> g_seen;
// The answer to WM_SYSCOMMAND: 0 lets the command go ahead, 1 vetoes it. The procedure returns
// this without calling DefWindowProcA, so the command itself is carried out by the sender of the
// message.
LRESULT g_syscommand_result = 0;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Stored before any early return, so the messages answered here are in the list too.
  g_seen.push_back(Seen{hwnd, message, wparam, lparam});
  if (message == WM_SYSCOMMAND) return g_syscommand_result;
  if (message == WM_CLOSE) return 0;  // kept alive: the program decides
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the clear, so that any message it causes cannot stay in the list of
    // the new test.
    platform::ResetWindowSystemForTest();
    g_seen.clear();
    g_syscommand_result = 0;
    WNDCLASSEXA wc{};
    // 48 is the size of this structure in a 32-bit Windows program: twelve fields of four bytes.
    // Registration must accept it even where sizeof is larger because pointers are.
    wc.cbSize = 48;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Application";
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }
  void TearDown() override { platform::ResetWindowSystemForTest(); }

  // Makes a window whose client area is 640 x 480, by growing that rectangle to the outer size
  // first. With the default style the frame adds 1 pixel on each side and a 24 pixel caption, so
  // the outer size is 642 x 506. The style has no WS_VISIBLE, so tests that need activation call
  // ShowWindow themselves. Returns null when creation fails.
  HWND MakeMain(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) {
    RECT r{0, 0, 640, 480};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND h = CreateWindowExA(0, "Application", "main", style, 10, 20, r.right - r.left, r.bottom - r.top,
                             nullptr, nullptr, nullptr, nullptr);
    return h;
  }

  // Runs one pump of the calling thread, dispatching everything.
  void Pump() {
    // The peek that finds the queue empty ends the loop. One whole call counts as one frame, which
    // the scripts in these tests rely on.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  std::vector<UINT> Messages() const {
    std::vector<UINT> out;
    for (const Seen& s : g_seen) out.push_back(s.message);
    return out;
  }
  // Gives the first match, or null. The pointer goes into g_seen, so it must not be used after
  // another message arrives or the list is cleared.
  const Seen* Find(UINT message) const {
    for (const Seen& s : g_seen)
      if (s.message == message) return &s;
    return nullptr;
  }
};

TEST_F(WindowTest, PresentedFrameRoundTripsWithPitchAndEndsAFrame) {
  HWND h = MakeMain();
  ASSERT_NE(h, nullptr);
  std::vector<std::uint32_t> src(3 * 2, 0xDEADBEEF);  // pitch of 3 pixels, width 2
  src[0] = 0x00112233;
  src[1] = 0x00445566;
  // The second row starts at index 3, because the 12-byte pitch holds three 4-byte pixels. Indexes
  // 2 and 5 keep the filler, which must not show up in the frame read back.
  src[3] = 0x00778899;
  src[4] = 0x00AABBCC;
  std::uint32_t before = platform::GetFrameNumber();
  ASSERT_TRUE(platform::PresentPixels(h, src.data(), 2, 2, 12));
  // A present ends a frame by itself, without any pump.
  EXPECT_EQ(platform::GetFrameNumber(), before + 1);
  std::vector<std::uint32_t> got;
  int w = 0, hh = 0;
  ASSERT_TRUE(platform::GetPresentedFrame(h, got, w, hh));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(hh, 2);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0x00112233, 0x00445566, 0x00778899, 0x00AABBCC}));
  // Bad calls are refused.
  EXPECT_FALSE(platform::PresentPixels(h, src.data(), 2, 2, 4));
  // A pitch of 8 is exactly two pixels, so in these two calls only the null argument can be the
  // cause of the refusal.
  EXPECT_FALSE(platform::PresentPixels(nullptr, src.data(), 2, 2, 8));
  EXPECT_FALSE(platform::PresentPixels(h, nullptr, 2, 2, 8));
}

TEST_F(WindowTest, BmpIsBottomUpTwentyFourBitWithPaddedRows) {
  std::string path = ::testing::TempDir() + "shot_test.bmp";
  std::vector<std::uint32_t> px{0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  ASSERT_TRUE(platform::WriteBmp24(path, px, 1, 4));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(b.size(), 54u + 4 * 4);  // rows of 3 bytes padded to 4
  // Byte 28 holds the bits per pixel: 14 bytes of file header, then offset 14 in the info header.
  EXPECT_EQ(b[28], 24);
  // First stored row is the bottom one (white), blue-green-red order.
  EXPECT_EQ(b[54], 0xFF);
  // The image is 1 wide and 4 high, so the top row is stored last, at 54 + 3 * 4 = 66.
  EXPECT_EQ(b[54 + 12], 0x00);  // top row: red -> B=0, G=0, R=FF
  EXPECT_EQ(b[54 + 14], 0xFF);
  std::remove(path.c_str());
}

TEST_F(WindowTest, ClassesRegisterOnceIgnoringCaseAndSystemClassesExist) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "APPLICATION";
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  WNDCLASSEXA info{};
  EXPECT_TRUE(GetClassInfoExA(nullptr, "application", &info));
  // The lookup in other letter case finds the class from SetUp, so the refused second registration
  // has not replaced it.
  EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
  EXPECT_TRUE(GetClassInfoExA(nullptr, "LISTBOX", &info));
  EXPECT_FALSE(GetClassInfoExA(nullptr, "Nothing", &info));
  // The name is new, so this refusal comes from the size: 12 is neither the 48 that SetUp uses nor
  // the full sizeof.
  wc.cbSize = 12;
  wc.lpszClassName = "Other";
  EXPECT_EQ(RegisterClassExA(&wc), 0);
}

TEST_F(WindowTest, GeometryFollowsVirtualFrameMetrics) {
  HWND h = MakeMain();
  RECT client, outer;
  ASSERT_TRUE(GetClientRect(h, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  GetWindowRect(h, &outer);
  POINT p{0, 0};
  ClientToScreen(h, &p);
  // The client origin lies 1 pixel of border in and, below, 1 of border plus 24 of caption down.
  // For a window at (10, 20) that is (11, 45).
  EXPECT_EQ(p.x, outer.left + 1);
  EXPECT_EQ(p.y, outer.top + 1 + 24);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 0);
  // A zero-height rectangle gives the caption height (the strip's height).
  RECT strip{0, 0, 640, 0};
  // Without a caption or border style the frame adds nothing, so the height stays 0.
  AdjustWindowRectEx(&strip, WS_POPUP | WS_SYSMENU, FALSE, 0);
  EXPECT_EQ(strip.bottom - strip.top, 0);
  RECT cap{0, 0, 640, 0};
  // TRUE asks for room for a menu, which adds 20 to the 24 of the caption and the 2 of the
  // borders.
  AdjustWindowRectEx(&cap, WS_POPUP | WS_CAPTION, TRUE, 0);
  EXPECT_EQ(cap.bottom - cap.top, 24 + 20 + 2);
  // Changing the style to pop-up and placing at the client size leaves the client size.
  SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 640, 480, 0);
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
}

TEST_F(WindowTest, ShowActivatesInPlatformOrderAndHideDeactivates) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), h);
  std::vector<UINT> order;
  for (const Seen& s : g_seen)
    if (s.message == WM_ACTIVATEAPP || s.message == WM_ACTIVATE) order.push_back(s.message);
  // The application learns of activation before the window does. When the window is minimized the
  // order is reversed, as checked below.
  EXPECT_EQ(order, (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
  // Cleared so that the WM_SIZE found next is the one from minimizing and not one from the first
  // show.
  g_seen.clear();
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  ASSERT_NE(Find(WM_SIZE), nullptr);
  EXPECT_EQ(Find(WM_SIZE)->wparam, static_cast<WPARAM>(SIZE_MINIMIZED));
  order.clear();
  for (const Seen& s : g_seen)
    if (s.message == WM_ACTIVATEAPP || s.message == WM_ACTIVATE) order.push_back(s.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP}));
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(WindowTest, DestroyTakesOwnedWindowsFirstAndKillsHandle) {
  HWND h = MakeMain();
  // For a WS_POPUP window the parent argument names its owner, which is what makes the strip go
  // down with the main window.
  HWND strip = CreateWindowExA(WS_EX_TOPMOST, "Application", "strip", WS_POPUP, 0, 0, 100, 24, h, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(strip, nullptr);
  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(h));
  std::vector<HWND> destroyed;
  // No pump is needed: WM_DESTROY reaches the procedure while DestroyWindow is still running.
  for (const Seen& s : g_seen)
    if (s.message == WM_DESTROY) destroyed.push_back(s.hwnd);
  EXPECT_EQ(destroyed, (std::vector<HWND>{strip, h}));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsWindow(strip));
  EXPECT_FALSE(PostMessageA(h, WM_CLOSE, 0, 0));
}

TEST_F(WindowTest, PostGoesThroughTheQueueAndQuitIsNotDispatched) {
  HWND h = MakeMain();
  g_seen.clear();
  PostMessageA(h, WM_USER + 1, 7, 9);
  PostQuitMessage(3);
  // Neither post calls the procedure; both only wait in the queue.
  EXPECT_TRUE(g_seen.empty());
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  DispatchMessageA(&m);
  // The quit comes after the message posted before it, and the peek returns true for it as for any
  // other message.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // WM_QUIT belongs to no window, so dispatching it calls no procedure and the list stays at one
  // entry.
  EXPECT_EQ(DispatchMessageA(&m), 0);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].wparam, 7u);
  // A send calls the procedure at once, so its message is in the list without a pump.
  EXPECT_EQ(SendMessageA(h, WM_USER + 2, 0, 0), 0);
  EXPECT_EQ(g_seen.back().message, WM_USER + 2);
}

TEST_F(WindowTest, ScriptedInputBecomesMessagesAndKeyTable) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();  // frame 0 passes
  g_seen.clear();
  // Frame numbers count from this call, not from the start of the test: the lines with 0 take
  // effect in the next pump and the line with 1 in the one after. The line that is not understood
  // does not stop those behind it.
  platform::QueueInputScript(
      "0 move 30 40\n"
      "0 down left\n"
      "0 up left\n"
      "0 key_down VK_SPACE  # comment\n"
      "0 key_down VK_LSHIFT\n"
      "0 wheel -2\n"
      "0 bogus line\n"
      "1 key_up VK_SPACE\n");
  Pump();
  const Seen* move = Find(WM_MOUSEMOVE);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(GET_X_LPARAM(move->lparam), 30);
  EXPECT_EQ(GET_Y_LPARAM(move->lparam), 40);
  ASSERT_NE(Find(WM_LBUTTONDOWN), nullptr);
  ASSERT_NE(Find(WM_LBUTTONUP), nullptr);
  // Space comes before shift in the script, so the first WM_KEYDOWN is the one for space.
  const Seen* key = Find(WM_KEYDOWN);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->wparam, static_cast<WPARAM>(VK_SPACE));
  const Seen* wheel = Find(WM_MOUSEWHEEL);
  ASSERT_NE(wheel, nullptr);
  // One wheel step is 120 units, so -2 steps give -240.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wparam), -240);
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  EXPECT_TRUE(keys[VK_SPACE] & 0x80);
  // The left shift key sets both its own entry and the general one for either shift key.
  EXPECT_TRUE(keys[VK_SHIFT] & 0x80);
  EXPECT_TRUE(keys[VK_LSHIFT] & 0x80);
  // The button went down and up within the same pump. Both messages were sent, but the table shows
  // only the state at the end.
  EXPECT_FALSE(keys[VK_LBUTTON] & 0x80);
  EXPECT_TRUE(GetAsyncKeyState(VK_SPACE) & 0x8000);
  Pump();  // frame 1
  GetKeyboardState(keys);
  EXPECT_FALSE(keys[VK_SPACE] & 0x80);
  const Seen* up = nullptr;
  for (const Seen& s : g_seen)
    if (s.message == WM_KEYUP) up = &s;
  ASSERT_NE(up, nullptr);
  // Bit 30 tells that the key was down before this message, which holds for a release.
  EXPECT_TRUE(up->lparam & (1 << 30));
  // Makes just the next call of that name fail; the second call below works again.
  platform::FailCall("GetKeyboardState", 1);
  EXPECT_FALSE(GetKeyboardState(keys));
  EXPECT_TRUE(GetKeyboardState(keys));
}

TEST_F(WindowTest, SwappedButtonsAndReleasesOutsideTheClientArea) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  platform::SetSwapButtonsForTest(true);
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
  g_seen.clear();
  // x = 700 is past the 640 pixels of the client area. The release there arrives as a non-client
  // message, so a program that waits only for WM_LBUTTONUP does not see it.
  platform::QueueInputScript("0 move 5 5\n0 down right\n0 move 700 5\n0 up right\n");
  Pump();
  ASSERT_NE(Find(WM_LBUTTONDOWN), nullptr);  // the physical right button is the logical left one
  EXPECT_EQ(Find(WM_LBUTTONUP), nullptr);
  ASSERT_NE(Find(WM_NCLBUTTONUP), nullptr);
  // Find gives the first of the two moves, the one inside the client area.
  EXPECT_EQ(Find(WM_MOUSEMOVE)->lparam, MAKELPARAM(5, 5));
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  // The cursor position follows the script outside the client area too; it is not clamped to the
  // edge.
  EXPECT_EQ(p.x, 700);
}

TEST_F(WindowTest, CloseEventIsPostedAndFramesCountPumps) {
  HWND h = MakeMain();
  std::uint32_t start = platform::GetFrameNumber();
  // Frames count from 0, so the close comes in the third pump, after those for frames 0 and 1.
  platform::QueueInputScript("2 close\n");
  Pump();
  Pump();
  EXPECT_EQ(Find(WM_CLOSE), nullptr);
  Pump();
  ASSERT_NE(Find(WM_CLOSE), nullptr);
  EXPECT_EQ(Find(WM_CLOSE)->hwnd, h);
  EXPECT_EQ(platform::GetFrameNumber(), start + 3);
}

TEST_F(WindowTest, SystemCommandsFromTheBackendCanBeVetoed) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  g_syscommand_result = 1;
  platform::QueueInputScript("0 maximize\n");
  Pump();
  ASSERT_NE(Find(WM_SYSCOMMAND), nullptr);
  EXPECT_EQ(Find(WM_SYSCOMMAND)->wparam, static_cast<WPARAM>(SC_MAXIMIZE));
  EXPECT_FALSE(IsZoomed(h));
  g_syscommand_result = 0;
  platform::QueueInputScript("0 minimize\n");
  Pump();
  EXPECT_TRUE(IsIconic(h));
}

// Presents a 16 x 8 frame of one colour with another at (2, 3), then pumps.
void PresentAndPumpForWait(HWND h, std::uint32_t fill, std::uint32_t at_point) {
  // Rows are stored top to bottom, so the point (2, 3) is at index 3 * 16 + 2 = 50, and a row
  // takes 64 bytes.
  std::vector<std::uint32_t> image(16 * 8, fill);
  image[3 * 16 + 2] = at_point;
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
  ASSERT_TRUE(platform::PresentPixels(h, image.data(), 16, 8, 16 * 4));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Letter keys have the code of their capital letter, so a character literal such as 'A' can be
// passed as the key.
int CountKeyDowns(WPARAM key) {
  int n = 0;
  for (const Seen& s : g_seen)
    if (s.message == WM_KEYDOWN && s.wparam == key) ++n;
  return n;
}

TEST_F(WindowTest, ScriptWaitsOnAColourAndLaterLinesCountFromIt) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  g_seen.clear();
  // Lines after a wait count from the frame in which it was met. If red shows in frame R, B comes
  // at R, the second wait begins at R + 1 and C comes at R + 2. D comes as soon as blue is seen,
  // here at R + 1, and so overtakes C although it stands below it in the script.
  platform::QueueInputScript(
      "0 key_down A\n"
      "1 wait 2 3 FF0000 50  # red at the probe\n"
      "0 key_down B\n"
      "2 key_down C\n"
      "1 wait 2 3 0000FF\n"  // counts from the red frame
      "0 key_down D\n");
  // Both waits count as pending at once, though the second cannot begin until the first is met.
  EXPECT_EQ(platform::PendingInputWaits(), 2u);
  for (int i = 0; i < 6; ++i) PresentAndPumpForWait(h, 0x000000, 0x00FF00);  // not yet
  // A came in the first of the six pumps and is not repeated while the script waits.
  EXPECT_EQ(CountKeyDowns('A'), 1);
  EXPECT_EQ(CountKeyDowns('B'), 0);
  PresentAndPumpForWait(h, 0x000000, 0x12FF0000);  // the unused top byte does not count
  EXPECT_EQ(CountKeyDowns('B'), 1);  // on the frame the colour appeared
  EXPECT_EQ(CountKeyDowns('C'), 0);
  // Blue is already there, but the second wait starts one frame after the red one was met.
  PresentAndPumpForWait(h, 0x000000, 0x0000FF);
  EXPECT_EQ(CountKeyDowns('D'), 1);
  EXPECT_EQ(CountKeyDowns('C'), 0);
  PresentAndPumpForWait(h, 0x000000, 0x0000FF);
  EXPECT_EQ(CountKeyDowns('C'), 1);
  EXPECT_EQ(platform::PendingInputWaits(), 0u);
}

TEST_F(WindowTest, ScriptWaitTimeoutNamesTheLineAndDropsTheRest) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  std::vector<std::string> failures;
  // The callback holds failures by reference, so it must not be called after this test body has
  // ended.
  platform::SetInputWaitFailureForTest([&](const std::string& line) { failures.push_back(line); });
  platform::QueueInputScript(
      "# waits for green\n"
      "0 wait 2 3 00ff00 3\n"
      "0 key_down E\n"
      "0 wait 1 2 GG0000\n"     // malformed: reported and skipped
      "0 wait 1 2 00FF00 0\n"   // no zero timeout
      "0 wait 99999 2 00FF00\n");  // outside the frame: never met
  // Only the first and the last wait are counted; the malformed one and the one with a zero
  // timeout were never queued.
  EXPECT_EQ(platform::PendingInputWaits(), 2u);
  g_seen.clear();
  // The probe shows 00FE00, one step away from the green asked for, and the match must be exact. A
  // timeout of 3 lets three frames pass, and the fourth reports the failure.
  for (int i = 0; i < 3; ++i) PresentAndPumpForWait(h, 0x000000, 0x00FE00);
  EXPECT_TRUE(failures.empty());
  PresentAndPumpForWait(h, 0x000000, 0x00FE00);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("line 2"), std::string::npos) << failures[0];
  // The message gives the colour in capitals although the script wrote it in small letters.
  EXPECT_NE(failures[0].find("00FF00"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("shows 00FE00"), std::string::npos) << failures[0];
  EXPECT_EQ(platform::PendingInputWaits(), 0u);
  // Showing the right colour after the timeout brings nothing back: the key line was dropped with
  // the wait.
  for (int i = 0; i < 3; ++i) PresentAndPumpForWait(h, 0x00FF00, 0x00FF00);
  EXPECT_EQ(CountKeyDowns('E'), 0);
  EXPECT_EQ(failures.size(), 1u);
}

TEST_F(WindowTest, MessageBoxesTakeScriptedAnswersAndAreRecorded) {
  // No pump runs in this test, yet the answer is used by the first box, so its frame number does
  // not hold it back.
  platform::QueueInputScript("5 answer no\n");
  EXPECT_EQ(MessageBoxA(nullptr, "question", "cap", MB_YESNO | MB_ICONINFORMATION), IDNO);
  // With no scripted answer left, a yes/no box answers yes and a plain one OK.
  EXPECT_EQ(MessageBoxA(nullptr, "again", "cap", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "warn", "err", MB_OK | MB_ICONERROR), IDOK);
  auto boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "question");
  EXPECT_EQ(boxes[2].caption, "err");
  EXPECT_EQ(boxes[2].type, MB_OK | MB_ICONERROR);
}

TEST_F(WindowTest, ListBoxKeepsLinesAndAnswersCounts) {
  HWND lb = CreateWindowExA(0, "LISTBOX", "debug", WS_VISIBLE | WS_CAPTION | WS_VSCROLL, 0, 0, 300, 150, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(lb, nullptr);
  EXPECT_NE(platform::GetRealWindow(), lb);  // system-class windows are never shown for real
  // Adding a line returns its index, so the first gives 0 and the empty one, which still counts as
  // a line, gives 1.
  EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")), 0);
  EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("")), 1);
  EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(platform::GetListBoxLines(lb), (std::vector<std::string>{"one", ""}));
  SendMessageA(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(WindowTest, DisplayModesAcceptSixteenAndThirtyTwoAndEmulateTheSize) {
  HWND h = MakeMain();
  DEVMODEA mode{};
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  mode.dmPelsWidth = 800;
  mode.dmPelsHeight = 600;
  for (int bits : {16, 32, 24, 8}) {
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    LONG expected = (bits == 16 || bits == 32) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), expected) << bits;
  }
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);  // a test changes nothing
  mode.dmBitsPerPel = 16;
  mode.dmFields |= DM_DISPLAYFREQUENCY;
  mode.dmDisplayFrequency = 60;
  ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  int w, hh, b;
  platform::GetEmulatedDisplayMode(w, hh, b);
  EXPECT_EQ(b, 16);
  EXPECT_EQ(platform::GetDesktopBitsPerPixel(), 32);  // the depth is only remembered
  // A null mode returns to the desktop's own size.
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  platform::FailCall("ChangeDisplaySettingsA", 1);
  // The same mode was accepted above, so only the injected failure can refuse it here.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
  (void)h;
}

TEST_F(WindowTest, CommittedTextArrivesAsOneCompositionWhenAContextIsAttached) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  // Detaching returns the context that was attached. It is kept so that it can be attached again
  // below.
  HIMC ctx = ImmAssociateContext(h, nullptr);  // the program detaches it at creation
  ASSERT_NE(ctx, nullptr);
  g_seen.clear();
  platform::QueueInputScript("0 text abc\n");
  Pump();
  EXPECT_EQ(Find(WM_IME_COMPOSITION), nullptr);
  ImmAssociateContext(h, ctx);
  // The script is UTF-8 (narrow literals here are Shift-JIS, so the bytes are spelled out).
  platform::QueueInputScript("0 edit 1 \xE3\x81\x82\xE3\x81\x84\n0 text \xE3\x81\x82\xE3\x81\x84\n");
  Pump();
  std::vector<UINT> ime;
  // The range covers three messages, since WM_IME_ENDCOMPOSITION has the number between the other
  // two.
  for (const Seen& s : g_seen)
    if (s.message >= WM_IME_STARTCOMPOSITION && s.message <= WM_IME_COMPOSITION) ime.push_back(s.message);
  // The edit starts the composition and sends its first update; the committed text sends the
  // second update, with the result, and ends it.
  EXPECT_EQ(ime, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_COMPOSITION,
                                    WM_IME_ENDCOMPOSITION}));
  char buf[16] = {};
  // The return value is a count of bytes and not of characters, so it gives the length of the
  // string below.
  LONG n = ImmGetCompositionStringA(ctx, GCS_RESULTSTR, buf, sizeof(buf));
  EXPECT_EQ(std::string(buf, n), "あい");  // Shift-JIS bytes: literals are compiled as CP932
  // A null buffer of length 0 only asks for the size. Two characters of two bytes each give 4,
  // while the same text took 6 bytes in the UTF-8 script.
  EXPECT_EQ(ImmGetCompositionStringA(ctx, GCS_RESULTSTR, nullptr, 0), 4);
}

// What the input method sends of a composition that the program cancelled is dropped until the
// composition ends; an empty composition ends one without a result; a cancel with nothing
// composed drops nothing.
TEST_F(WindowTest, CancelAndEmptyCompositionsEndTheCompositionInProgress) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  HIMC ctx = ImmGetContext(h);
  ASSERT_NE(ctx, nullptr);
  // Returns the composition messages since the last call and empties the list, so each check below
  // sees only its own step.
  auto ime = [] {
    std::vector<UINT> out;
    for (const Seen& s : g_seen)
      if (s.message >= WM_IME_STARTCOMPOSITION && s.message <= WM_IME_COMPOSITION) out.push_back(s.message);
    g_seen.clear();
    return out;
  };
  const std::vector<UINT> none;
  platform::QueueInputScript("0 edit 1 x\n");
  Pump();
  EXPECT_EQ(ime(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
  ImmNotifyIME(ctx, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  // Both lines belong to the cancelled composition and are swallowed. The empty one ends it, so
  // the next edit starts afresh.
  platform::QueueInputScript("0 edit 2 xy\n0 edit 0\n");
  Pump();
  EXPECT_EQ(ime(), none);
  platform::QueueInputScript("0 edit 1 z\n");
  Pump();
  EXPECT_EQ(ime(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
  platform::QueueInputScript("0 edit 0\n0 edit 0\n");
  Pump();
  // The first empty edit ends the composition; the second finds nothing in progress and adds no
  // messages.
  EXPECT_EQ(ime(), (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
  EXPECT_EQ(ImmGetCompositionStringA(ctx, GCS_COMPSTR, nullptr, 0), 0);
  EXPECT_EQ(ImmGetCompositionStringA(ctx, GCS_RESULTSTR, nullptr, 0), 0);
  ImmNotifyIME(ctx, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
  // If the cancel above had left the dropping switched on, this edit would be lost.
  platform::QueueInputScript("0 edit 1 w\n");
  Pump();
  EXPECT_EQ(ime(), (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION}));
}

// A composition window placed inside the client area moves the desktop input method's
// windows there; one far outside it, or the default, leaves them.
TEST_F(WindowTest, CompositionWindowPointSetsTheTextInputRectangle) {
  HWND h = MakeMain();
  ShowWindow(h, SW_SHOW);
  Pump();
  HIMC ctx = ImmGetContext(h);
  // As a signed LONG this value is -268435457, far to the left of and above the client area. The
  // call still reports success.
  COMPOSITIONFORM far{CFS_FORCE_POSITION, POINT{static_cast<LONG>(0xEFFFFFFFu), static_cast<LONG>(0xEFFFFFFFu)}, RECT{}};
  EXPECT_TRUE(ImmSetCompositionWindow(ctx, &far));
  Pump();
  RECT r{};
  EXPECT_FALSE(platform::GetTextInputRect(r));
  COMPOSITIONFORM at{CFS_POINT, POINT{40, 50}, RECT{}};
  EXPECT_TRUE(ImmSetCompositionWindow(ctx, &at));
  COMPOSITIONFORM def{CFS_DEFAULT, POINT{1, 1}, RECT{}};
  EXPECT_TRUE(ImmSetCompositionWindow(ctx, &def));
  // The default form and the far point are accepted after the real one but must leave the
  // rectangle at (40, 50).
  EXPECT_TRUE(ImmSetCompositionWindow(ctx, &far));
  Pump();
  ASSERT_TRUE(platform::GetTextInputRect(r));
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 50);
  // A context that is not the window's has no place on it.
  ImmAssociateContext(h, nullptr);
  COMPOSITIONFORM other{CFS_POINT, POINT{5, 6}, RECT{}};
  EXPECT_TRUE(ImmSetCompositionWindow(ctx, &other));
  platform::GetTextInputRect(r);
  EXPECT_EQ(r.left, 40);
  EXPECT_FALSE(ImmSetCompositionWindow(ctx, nullptr));
}

TEST_F(WindowTest, CreationFailureIsInjectable) {
  // The injected failure is used up by the first creation, so the second one succeeds.
  platform::FailCall("CreateWindowExA", 1);
  EXPECT_EQ(MakeMain(), nullptr);
  EXPECT_NE(MakeMain(), nullptr);
  // This fails without any injection, because no class of that name is registered.
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(VirtualKeys, NamesAndSdlKeysMapToPlatformCodes) {
  using platform::detail::VirtualKeyFromName;
  using platform::detail::VirtualKeyFromSdl;
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"VK_RETURN", 0x0D}, {"VK_SPACE", 0x20}, {"VK_ESCAPE", 0x1B}, {"VK_F6", 0x75}, {"VK_F24", 0x87},
               {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_CONTROL", 0x11}, {"A", 0x41}, {"VK_NUMPAD7", 0x67},
               {"VK_OEM_CLEAR", 0xFE}, {"VK_F25", -1}, {"VK_NOPE", -1}};
  // Function keys are numbered in a row, so F6 is 0x6F + 6 = 0x75 and F24 is 0x6F + 24 = 0x87. F24
  // is the last, and names past it or unknown ones give -1.
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromName(c.name), c.code) << c.name;
  // SDL keycodes: letters by symbol (layout), others by position. Scancodes from SDL_scancode.h.
  EXPECT_EQ(VirtualKeyFromSdl('q', 20), 'Q');
  EXPECT_EQ(VirtualKeyFromSdl('a', 20), 'A');  // an AZERTY 'a' on the Q position
  EXPECT_EQ(VirtualKeyFromSdl(13, 40), VK_RETURN);
  EXPECT_EQ(VirtualKeyFromSdl(0x4000010E, 88), VK_RETURN);  // keypad Enter
  EXPECT_EQ(VirtualKeyFromSdl(27, 41), VK_ESCAPE);
  EXPECT_EQ(VirtualKeyFromSdl(32, 44), VK_SPACE);
  // SDL gives keys without a character the keycode 0x40000000 plus the scancode, so scancode 63,
  // which is 0x3F, gives 0x4000003F.
  EXPECT_EQ(VirtualKeyFromSdl(0x4000003F, 63), VK_F6);
  // The result names the left key and not the general VK_CONTROL, so the two sides can be told
  // apart.
  EXPECT_EQ(VirtualKeyFromSdl(0x400000E0, 224), VK_LCONTROL);
  EXPECT_EQ(VirtualKeyFromSdl(0x4000004B, 75), VK_PRIOR);
  EXPECT_EQ(VirtualKeyFromSdl(0x4000004E, 78), VK_NEXT);
  EXPECT_EQ(VirtualKeyFromSdl(0, 0), -1);
}

}  // namespace
