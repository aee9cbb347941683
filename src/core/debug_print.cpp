/*
 * Formats printf-style text into a stack buffer and passes it to DebugWindowOutput; DebugTrace
 * asks IsDebugWindowEnabled first, so nothing is formatted while the window is disabled.
 */
#include "core/debug_print.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Auxiliary {

namespace {

void FormatAndOutput(const char* format, va_list args) {
  char buffer[2052];
  wvsprintfA(buffer, format, args);
  std::size_t n = std::strlen(buffer);
  // The length test comes first because an empty text would otherwise index the byte before the
  // buffer.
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
  if (!IsDebugWindowEnabled()) return;
  va_list args;
  va_start(args, format);
  FormatAndOutput(format, args);
  va_end(args);
}

// IsDebugWindowEnabled and DebugWindowOutput live with the debug window (debug_window.cpp).

}  // namespace LumoGameSDK4th::Base::Auxiliary
