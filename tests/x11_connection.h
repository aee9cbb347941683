// A test's own connection to an X display, as another program of the desktop has one: the
// player makes and destroys windows while the test reads the window tree and their properties.
#pragma once

#include <X11/Xlib.h>

namespace testx11 {

// Opens the display `name` (nullptr: $DISPLAY); nullptr when it cannot be opened. An error a
// request of this connection meets is kept on it, never handed to the process's error handler:
// Xlib's own ends the process (and a test process that ends so leaves its case unreported),
// and a game run in the test process has its own, which would take it for its display failing.
// A request on a window that went meanwhile fails as one on a window that is not there.
Display* Connect(const char* name);

// The code of the last error a request of a connection that Connect opened met since the last
// call (BadWindow, BadAccess, ...); 0 for none.
int TakeError(Display* display);

}  // namespace testx11
