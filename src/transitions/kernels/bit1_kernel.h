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

struct Bit1Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static bool Run(const KernelArgs& a) {
    return RevealKernel<Bit1ThresholdTable, Dst, Src>(a);
  }
};

// The loop of one (destination, source) pair.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline constexpr TransitionKernelFn Bit1Kernel = &TransitionKernel<Bit1Family, Dst, Src>;

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
