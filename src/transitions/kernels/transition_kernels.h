// The entries of the software transitions. Each family has the same four steps: Blit (the whole
// source), BlitRect (a source rectangle, the whole destination as clip), BlitLocked (a source
// rectangle and a destination clip rectangle; locks both surfaces) and Dispatch (the loop of the
// format pair on already locked pixels). Levels run 0..1024; the loops clamp any other value.
// All return false when the call is refused (null or uncreated surface, empty rectangle, failed
// lock, format outside the ten) and true otherwise, also when nothing was drawn.
#pragma once

#include "gfx2d/surface.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

#define TAMSEL_DECLARE_TRANSITION_CHAIN(Name)                                                     \
  bool Name##Blit(ISurface* source, ISurface* dest, int level, int x, int y);                     \
  bool Name##BlitRect(ISurface* source, ISurface* dest, int level, int x, int y,                  \
                      const RECT& sourceRect);                                                    \
  bool Name##BlitLocked(ISurface* source, ISurface* dest, int level, int x, int y,                \
                        const RECT& sourceRect, const RECT& destRect);                            \
  bool Name##Dispatch(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,               \
                      D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,           \
                      bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,            \
                      int destPlanePitch, int sourcePlanePitch, int level, int destWidth,         \
                      int destHeight, int sourceWidth, int sourceHeight, int x, int y,            \
                      const RECT& sourceRect, const RECT& clipRect);

// Ordered dither.
TAMSEL_DECLARE_TRANSITION_CHAIN(Bit1)
// Spiral.
TAMSEL_DECLARE_TRANSITION_CHAIN(Bit2)
// Random 4x4 blocks.
TAMSEL_DECLARE_TRANSITION_CHAIN(Bit3)
// Horizontal noise smear.
TAMSEL_DECLARE_TRANSITION_CHAIN(ZyamiZyami1)
// Vertical noise smear.
TAMSEL_DECLARE_TRANSITION_CHAIN(ZyamiZyami2)

#undef TAMSEL_DECLARE_TRANSITION_CHAIN

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
