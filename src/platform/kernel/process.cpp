/*
 * Keeps one process-wide command line that SetCommandLineFromArgs builds and GetCommandLineA hands
 * out, and fills closed standard descriptors. The setters and the getter share one string under
 * one lock. The getter returns a pointer into that string, so it holds until a setter next runs.
 */
#include "platform/kernel/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/text_encoding.h"

namespace {
std::mutex g_command_line_lock;
std::string* g_command_line = new std::string;  // outlives every static that asks for it

std::string Quoted(const std::string& s) {
  if (s.find_first_of(" \t") == std::string::npos) return s;
  return "\"" + s + "\"";
}
}  // namespace

LPSTR GetCommandLineA() {
  std::lock_guard<std::mutex> guard(g_command_line_lock);
  return g_command_line->data();
}

namespace platform {

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int null = open("/dev/null", O_RDWR);
    // With 0 closed, open returns 0 itself, which must stay open to fill the gap; only a higher
    // number is moved down to fd.
    if (null > fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

void SetCommandLineFromArgs(int argc, char** argv) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string line = Quoted(path);
  for (int i = 1; i < argc; ++i) {
    line += ' ';
    line += Quoted(Utf8ToSjis(argv[i] != nullptr ? argv[i] : ""));
  }
  std::lock_guard<std::mutex> guard(g_command_line_lock);
  *g_command_line = line;
}

void SetCommandLineForTest(const char* text) {
  std::lock_guard<std::mutex> guard(g_command_line_lock);
  *g_command_line = text != nullptr ? text : "";
}

}  // namespace platform

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
