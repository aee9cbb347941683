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
  for (int k = 0; k < width; ++k) {
    // Row 0 of the column on both sides; the put reaches a row by its absolute number.
    c.SetDestPosFor<Dst>(f.at.x + k, 0);
    c.SetSourcePosFor<Src>(f.sourceRect.left + k, 0);
    WalkNoiseSmearLine(random, w, height, [&](int start, int run) {
      const int sy = f.sourceRect.top + start + run / 2;
      if (sy < 0 || sy >= a.sourceHeight) return;
      int first, last;
      ClipNoiseSmearSpan(f.at.y + start, run, low, high, &first, &last);
      for (int dy = first; dy < last; ++dy) ZyamiZyami2PutPixel<Dst, Src>(c, 255, 0, dy, 0, sy);
    });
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
