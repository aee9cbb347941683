// The dither transitions (numbers 3 to 5): the outgoing picture dissolves in 4 x 4 cells, by an
// ordered dither, a spiral or random blocks, drawn by the software loops on a copy of it.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/kernels/transition_kernels.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The cells of the outgoing picture that the loop still shows at 1024 - level, opaque over the
// incoming scene.
bool DrawTransBit(TransKernel kernel, CD3DDevice* device, ITexture* from, int level);

TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBit1, DrawTransBit(&Graphics2D::Bit1Blit, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBit2, DrawTransBit(&Graphics2D::Bit2Blit, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBit3, DrawTransBit(&Graphics2D::Bit3Blit, device, from, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
