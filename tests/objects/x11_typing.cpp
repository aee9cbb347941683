// Key presses sent to the sdl backend's window through Xlib, apart from the test itself: the
// X11 headers define names (None, Bool) that clash with GoogleTest's.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <initializer_list>

#include "x11_typing.h"

namespace objectstest {

namespace {
SDL_Window* TheSdlWindow() {
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}
}  // namespace

bool TypeIntoSdlWindow(const char* letters) {
  SDL_Window* window = TheSdlWindow();
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  Display* display = wm.info.x11.display;
  XKeyEvent key{};
  key.display = display;
  key.window = wm.info.x11.window;
  key.root = DefaultRootWindow(display);
  key.subwindow = None;
  key.time = CurrentTime;
  key.x = key.y = key.x_root = key.y_root = 1;
  key.same_screen = True;
  for (const char* c = letters; *c != '\0'; ++c) {
    const char name[2] = {*c, '\0'};
    key.keycode = XKeysymToKeycode(display, XStringToKeysym(name));
    for (int type : {KeyPress, KeyRelease}) {
      key.type = type;
      XEvent event{};
      event.xkey = key;
      XSendEvent(display, key.window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
  }
  XFlush(display);
  return true;
}

}  // namespace objectstest
