// Windows, classes, procedures, geometry, show state, activation and painting.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text_encoding.h"
#include "platform/window/window_state.h"

namespace platform::detail {

namespace {
// Virtual frame metrics: the window manager's real decorations are not measured.
constexpr int kCaption = 24;
// Used for WS_THICKFRAME; the other bordered styles get the thin border. GetSystemMetrics reports
// these same constants, so both uses change together.
constexpr int kThickFrame = 4;
constexpr int kThinBorder = 1;
constexpr int kMenu = 20;

// Makes the key of the class table; null gives an empty string. The cast to unsigned char is
// needed because tolower is undefined for negative values, which bytes above 0x7F become where
// char is signed.
std::string Lower(const char* s) {
  std::string out = s != nullptr ? s : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A value below 0x10000 is a number passed in a pointer's place and must not be read as text. Null
// passes this test as well.
bool IsAtom(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

// The system mark keeps these classes from being unregistered and keeps their windows from
// becoming the real window. Because they sit in the same table as the program's classes, their
// names cannot be registered again.
void RegisterSystemClasses(WindowSystem& s) {
  for (const char* name : {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC"}) {
    ClassRecord c;
    c.name = name;
    c.system = true;
    c.proc = std::strcmp(name, "LISTBOX") == 0 ? ListBoxProc : DefWindowProcA;
    s.classes[Lower(name)] = c;
  }
}

// Runs while System() is still building its static object, so it must work on the reference it is
// given; calling System() from here would re-enter that initialisation.
void ApplyEnvironment(WindowSystem& s) {
  if (const char* bpp = std::getenv("TAMSEL_DESKTOP_BPP")) {
    int bits = std::atoi(bpp);
    // Text that is no number converts to 0 and leaves the default depth.
    if (bits > 0) s.desktop_bits = bits;
  }
  if (const char* fail = std::getenv("TAMSEL_FAIL")) {
    std::string list = fail;
    std::size_t start = 0;
    // Splits at commas and skips empty names. For "A,B" the passes start at 0 and 2; the second
    // ends at the list's size, 3, so the next start is 4 and the loop stops.
    while (start <= list.size()) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      // A negative count is not used up by ShouldFail, so the named call fails each time until
      // FailCall changes it.
      if (end > start) s.failures[list.substr(start, end - start)] = -1;
      start = end + 1;
    }
  }
  if (const char* clock = std::getenv("TAMSEL_CLOCK")) s.fixed_clock = std::string(clock) == "fixed";
  if (const char* shots = std::getenv("TAMSEL_SHOTS")) s.shots_folder = shots;
  if (const char* times = std::getenv("TAMSEL_FRAME_TIMES"); times != nullptr && *times != '\0') {
    s.frame_times = std::fopen(times, "w");
    if (s.frame_times == nullptr)
      std::fprintf(stderr, "frame times: cannot write %s\n", times);
    else
      std::setvbuf(s.frame_times, nullptr, _IOLBF, 0);  // a run may end without closing it
  }
}
}  // namespace

// The first call builds the state, and the language makes other threads wait until that is done.
// The environment has to be read before the clock is chosen, because it sets fixed_clock.
WindowSystem& System() {
  // Never destroyed: SDK singletons still call in during static destruction.
  static WindowSystem* system = [] {
    auto* s = new WindowSystem;
    RegisterSystemClasses(*s);
    ApplyEnvironment(*s);
    if (s->fixed_clock) UseManualClock(1000);
    InstallSignalHandlers();
    return s;
  }();
  return *system;
}

// Takes no lock itself, and two threads creating the backend at once would race. The kind is
// looked at only on creation; the object then stays, even across ResetWindowSystemForTest.
Backend* GetBackend() {
  WindowSystem& s = System();
  if (!s.backend) {
    s.backend = GetBackendKind() == BackendKind::kSdl ? MakeSdlBackend() : MakeHeadlessBackend();
  }
  return s.backend.get();
}

// The shared pointer keeps the object alive after another thread has removed the window from the
// table. It does not guard the fields: take the system lock again to read or change those that
// move. Unknown and null handles give null.
std::shared_ptr<WindowObject> FindWindow(HWND hwnd) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second;
}

std::shared_ptr<InputContext> FindContext(HIMC himc) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.contexts.find(himc);
  return it == s.contexts.end() ? nullptr : it->second;
}

// Calls the window's procedure under its call lock; never with the system lock held.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A message to a window that is gone is dropped with the answer 0.
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return 0;
  // Recursive, so that a procedure may send further messages to its own window. The order is the
  // call lock first and the system lock second; a caller already holding the system lock could
  // deadlock with a thread that is inside the procedure.
  std::lock_guard<std::recursive_mutex> guard(w->call_lock);
  WNDPROC proc;
  {
    // Held just long enough to read the pointer, which SetWindowLongPtrA may replace from another
    // thread.
    std::lock_guard<std::recursive_mutex> sys(System().lock);
    proc = w->proc;
  }
  return proc != nullptr ? proc(hwnd, message, wparam, lparam) : DefWindowProcA(hwnd, message, wparam, lparam);
}

