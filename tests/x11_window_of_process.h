// Finding a program's window on an X display as another client of it sees it (tests that act
// on the player's windows from outside, as a window manager or another program would).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/types.h>

// The top-level window of process `pid` with the given size (players of other tests may share
// the display and the title), or 0.
inline Window WindowOfProcess(Display* display, pid_t pid, int width, int height) {
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == 0 || !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        items == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.width == width &&
          attributes.height == height)
        found = children[i];
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}
