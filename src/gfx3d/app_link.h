// What the Direct3D layer asks of the application frame: the window of the calling thread's
// application and whether that window may reset its device now.
#pragma once

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The window handle of the calling thread's application, null when it has none.
HWND CurrentWindowKey();
// True when the calling thread's application has a window that is the active window, is not
// minimised and whose handle is not iconic.
bool CurrentWindowCanReset();
// The Windows version code of the system utilities (13: any later version).
int WindowsVersionCode();

// Tests that run without an application frame: every thread then sees this window, and
// canReset answers CurrentWindowCanReset. A null window ends the override.
void SetCurrentWindowForTest(HWND window, bool canReset = true);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
