// The random-block reveal: the clipped area is cut into 4x4 blocks from its top-left corner
// (narrower blocks at the right edge, shorter ones at the bottom) and each block is copied when
// the low ten bits of a fresh random number are at most the level. One number is drawn per block
// whatever the level, so from 1023 on every block is copied and the share below follows
// (level + 1) / 1024. Nothing carries over between calls but the loop's generator.
#pragma once

#include "transitions/kernels/bit3_block_copy.h"
#include "transitions/kernels/kernel_chain.h"
#include "transitions/kernels/kernel_random.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

inline constexpr int kBit3BlockSize = 4;

// The loop over any generator: randomSource() yields an object with GenRand(), and is called
// only once the call is known to draw.
template <D3DFORMAT Dst, D3DFORMAT Src, class RandomSource>
bool Bit3Loop(RandomSource&& randomSource, const KernelArgs& a) {
  KernelFrame f;
  if (const KernelStart start = BeginKernel(a, f); start != KernelStart::kDraw) {
    return start == KernelStart::kNothingToDraw;
  }
  auto& random = randomSource();
  BlendContext& c = f.context;
  const int level = f.level;
  const int width = f.Width();
  const int height = f.Height();
  const int fullWidth = width & ~(kBit3BlockSize - 1);
  const int restWidth = width & (kBit3BlockSize - 1);
  const int fullHeight = height & ~(kBit3BlockSize - 1);
  const int restHeight = height & (kBit3BlockSize - 1);
  // The grid starts at the clipped corner, not at the point passed in.
  c.SetDestPosFor<Dst>(f.at.x, f.at.y);
  c.SetSourcePosFor<Src>(f.sourceRect.left, f.sourceRect.top);

  auto band = [&](int rows) {
    for (int column = 0; column < fullWidth; column += kBit3BlockSize) {
      if (static_cast<int>(random.GenRand() & 1023u) <= level) {
        Bit3BlockCopy<Dst, Src>(c, column, column, 255, kBit3BlockSize, rows);
      }
    }
    if (restWidth != 0 && static_cast<int>(random.GenRand() & 1023u) <= level) {
      Bit3BlockCopy<Dst, Src>(c, fullWidth, fullWidth, 255, restWidth, rows);
    }
  };
  for (int top = 0; top < fullHeight; top += kBit3BlockSize) {
    band(kBit3BlockSize);
    AdvanceContextRows(c, kBit3BlockSize);
  }
  if (restHeight != 0) band(restHeight);
  return true;
}

struct Bit3Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static bool Run(const KernelArgs& a) {
    return Bit3Loop<Dst, Src>(KernelRandomSource<Bit3Family, Dst, Src>{}, a);
  }
};

// The loop of one (destination, source) pair, with its own generator.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline constexpr TransitionKernelFn Bit3Kernel =
    &TransitionKernel<Bit3Family, Dst, Src>;

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
