// The noise smear's shader path worked out in the test: the noise rows as the smear lays them
// out from a generator, and the texel the pixel shader shows at a pixel, in the shader's float
// steps (the picture's coordinate moved by k0 x (2 x noise - 1), kept inside the picture).
#pragma once

#include <cmath>
#include <vector>

#include "core/random.h"
#include "platform/kernel/win_types.h"

namespace transtest {

// 256 rows of n texels: each row a chain of ramps +j .. -j (j drawn below the amplitude, 0 a
// single neutral texel) entered after `skip` (drawn first) steps; ramp value k sets the red
// (rows) or green (columns) channel of 0x80808080 to 0x80 + k.
inline std::vector<DWORD> SmearNoiseRows(LumoGameSDK4th::Base::Math::CRandom& random, int n, int amplitude,
                                         bool green) {
  std::vector<DWORD> rows(static_cast<std::size_t>(n) * 256);
  const auto draw = [&] { return static_cast<int>(random.GetRandom(static_cast<std::uint32_t>(amplitude))); };
  for (int r = 0; r < 256; ++r) {
    DWORD* row = &rows[static_cast<std::size_t>(r) * n];
    int skip = draw();
    int i = 0;
    while (i < n) {
      const int j = draw();
      if (j == 0) {
        row[i++] = 0x80808080u;
        continue;
      }
      for (int k = j; k >= -j; --k) {
        if (i == n) break;
        if (skip > 0) {
          --skip;
        } else {
          const DWORD value = static_cast<DWORD>(0x80 + k);
          row[i++] = green ? (0x80800080u | (value << 8)) : (0x80008080u | (value << 16));
        }
      }
    }
  }
  return rows;
}

struct SmearConstants {
  float k0;        // c0
  float c1u, c1v;  // the picture's far edge
  float c3u, c3v;  // one texel
};

// The texel (column, row) of a W x H texture that the shader samples at (u, v) with the noise
// texel, point sampling with wrap or clamp addressing.
inline POINT SmearTexel(float u, float v, DWORD noise, const SmearConstants& c, int W, int H, bool wrap) {
  const float nr = static_cast<float>((noise >> 16) & 255) / 255.0f;
  const float ng = static_cast<float>((noise >> 8) & 255) / 255.0f;
  float U = c.k0 * (2.0f * nr - 1.0f) + u;
  float V = c.k0 * (2.0f * ng - 1.0f) + v;
  U = c.c1u - U >= 0.0f ? U : c.c1u - c.c3u;
  V = c.c1v - V >= 0.0f ? V : c.c1v - c.c3v;
  U = U >= 0.0f ? U : 0.0f;
  V = V >= 0.0f ? V : 0.0f;
  auto index = [wrap](float t, int size) {
    int i = static_cast<int>(std::floor(static_cast<double>(t) * size));
    if (wrap) return ((i % size) + size) % size;
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
  };
  return POINT{index(U, W), index(V, H)};
}

}  // namespace transtest
