// One command of a compiled ADV script as the player keeps it in memory.
#pragma once

#include <cstdint>
#include <string>

#include "talk/adv_script_format.h"

namespace LumoGameSDK4th::GameLibrary {

// A new record has every number 0 and every string empty; copies take every field.
struct SCRIPT_COMMAND {
  uint32_t opcode = 0;
  int32_t params[advscript::kParamCount] = {};
  std::string strings[advscript::kStringCount];
  uint32_t nextId = 0;
  uint32_t jumpIds[advscript::kJumpCount] = {};
  uint32_t reservedA = 0;
  uint32_t reservedB = 0;
  std::string text;
  uint32_t id = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