// Grows a client rectangle outwards into the outer one. With WS_OVERLAPPEDWINDOW and no menu, (0,
// 0, 640, 480) becomes (-4, -28, 644, 484): 4 on each side and 24 more for the caption at the top.
void FrameOffsets(DWORD style, bool menu, RECT& r) {
  int border = 0;
  if (style & WS_THICKFRAME) {
    border = kThickFrame;
  } else if (style & (WS_BORDER | WS_DLGFRAME)) {
    border = kThinBorder;
  }
  r.left -= border;
  r.right += border;
  r.top -= border;
  r.bottom += border;
  if ((style & WS_CAPTION) == WS_CAPTION) r.top -= kCaption;
  if (menu) r.top -= kMenu;
}

// Applying the offsets to an empty rectangle yields the frame's own thickness, 8 by 32 for a thick
// frame with a caption, so an outer 648 by 512 leaves 640 by 480. A window smaller than its frame
// gets a client size of 0, not a negative one. Call it with the system lock held after changing
// the outer rectangle or the menu.
void RecomputeClient(WindowObject& w) {
  RECT adjust{0, 0, 0, 0};
  FrameOffsets(w.style, w.menu != nullptr && !(w.style & WS_CHILD), adjust);
  w.client_width = std::max<LONG>(0, (w.rect.right - w.rect.left) - (adjust.right - adjust.left));
  w.client_height = std::max<LONG>(0, (w.rect.bottom - w.rect.top) - (adjust.bottom - adjust.top));
}

POINT ClientOrigin(const WindowObject& w) {
  RECT adjust{0, 0, 0, 0};
  // A child has no menu bar, so a handle in its menu field must not move the client area.
  FrameOffsets(w.style, w.menu != nullptr && !(w.style & WS_CHILD), adjust);
  // The left and top offsets are negative or 0, so subtracting them moves inwards: an outer corner
  // at (100, 100) with a thick frame and caption gives (104, 128).
  return POINT{w.rect.left - adjust.left, w.rect.top - adjust.top};
}

bool TakesPartInActivation(const WindowObject& w) {
  WindowSystem& s = System();
  // Without the null test, each window that has no owner would count as owned by the real window
  // whenever there is none.
  return w.real || (s.real_window != nullptr && w.owner == s.real_window);
}

// Activation order as on the platform: ACTIVATEAPP(1) then ACTIVATE on activation,
// ACTIVATE(0) then ACTIVATEAPP(0) on deactivation. The application's activation changes only
// when it comes from or goes to another program: while one of the player's own windows held it
// (a drawn box, the debug window), the application stayed active.
void SetActive(HWND hwnd) {
  WindowSystem& s = System();
  HWND old;
  HWND real;
  bool within;
  bool new_minimized = false;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    old = s.active_window;
    within = s.active_within;
    // Asking for the present state changes nothing and sends nothing. The exception is null while
    // one of the player's own windows holds the activation: no window is active then either, but
    // the application is about to lose it.
    if (old == hwnd && !(hwnd == nullptr && within)) return;
    // The new state is stored before the messages go out, so a procedure that asks for the active
    // window, or activates the same one again, already meets it and does not start a second round.
    s.active_window = hwnd;
    s.active_within = false;
    s.focus_window = hwnd;
    real = s.real_window;
    if (auto w = hwnd ? s.windows.find(hwnd) : s.windows.end(); w != s.windows.end()) new_minimized = w->second->minimized;
  }
  // The old window may have been destroyed in the meantime; its messages are then left out.
  if (old != nullptr && FindWindow(old)) {
    CallProc(old, WM_ACTIVATE, WA_INACTIVE, 0);
    if (hwnd == nullptr) CallProc(old, WM_ACTIVATEAPP, 0, 0);
  } else if (hwnd == nullptr && within && real != nullptr) {
    // No window was active to be told, though the application was, so the news goes to the real
    // window.
    CallProc(real, WM_ACTIVATEAPP, 0, 0);
  }
  if (hwnd != nullptr) {
    // Sent only if neither a window here nor one of the player's own held the activation before.
    if (old == nullptr && !within) CallProc(hwnd, WM_ACTIVATEAPP, 1, 0);
    CallProc(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, new_minimized ? 1 : 0), 0);
  }
}

