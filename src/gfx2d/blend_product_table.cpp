/*
 * Evaluates the product table at compile time and stores it cache-line aligned: t[128][128] is
 * 16384 / 255, cut to 64, and t[255][x] is x.
 */
#include "gfx2d/blend_product_table.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {
namespace {

constexpr std::array<BlendProductRow, 256> MakeBlendProductTable() {
  std::array<BlendProductRow, 256> t{};
  for (int a = 0; a < 256; ++a) {
    for (int x = 0; x < 256; ++x) t[a][x] = static_cast<BYTE>(a * x / 255);
  }
  return t;
}

}  // namespace

alignas(64) constinit const std::array<BlendProductRow, 256> BlendProductTable = MakeBlendProductTable();

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
