#include "core/debug_print.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Auxiliary {

namespace {
std::atomic<bool> g_window_enabled{false};

void FormatAndOutput(const char* format, va_list args) {
  char buffer[2052];
  wvsprintfA(buffer, format, args);
  std::size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') buffer[n - 1] = '\0';
  DebugWindowOutput(buffer);
}
}  // namespace

void DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatAndOutput(format, args);
  va_end(args);
}

void DebugTrace(const char* format, ...) {
  if (!g_window_enabled.load()) return;
  va_list args;
  va_start(args, format);
  FormatAndOutput(format, args);
  va_end(args);
}

bool IsDebugWindowEnabled() { return g_window_enabled.load(); }

void DebugWindowOutput(const char* text) {
  // The debug window and the log file take these lines once they exist.
  std::string line = text != nullptr ? text : "";
  line += "\r\n";
  OutputDebugStringA(line.c_str());
}

}  // namespace LumoGameSDK4th::Base::Auxiliary
