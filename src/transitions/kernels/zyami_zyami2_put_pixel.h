// The writer of the vertical noise smear: one source pixel onto one destination pixel at
// offsets from the blit context's current positions, through the context's blend mode. The
// positions are moved for the write and put back, so the smear keeps one pair of positions per
// column and reaches any row from it. Offsets and pitches may be negative.
#pragma once

#include <cstddef>

#include "transitions/kernels/kernel_chain.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Moves the current destination pixel and alpha positions by x pixels and y rows.
template <D3DFORMAT Fmt>
inline void StepDst(BlendContext& context, int x, int y) {
  context.m_DestRow += static_cast<std::ptrdiff_t>(y) * context.m_DestPitch +
                       static_cast<std::ptrdiff_t>(x) * PixelTraits<Fmt>::kBytes;
  if (context.m_DestAlphaRow) {
    context.m_DestAlphaRow += static_cast<std::ptrdiff_t>(x) * context.m_DestAlphaStep +
                              static_cast<std::ptrdiff_t>(y) * context.m_DestAlphaPitch;
  }
}

// The same for the source positions.
template <D3DFORMAT Fmt>
inline void StepSrc(BlendContext& context, int x, int y) {
  context.m_SourceRow += static_cast<std::ptrdiff_t>(y) * context.m_SourcePitch +
                         static_cast<std::ptrdiff_t>(x) * PixelTraits<Fmt>::kBytes;
  if (context.m_SourceAlphaRow) {
    context.m_SourceAlphaRow += static_cast<std::ptrdiff_t>(x) * context.m_SourceAlphaStep +
                                static_cast<std::ptrdiff_t>(y) * context.m_SourceAlphaPitch;
  }
}

inline void StepDstR8G8B8(BlendContext& context, int x, int y) {
  StepDst<D3DFMT_R8G8B8>(context, x, y);
}
inline void StepSrcR8G8B8(BlendContext& context, int x, int y) {
  StepSrc<D3DFMT_R8G8B8>(context, x, y);
}

// Writes the pixel at the current positions by the context's mode.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline void ZyamiZyami2PixelMode(BlendContext& context, int opacity) {
  BlendPixel<Dst, Src>(context, 0, 0, opacity);
}

template <D3DFORMAT Dst, D3DFORMAT Src>
inline void ZyamiZyami2PutPixel(BlendContext& context, int opacity, int destX, int destY,
                                int sourceX, int sourceY) {
  const ContextRowsKeeper keep(context);
  StepDst<Dst>(context, destX, destY);
  StepSrc<Src>(context, sourceX, sourceY);
  ZyamiZyami2PixelMode<Dst, Src>(context, opacity);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
