// The reveal loop shared by the ordered-dither and spiral transitions: source pixels are copied
// where the level has reached the threshold of the pixel's cell in a 4x4 pattern, and every other
// destination pixel (and its alpha-plane byte) is left alone. Only the threshold table differs
// between the two.
#pragma once

#include <array>

#include "transitions/kernels/kernel_chain.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

using RevealThresholdTable = std::array<int, 16>;

// A cell shows from its threshold minus this.
inline constexpr int kRevealOffset = 64;

// Cell i (4 * row + column) owns bits 2i and 2i + 1, both set when the cell is drawn.
constexpr DWORD BuildRevealMask(const RevealThresholdTable& table, int level) {
  DWORD mask = 0;
  for (int i = 0; i < 16; ++i) {
    if (level >= table[i] - kRevealOffset) mask |= 3u << (2 * i);
  }
  return mask;
}

template <const RevealThresholdTable& Table, D3DFORMAT Dst, D3DFORMAT Src>
bool RevealKernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
                  bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                  int destPlanePitch, int sourcePlanePitch, int level, int destWidth,
                  int destHeight, int sourceWidth, int sourceHeight, int x, int y,
                  RECT sourceRect, RECT clipRect) {
  if (!destBits || !sourceBits) return false;
  level = ClampTransitionLevel(level);
  POINT at{x, y};
  BlendContext c;
  if (!PrepareKernel(c, at, sourceRect, destBits, sourceBits, destPlane, sourcePlane, keyEnabled,
                     colorKey, destPitch, sourcePitch, destPlanePitch, sourcePlanePitch,
                     destWidth, destHeight, sourceWidth, sourceHeight, clipRect)) {
    return true;
  }
  const DWORD mask = BuildRevealMask(Table, level);
  // The pattern is anchored at the point as passed, so clipping does not move it.
  int column = (at.x - x) & 3;
  int row = (at.y - y) & 3;
  c.SetDestPosFor<Dst>(at.x, at.y);
  c.SetSourcePosFor<Src>(sourceRect.left, sourceRect.top);
  const int height = sourceRect.bottom - sourceRect.top;
  const int width = sourceRect.right - sourceRect.left;
  for (int k = 0; k < height; ++k) {
    for (int j = 0; j < width; ++j) {
      if (mask & (2u << (2 * (4 * row + column)))) BlendPixel<Dst, Src>(c, j, j, 255);
      // The column phase runs on across rows: a width that is not a multiple of 4 shifts the
      // next row's pattern.
      column = (column + 1) & 3;
    }
    AdvanceContextRows(c, 1);
    row = (row + 1) & 3;
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
