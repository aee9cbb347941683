// Kept out of batched builds: Xlib's macros (None, Bool, Status, True, ...) would reach the
// window component's other sources.
#include "platform/window/x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::detail {

namespace {

std::atomic<bool> g_failed{false};
std::atomic<XID> g_game_window{0};
std::atomic<bool> g_game_window_gone{false};
pid_t g_process = 0;  // the process that took over the handlers

std::atomic<XID> g_foreign_gone{0};  // the last window of another program found gone

// Whether `resource` was made on the connection `display`: ids come from the range the server
// gave the connection at its start.
bool MadeHere(Display* display, XID resource) {
  const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
  return setup != nullptr && (resource & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Requests SDL expects to fail are caught by its own handlers; any other is a display that no
// longer holds what the game shows. One refused on the game's window means another program
// destroyed it: the game never asks anything of it after destroying it itself. A window of
// another program (the one that held the focus a moment ago, a drag's source) may go between
// any two of the game's requests about it: such a refusal only says that it is gone.
int OnError(Display* display, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) && !MadeHere(display, error->resourceid)) {
    g_foreign_gone = error->resourceid;
    return 0;
  }
  const XID window = g_game_window.load();
  if (window != 0 && error->resourceid == window && !g_failed.load()) g_game_window_gone = true;
  if (!g_failed.exchange(true) && !g_game_window_gone.load()) {
    std::fprintf(stderr, "display: the X server refused a request (error %d, request %d.%d, resource 0x%lx)\n",
                 static_cast<int>(error->error_code), static_cast<int>(error->request_code),
                 static_cast<int>(error->minor_code), error->resourceid);
  }
  return 0;
}

int OnConnectionLost(Display*) {
  // A copy of the process that shows the system's message box from a connection of its own
  // (SDL forks one) ends at once: the program's finalisers there would wait for ever for
  // threads that only the original has.
  if (getpid() != g_process) _exit(1);
  if (!g_failed.exchange(true)) std::fprintf(stderr, "display: the connection to the X server was lost\n");
  return 0;
}

thread_local sigjmp_buf* t_landing = nullptr;

// Xlib took the display's lock for the exit it expected; left held, the first library to close
// its part of the display at the process's end would wait for it for ever. The call that met
// the loss is then left (see CallVideo); outside one, returning leaves the connection marked
// dead.
void KeepRunning(Display* display, void*) {
  XUnlockDisplay(display);
  if (t_landing != nullptr) siglongjmp(*t_landing, 1);
}

// Runs after the destructors of what the program made once the display was opened (the log
// among them), and before the libraries' own finalisers: on a lost display those wait for
// ever for the connection's lock, so the process ends here.
void EndBeforeTheLibrariesFinalisers(int status, void*) {
  if (!g_failed.load()) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

// The X display and window of an SDL window; false for one of another video driver.
bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void WatchX11Failures() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_process = getpid();
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnConnectionLost);
    on_exit(EndBeforeTheLibrariesFinalisers, nullptr);
  });
}

void WatchX11Connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  XSetIOErrorExitHandler(info.info.x11.display, KeepRunning, nullptr);
  g_game_window = info.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11SizeTaken(SDL_Window* window, const SDL_Event& event, int& width, int& height) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != ConfigureNotify || x.xconfigure.send_event) return false;
  SDL_SysWMinfo info;
  if (!X11Info(window, info) || x.xconfigure.window != info.info.x11.window) return false;
  width = x.xconfigure.width;
  height = x.xconfigure.height;
  return true;
}

void ForgetX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (X11Info(window, info) && g_game_window.load() == info.info.x11.window) g_game_window = 0;
}

void MarkX11Dialog(SDL_Window* box, SDL_Window* owner) {
  SDL_SysWMinfo b;
  SDL_SysWMinfo o;
  if (!X11Info(box, b) || !X11Info(owner, o)) return;
  Display* display = b.info.x11.display;
  XSetTransientForHint(display, b.info.x11.window, o.info.x11.window);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, b.info.x11.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
}

