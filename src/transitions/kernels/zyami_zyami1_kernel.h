// The horizontal noise smear: every row of the clipped rectangle is torn into runs of random
// length (noise_smear.h) and each run is filled with the source pixel of the same row at its
// middle column. Runs reach past the rectangle's left and right edges as far as the destination
// surface and the clip rectangle's left and right allow, and may read source columns outside
// the rectangle that lie inside the source surface; rows outside the rectangle are never written.
#pragma once

#include "transitions/kernels/kernel_chain.h"
#include "transitions/kernels/kernel_random.h"
#include "transitions/kernels/noise_smear.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// The loop over any generator: randomSource() yields an object with GetRandom(n), and is called
// only once the call is known to draw.
template <D3DFORMAT Dst, D3DFORMAT Src, class RandomSource>
bool ZyamiZyami1Loop(RandomSource&& randomSource, BYTE* destBits, const BYTE* sourceBits,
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
  // Pixels are addressed by their absolute column in the current rows.
  c.SetDestPosFor<Dst>(0, at.y);
  c.SetSourcePosFor<Src>(0, sourceRect.top);
  const int width = sourceRect.right - sourceRect.left;
  const int height = sourceRect.bottom - sourceRect.top;
  const int low = std::max(0, static_cast<int>(clipRect.left));
  const int high = std::min(destWidth, static_cast<int>(clipRect.right));
  for (int r = 0; r < height; ++r) {
    WalkNoiseSmearLine(random, w, width, [&](int start, int run) {
      const int sx = sourceRect.left + start + run / 2;
      if (sx < 0 || sx >= sourceWidth) return;
      int first, last;
      ClipNoiseSmearSpan(at.x + start, run, low, high, &first, &last);
      for (int dx = first; dx < last; ++dx) BlendPixel<Dst, Src>(c, dx, sx, 255);
    });
    AdvanceContextRows(c, 1);
  }
  return true;
}

struct ZyamiZyami1Family;

template <D3DFORMAT Dst, D3DFORMAT Src>
bool ZyamiZyami1Kernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane,
                       const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey, int destPitch,
                       int sourcePitch, int destPlanePitch, int sourcePlanePitch, int level,
                       int destWidth, int destHeight, int sourceWidth, int sourceHeight, int x,
                       int y, RECT sourceRect, RECT clipRect) {
  return ZyamiZyami1Loop<Dst, Src>(
      KernelRandomSource<ZyamiZyami1Family, Dst, Src>{}, destBits, sourceBits, destPlane,
      sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch, destPlanePitch, sourcePlanePitch,
      level, destWidth, destHeight, sourceWidth, sourceHeight, x, y, sourceRect, clipRect);
}

struct ZyamiZyami1Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static constexpr TransitionKernelFn Kernel = &ZyamiZyami1Kernel<Dst, Src>;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
