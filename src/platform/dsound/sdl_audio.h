// The sdl backend's sound output: SDL audio pulls the mixer's output from its own thread.
#pragma once

namespace platform::dsound {
// Opens the default output at 44.1 kHz, 16-bit stereo; false (and a debugger line) when
// SDL has no usable output, in which case the clock drives the mixer as in headless runs.
bool OpenSdlOutput();
void CloseSdlOutput();
}  // namespace platform::dsound