// As on the platform, where a box owned by a window of the game's thread takes the activation
// inside the application: the window is told it is inactive, the application is not.
void DeactivateWithinApplication() {
  WindowSystem& s = System();
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    old = s.active_window;
    if (old == nullptr) return;  // inactive already, or another program holds the activation
    s.active_window = nullptr;
    // Remembers that the application is still active, so the next SetActive on a window leaves out
    // WM_ACTIVATEAPP.
    s.active_within = true;
    s.focus_window = nullptr;
  }
  if (FindWindow(old)) CallProc(old, WM_ACTIVATE, WA_INACTIVE, 0);
}

// Packs the client size as it stands now, so the size has to be final before the call. A client
// area of 400 by 300 gives an lParam of 0x012C0190.
void SendSize(HWND hwnd, WPARAM kind) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return;
  CallProc(hwnd, WM_SIZE, kind, MAKELPARAM(w->client_width, w->client_height));
}

// Passes a changed position, size or topmost bit on to the backend. The backend is given the
// client area, not the outer rectangle, because the frame here is only virtual. Needs the system
// lock, as SyncSecondWindow and GetBackend do.
void SyncRealWindow(WindowObject& w) {
  SyncSecondWindow(w);
  if (!w.real) return;
  Backend* b = GetBackend();
  const POINT origin = ClientOrigin(w);
  b->SetClientRect(origin.x, origin.y, w.client_width, w.client_height);
  b->SetTopmost((w.ex_style & WS_EX_TOPMOST) != 0);
}

}  // namespace platform::detail

using namespace platform::detail;

// Returns 0 for each refusal without saying which check failed; nothing is stored unless all of
// them pass.
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || IsAtom(wc->lpszClassName)) return 0;
  if (wc->cbSize != 48 && wc->cbSize != sizeof(WNDCLASSEXA)) return 0;
  if (platform::ShouldFail("RegisterClassExA")) return 0;
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  std::string key = Lower(wc->lpszClassName);
  // A second registration of a name is refused, not merged, and the built-in names count as taken.
  if (s.classes.count(key) != 0) return 0;
  ClassRecord c;
  c.name = wc->lpszClassName;
  c.instance = wc->hInstance;
  c.style = wc->style;
  c.proc = wc->lpfnWndProc;
  c.icon = wc->hIcon;
  c.cursor = wc->hCursor;
  c.brush = wc->hbrBackground;
  if (wc->lpszMenuName != nullptr && !IsAtom(wc->lpszMenuName)) {
    c.menu_name = wc->lpszMenuName;
    c.has_menu_name = true;
  }
  s.classes[key] = c;
  // With the seven built-in classes present, the first registration gives 0xC008. The value serves
  // as a sign of success, since numbers are not accepted as class names.
  return static_cast<ATOM>(0xC000 + s.classes.size());
}

// Existing windows are unaffected: they copied the procedure and the class name when they were
// created. Built-in classes are refused.
BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance) {
  if (class_name == nullptr || IsAtom(class_name)) return FALSE;
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.classes.find(Lower(class_name));
  if (it == s.classes.end() || it->second.system) return FALSE;
  s.classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR class_name, WNDCLASSEXA* wc) {
  if (class_name == nullptr || IsAtom(class_name) || wc == nullptr) return FALSE;
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.classes.find(Lower(class_name));
  if (it == s.classes.end()) return FALSE;
  const ClassRecord& c = it->second;
  wc->style = c.style;
  wc->lpfnWndProc = c.proc;
  wc->cbClsExtra = 0;
  wc->cbWndExtra = 0;
  wc->hInstance = c.instance;
  wc->hIcon = c.icon;
  wc->hCursor = c.cursor;
  wc->hbrBackground = c.brush;
  wc->lpszMenuName = nullptr;
  // The caller's own pointer is handed back, not one into the record, so it lasts as long as the
  // caller's string does.
  wc->lpszClassName = class_name;
  wc->hIconSm = nullptr;
  return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  // Stock icons have handles; there are no icon resources in the program.
  if (instance == nullptr) return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x7F00));
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // The name is not looked at: all stock cursors share one handle, which is only a nonzero token.
  if (instance == nullptr) return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x7F01));
  return nullptr;
}

