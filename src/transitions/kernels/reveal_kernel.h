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
bool RevealKernel(const KernelArgs& a) {
  KernelFrame f;
  if (const KernelStart start = BeginKernel(a, f); start != KernelStart::kDraw) {
    return start == KernelStart::kNothingToDraw;
  }
  BlendContext& c = f.context;
  const DWORD mask = BuildRevealMask(Table, f.level);
  // The pattern is anchored at the point as passed, so clipping does not move it.
  int column = (f.at.x - a.x) & 3;
  int row = (f.at.y - a.y) & 3;
  c.SetDestPosFor<Dst>(f.at.x, f.at.y);
  c.SetSourcePosFor<Src>(f.sourceRect.left, f.sourceRect.top);
  const int height = f.Height();
  const int width = f.Width();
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
