// Linked into every test program: the process names its shared blocks and named mutexes in a
// namespace of its own, so test programs running side by side (and a player the user runs)
// never meet each other's objects.
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
const bool g_ipc_namespace_set = [] {
  const std::string ns = "test-" + std::to_string(getpid());
  return setenv("TAMSEL_IPC_NAMESPACE", ns.c_str(), 1) == 0;
}();
}  // namespace
