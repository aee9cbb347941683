// Finding a program's window on an X display as another client of it sees it (tests that act
// on the player's windows from outside, as a window manager or another program would).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/types.h>

// The top-level window of process `pid` with the given size (players of other tests may share
// the display and the title), or 0; with a width of 0, its first shown window of any size (a
// window manager may keep a size of its own for it). Under a window manager that frames its
// windows the client window stands inside the frame, so windows that belong to no process are
// looked into.
inline Window WindowOfProcess(Display* display, pid_t pid, int width, int height, Window parent_window = 0,
                              int depth = 0) {
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (parent_window == 0) parent_window = DefaultRootWindow(display);
  if (pid_atom == 0 || !XQueryTree(display, parent_window, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool owned = XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                                          &items, &after, &data) == Success &&
                       items == 1 && format == 32;
    if (owned && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, children[i], &attributes) &&
          (width == 0 ? attributes.map_state == IsViewable
                      : attributes.width == width && attributes.height == height))
        found = children[i];
    } else if (!owned && depth < 3) {
      found = WindowOfProcess(display, pid, width, height, children[i], depth + 1);
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}
