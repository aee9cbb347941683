// The vertical noise smear: the horizontal smear's run rule laid down the columns instead of
// along the rows. Columns are walked left to right; each is covered from up to w/2 rows above
// the clipped rectangle to below its bottom with runs that take the source pixel of the same
// column at their middle row. Rows outside the rectangle are written as far as the destination
// surface and the clip rectangle's top and bottom allow; columns outside it never are.
#pragma once

#include "transitions/kernels/kernel_chain.h"
#include "transitions/kernels/kernel_random.h"
#include "transitions/kernels/noise_smear.h"
#include "transitions/kernels/zyami_zyami2_put_pixel.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// The loop over any generator: randomSource() yields an object with GetRandom(n), and is called
// only once the call is known to draw.
template <D3DFORMAT Dst, D3DFORMAT Src, class RandomSource>
bool ZyamiZyami2Loop(RandomSource&& randomSource, BYTE* destBits, const BYTE* sourceBits,
                     BYTE* destPlane, const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey,
                     int destPitch, int sourcePitch, int destPlanePitch, int sourcePlanePitch,
                     int level, int destWidth, int destHeight, int sourceWidth, int sourceHeight,
                     int x, int y, RECT sourceRect, RECT clipRect) {
  if (!destBits || !sourceBits) return false;
  level = ClampTransitionLevel(level);
  const int w = NoiseSmearSpread(level);
  POINT at{x, y};
  BlendContext c;
  if (!PrepareKernel(c, at, sourceRect, destBits, sourceBits, destPlane, sourcePlane, keyEnabled,
                     colorKey, destPitch, sourcePitch, destPlanePitch, sourcePlanePitch,
                     destWidth, destHeight, sourceWidth, sourceHeight, clipRect)) {
    return true;
  }
  auto& random = randomSource();
  const int width = sourceRect.right - sourceRect.left;
  const int height = sourceRect.bottom - sourceRect.top;
  const int low = std::max(0, static_cast<int>(clipRect.top));
  const int high = std::min(destHeight, static_cast<int>(clipRect.bottom));
  for (int k = 0; k < width; ++k) {
    // Row 0 of the column on both sides; the put reaches a row by its absolute number.
    c.SetDestPosFor<Dst>(at.x + k, 0);
    c.SetSourcePosFor<Src>(sourceRect.left + k, 0);
    WalkNoiseSmearLine(random, w, height, [&](int start, int run) {
      const int sy = sourceRect.top + start + run / 2;
      if (sy < 0 || sy >= sourceHeight) return;
      int first, last;
      ClipNoiseSmearSpan(at.y + start, run, low, high, &first, &last);
      for (int dy = first; dy < last; ++dy) ZyamiZyami2PutPixel<Dst, Src>(c, 255, 0, dy, 0, sy);
    });
  }
  return true;
}

struct ZyamiZyami2Family;

template <D3DFORMAT Dst, D3DFORMAT Src>
bool ZyamiZyami2Kernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane,
                       const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey, int destPitch,
                       int sourcePitch, int destPlanePitch, int sourcePlanePitch, int level,
                       int destWidth, int destHeight, int sourceWidth, int sourceHeight, int x,
                       int y, RECT sourceRect, RECT clipRect) {
  return ZyamiZyami2Loop<Dst, Src>(
      KernelRandomSource<ZyamiZyami2Family, Dst, Src>{}, destBits, sourceBits, destPlane,
      sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch, destPlanePitch, sourcePlanePitch,
      level, destWidth, destHeight, sourceWidth, sourceHeight, x, y, sourceRect, clipRect);
}

struct ZyamiZyami2Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static constexpr TransitionKernelFn Kernel = &ZyamiZyami2Kernel<Dst, Src>;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