// Builds the whole record under the system lock, puts it in the table, and only then, with the
// lock released, sends WM_CREATE and shows the window. An unknown class or an unknown parent gives
// null.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (class_name == nullptr || IsAtom(class_name)) return nullptr;
  if (platform::ShouldFail("CreateWindowExA")) return nullptr;
  WindowSystem& s = System();
  auto w = std::make_shared<WindowObject>();
  bool make_real = false;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto it = s.classes.find(Lower(class_name));
    if (it == s.classes.end()) return nullptr;
    if (parent != nullptr && s.windows.count(parent) == 0) return nullptr;
    const ClassRecord& c = it->second;
    // Window and input context draw from one counter that only moves up: the first window is
    // 0x10000, its context 0x10010 and the second window 0x10020. A handle is therefore not used
    // again after its window is gone.
    w->hwnd = reinterpret_cast<HWND>(s.next_handle);
    s.next_handle += 0x10;
    w->class_name = c.name;
    w->proc = c.proc;
    w->instance = instance;
    w->style = style;
    w->ex_style = ex_style;
    w->title = title != nullptr ? title : "";
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    // The given size is the outer one; the client size follows from it in RecomputeClient.
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->thread = std::this_thread::get_id();
    if (style & WS_CHILD) {
      w->owner = parent;
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      w->owner = parent;
      w->menu = menu;
    }
    w->list_box = Lower(class_name) == "listbox";
    auto ctx = std::make_shared<InputContext>();
    HIMC himc = reinterpret_cast<HIMC>(s.next_handle);
    s.next_handle += 0x10;
    s.contexts[himc] = ctx;
    w->context = himc;
    RecomputeClient(*w);
    // The first window of a registered class that has neither parent nor child style becomes the
    // one real window. While it exists no other is chosen; after its destruction the next such
    // window can be.
    make_real = s.real_window == nullptr && !c.system && parent == nullptr && !(style & WS_CHILD);
    // A thread gets its queue with its first window and keeps it for later ones.
    if (!s.queues.count(w->thread)) s.queues[w->thread] = std::make_shared<MessageQueue>();
    if (make_real) {
      Backend* b = GetBackend();
      const POINT origin = ClientOrigin(*w);
      // The window is not in the table yet, so when the backend fails the caller gets null and no
      // lookup can find a half-made window.
      if (!b->CreateRealWindow(platform::SjisToUtf8(w->title), origin.x, origin.y, w->client_width, w->client_height,
                               false)) {
        return nullptr;
      }
      w->real = true;
      s.real_window = w->hwnd;
      s.backend_thread = w->thread;
      // The game window's thread drives the fixed clock by its frames; before its first frame
      // ends, a wait of its own (a display change at start-up) moves the clock, not hangs.
      if (s.fixed_clock) platform::SetManualClockDriverThread(GetCurrentThreadId());
    }
    // Has to come before WM_CREATE, because the procedure is found through the table and may use
    // its handle at once.
    s.windows[w->hwnd] = w;
  }
  CallProc(w->hwnd, WM_CREATE, 0, 0);
  // Done last, so that the procedure has handled WM_CREATE before it sees messages caused by
  // showing.
  if (style & WS_VISIBLE) ShowWindow(w->hwnd, SW_SHOW);
  return w->hwnd;
}

