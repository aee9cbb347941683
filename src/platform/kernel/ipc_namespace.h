// The namespace of the named objects (shared blocks, named mutexes) of a process.
#pragma once

#include <cstdlib>
#include <string>

namespace platform {
// TAMSEL_IPC_NAMESPACE keeps the process's named objects apart from those of every other
// namespace (test programs give each process one of its own); without it, as in normal runs,
// names are shared by all processes of the user. Read at each use: a test may set it late.
inline std::string IpcNamespace() {
  const char* ns = std::getenv("TAMSEL_IPC_NAMESPACE");
  return ns != nullptr ? ns : "";
}
}  // namespace platform
