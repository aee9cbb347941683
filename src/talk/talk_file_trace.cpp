/*
 * Formats a line and passes it to the debug print when the debug window or the DebugMode value
 * asks for it.
 */
#include "talk/talk_file_trace.h"

#include <cstdarg>
#include <cstdio>

#include "app/app_initializer.h"
#include "core/debug_print.h"

namespace LumoGameSDK4th::GameLibrary {

bool IsTalkFileTraceOn() {
  return Base::Auxiliary::IsDebugWindowEnabled() || Base::AppFrame::GetInitializerInt("DebugMode") != 0;
}

void TalkFileTrace(const char* format, ...) {
  if (!IsTalkFileTraceOn()) return;
  char line[1025];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // Text is cut at 1024 bytes; "%s" keeps percent signs in it from being read as a format.
  Base::Auxiliary::DebugPrint("%s", line);
}

}  // namespace LumoGameSDK4th::GameLibrary
