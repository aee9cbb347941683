// Message queues, the pump that turns backend events into messages, keyboard and mouse
// state, message boxes, the input method, display modes and presenting.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text_encoding.h"
#include "platform/window/window_state.h"
#include "platform/window/x11_watch.h"

namespace platform::detail {

namespace {
std::atomic<bool> g_signal_close{false};
// Set for good by the first termination signal: the quit question that its close request
// raises is answered yes unseen, since nobody may be there to answer it (a terminal's Ctrl+C,
// a session that ends) and a box that stays open would keep the process alive. Any other
// question it finds open, or asked after it, is answered as carrying out nothing.
std::atomic<bool> g_terminating{false};

void OnSignal(int) {
  g_terminating.store(true);
  g_signal_close.store(true);
}

// WM_CLOSE being dispatched on this thread: a question its handler asks is the close question.
thread_local int t_closing = 0;

// A box's answer once the process was asked to end, nobody answering it: yes to the close
// question alone, which ends the game as asked; no to any other question, whose yes might
// overwrite or erase what the player keeps; OK to a message.
int AnswerForTermination(bool yes_no) {
  if (!yes_no) return IDOK;
  return t_closing > 0 ? IDYES : IDNO;
}

// A display that went away (the X server ended, the game's window destroyed from outside)
// shows and answers nothing any more: the game ends as on a termination signal, its question
// answered yes unseen, so that it writes what it keeps at exit.
std::atomic<bool> g_display_lost{false};
void EndForLostDisplay() {
  g_terminating.store(true);
  if (g_display_lost.exchange(true)) return;
  const char* cause = X11FailureCause();
  std::fprintf(stderr, "display: %s; the game ends as on a termination signal\n", cause != nullptr ? cause : "lost");
}

// A write whose reader has gone (the X server ended, a pipe nobody reads any more) then fails
// with EPIPE and goes that failure's way (for the display, the lost display's); the signal's
// default action would end the process first, with nothing written. Caught rather than ignored
// so that exec gives the programs the player starts the default back.
void OnBrokenPipe(int) {}
}  // namespace

// SIGINT, SIGTERM and SIGHUP (the terminal the player was started from closed) become a close
// request to the main window at the next pump; SIGPIPE ends nothing. One the player was started
// with ignored stays ignored: whoever started it so (nohup, a shell's background job) asked that
// the signal end nothing.
void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction started;
      if (sigaction(signal, nullptr, &started) == 0 && started.sa_handler == SIG_IGN) continue;
      sigaction(signal, &sa, nullptr);
    }
    sa.sa_handler = OnBrokenPipe;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
  });
}

namespace {

std::shared_ptr<MessageQueue> QueueOf(std::thread::id thread) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto& q = s.queues[thread];
  if (!q) q = std::make_shared<MessageQueue>();
  return q;
}

void Post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return;
  std::shared_ptr<MessageQueue> q = QueueOf(w->thread);
  std::lock_guard<std::mutex> guard(q->lock);
  MSG m{hwnd, message, wparam, lparam, timeGetTime(), POINT{0, 0}};
  q->messages.push_back(m);
}

