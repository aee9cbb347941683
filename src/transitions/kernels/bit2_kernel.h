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

struct Bit2Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static bool Run(const KernelArgs& a) {
    return RevealKernel<Bit2ThresholdTable, Dst, Src>(a);
  }
};

// The loop of one (destination, source) pair.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline constexpr TransitionKernelFn Bit2Kernel = &TransitionKernel<Bit2Family, Dst, Src>;

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
