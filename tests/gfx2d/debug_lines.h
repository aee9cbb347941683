// Whether the debug output holds a line with the given text (the platform keeps them for tests).
#pragma once

#include <string>

#include "platform/kernel/kernel.h"

inline bool DebugSaid(const char* fragment) {
  for (const std::string& line : platform::DebugOutputLines())
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}