// Takes the window apart from the outside in: owned windows first, then the activation, then
// WM_DESTROY, and last the table entry and the backend window.
BOOL DestroyWindow(HWND hwnd) {
  WindowSystem& s = System();
  std::vector<HWND> owned;
  {
    // The owned handles are copied first, because each recursive call erases from the table being
    // walked.
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.windows.count(hwnd) == 0) return FALSE;
    for (auto& [h, w] : s.windows)
      if (w->owner == hwnd) owned.push_back(h);
  }
  for (HWND h : owned) DestroyWindow(h);
  if (System().active_window == hwnd) {
    // As on the platform, an owned window hands the activation back to its owner.
    std::shared_ptr<WindowObject> w = FindWindow(hwnd);
    HWND owner = w ? w->owner : nullptr;
    std::shared_ptr<WindowObject> o = FindWindow(owner);
    // Happens while the window is still in the table, so it can receive its own deactivation. With
    // no usable owner the application as a whole is deactivated.
    SetActive(o && o->visible && !o->minimized ? owner : nullptr);
  }
  // Sent with the entry still in place, so the procedure can use its handle for a last time.
  CallProc(hwnd, WM_DESTROY, 0, 0);
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(hwnd);
  // The procedure ran without the lock and may have destroyed the window itself; there is nothing
  // left to do then.
  if (it == s.windows.end()) return TRUE;
  std::shared_ptr<WindowObject> w = it->second;
  // Cleared so that the sync sees a hidden window and takes its backend window away.
  w->visible = false;
  SyncSecondWindow(*w);
  s.windows.erase(it);
  s.contexts.erase(w->context);
  if (s.focus_window == hwnd) s.focus_window = nullptr;
  if (w->real) {
    if (s.backend) {
      // Full screen is left while the window still exists.
      s.backend->SetFullscreen(false);
      s.backend->DestroyRealWindow();
    }
    s.real_window = nullptr;
    // The frame loop is over: waits elsewhere must not hang on a clock nobody advances.
    if (s.fixed_clock) platform::UseRealClock();
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) ? TRUE : FALSE; }

// The fallback for messages a procedure does not handle; those without a case here are answered
// with 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      std::shared_ptr<WindowObject> w = FindWindow(hwnd);
      if (w) {
        std::lock_guard<std::recursive_mutex> guard(System().lock);
        // Fills the client image with zeros; the answer 1 then tells BeginPaint that no erasing is
        // left to the painter.
        std::fill(w->image.begin(), w->image.end(), 0u);
      }
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Beginning and ending a paint without drawing clears the invalid mark; otherwise
      // UpdateWindow would go on sending WM_PAINT to such a window.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        std::lock_guard<std::recursive_mutex> guard(System().lock);
        // Activation brings the focus along unless the window's own procedure handles the message
        // differently.
        System().focus_window = hwnd;
      }
      return 0;
    case WM_SYSCOMMAND:
      // The close command asks to close; the others stand (applied by the caller).
      if ((wparam & 0xFFF0u) == SC_CLOSE) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

// Calls straight through without the call lock. It suits a replaced procedure passing on a
// message, where CallProc already holds that lock on the same thread.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (proc == nullptr) return 0;
  return proc(hwnd, message, wparam, lparam);
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return 0;
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_USERDATA:
      old = w->user_data;
      w->user_data = value;
      break;
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // Takes effect with the next CallProc; a call already running finishes in the old procedure.
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      break;
    case GWL_STYLE: {
      old = static_cast<LONG_PTR>(w->style);
      w->style = static_cast<DWORD>(value);
      bool was_visible = w->visible;
      // The visible flag follows the style bit directly. Unlike ShowWindow, this path sends no
      // size or activation message.
      w->visible = (w->style & WS_VISIBLE) != 0;
      // The backend hears of it only when the visibility really changes.
      if (w->real && was_visible != w->visible) GetBackend()->SetVisible(w->visible);
      SyncSecondWindow(*w);
      break;
    }
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      if (w->real) GetBackend()->SetTopmost((w->ex_style & WS_EX_TOPMOST) != 0);
      SyncSecondWindow(*w);
      break;
    default:
      return 0;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  switch (index) {
    case GWLP_USERDATA:
      return w->user_data;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID:
      return w->id;
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_STYLE:
      // The live flag is added, so a window created without the bit and shown later reports it.
      return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0u));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ex_style);
    default:
      return 0;
  }
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  // Styles use their top bit: WS_POPUP is a negative LONG. Going through DWORD hands it on as
  // 0x80000000 without sign extension, while other values, such as an identifier, keep their sign.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }

