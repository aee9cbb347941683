// A 512-step 16.16 fixed-point sine table, filled before the program's entry runs.
#pragma once

#include <cstdint>

namespace LumoGameSDK4th::Base::Math {

class CSinTable {
 public:
  static constexpr int kSize = 512;
  // sin(2 pi i / 512) x 65536, truncated toward zero; i is taken modulo 512.
  static std::int32_t Entry(int i);
  // Angles in 1/512 turns.
  static float Sin(int a);
  static float Cos(int a);
};

float SinTableCos(int a);
float SinTableSin(int a);

}  // namespace LumoGameSDK4th::Base::Math
