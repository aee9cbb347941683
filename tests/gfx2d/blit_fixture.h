// Raw pixel buffers and blit geometry shared by the copy and blend tests.
#pragma once

#include <random>
#include <vector>

#include "gfx2d/pixel_format.h"
#include "pixel_oracle.h"

namespace gfx2d_test {

namespace o = gfx2d_oracle;

// A raw buffer with padded rows and an optional plane.
struct Buffer {
  D3DFORMAT format;
  int width, height, pitch, planePitch;
  std::vector<BYTE> pixels, plane;
  Buffer(D3DFORMAT f, int w, int h, bool withPlane, std::mt19937& rng)
      : format(f), width(w), height(h) {
    pitch = w * o::Desc(f).bytes + 5;
    planePitch = withPlane ? w + 3 : 0;
    pixels.resize(static_cast<size_t>(pitch * h));
    for (BYTE& b : pixels) b = static_cast<BYTE>(rng());
    if (withPlane) {
      plane.resize(static_cast<size_t>(planePitch * h));
      // Mostly the interesting plane values 0, 128 and 255.
      const BYTE specials[] = {0, 128, 255, 1, 254};
      for (BYTE& b : plane) b = (rng() % 3) ? specials[rng() % 5] : static_cast<BYTE>(rng());
    }
  }
  BYTE* Pixel(int x, int y) { return pixels.data() + y * pitch + x * o::Desc(format).bytes; }
  BYTE* PlaneAt(int x, int y) { return plane.empty() ? nullptr : plane.data() + y * planePitch + x; }
  BYTE* PlaneBits() { return plane.empty() ? nullptr : plane.data(); }
};

struct Geometry {
  int x, y;
  RECT source, clip;
};

// Visits the destination pixels a blit writes, found by testing each one against every bound
// (independent of the clip code).
template <class F>
void ForEachWritten(const Buffer& d, const Buffer& s, const Geometry& g, F&& f) {
  for (int dy = 0; dy < d.height; ++dy) {
    for (int dx = 0; dx < d.width; ++dx) {
      const int sx = dx - g.x + g.source.left, sy = dy - g.y + g.source.top;
      if (dx < g.clip.left || dx >= g.clip.right || dy < g.clip.top || dy >= g.clip.bottom) continue;
      if (sx < g.source.left || sx >= g.source.right || sy < g.source.top || sy >= g.source.bottom) continue;
      if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
      f(dx, dy, sx, sy);
    }
  }
}

}  // namespace gfx2d_test