// Works on the outer rectangle. The changes are made under the system lock; showing, hiding and
// painting follow after its release, because they can call window procedures.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  bool show = false;
  bool hide = false;
  {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    if (!(flags & SWP_NOMOVE)) {
      LONG width = w->rect.right - w->rect.left;
      LONG height = w->rect.bottom - w->rect.top;
      w->rect = RECT{x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
      // Measured from the corner that the move above has just set. From (0, 0, 100, 50), moving to
      // (10, 20) with size 200 by 100 gives (10, 20, 110, 70) first and (10, 20, 210, 120) after.
      w->rect.right = w->rect.left + std::max(0, cx);
      w->rect.bottom = w->rect.top + std::max(0, cy);
    }
    if (!(flags & SWP_NOZORDER)) {
      if (after == HWND_TOPMOST) w->ex_style |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->ex_style &= ~WS_EX_TOPMOST;
    }
    RecomputeClient(*w);
    // Reads the client size, so it has to follow RecomputeClient.
    SyncRealWindow(*w);
    show = (flags & SWP_SHOWWINDOW) != 0;
    hide = (flags & SWP_HIDEWINDOW) != 0;
  }
  if (show) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (hide) ShowWindow(hwnd, SW_HIDE);
  PaintSecondWindow(hwnd);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // The null handle equals HWND_TOP, and SWP_NOZORDER makes sure that it is not looked at.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    w->title = text != nullptr ? text : "";
    // The title is stored as the program gave it, in Shift-JIS; only the backend's copy is
    // converted.
    if (w->real) GetBackend()->SetTitle(platform::SjisToUtf8(w->title));
    SyncSecondWindow(*w);
  }
  PaintSecondWindow(hwnd);
  return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Set before the lookup, so the caller has a terminated string even when the window is unknown.
  buffer[0] = '\0';
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  // One byte is kept for the terminator: "ABCDE" into a buffer of 4 gives "ABC" and the answer 3.
  std::size_t n = std::min<std::size_t>(w->title.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, w->title.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HWND GetParent(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  // The owner field holds the parent of a child and the owner of any other window, so both come
  // back from here.
  return w ? w->owner : nullptr;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return nullptr; }

BOOL SetMenu(HWND hwnd, HMENU menu) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  w->menu = menu;
  // The outer rectangle stays, so a first menu takes its 20 pixels from the client height.
  RecomputeClient(*w);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  return w ? w->menu : nullptr;
}

BOOL DestroyMenu(HMENU menu) { return menu != nullptr ? TRUE : FALSE; }

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  // Asking to revert gives null, as on the platform. Otherwise each window gets the same token,
  // which DeleteMenu accepts without keeping any change.
  if (!FindWindow(hwnd) || revert) return nullptr;
  return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(0x7F10));
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return menu != nullptr ? TRUE : FALSE; }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (rect == nullptr) return FALSE;
  FrameOffsets(style, menu != FALSE, *rect);
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

