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
bool ZyamiZyami1Loop(RandomSource&& randomSource, const KernelArgs& a) {
  KernelFrame f;
  if (const KernelStart start = BeginKernel(a, f); start != KernelStart::kDraw) {
    return start == KernelStart::kNothingToDraw;
  }
  auto& random = randomSource();
  BlendContext& c = f.context;
  const int w = NoiseSmearSpread(f.level);
  // Pixels are addressed by their absolute column in the current rows.
  c.SetDestPosFor<Dst>(0, f.at.y);
  c.SetSourcePosFor<Src>(0, f.sourceRect.top);
  const int width = f.Width();
  const int height = f.Height();
  const int low = std::max(0, static_cast<int>(a.clipRect.left));
  const int high = std::min(a.destWidth, static_cast<int>(a.clipRect.right));
  for (int r = 0; r < height; ++r) {
    WalkNoiseSmearLine(random, w, width, [&](int start, int run) {
      const int sx = f.sourceRect.left + start + run / 2;
      if (sx < 0 || sx >= a.sourceWidth) return;
      int first, last;
      ClipNoiseSmearSpan(f.at.x + start, run, low, high, &first, &last);
      for (int dx = first; dx < last; ++dx) BlendPixel<Dst, Src>(c, dx, sx, 255);
    });
    AdvanceContextRows(c, 1);
  }
  return true;
}

struct ZyamiZyami1Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static bool Run(const KernelArgs& a) {
    return ZyamiZyami1Loop<Dst, Src>(KernelRandomSource<ZyamiZyami1Family, Dst, Src>{}, a);
  }
};

// The loop of one (destination, source) pair, with its own generator.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline constexpr TransitionKernelFn ZyamiZyami1Kernel =
    &TransitionKernel<ZyamiZyami1Family, Dst, Src>;

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
