// The level arithmetic of the talk sounds: percents multiplied and divided left to right in
// integers, as the settings give them. Worked in 64 bits and clamped to 32, so that values
// from a damaged configuration cannot overflow; the sound clamps its level to 0..1000.
#pragma once

#include <algorithm>
#include <cstdint>

namespace LumoGameSDK4th::GameLibrary {

inline int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// a x b / 100.
inline int32_t PercentOf(int64_t a, int64_t b) { return ClampToInt32(a * b / 100); }

// The sound level of a volume in percent (x 10).
inline int32_t LevelOfPercent(int64_t percent) { return ClampToInt32(percent * 10); }

}  // namespace LumoGameSDK4th::GameLibrary
