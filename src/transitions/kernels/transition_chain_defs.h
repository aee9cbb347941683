// Defines a family's four public chain functions over the shared templates; included only by
// the file that instantiates the family's loops.
#pragma once

#include "transitions/kernels/kernel_chain.h"
#include "transitions/kernels/transition_kernels.h"

// Stamps out four thin forwarders, so a family only has to supply a static Run<Dst, Src> taking
// KernelArgs. The blit forms chain inside the templates: the first takes the source rectangle from
// the source's size, the second the clip from the destination's size, the third locks and picks
// the loop. That path never passes through Name##Dispatch, so a change to its body would not reach
// the blits. Expand it once per name in the whole program, inside Graphics2D: the functions are
// not inline, and their signatures must match the declarations in transition_kernels.h. The many
// int arguments go by position, so the compiler would not notice two swapped.
#define TAMSEL_DEFINE_TRANSITION_CHAIN(Name, Family)                                              \
  bool Name##Blit(ISurface* source, ISurface* dest, int level, int x, int y) {                    \
    return TransitionBlit<Family>(source, dest, level, x, y);                                     \
  }                                                                                               \
  bool Name##BlitRect(ISurface* source, ISurface* dest, int level, int x, int y,                  \
                      const RECT& sourceRect) {                                                   \
    return TransitionBlitRect<Family>(source, dest, level, x, y, sourceRect);                     \
  }                                                                                               \
  bool Name##BlitLocked(ISurface* source, ISurface* dest, int level, int x, int y,                \
                        const RECT& sourceRect, const RECT& destRect) {                           \
    return TransitionBlitLocked<Family>(source, dest, level, x, y, sourceRect, destRect);         \
  }                                                                                               \
  bool Name##Dispatch(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,               \
                      D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,           \
                      bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,            \
                      int destPlanePitch, int sourcePlanePitch, int level, int destWidth,         \
                      int destHeight, int sourceWidth, int sourceHeight, int x, int y,            \
                      const RECT& sourceRect, const RECT& clipRect) {                             \
    return DispatchTransitionKernel<Family>(                                                      \
        destBits, sourceBits, destFormat, sourceFormat, destPlane, sourcePlane, keyEnabled,       \
        colorKey, destPitch, sourcePitch, destPlanePitch, sourcePlanePitch, level, destWidth,     \
        destHeight, sourceWidth, sourceHeight, x, y, sourceRect, clipRect);                       \
  }