WPARAM KeyFlags(const WindowSystem& s) {
  WPARAM flags = 0;
  if (s.keys[VK_LBUTTON] & 0x80) flags |= s.swap_buttons ? MK_RBUTTON : MK_LBUTTON;
  if (s.keys[VK_RBUTTON] & 0x80) flags |= s.swap_buttons ? MK_LBUTTON : MK_RBUTTON;
  if (s.keys[VK_MBUTTON] & 0x80) flags |= MK_MBUTTON;
  if (s.keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
  if (s.keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
  return flags;
}

int GenericKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

int SidedKey(int vk) {
  switch (vk) {
    case VK_SHIFT:
      return VK_LSHIFT;
    case VK_CONTROL:
      return VK_LCONTROL;
    case VK_MENU:
      return VK_LMENU;
    default:
      return vk;
  }
}

// Updates the key table; returns whether the key was down before.
bool SetKey(WindowSystem& s, int vk, bool down) {
  std::lock_guard<std::mutex> guard(s.input_lock);
  int generic = GenericKey(vk);
  int sided = SidedKey(vk);
  bool was_down = (s.keys[generic] & 0x80) != 0;
  auto set = [&](int code) {
    if (down) {
      if (!(s.keys[code] & 0x80) && (code == VK_CAPITAL || code == VK_NUMLOCK || code == VK_SCROLL)) s.keys[code] ^= 0x01;
      s.keys[code] |= 0x80;
    } else {
      s.keys[code] &= 0x7F;
    }
  };
  set(sided);
  if (generic != sided) {
    // The generic code stays down while either side is.
    if (down) {
      set(generic);
    } else {
      int other = sided == VK_LSHIFT ? VK_RSHIFT : sided == VK_RSHIFT ? VK_LSHIFT : sided == VK_LCONTROL ? VK_RCONTROL
                  : sided == VK_RCONTROL ? VK_LCONTROL : sided == VK_LMENU ? VK_RMENU : VK_LMENU;
      if (!(s.keys[other] & 0x80)) set(generic);
    }
  }
  return was_down;
}

void DeliverText(HWND hwnd, const Event& e) {
  HIMC himc;
  {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    std::shared_ptr<WindowObject> w = FindWindow(hwnd);
    himc = w ? w->context : nullptr;
  }
  std::shared_ptr<InputContext> ctx = himc ? FindContext(himc) : nullptr;
  if (!ctx || !ctx->open) return;  // no input method for this window: text is not delivered
  if (e.type == EventType::kEditing) {
    if (e.text.empty()) {
      // The input method shows no composition any more: one in progress ends without a result.
      ctx->ignore_editing = false;
      if (!ctx->composing) return;
      ctx->composition.clear();
      ctx->cursor_bytes = 0;
      ctx->result.clear();
      CallProc(hwnd, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
      CallProc(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
      ctx->composing = false;
      return;
    }
    if (ctx->ignore_editing) return;
    std::string sjis = platform::Utf8ToSjis(e.text);
    // The cursor arrives in characters; the program wants a byte offset into the Shift-JIS text.
    std::string prefix;
    int chars = 0;
    for (std::size_t i = 0; i < e.text.size() && chars < e.value; ++chars) {
      std::size_t len = 1;
      unsigned char c = static_cast<unsigned char>(e.text[i]);
      if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
      prefix += e.text.substr(i, len);
      i += len;
    }
    bool start = !ctx->composing;
    ctx->composing = true;
    ctx->composition = sjis;
    ctx->cursor_bytes = static_cast<int>(platform::Utf8ToSjis(prefix).size());
    if (start) CallProc(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
    CallProc(hwnd, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
    return;
  }
  bool start = !ctx->composing;
  ctx->composing = true;
  ctx->ignore_editing = false;
  ctx->composition.clear();
  ctx->cursor_bytes = 0;
  ctx->result = platform::Utf8ToSjis(e.text);
  if (start) CallProc(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
  CallProc(hwnd, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_RESULTSTR));
  CallProc(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
  ctx->composing = false;
}

void DeliverSystemCommand(HWND hwnd, WPARAM command, int show_if_allowed) {
  LRESULT vetoed = CallProc(hwnd, WM_SYSCOMMAND, command, 0);
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return;
  if (vetoed != 0) {
    // Undo what the window manager already did.
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    if (w->real) GetBackend()->SetMinimized(w->minimized);
    return;
  }
  bool already = (show_if_allowed == SW_MINIMIZE && w->minimized) ||
                 (show_if_allowed == SW_SHOWMAXIMIZED && w->maximized) ||
                 (show_if_allowed == SW_RESTORE && !w->minimized && !w->maximized);
  if (!already) ShowWindow(hwnd, show_if_allowed);
}

void WriteShot() {
  WindowSystem& s = System();
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  HWND real = platform::GetRealWindow();
  if (s.shots_folder.empty() || real == nullptr || !platform::GetPresentedFrame(real, pixels, width, height)) {
    std::fprintf(stderr, "shot: no folder (TAMSEL_SHOTS) or no presented frame\n");
    return;
  }
  char name[32];
  std::snprintf(name, sizeof(name), "/%06u.bmp", static_cast<unsigned>(s.frame.load()));
  if (!platform::WriteBmp24(s.shots_folder + name, pixels, width, height))
    std::fprintf(stderr, "shot: cannot write %s%s\n", s.shots_folder.c_str(), name);
  // Second windows beside it, numbered in the order they appeared.
  int number = 0;
  for (const platform::SecondWindowRecord& r : platform::ListSecondWindows()) {
    ++number;
    if (r.image.empty()) continue;
    std::snprintf(name, sizeof(name), "/%06u_%d.bmp", static_cast<unsigned>(s.frame.load()), number);
    if (!platform::WriteBmp24(s.shots_folder + name, r.image, r.image_width, r.image_height))
      std::fprintf(stderr, "shot: cannot write %s%s\n", s.shots_folder.c_str(), name);
  }
}

HWND SecondWindowTitled(const std::string& title_utf8) {
  for (const platform::SecondWindowRecord& r : platform::ListSecondWindows())
    if (r.title_utf8 == title_utf8) return r.hwnd;
  return nullptr;
}

void UpdateTextInput(WindowSystem& s) {
  bool on = false;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto it = s.windows.find(s.real_window);
    if (it != s.windows.end()) {
      auto ctx = s.contexts.find(it->second->context);
      on = ctx != s.contexts.end() && ctx->second->open;
    }
    if (on != s.text_input_on && s.backend) {
      s.backend->SetTextInput(on);
      s.text_input_on = on;
    }
    if (s.text_rect_dirty && s.backend) {
      s.backend->SetTextInputRect(s.text_rect);
      s.text_rect_dirty = false;
    }
  }
}

// The second window a mouse event goes to, or null for the game's window. The backend names
// the window it happened in; without a backend of real windows, a point of the game's client
// area covered by an owned topmost window (the full-screen strip) goes to that window. The
// cursor the game sees follows the mouse over second windows too.
HWND MouseTarget(const Event& e, HWND real) {
  WindowSystem& s = System();
  const bool mouse = e.type == EventType::kMove || e.type == EventType::kButtonDown ||
                     e.type == EventType::kButtonUp || e.type == EventType::kWheel;
  if (e.target != nullptr && !mouse) return FindWindow(e.target) ? e.target : nullptr;
  if (!mouse) return nullptr;
  if (e.type != EventType::kMove) {
    HWND over;
    {
      std::lock_guard<std::mutex> guard(s.input_lock);
      over = s.mouse_window;
    }
    return over != nullptr && FindWindow(over) ? over : nullptr;
  }
  HWND target = e.target;
  POINT local{e.x, e.y};
  if (target == nullptr && platform::GetBackendKind() == platform::BackendKind::kHeadless && e.x >= 0 && e.y >= 0) {
    POINT screen{e.x, e.y};
    ClientToScreen(real, &screen);
    target = SecondWindowAt(screen);
    RECT r{};
    if (target != nullptr && GetWindowRect(target, &r)) local = POINT{screen.x - r.left, screen.y - r.top};
  }
  if (target != nullptr && !FindWindow(target)) target = nullptr;
  POINT cursor{e.x, e.y};
  if (target != nullptr) {
    // Where the point lies in the game's client area.
    RECT r{};
    GetWindowRect(target, &r);
    std::shared_ptr<WindowObject> t = FindWindow(target);
    POINT origin{r.left, r.top};
    if (t && t->owner == nullptr) {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      origin = ClientOrigin(*t);
    }
    cursor = POINT{origin.x + local.x, origin.y + local.y};
    ScreenToClient(real, &cursor);
  }
  std::lock_guard<std::mutex> guard(s.input_lock);
  s.mouse_window = target;
  s.mouse_local = local;
  if (target != nullptr) s.cursor = cursor;
  return target;
}

// The focus gained or lost by the game's window or by another window of the player's own. Focus
// that moves between the player's own windows leaves the application active, as a box owned by
// the game's window does on the platform: the window that gains it decides what is active. Only
// focus that goes to another program deactivates the application.
void DeliverFocus(HWND game, const WindowObject& w, const Event& e) {
  if (e.type == EventType::kFocusLost) {
    if (e.value == 0) SetActive(nullptr);
    return;
  }
  if (e.target == nullptr) {
    if (!w.minimized) SetActive(game);
    return;
  }
  std::shared_ptr<WindowObject> gained = FindWindow(e.target);
  if (gained && TakesPartInActivation(*gained)) {
    if (!gained->minimized) SetActive(e.target);
  } else {
    DeactivateWithinApplication();
  }
}

// Pulls backend and scripted events into messages; on the real window's thread.
void PumpBackend() {
  WindowSystem& s = System();
  std::vector<Event> events;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.real_window == nullptr || s.backend_thread != std::this_thread::get_id()) return;
    GetBackend()->Poll(events);
  }
  LoadScriptFromEnvironment();
  CheckScriptWaits();
  TakeDueScriptedEvents(events);
  if (g_signal_close.exchange(false)) events.push_back(Event{EventType::kClose});
  DeliverEvents(events);
  UpdateTextInput(s);
  EndFrame(false);
}
}  // namespace

void DeliverEvents(const std::vector<Event>& events) {
  WindowSystem& s = System();
  for (const Event& e : events) {
    HWND hwnd = platform::GetRealWindow();
    if (hwnd == nullptr) return;
    std::shared_ptr<WindowObject> w = FindWindow(hwnd);
    if (!w) return;
    // The focus of any of the player's windows is the activation's, whichever it names.
    const bool focus = e.type == EventType::kFocusGained || e.type == EventType::kFocusLost;
    if (HWND second = focus ? nullptr : MouseTarget(e, hwnd)) {
      DeliverSecondWindowEvent(second, e);
      continue;
    }
    switch (e.type) {
      case EventType::kClose:
        if (e.text.empty()) {
          Post(hwnd, WM_CLOSE, 0, 0);
        } else if (HWND second = SecondWindowTitled(e.text)) {
          Post(second, WM_CLOSE, 0, 0);
        } else {
          std::fprintf(stderr, "close: no window titled %s\n", e.text.c_str());
        }
        break;
      case EventType::kMove: {
        WPARAM flags;
        {
          std::lock_guard<std::mutex> guard(s.input_lock);
          s.cursor = POINT{e.x, e.y};
          flags = KeyFlags(s);
        }
        if (e.x >= 0 && e.y >= 0 && e.x < w->client_width && e.y < w->client_height)
          Post(hwnd, WM_MOUSEMOVE, flags, MAKELPARAM(e.x, e.y));
        break;
      }
      case EventType::kButtonDown:
      case EventType::kButtonUp: {
        bool down = e.type == EventType::kButtonDown;
        static const int kPhysicalVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        int button = e.button < 0 || e.button > 2 ? 0 : e.button;
        SetKey(s, kPhysicalVk[button], down);
        int logical = button;
        POINT cursor;
        WPARAM flags;
        {
          std::lock_guard<std::mutex> guard(s.input_lock);
          if (s.swap_buttons && button < 2) logical = 1 - button;
          cursor = s.cursor;
          flags = KeyFlags(s);
        }
        bool inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < w->client_width && cursor.y < w->client_height;
        static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static const UINT kNcUp[3] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};
        if (inside) {
          Post(hwnd, down ? kDown[logical] : kUp[logical], flags, MAKELPARAM(cursor.x, cursor.y));
        } else if (!down) {
          POINT screen = cursor;
          ClientToScreen(hwnd, &screen);
          Post(hwnd, kNcUp[logical], HTNOWHERE, MAKELPARAM(screen.x, screen.y));
        }
        break;
      }
      case EventType::kWheel: {
        POINT screen;
        WPARAM flags;
        {
          std::lock_guard<std::mutex> guard(s.input_lock);
          screen = s.cursor;
          flags = KeyFlags(s);
        }
        ClientToScreen(hwnd, &screen);
        int delta = e.value * WHEEL_DELTA;
        Post(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(flags, delta), MAKELPARAM(screen.x, screen.y));
        break;
      }
      case EventType::kKeyDown:
      case EventType::kKeyUp: {
        bool down = e.type == EventType::kKeyDown;
        bool was_down = SetKey(s, e.value, down);
        int code = GenericKey(e.value);
        LPARAM lparam = 1;
        if (was_down) lparam |= 1 << 30;
        if (!down) lparam |= static_cast<LPARAM>(3u << 30);
        Post(hwnd, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(code), lparam);
        if (down && (code == VK_F10 || code == VK_MENU) && !was_down)
          DeliverSystemCommand(hwnd, SC_KEYMENU, -1);
        break;
      }
      case EventType::kText:
      case EventType::kEditing:
        DeliverText(hwnd, e);
        break;
      case EventType::kFocusGained:
      case EventType::kFocusLost:
        DeliverFocus(hwnd, *w, e);
        break;
      case EventType::kMinimized:
        DeliverSystemCommand(hwnd, SC_MINIMIZE, SW_MINIMIZE);
        break;
      case EventType::kMaximized:
        DeliverSystemCommand(hwnd, SC_MAXIMIZE, SW_SHOWMAXIMIZED);
        break;
      case EventType::kRestored:
        DeliverSystemCommand(hwnd, SC_RESTORE, SW_RESTORE);
        break;
      case EventType::kExposed:
        InvalidateRect(hwnd, nullptr, FALSE);
        if (w->presented) {
          std::lock_guard<std::recursive_mutex> guard(s.lock);
          GetBackend()->Show(w->image.data(), w->image_width, w->image_height);
        }
        break;
      case EventType::kAnswer: {
        std::lock_guard<std::mutex> guard(s.input_lock);
        s.answers.push_back(e.value);
        break;
      }
      case EventType::kShot:
        WriteShot();
        break;
      case EventType::kResized: {
        // Sized from outside: the window takes the size, and the program decides what to make
        // of it. Not while minimised, nor in full screen, where the mode holds the size.
        bool follow;
        {
          std::lock_guard<std::recursive_mutex> guard(s.lock);
          follow = !w->minimized && s.mode_width == 0;
        }
        if (!follow || e.x <= 0 || e.y <= 0) break;
        RECT outer{0, 0, e.x, e.y};
        FrameOffsets(w->style, w->menu != nullptr, outer);
        SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      }
      case EventType::kDisplayLost:
        EndForLostDisplay();
        Post(hwnd, WM_CLOSE, 0, 0);
        break;
    }
  }
}

void EndFrame(bool presented) {
  WindowSystem& s = System();
  if (!presented && s.presented_since_pump.exchange(false)) return;  // the present ended it
  if (presented) s.presented_since_pump = true;
  const std::uint32_t ended = s.frame++;
  if (s.frame_times != nullptr) {
    std::lock_guard<std::mutex> guard(s.frame_times_lock);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t us = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    if (s.last_frame_end_us != 0)
      std::fprintf(s.frame_times, "%u %llu %d\n", static_cast<unsigned>(ended),
                   static_cast<unsigned long long>(us - s.last_frame_end_us), presented ? 1 : 0);
    s.last_frame_end_us = us;
  }
  // A fixed step rounded up, so a frame-rate wait after the frame never has to sleep.
  if (s.fixed_clock && platform::IsManualClock()) {
    // A short wait inside a frame (a sound's volume ramp) would otherwise wait for this thread.
    platform::SetManualClockDriverThread(GetCurrentThreadId());
    platform::AdvanceManualClock(17);
  }
}

}  // namespace platform::detail

using namespace platform::detail;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (msg == nullptr) return FALSE;
  std::shared_ptr<MessageQueue> q = QueueOf(std::this_thread::get_id());
  bool new_pump;
  {
    std::lock_guard<std::mutex> guard(q->lock);
    new_pump = q->last_peek_empty;
  }
  if (new_pump) PumpBackend();
  {
    std::lock_guard<std::mutex> guard(q->lock);
    for (auto it = q->messages.begin(); it != q->messages.end(); ++it) {
      if (hwnd != nullptr && it->hwnd != hwnd) continue;
      if ((filter_min != 0 || filter_max != 0) && (it->message < filter_min || it->message > filter_max)) continue;
      *msg = *it;
      if (remove & PM_REMOVE) q->messages.erase(it);
      q->last_peek_empty = false;
      return TRUE;
    }
  }
  // Paint messages come when nothing else is waiting.
  HWND to_paint = nullptr;
  {
    WindowSystem& s = System();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    for (auto& [h, w] : s.windows) {
      if (w->thread == std::this_thread::get_id() && w->invalid && w->visible && (hwnd == nullptr || hwnd == h)) {
        to_paint = h;
        break;
      }
    }
  }
  if (to_paint != nullptr && (filter_min == 0 && filter_max == 0)) {
    *msg = MSG{to_paint, WM_PAINT, 0, 0, timeGetTime(), POINT{0, 0}};
    std::lock_guard<std::mutex> guard(q->lock);
    q->last_peek_empty = false;
    return TRUE;
  }
  // With nothing else to do, the thread's list boxes draw the lines that came.
  PaintListBoxes();
  std::lock_guard<std::mutex> guard(q->lock);
  q->last_peek_empty = true;
  return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  while (!PeekMessageA(msg, hwnd, filter_min, filter_max, PM_REMOVE)) Sleep(1);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr || msg->message == WM_QUIT) return 0;
  const bool close = msg->message == WM_CLOSE;
  if (close) ++t_closing;
  LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (close) --t_closing;
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint must not be asked again and again.
    ValidateRect(msg->hwnd, nullptr);
  }
  return r;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!FindWindow(hwnd)) return FALSE;
  Post(hwnd, message, wparam, lparam);
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Across threads the procedure runs on the caller under the window's call lock.
  return CallProc(hwnd, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
  std::shared_ptr<MessageQueue> q = QueueOf(std::this_thread::get_id());
  std::lock_guard<std::mutex> guard(q->lock);
  q->messages.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0, timeGetTime(), POINT{0, 0}});
}

