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
bool Bit3Loop(RandomSource&& randomSource, BYTE* destBits, const BYTE* sourceBits,
              BYTE* destPlane, const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey,
              int destPitch, int sourcePitch, int destPlanePitch, int sourcePlanePitch, int level,
              int destWidth, int destHeight, int sourceWidth, int sourceHeight, int x, int y,
              RECT sourceRect, RECT clipRect) {
  if (!destBits || !sourceBits) return false;
  level = ClampTransitionLevel(level);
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
  const int fullWidth = width & ~(kBit3BlockSize - 1);
  const int restWidth = width & (kBit3BlockSize - 1);
  const int fullHeight = height & ~(kBit3BlockSize - 1);
  const int restHeight = height & (kBit3BlockSize - 1);
  // The grid starts at the clipped corner, not at the point passed in.
  c.SetDestPosFor<Dst>(at.x, at.y);
  c.SetSourcePosFor<Src>(sourceRect.left, sourceRect.top);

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

struct Bit3Family;

template <D3DFORMAT Dst, D3DFORMAT Src>
bool Bit3Kernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
                bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                int destPlanePitch, int sourcePlanePitch, int level, int destWidth,
                int destHeight, int sourceWidth, int sourceHeight, int x, int y, RECT sourceRect,
                RECT clipRect) {
  return Bit3Loop<Dst, Src>(KernelRandomSource<Bit3Family, Dst, Src>{}, destBits, sourceBits,
                            destPlane, sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch,
                            destPlanePitch, sourcePlanePitch, level, destWidth, destHeight,
                            sourceWidth, sourceHeight, x, y, sourceRect, clipRect);
}

struct Bit3Family {
  template <D3DFORMAT Dst, D3DFORMAT Src>
  static constexpr TransitionKernelFn Kernel = &Bit3Kernel<Dst, Src>;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