int GetSystemMetrics(int index) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      // A display mode that has been set takes precedence over the desktop's own size.
      if (s.mode_width > 0) return index == SM_CXSCREEN ? s.mode_width : s.mode_height;
      // The desktop is asked once and the answer kept. A size given by a test counts as known, and
      // without a real display the defaults stand.
      if (!s.desktop_size_set && platform::GetBackendKind() == platform::BackendKind::kSdl) {
        GetBackend()->DesktopSize(s.desktop_width, s.desktop_height);
        s.desktop_size_set = true;
      }
      return index == SM_CXSCREEN ? s.desktop_width : s.desktop_height;
    }
    case SM_CYCAPTION:
      return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
      return kThinBorder;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kThickFrame;
    case SM_CYMENU:
      return kMenu;
    case SM_SWAPBUTTON:
      return s.swap_buttons ? 1 : 0;
    default:
      return 0;
  }
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w || rect == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  *rect = RECT{0, 0, w->client_width, w->client_height};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w || rect == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  *rect = w->rect;
  return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local first, so the output may be the same rectangle as one of the inputs.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  // Rectangles that only touch do not overlap: left to right 0 to 10 against 10 to 20 gives 10 to
  // 10, which is empty.
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
  // The right and bottom edges lie outside, so a point on the border of two adjoining rectangles
  // belongs to just one of them.
  return rect != nullptr && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w || pt == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  POINT o = ClientOrigin(*w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w || pt == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  POINT o = ClientOrigin(*w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

// Settles the new state and the messages it calls for under the lock, then sends them without it.
// The answer tells whether the window was visible before, so FALSE is no failure.
BOOL ShowWindow(HWND hwnd, int command) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  WindowSystem& s = System();
  bool was_visible;
  bool activate = false;
  bool deactivate = false;
  bool first_show = false;
  int size_kind = -1;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    was_visible = w->visible;
    bool participates = TakesPartInActivation(*w);
    switch (command) {
      case SW_HIDE:
        w->visible = false;
        deactivate = participates && s.active_window == hwnd;
        break;
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
        w->visible = true;
        // Minimising again sends no second WM_SIZE.
        if (!w->minimized) size_kind = SIZE_MINIMIZED;
        w->minimized = true;
        deactivate = participates && s.active_window == hwnd;
        break;
      case SW_SHOWMAXIMIZED:
        w->visible = true;
        w->minimized = false;
        w->maximized = true;
        size_kind = SIZE_MAXIMIZED;
        activate = participates;
        break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
        w->visible = true;
        // Restoring a window that is already normal reports no size change.
        if (w->minimized || w->maximized) size_kind = SIZE_RESTORED;
        w->minimized = false;
        w->maximized = false;
        activate = participates;
        break;
      case SW_SHOWNA:
      case SW_SHOWNOACTIVATE:
        w->visible = true;
        break;
      default:  // SW_SHOW and the rest
        w->visible = true;
        // SW_SHOW does not restore: a minimised window stays so and is not activated.
        activate = participates && !w->minimized;
        break;
    }
    // True for each change from hidden to visible, not just the first in the window's life; the
    // whole client area is then painted anew.
    if (w->visible && !was_visible) {
      first_show = true;
      w->invalid = true;
      w->erase = true;
    }
    if (w->real) {
      Backend* b = GetBackend();
      // A shown window is minimised, not shown again: on a desktop that minimises by hiding
      // the window, showing it would undo the minimise (and the desktop's restore would then
      // find nothing to restore).
      if (!(w->minimized && was_visible)) b->SetVisible(w->visible);
      b->SetMinimized(w->minimized);
    }
    SyncSecondWindow(*w);
  }
  if (first_show) PaintSecondWindow(hwnd);
  // The size goes out before the activation, so a procedure that is being activated already knows
  // its client area.
  if (size_kind >= 0) SendSize(hwnd, static_cast<WPARAM>(size_kind));
  if (deactivate) SetActive(nullptr);
  if (activate) SetActive(hwnd);
  return was_visible ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  if (w->real) {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    GetBackend()->Raise();
  }
  // Windows outside the activation, hidden ones and minimised ones stay as they are, yet the call
  // still reports success.
  if (TakesPartInActivation(*w) && w->visible && !w->minimized) SetActive(hwnd);
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  WindowSystem& s = System();
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    old = s.focus_window;
  }
  // A request for no focus is ignored and only reports the present holder.
  if (hwnd == nullptr) return old;
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return nullptr;
  if (TakesPartInActivation(*w) && !w->minimized) {
    // For a window that can be active, taking the focus means being activated, with the messages
    // that brings. The others only have the focus recorded.
    SetActive(hwnd);
  } else {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.focus_window = hwnd;
  }
  return old;
}

HWND GetFocus() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(s.focus_window);
  // The focus is reported only to the thread that owns the window; GetActiveWindow keeps the same
  // rule.
  if (it == s.windows.end() || it->second->thread != std::this_thread::get_id()) return nullptr;
  return s.focus_window;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (w && TakesPartInActivation(*w) && !w->minimized) SetActive(hwnd);
  return old;
}

HWND GetActiveWindow() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.windows.find(s.active_window);
  if (it == s.windows.end() || it->second->thread != std::this_thread::get_id()) return nullptr;
  return s.active_window;
}

HWND GetForegroundWindow() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // Answers on any thread, and is null while a window of the player's own holds the activation.
  return s.active_window;
}

BOOL SetForegroundWindow(HWND hwnd) { return BringWindowToTop(hwnd); }

