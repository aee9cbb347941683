// Inside the window component: the shared state of windows, classes, queues and input.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/backend_internal.h"

namespace platform::detail {

struct InputContext {
  bool open = true;
  bool composing = false;
  bool ignore_editing = false;  // after a cancel during a composition, until it ends
  std::string composition;      // Shift-JIS
  std::string result;           // Shift-JIS
  int cursor_bytes = 0;
};

struct ClassRecord {
  std::string name;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH brush = nullptr;
  std::string menu_name;
  bool has_menu_name = false;
  bool system = false;
};

struct WindowObject {
  HWND hwnd = nullptr;
  std::string class_name;
  WNDPROC proc = nullptr;
  LONG_PTR user_data = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string title;
  RECT rect{};  // outer, screen coordinates
  int client_width = 0;
  int client_height = 0;
  std::thread::id thread;
  HWND owner = nullptr;
  HMENU menu = nullptr;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool real = false;
  bool list_box = false;
  bool invalid = false;
  bool erase = false;
  HIMC context = nullptr;  // associated
  std::vector<std::string> lines;
  int selection = -1;
  int top_line = 0;        // the first line shown
  bool list_stale = false;  // its picture is to be drawn again at its thread's next pump
  int thumb_grab = -1;      // while the scroll thumb is dragged: where it was taken, in pixels
  bool second = false;      // shown by the backend as a window of its own
  int pressed_hit = HTNOWHERE;  // the caption button held down
  std::vector<std::uint32_t> image;  // the client image (X8R8G8B8)
  int image_width = 0;
  int image_height = 0;
  bool presented = false;
  std::recursive_mutex call_lock;  // serialises calls of its procedure across threads
};

struct MessageQueue {
  std::mutex lock;
  std::deque<MSG> messages;
  bool last_peek_empty = true;  // the next peek starts a new pump
};

struct WindowSystem {
  std::recursive_mutex lock;
  std::map<std::string, ClassRecord> classes;  // key: lower-case name
  std::map<HWND, std::shared_ptr<WindowObject>> windows;
  std::map<std::thread::id, std::shared_ptr<MessageQueue>> queues;
  std::map<HIMC, std::shared_ptr<InputContext>> contexts;
  std::uintptr_t next_handle = 0x10000;
  HWND real_window = nullptr;
  HWND active_window = nullptr;
  // The activation went to a window of the player's own that is no window object here (a drawn
  // box, the debug window's backend window): no window is active, the application still is.
  bool active_within = false;
  HWND focus_window = nullptr;
  std::unique_ptr<Backend> backend;
  std::thread::id backend_thread;

  // Figures.
  int desktop_width = 1920;
  int desktop_height = 1080;
  bool desktop_size_set = false;
  int desktop_bits = 32;
  bool swap_buttons = false;
  std::vector<int> accepted_depths{16, 32};
  int mode_width = 0;
  int mode_height = 0;
  int mode_bits = 0;
  std::map<std::string, int> failures;

  // Input.
  std::mutex input_lock;
  BYTE keys[256]{};
  POINT cursor{0, 0};  // client coordinates of the real window
  // The second window the mouse is over (its input goes there, not to the game's window), and
  // the point from that window's top-left corner (client area when framed, else outer).
  HWND mouse_window = nullptr;
  POINT mouse_local{0, 0};
  int wheel_remainder = 0;
  std::vector<ScriptedEvent> script;
  // Waits of the input script on a colour of the presented frame, taken one at a time in
  // order; the events after a wait count their frames from the frame its colour appeared.
  std::deque<ScriptWait> waits;
  std::function<void(const std::string&)> wait_failed;  // null: report and end the process
  bool script_loaded = false;
  std::deque<int> answers;
  std::vector<MessageBoxRecord> boxes;
  bool text_input_on = false;
  // The input method's place, set through the composition window of the real window's
  // context; handed to the backend at the next pump.
  bool text_rect_set = false;
  bool text_rect_dirty = false;
  RECT text_rect{};

