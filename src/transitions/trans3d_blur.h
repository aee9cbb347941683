// The blur transitions (numbers 38 to 40): the outgoing picture blurs away while the incoming
// one comes into focus, along x, y or both. Devices with a pixel shader and four blend stages
// blur quarter-size copies of the pictures with the Gaussian passes; the others get a
// cross-fade smeared by shrinking the pictures and stretching them back with linear filtering.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_shrink.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransBlur(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level);
// The path of devices without the Gaussian passes.
bool DrawTransBlurSmeared(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level);

TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DBlur1, DrawTransBlur(TransAxis::kX, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DBlur2, DrawTransBlur(TransAxis::kY, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DBlur3, DrawTransBlur(TransAxis::kBoth, device, from, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