BOOL UpdateWindow(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  bool invalid;
  {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    invalid = w->invalid && w->visible;
  }
  // Paints at once on the calling thread, past the queue, and only if the window is both invalid
  // and visible.
  if (invalid) CallProc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL AnimateWindow(HWND hwnd, DWORD milliseconds, DWORD flags) {
  // No fade: shown or hidden at once.
  if (!FindWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, (flags & AW_HIDE) ? SW_HIDE : ((flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA));
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  return w && w->maximized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  return w && w->visible ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  w->invalid = true;
  // A request to erase stays until the next BeginPaint; a later call without it does not take it
  // back.
  if (erase) w->erase = true;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  w->invalid = false;
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w || paint == nullptr) return nullptr;
  bool erase;
  {
    std::lock_guard<std::recursive_mutex> guard(System().lock);
    erase = w->erase;
    // Cleared before WM_ERASEBKGND is sent, so a new request made during that message survives for
    // the next paint.
    w->erase = false;
    std::memset(paint, 0, sizeof(*paint));
    paint->rcPaint = RECT{0, 0, w->client_width, w->client_height};
  }
  if (erase) paint->fErase = CallProc(hwnd, WM_ERASEBKGND, 0, 0) == 0 ? TRUE : FALSE;
  return nullptr;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) { return ValidateRect(hwnd, nullptr); }

void InitCommonControls() {}

namespace platform {

bool OpenDisplay() {
  // Without a display this succeeds only if that kind of backend was asked for, not if it was
  // merely fallen back on.
  if (GetBackendKind() == BackendKind::kHeadless) return IsBackendKindAsked();
  return detail::GetBackend()->OpenDisplay();
}

void SetDesktopSizeForTest(int width, int height) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.desktop_width = width;
  s.desktop_height = height;
  // Keeps GetSystemMetrics from replacing the test's size with the real desktop's.
  s.desktop_size_set = true;
}

void SetDesktopBitsPerPixel(int bits) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.desktop_bits = bits;
}

int GetDesktopBitsPerPixel() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.desktop_bits;
}

int GetDesktopRefreshRate() { return 60; }

void SetSwapButtonsForTest(bool swapped) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.swap_buttons = swapped;
}

// A positive count makes that many calls fail, a negative one makes them fail until changed, and 0
// lifts the failure.
void FailCall(const std::string& name, int count) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (count == 0) {
    s.failures.erase(name);
  } else {
    s.failures[name] = count;
  }
}

bool ShouldFail(const char* name) {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  auto it = s.failures.find(name);
  if (it == s.failures.end()) return false;
  // With a count of 2 the first call leaves 1, the second reaches 0 and removes the entry, and the
  // third succeeds.
  if (it->second > 0 && --it->second == 0) s.failures.erase(it);
  return true;
}

// Returns copies taken under the lock, so the list is a snapshot and does not follow later
// changes.
std::vector<WindowInfoRecord> ListWindows() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  std::vector<WindowInfoRecord> out;
  for (auto& [h, w] : s.windows) {
    out.push_back(WindowInfoRecord{h, w->class_name, w->title, w->style, w->ex_style, w->rect, w->client_width,
                                   w->client_height, w->visible, w->minimized, w->maximized,
                                   (w->ex_style & WS_EX_TOPMOST) != 0, s.active_window == h, w->real, w->owner});
  }
  return out;
}

std::vector<std::string> GetListBoxLines(HWND hwnd) {
  std::shared_ptr<WindowObject> w = FindWindow(hwnd);
  if (!w) return {};
  std::lock_guard<std::recursive_mutex> guard(System().lock);
  return w->lines;
}

HWND GetRealWindow() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  return s.real_window;
}

// Clears windows, classes, queues and input without sending any message. The handle counter runs
// on, so handles from an earlier test do not become valid again.
void ResetWindowSystemForTest() {
  WindowSystem& s = System();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.backend && s.real_window != nullptr) s.backend->DestroyRealWindow();
  // Has to run while the windows are still in the table.
  HideAllSecondWindows();
  s.windows.clear();
  s.contexts.clear();
  s.queues.clear();
  s.classes.clear();
  // The built-in classes went with the others and must be put back.
  RegisterSystemClasses(s);
  s.real_window = nullptr;
  s.active_window = nullptr;
  s.active_within = false;
  s.focus_window = nullptr;
  s.desktop_width = 1920;
  s.desktop_height = 1080;
  s.desktop_size_set = false;
  s.desktop_bits = 32;
  s.swap_buttons = false;
  s.accepted_depths = {16, 32};
  s.mode_width = s.mode_height = s.mode_bits = 0;
  s.failures.clear();
  s.text_input_on = false;
  s.text_rect_set = s.text_rect_dirty = false;
  s.text_rect = RECT{};
  // Taken after the system lock and held to the end; code that needs both should keep this order
  // to avoid a deadlock.
  std::lock_guard<std::mutex> input(s.input_lock);
  std::memset(s.keys, 0, sizeof(s.keys));
  s.cursor = POINT{0, 0};
  s.mouse_window = nullptr;
  s.wheel_remainder = 0;
  s.script.clear();
  s.waits.clear();
  s.wait_failed = nullptr;
  s.script_loaded = true;  // tests queue their own lines
  s.answers.clear();
  s.boxes.clear();
  s.frame = 0;
  s.presented_since_pump = false;
}

}  // namespace platform