  // Frames.
  std::atomic<std::uint32_t> frame{0};
  std::atomic<bool> presented_since_pump{false};
  bool fixed_clock = false;
  std::string shots_folder;
  // TAMSEL_FRAME_TIMES: one line a frame, "FRAME MICROSECONDS PRESENTED", the wall time since
  // the previous frame ended (on the fixed clock the frame-rate wait never sleeps, so this is
  // the frame's own work, its present included).
  std::mutex frame_times_lock;
  std::FILE* frame_times = nullptr;
  std::uint64_t last_frame_end_us = 0;
};

WindowSystem& System();
Backend* GetBackend();  // creates it on first use; call with the system lock held
std::shared_ptr<WindowObject> FindWindow(HWND hwnd);

std::shared_ptr<InputContext> FindContext(HIMC himc);
// Calls the window's procedure under its call lock; never with the system lock held.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Activates a window; null: the application loses the activation to another program.
void SetActive(HWND hwnd);
// The focus went to a window of the player's own that holds no activation here (a drawn box,
// the debug window): the active window is deactivated, the application stays active.
void DeactivateWithinApplication();
// The game's window and the windows it owns (the strip) hold the activation; others do not.
bool TakesPartInActivation(const WindowObject& w);
void SendSize(HWND hwnd, WPARAM kind);
POINT ClientOrigin(const WindowObject& w);

// Second windows (second_windows.cpp). Sync: with the system lock held, shows, updates or
// removes the window's backend window as its state asks. Paint: without any lock, draws an
// owned second window's frame and caption and shows it. PaintListBoxes: the stale list boxes
// of the calling thread.
void SyncSecondWindow(WindowObject& w);
void PaintSecondWindow(HWND hwnd);
void PaintListBoxes();
void HideAllSecondWindows();
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The second window at a screen point that takes the mouse there (an owned topmost window
// over the game's window), or null.
HWND SecondWindowAt(POINT screen);
// Mouse input that reached a second window, at (x, y) from its top-left corner.
void DeliverSecondWindowEvent(HWND hwnd, const Event& e);
void FrameOffsets(DWORD style, bool menu, RECT& r);

// A message box drawn by this layer for a desktop that cannot show its own (second_windows.cpp):
// its layout, its picture with a button held down (an index, kBoxClose, or -1 for none), and
// what a point of it hits (the same values). CanDrawBox: the text engine is there to draw it.
struct DrawnBox {
  struct Button {
    RECT rect;
    int result;  // IDYES, IDNO or IDOK
    const char* label;
  };
  std::string title;               // Shift-JIS
  std::vector<std::string> lines;  // Shift-JIS
  UINT icon = 0;                   // MB_ICONINFORMATION, MB_ICONERROR, MB_ICONWARNING or 0
  int width = 0;
  int height = 0;
  RECT caption{};
  RECT close{};
  RECT icon_rect{};
  int text_x = 0;
  int text_y = 0;
  std::vector<Button> buttons;  // the first answers Return, the last Escape
};
constexpr int kBoxClose = -2;
bool CanDrawBox();
DrawnBox LayoutBox(const std::string& caption, const std::string& text, UINT type);
std::vector<std::uint32_t> PaintBox(const DrawnBox& box, int pressed);
int BoxHit(const DrawnBox& box, int x, int y);

// Conversion of backend events into messages; on the real window's thread.
void DeliverEvents(const std::vector<Event>& events);
void EndFrame(bool presented);
void LoadScriptFromEnvironment();
void InstallSignalHandlers();
// Checks the input script's pending wait against the presented frame; places the lines after
// a met wait and fails the run (or calls the test's handler) on a timeout.
void CheckScriptWaits();
void TakeDueScriptedEvents(std::vector<Event>& out);
int TakeScriptedAnswer();

}  // namespace platform::detail