namespace platform::detail {
namespace {

// A box the desktop could not show, drawn in a window of its own and answered there, with the
// buttons and keys of the desktop's box. It runs on the game window's thread, which pumps the
// backend meanwhile; the game's own events wait for the answer. 0 when no window could be
// shown (another thread, no game window, no text engine, or the window refused).
int RunDrawnBox(const std::string& caption, const std::string& text, UINT type) {
  WindowSystem& s = System();
  const bool yes_no = (type & 0x0Fu) == MB_YESNO;
  const int on_return = yes_no ? IDYES : IDOK;
  const int on_escape = yes_no ? IDNO : IDOK;
  const std::string title = platform::SjisToUtf8(caption);
  DrawnBox box;
  HWND handle;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.real_window == nullptr || s.backend_thread != std::this_thread::get_id() || !CanDrawBox()) return 0;
    box = LayoutBox(caption, text, type);
    handle = reinterpret_cast<HWND>(s.next_handle);
    s.next_handle += 0x10;
    int desktop_width = 0;
    int desktop_height = 0;
    GetBackend()->DesktopSize(desktop_width, desktop_height);
    SecondWindow desc;
    desc.title_utf8 = title;
    desc.x = std::max(0, (desktop_width - box.width) / 2);
    desc.y = std::max(0, (desktop_height - box.height) / 2);
    desc.width = box.width;
    desc.height = box.height;
    desc.topmost = true;
    desc.dialog = true;
    GetBackend()->ShowSecondWindow(handle, desc);
    const std::vector<std::uint32_t> image = PaintBox(box, -1);
    GetBackend()->ShowSecondImage(handle, image.data(), box.width, box.height);
  }
  std::vector<Event> held;
  int answer = 0;
  int pressed = -1;  // what the left button went down on
  int painted = -1;
  int key = 0;       // Return or Escape, pressed while the box is open
  POINT mouse{-1, -1};
  for (bool first = true; answer == 0; first = false) {
    std::vector<Event> events;
    bool shown = true;
    {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      GetBackend()->Poll(events);  // makes the window at the first
      if (first) {
        shown = false;
        for (const platform::SecondWindowRecord& r : GetBackend()->SecondWindows()) shown = shown || r.hwnd == handle;
      }
    }
    if (!shown) {
      held.insert(held.end(), events.begin(), events.end());
      break;
    }
    LoadScriptFromEnvironment();
    CheckScriptWaits();
    TakeDueScriptedEvents(events);
    for (const Event& e : events) {
      const bool here = e.target == handle;
      bool taken = answer == 0;
      if (taken) {
        switch (e.type) {
          case EventType::kKeyDown:
            taken = e.value == VK_RETURN || e.value == VK_ESCAPE;
            if (taken && !e.repeat) key = e.value;
            break;
          case EventType::kKeyUp:
            taken = (e.value == VK_RETURN || e.value == VK_ESCAPE) && e.value == key;
            if (taken) answer = key == VK_RETURN ? on_return : on_escape;
            break;
          case EventType::kMove:
            if (here) mouse = POINT{e.x, e.y};
            taken = here;
            break;
          case EventType::kButtonDown:
            if (here && e.button == 0) pressed = BoxHit(box, mouse.x, mouse.y);
            taken = here;
            break;
          case EventType::kButtonUp:
            if (here && e.button == 0) {
              if (pressed != -1 && BoxHit(box, mouse.x, mouse.y) == pressed)
                answer = pressed == kBoxClose ? on_escape : box.buttons[pressed].result;
              pressed = -1;
            }
            taken = here;
            break;
          case EventType::kClose:
            // Its close button (or a script's close naming its title) answers as Escape.
            taken = here || (!e.text.empty() && e.text == title);
            if (taken) answer = on_escape;
            break;
          case EventType::kShot:
            WriteShot();
            break;
          case EventType::kDisplayLost:
            EndForLostDisplay();
            taken = false;
            break;
          case EventType::kFocusGained:
          case EventType::kFocusLost:
            taken = false;  // the activation follows once the box is gone, as the game's events do
            break;
          default:
            taken = here;
            break;
        }
      }
      if (!taken) held.push_back(e);
    }
    // A termination asked for meanwhile answers as a box opened then would be answered.
    if (answer == 0 && g_terminating.load()) answer = AnswerForTermination(yes_no);
    if (answer != 0) break;
    if (pressed != painted) {
      const std::vector<std::uint32_t> image = PaintBox(box, pressed);
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      GetBackend()->ShowSecondImage(handle, image.data(), box.width, box.height);
      painted = pressed;
    }
    EndFrame(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    GetBackend()->HideSecondWindow(handle);
  }
  DeliverEvents(held);
  // As on the platform, a box that took the activation hands it back to the game's window.
  HWND game = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.active_within) game = s.real_window;
  }
  std::shared_ptr<WindowObject> w = FindWindow(game);
  if (w && !w->minimized) SetActive(game);
  return answer;
}

}  // namespace
}  // namespace platform::detail

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  WindowSystem& s = System();
  std::string t = text != nullptr ? text : "";
  std::string c = caption != nullptr ? caption : "";
  LoadScriptFromEnvironment();
  int scripted = TakeScriptedAnswer();
  const bool yes_no = (type & 0x0Fu) == MB_YESNO;
  int result;
  if (g_terminating.load() && yes_no) {
    result = AnswerForTermination(yes_no);
    std::fprintf(stderr, "[message box] %s: %s (answered %s: the process was asked to end)\n",
                 platform::SjisToUtf8(c).c_str(), platform::SjisToUtf8(t).c_str(), result == IDYES ? "yes" : "no");
  } else {
    {
      std::lock_guard<std::recursive_mutex> guard(s.lock);
      result = GetBackend()->ShowMessageBox(platform::SjisToUtf8(c), platform::SjisToUtf8(t), type, scripted);
    }
    // The desktop could not show its box: a scripted answer stands in for the player's; else
    // the box is drawn here; only where no window at all can be shown is it answered unseen.
    if (result == 0 && scripted != 0) {
      std::fprintf(stderr, "[message box] %s: %s\n", platform::SjisToUtf8(c).c_str(), platform::SjisToUtf8(t).c_str());
      result = scripted;
    }
    if (result == 0) result = RunDrawnBox(c, t, type);
    if (result == 0) {
      std::fprintf(stderr, "[message box] %s: %s\n", platform::SjisToUtf8(c).c_str(), platform::SjisToUtf8(t).c_str());
      if (yes_no && t_closing > 0) {
        // Taken as no, a close request could never end the game.
        OutputDebugStringA("MessageBoxA: the question could not be shown; the close request ends the game as yes would\n");
        result = IDYES;
      } else {
        OutputDebugStringA(yes_no ? "MessageBoxA: the question could not be shown; it is taken as no\n"
                                  : "MessageBoxA: the message could not be shown\n");
        result = yes_no ? IDNO : IDOK;
      }
    }
  }
  // Events that came while the box was open are handled before it returns, a game window
  // destroyed meanwhile among them.
  bool owns_real = false;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    owns_real = s.real_window != nullptr && s.backend_thread == std::this_thread::get_id();
    if (owns_real) GetBackend()->CheckRealWindow();
  }
  if (owns_real && platform::GetBackendKind() == platform::BackendKind::kSdl) {
    MSG m;
    std::shared_ptr<MessageQueue> q = QueueOf(std::this_thread::get_id());
    {
      std::lock_guard<std::mutex> guard(q->lock);
      q->last_peek_empty = true;
    }
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      DispatchMessageA(&m);
    }
  }
  // A termination asked for while the close question was open (a signal, the display lost)
  // answers it as a question asked then would be answered: the close request it raised came
  // during the question and went as a second close, so a "no" would leave the game running deaf
  // to it. Another question keeps its answer; the close request after it ends the game.
  if (yes_no && t_closing > 0 && result != IDYES && g_terminating.load()) {
    std::fprintf(stderr, "[message box] %s: %s (answered yes: the process was asked to end while it was open)\n",
                 platform::SjisToUtf8(c).c_str(), platform::SjisToUtf8(t).c_str());
    result = IDYES;
  }
  {
    std::lock_guard<std::mutex> guard(s.input_lock);
    s.boxes.push_back(platform::MessageBoxRecord{owner, c, t, type, result});
  }
  return result;
}