namespace {
// The window a window manager names as its own (_NET_SUPPORTING_WM_CHECK), or 0.
Window ManagersOwnWindow(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window own = 0;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && items == 1)
    own = *reinterpret_cast<const Window*>(data);
  if (data != nullptr) XFree(data);
  return own;
}

Bool IsMapNotifyOf(Display*, XEvent* event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}
}  // namespace

FocusHolder X11FocusHolder(SDL_Window* const* windows, int count) {
  SDL_SysWMinfo game;
  if (count <= 0 || !X11Info(windows[0], game)) return FocusHolder::kOther;
  Display* display = game.info.x11.display;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(display)) return FocusHolder::kNobody;
  for (int i = 0; i < count; ++i) {
    SDL_SysWMinfo info;
    if (X11Info(windows[i], info) && info.info.x11.window == focus) return FocusHolder::kOwn;
  }
  Window owner = 0;
  g_foreign_gone = 0;
  if (XGetTransientForHint(display, focus, &owner) && owner == game.info.x11.window) return FocusHolder::kOwn;
  // Gone since the focus was read: the focus is passing on, to no window for a moment.
  if (g_foreign_gone.load() == focus) return FocusHolder::kNobody;
  // The window manager's own window, where one (openbox) parks the focus for a moment while it
  // hands the focus on, is no program's either.
  return focus == ManagersOwnWindow(display) ? FocusHolder::kNobody : FocusHolder::kOther;
}

bool MapX11Window(SDL_Window* window, int wait_ms) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return true;
  Display* display = info.info.x11.display;
  Window xwindow = info.info.x11.window;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes)) return false;
  if (attributes.map_state != IsUnmapped) return true;
  XMapRaised(display, xwindow);
  // One round trip: a server without a window manager has mapped it by then.
  XSync(display, False);
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::max(0, wait_ms));
  for (;;) {
    XEvent event;
    // Taken off the queue, as SDL's own show does: the window is known as shown by it.
    if (XCheckIfEvent(display, &event, IsMapNotifyOf, reinterpret_cast<XPointer>(&xwindow))) return true;
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) return false;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(std::min<Uint64>(deadline - now, 20)));
    XEventsQueued(display, QueuedAfterReading);
  }
}

void CheckX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  XWindowAttributes attributes;
  if (X11Info(window, info)) XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
}

bool X11Failed() { return g_failed.load(); }

const char* X11FailureCause() {
  return g_game_window_gone.load() ? "the game's window was destroyed by another program" : nullptr;
}

void FollowRealWindowSize(SDL_Window* window, int& width, int& height) {
  SDL_GetWindowSize(window, &width, &height);
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  XWindowAttributes real;
  if (!XGetWindowAttributes(display, xwindow, &real) || (real.width == width && real.height == height)) return;
  // SDL takes a window's size from a configure notice that differs from the last one it saw,
  // and the last one it saw may well hold the real size already (a refusal changes nothing):
  // told its own size first, then the real one, it takes the real one. Sent as a window
  // manager sends such notices, with the place counted from the screen's corner.
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display, xwindow, real.root, 0, 0, &x, &y, &child);
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  XConfigureEvent& notice = event.xconfigure;
  notice.type = ConfigureNotify;
  notice.display = display;
  notice.event = xwindow;
  notice.window = xwindow;
  notice.x = x - real.border_width;
  notice.y = y - real.border_width;
  notice.border_width = real.border_width;
  notice.above = 0;
  notice.override_redirect = real.override_redirect;
  for (const int step : {0, 1}) {
    notice.width = step == 0 ? width : real.width;
    notice.height = step == 0 ? height : real.height;
    XSendEvent(display, xwindow, False, StructureNotifyMask, &event);
  }
  XFlush(display);
  width = real.width;
  height = real.height;
}

sigjmp_buf*& VideoLanding() { return t_landing; }

}  // namespace platform::detail
