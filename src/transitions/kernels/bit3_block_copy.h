// The writer of the random-block reveal: one block of width x height source pixels onto the
// destination through the blit context, each pixel as the pair's per-pixel blend writes it in
// the context's mode. The block is addressed by column offsets from the context's current rows
// and the rows are restored afterwards, so only the loop moves from one band to the next.
#pragma once

#include "transitions/kernels/kernel_chain.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

template <D3DFORMAT Dst, D3DFORMAT Src>
void Bit3BlockCopy(BlendContext& context, int destColumn, int sourceColumn, int opacity,
                   int width, int height) {
  // A mode outside the five writes nothing; no need to walk the block for it.
  if (context.m_Mode < BlendMode_Opacity || context.m_Mode > BlendMode_BothAlpha) return;
  const ContextRowsKeeper keep(context);
  for (int row = 0; row < height; ++row) {
    for (int j = 0; j < width; ++j) {
      BlendPixel<Dst, Src>(context, destColumn + j, sourceColumn + j, opacity);
    }
    AdvanceContextRows(context, 1);
  }
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
