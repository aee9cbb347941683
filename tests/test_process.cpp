// Linked into every test program, so that a program run by hand behaves as under CTest:
// - the process names its shared blocks and named mutexes in a namespace of its own, so test
//   programs running side by side (and a player the user runs) never meet each other's objects;
// - without TAMSEL_BACKEND it takes the headless backend (the tests that need a real window
//   choose the sdl backend themselves), so a display in the environment changes nothing.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
const bool g_test_process_set = [] {
  const std::string ns = "test-" + std::to_string(getpid());
  return setenv("TAMSEL_IPC_NAMESPACE", ns.c_str(), 1) == 0 && setenv("TAMSEL_BACKEND", "headless", 0) == 0;
}();
}  // namespace
