// The ordered-dither reveal: two cells of a 4x4 pattern open for every 128 steps of the level.
#pragma once

#include "transitions/kernels/reveal_kernel.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

inline constexpr RevealThresholdTable Bit1ThresholdTable = {
    256, 640, 128, 768,   //
    896, 512, 1024, 384,  //
    128, 768, 256, 640,   //
    1024, 384, 896, 512,
};

template <D3DFORMAT Dst, D3DFORMAT Src>
bool Bit1Kernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
                bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                int destPlanePitch, int sourcePlanePitch, int level, int destWidth,
                int destHeight, int sourceWidth, int sourceHeight, int x, int y, RECT sourceRect,
                RECT clipRect) {
  return RevealKernel<Bit1ThresholdTable, Dst, Src>(
      destBits, sourceBits, destPlane, sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch,
      destPlanePitch, sourcePlanePitch, level, destWidth, destHeight, sourceWidth, sourceHeight,
      x, y, sourceRect, clipRect);
}

struct Bit1Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static constexpr TransitionKernelFn Kernel = &Bit1Kernel<Dst, Src>;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
