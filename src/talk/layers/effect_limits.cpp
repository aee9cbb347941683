/*
 * Pulls a number back to the nearer end of its allowed range and leaves a debug line when it had
 * to.
 */
#include "talk/layers/effect_limits.h"

#include "core/debug_print.h"

namespace LumoGameSDK4th::GameLibrary {

int32_t LimitEffectValue(const char* what, int32_t value, int32_t low, int32_t high) {
  if (value >= low && value <= high) return value;
  const int32_t limited = value < low ? low : high;
  Base::Auxiliary::DebugPrint("%s が範囲外です : %d -> %d", what, value, limited);
  return limited;
}

}  // namespace LumoGameSDK4th::GameLibrary