BOOL GetKeyboardState(BYTE* state) {
  if (state == nullptr || platform::ShouldFail("GetKeyboardState")) return FALSE;
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  std::memcpy(state, s.keys, 256);
  return TRUE;
}

SHORT GetAsyncKeyState(int vkey) {
  if (vkey < 0 || vkey > 255) return 0;
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  return (s.keys[vkey] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetKeyState(int vkey) {
  if (vkey < 0 || vkey > 255) return 0;
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  SHORT r = (s.keys[vkey] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
  return static_cast<SHORT>(r | (s.keys[vkey] & 0x01));
}

BOOL GetCursorPos(LPPOINT pt) {
  if (pt == nullptr) return FALSE;
  WindowSystem& s = System();
  {
    std::lock_guard<std::mutex> guard(s.input_lock);
    *pt = s.cursor;
  }
  HWND real = platform::GetRealWindow();
  if (real != nullptr) ClientToScreen(real, pt);
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  WindowSystem& s = System();
  POINT p{x, y};
  HWND real = platform::GetRealWindow();
  if (real != nullptr) ScreenToClient(real, &p);
  {
    std::lock_guard<std::mutex> guard(s.input_lock);
    s.cursor = p;
  }
  if (real != nullptr) {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    GetBackend()->WarpMouse(p.x, p.y);
  }
  return TRUE;
}

int ShowCursor(BOOL show) { return show ? 0 : -1; }

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  HIMC old = w->context;
  w->context = context;
  return old;
}

HIMC ImmGetContext(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  return w->context;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC context) { return TRUE; }

BOOL ImmGetOpenStatus(HIMC context) {
  std::shared_ptr<InputContext> c = FindContext(context);
  return c && c->open ? TRUE : FALSE;
}

BOOL ImmSetOpenStatus(HIMC context, BOOL open) {
  std::shared_ptr<InputContext> c = FindContext(context);
  if (!c) return FALSE;
  c->open = open != FALSE;
  return TRUE;
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value) {
  std::shared_ptr<InputContext> c = FindContext(context);
  if (!c) return FALSE;
  if (action == NI_COMPOSITIONSTR && index == CPS_CANCEL) {
    // The desktop's input method may still send the rest of the dropped composition.
    c->ignore_editing = c->composing;
    c->composition.clear();
    c->cursor_bytes = 0;
    c->composing = false;
  }
  return TRUE;
}

// A point inside the real window's client area moves the desktop input method's windows there
// (the backend's text-input rectangle); a point outside it, as the program's far-away point for
// hiding the system's composition window, and the default style leave them where they are.
BOOL ImmSetCompositionWindow(HIMC context, COMPOSITIONFORM* form) {
  if (!FindContext(context) || form == nullptr) return FALSE;
  if (!(form->dwStyle & (CFS_POINT | CFS_FORCE_POSITION | CFS_RECT))) return TRUE;
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(s.real_window);
  if (it == s.windows.end() || it->second->context != context) return TRUE;
  const POINT p = form->ptCurrentPos;
  if (p.x < 0 || p.y < 0 || p.x >= it->second->client_width || p.y >= it->second->client_height) return TRUE;
  s.text_rect = RECT{p.x, p.y, p.x + 1, p.y + 1};
  s.text_rect_set = true;
  s.text_rect_dirty = true;
  return TRUE;
}

LONG ImmGetCompositionStringA(HIMC context, DWORD index, LPVOID buffer, DWORD bytes) {
  std::shared_ptr<InputContext> c = FindContext(context);
  if (!c) return 0;
  if (index == GCS_CURSORPOS) return c->cursor_bytes;
  const std::string* text = index == GCS_COMPSTR ? &c->composition : index == GCS_RESULTSTR ? &c->result : nullptr;
  if (text == nullptr) return 0;
  if (buffer == nullptr || bytes == 0) return static_cast<LONG>(text->size());
  std::size_t n = std::min<std::size_t>(text->size(), bytes);
  std::memcpy(buffer, text->data(), n);
  return static_cast<LONG>(n);
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  WindowSystem& s = System();
  if (mode == nullptr) {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.mode_width = s.mode_height = s.mode_bits = 0;
    if (s.backend && s.real_window != nullptr) s.backend->SetFullscreen(false);
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (platform::ShouldFail("ChangeDisplaySettingsA")) return DISP_CHANGE_FAILED;
  int bits = (mode->dmFields & DM_BITSPERPEL) ? static_cast<int>(mode->dmBitsPerPel) : 32;
  int width = (mode->dmFields & DM_PELSWIDTH) ? static_cast<int>(mode->dmPelsWidth) : 0;
  int height = (mode->dmFields & DM_PELSHEIGHT) ? static_cast<int>(mode->dmPelsHeight) : 0;
  if ((mode->dmFields & DM_DISPLAYFREQUENCY) && mode->dmDisplayFrequency != 60) return DISP_CHANGE_BADMODE;
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  bool depth_ok = false;
  for (int d : s.accepted_depths) depth_ok |= d == bits;
  if (!depth_ok || width <= 0 || height <= 0) return DISP_CHANGE_BADMODE;
  if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
  s.mode_width = width;
  s.mode_height = height;
  s.mode_bits = bits;
  if (s.real_window != nullptr) GetBackend()->SetFullscreen(true);
  return DISP_CHANGE_SUCCESSFUL;
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD mode_index, DEVMODEA* mode) {
  if (mode == nullptr || mode_index != ENUM_CURRENT_SETTINGS) return FALSE;
  std::memset(mode, 0, sizeof(*mode));
  mode->dmSize = sizeof(*mode);
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmBitsPerPel = static_cast<DWORD>(platform::GetDesktopBitsPerPixel());
  mode->dmPelsWidth = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
  mode->dmPelsHeight = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
  mode->dmDisplayFrequency = 60;
  return TRUE;
}

namespace platform {

void SetAcceptedDisplayDepthsForTest(const std::vector<int>& depths) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.accepted_depths = depths;
}

void GetEmulatedDisplayMode(int& width, int& height, int& bits) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  width = s.mode_width;
  height = s.mode_height;
  bits = s.mode_bits;
}

bool PresentPixels(HWND hwnd, const void* xrgb8888, int width, int height, int pitch) {
  if (xrgb8888 == nullptr || pitch < width * 4) return false;
  const auto* src = static_cast<const std::uint8_t*>(xrgb8888);
  bool filled = FillClientImage(hwnd, width, height, [&](std::uint32_t* image) {
    for (int y = 0; y < height; ++y)
      std::memcpy(image + static_cast<std::size_t>(y) * width, src + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
  });
  if (filled) ShowClientImage(hwnd);
  return filled;
}

bool FillClientImage(HWND hwnd, int width, int height, const std::function<void(std::uint32_t* pixels)>& fill) {
  if (width <= 0 || height <= 0) return false;
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  w->image.resize(static_cast<std::size_t>(width) * height);
  fill(w->image.data());
  w->image_width = width;
  w->image_height = height;
  w->presented = true;
  return true;
}

void ShowClientImage(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return;
  WindowSystem& s = System();
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!w->presented) return;
    if (w->real && s.backend_thread == std::this_thread::get_id()) {
      GetBackend()->Show(w->image.data(), w->image_width, w->image_height);
    }
  }
  if (w->real) EndFrame(true);
}

bool GetPresentedFrame(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  if (!w->presented) return false;
  pixels = w->image;
  width = w->image_width;
  height = w->image_height;
  return true;
}

bool GetClientImage(HWND hwnd, void*& bits, int& width, int& height, int& pitch) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  if (w->image.empty()) {
    if (w->client_width <= 0 || w->client_height <= 0) return false;
    w->image.assign(static_cast<std::size_t>(w->client_width) * w->client_height, 0u);
    w->image_width = w->client_width;
    w->image_height = w->client_height;
  }
  bits = w->image.data();
  width = w->image_width;
  height = w->image_height;
  pitch = width * 4;
  return true;
}

std::uint32_t GetFrameNumber() { return System().frame.load(); }

bool GetTextInputRect(RECT& rect) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  rect = s.text_rect;
  return s.text_rect_set;
}

std::vector<MessageBoxRecord> MessageBoxRecords() {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  return s.boxes;
}

void ClearMessageBoxRecords() {
  WindowSystem& s = System();
  std::lock_guard<std::mutex> guard(s.input_lock);
  s.boxes.clear();
}

bool WriteBmp24(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  std::uint32_t image = row * static_cast<std::uint32_t>(height);
  std::uint8_t header[54] = {'B', 'M'};
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  put32(34, image);
  bool ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header);
  std::vector<std::uint8_t> line(row, 0);
  for (int y = height - 1; y >= 0 && ok; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      line[x * 3 + 0] = static_cast<std::uint8_t>(p);
      line[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
      line[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
    }
    ok = std::fwrite(line.data(), 1, row, f) == row;
  }
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace platform
