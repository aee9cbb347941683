// The spiral reveal: one cell of a 4x4 pattern opens for every 64 steps of the level, clockwise
// from the top-left cell inwards. The top-left cell shows at every level.
#pragma once

#include "transitions/kernels/reveal_kernel.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

inline constexpr RevealThresholdTable Bit2ThresholdTable = {
    64,  128,  192, 256,  //
    768, 832,  896, 320,  //
    704, 1024, 960, 384,  //
    640, 576,  512, 448,
};

template <D3DFORMAT Dst, D3DFORMAT Src>
bool Bit2Kernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
                bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                int destPlanePitch, int sourcePlanePitch, int level, int destWidth,
                int destHeight, int sourceWidth, int sourceHeight, int x, int y, RECT sourceRect,
                RECT clipRect) {
  return RevealKernel<Bit2ThresholdTable, Dst, Src>(
      destBits, sourceBits, destPlane, sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch,
      destPlanePitch, sourcePlanePitch, level, destWidth, destHeight, sourceWidth, sourceHeight,
      x, y, sourceRect, clipRect);
}

struct Bit2Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static constexpr TransitionKernelFn Kernel = &Bit2Kernel<Dst, Src>;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
