#pragma once

namespace objectstest {

// Sends a press and a release of each lower-case letter to the sdl backend's X11 window, as
// the X server delivers typed keys. False when there is no such window.
bool TypeIntoSdlWindow(const char* letters);

}  // namespace objectstest
