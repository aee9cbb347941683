// The program entry: the process is prepared for the game (display, command line), then the
// game's entry runs it (src/game/my_app_base.cpp).
#include <cstdint>
#include <cstdio>

#include "game/my_app_base.h"
#include "platform/dsound/dsound.h"
#include "platform/kernel/process.h"
#include "platform/window/backend.h"

// Before any initialiser of the program opens a file: one started with its error output closed
// would otherwise write every later line into whatever took that number (its display
// connection, for one).
__attribute__((constructor(101))) static void KeepStandardDescriptorsOpen() {
  platform::OpenClosedStandardDescriptors();
}

int main(int argc, char** argv) {
  // Without a display the player would run unseen until killed: only a run that asked for no
  // window goes on.
  if (!platform::OpenDisplay()) {
    std::fputs("no display: set DISPLAY, or TAMSEL_BACKEND=headless for a run without a window\n", stderr);
    return 1;
  }
  platform::SetCommandLineFromArgs(argc, argv);
  // The headless mix is kept for tests that read it; here it would only grow with the run.
  platform::SetSoundCapture(false);
  // The command line after the program path, as the entry receives it.
  LPSTR all = GetCommandLineA();
  LPSTR rest = all;
  if (*rest == '"') {
    ++rest;
    while (*rest != '\0' && *rest != '"') ++rest;
    if (*rest == '"') ++rest;
  } else {
    while (*rest != '\0' && *rest != ' ') ++rest;
  }
  while (*rest == ' ') ++rest;
  return GameWinMain(reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)), nullptr, rest, SW_SHOWNORMAL);
}
