// The blur transitions (numbers 38 to 40): the outgoing picture blurs away while the incoming
// one comes into focus, along x, y or both. This is the path of devices without the Gaussian
// passes: a cross-fade smeared by shrinking the pictures and stretching them back with linear
// filtering.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_shrink.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransBlurSmeared(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level);

TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DBlur1, DrawTransBlurSmeared(TransAxis::kX, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DBlur2, DrawTransBlurSmeared(TransAxis::kY, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DBlur3, DrawTransBlurSmeared(TransAxis::kBoth, device, from, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
