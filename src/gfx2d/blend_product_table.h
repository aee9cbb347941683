// The 256 x 256 product table behind every blend: t[a][x] = floor(a * x / 255). One table for
// the process, read-only, so blends on different threads share it without a lock.
#pragma once

#include <array>

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

using BlendProductRow = std::array<BYTE, 256>;

// Row-major: the byte at offset 256 * a + x is t[a][x]. Held as constant data, computed at
// build time: there is nothing for the start-up to build, and a blend can never see a zero
// table.
extern const std::array<BlendProductRow, 256> BlendProductTable;

// The product t[a][x] computed without the table (equal to it for a, x in 0..255); usable where
// the loops work on several channels at once.
constexpr DWORD BlendProduct(DWORD a, DWORD x) {
  const DWORD p = a * x;
  return (p + 1 + (p >> 8)) >> 8;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
