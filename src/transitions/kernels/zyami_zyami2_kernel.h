// The vertical noise smear: the horizontal smear's run rule laid down the columns instead of
// along the rows. Columns are walked left to right; each is covered from up to w/2 rows above
// the clipped rectangle to below its bottom with runs that take the source pixel of the same
// column at their middle row. Rows outside the rectangle are written as far as the destination
// surface and the clip rectangle's top and bottom allow; columns outside it never are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "transitions/kernels/kernel_chain.h"
#include "transitions/kernels/kernel_random.h"
#include "transitions/kernels/noise_smear.h"
#include "transitions/kernels/zyami_zyami2_put_pixel.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Whether the byte ranges of two surfaces (first row, pitch, rows) meet.
inline bool SurfaceBytesMeet(const BYTE* a, int pitchA, int rowsA, const BYTE* b, int pitchB, int rowsB) {
  if (a == nullptr || b == nullptr || rowsA <= 0 || rowsB <= 0) return false;
  const auto range = [](const BYTE* p, int pitch, int rows, const BYTE** low, const BYTE** high) {
    const BYTE* last = p + static_cast<std::ptrdiff_t>(pitch) * (rows - 1);
    *low = std::min(p, last);
    *high = std::max(p, last) + (pitch < 0 ? -static_cast<std::ptrdiff_t>(pitch) : pitch);
  };
  const BYTE *aLow, *aHigh, *bLow, *bHigh;
  range(a, pitchA, rowsA, &aLow, &aHigh);
  range(b, pitchB, rowsB, &bLow, &bHigh);
  return aLow < bHigh && bLow < aHigh;
}

// Columns are walked in groups of this many: the generator walks them one after another as
// before and their runs are noted, then the group is written row by row, so a destination row
// is reached once a group rather than once a pixel. Each pixel is written once either way, so
// the picture is the same unless the source lies in the destination; then the columns are
// written as they are walked.
constexpr int kZyamiZyami2Group = 128;

// The loop over any generator: randomSource() yields an object with GetRandom(n), and is called
// only once the call is known to draw.
template <D3DFORMAT Dst, D3DFORMAT Src, class RandomSource>
bool ZyamiZyami2Loop(RandomSource&& randomSource, const KernelArgs& a) {
  KernelFrame f;
  if (const KernelStart start = BeginKernel(a, f); start != KernelStart::kDraw) {
    return start == KernelStart::kNothingToDraw;
  }
  auto& random = randomSource();
  BlendContext& c = f.context;
  const int w = NoiseSmearSpread(f.level);
  const int width = f.Width();
  const int height = f.Height();
  const int low = std::max(0, static_cast<int>(a.clipRect.top));
  const int high = std::min(a.destHeight, static_cast<int>(a.clipRect.bottom));
  const bool inPlace =
      SurfaceBytesMeet(a.destBits, a.destPitch, a.destHeight, a.sourceBits, a.sourcePitch, a.sourceHeight) ||
      SurfaceBytesMeet(a.destPlane, a.destPlanePitch, a.destHeight, a.sourceBits, a.sourcePitch, a.sourceHeight) ||
      SurfaceBytesMeet(a.destBits, a.destPitch, a.destHeight, a.sourcePlane, a.sourcePlanePitch, a.sourceHeight) ||
      SurfaceBytesMeet(a.destPlane, a.destPlanePitch, a.destHeight, a.sourcePlane, a.sourcePlanePitch,
                       a.sourceHeight);
  // Walks the next column's runs: put(dy, sy) for every destination row written and its source row.
  const auto walkColumn = [&](auto&& put) {
    WalkNoiseSmearLine(random, w, height, [&](int start, int run) {
      const int sy = f.sourceRect.top + start + run / 2;
      if (sy < 0 || sy >= a.sourceHeight) return;
      int first, last;
      ClipNoiseSmearSpan(f.at.y + start, run, low, high, &first, &last);
      for (int dy = first; dy < last; ++dy) put(dy, sy);
    });
  };
  if (inPlace || high <= low) {
    for (int k = 0; k < width; ++k) {
      // Row 0 of the column on both sides; the put reaches a row by its absolute number.
      c.SetDestPosFor<Dst>(f.at.x + k, 0);
      c.SetSourcePosFor<Src>(f.sourceRect.left + k, 0);
      walkColumn([&](int dy, int sy) { ZyamiZyami2PutPixel<Dst, Src>(c, 255, 0, dy, 0, sy); });
    }
    return true;
  }
  // The source row of each destination pixel of the group, -1 where none is written.
  constexpr int kGroup = kZyamiZyami2Group;
  bool plainCopy = false;
  if constexpr (Dst == Src && Dst == D3DFMT_X8R8G8B8) plainCopy = c.m_Mode == BlendMode_Opacity;
  std::vector<int> sourceRows(static_cast<std::size_t>(high - low) * kGroup);
  for (int k0 = 0; k0 < width; k0 += kGroup) {
    const int n = std::min(kGroup, width - k0);
    std::fill(sourceRows.begin(), sourceRows.end(), -1);
    for (int g = 0; g < n; ++g) {
      walkColumn([&](int dy, int sy) { sourceRows[static_cast<std::size_t>(dy - low) * kGroup + g] = sy; });
    }
    for (int dy = low; dy < high; ++dy) {
      const int* row = &sourceRows[static_cast<std::size_t>(dy - low) * kGroup];
      if (plainCopy) {
        // What the opaque write does between two formats without alpha: the source pixel as it
        // is, unless the colours already match.
        c.SetDestPosFor<Dst>(f.at.x + k0, dy);
        BYTE* dest = c.m_DestRow;
        const BYTE* source = c.m_SourceBits + static_cast<std::ptrdiff_t>(f.sourceRect.left + k0) * 4;
        for (int g = 0; g < n; ++g) {
          if (row[g] < 0) continue;
          DWORD pixel, there;
          std::memcpy(&pixel, source + static_cast<std::ptrdiff_t>(row[g]) * c.m_SourcePitch + g * 4, 4);
          std::memcpy(&there, dest + g * 4, 4);
          if (((pixel ^ there) & 0x00FFFFFFu) != 0) std::memcpy(dest + g * 4, &pixel, 4);
        }
        continue;
      }
      for (int g = 0; g < n; ++g) {
        if (row[g] < 0) continue;
        c.SetDestPosFor<Dst>(f.at.x + k0 + g, 0);
        c.SetSourcePosFor<Src>(f.sourceRect.left + k0 + g, 0);
        ZyamiZyami2PutPixel<Dst, Src>(c, 255, 0, dy, 0, row[g]);
      }
    }
  }
  return true;
}

struct ZyamiZyami2Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static bool Run(const KernelArgs& a) {
    return ZyamiZyami2Loop<Dst, Src>(KernelRandomSource<ZyamiZyami2Family, Dst, Src>{}, a);
  }
};

// The loop of one (destination, source) pair, with its own generator.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline constexpr TransitionKernelFn ZyamiZyami2Kernel =
    &TransitionKernel<ZyamiZyami2Family, Dst, Src>;

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
