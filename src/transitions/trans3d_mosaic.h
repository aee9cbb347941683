// Mosaic transitions: the outgoing picture pixelates into ever coarser blocks and the incoming
// one sharpens out of coarse blocks, one picture at a time or both cross-fading, along x, y or
// both.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_shrink.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransMosaic(TransAxis axis, bool fade, CD3DDevice* device, ITexture* from, ITexture* to, int level);

TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DMosaic1, DrawTransMosaic(TransAxis::kX, false, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DMosaicFade1, DrawTransMosaic(TransAxis::kX, true, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DMosaic2, DrawTransMosaic(TransAxis::kY, false, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DMosaicFade2, DrawTransMosaic(TransAxis::kY, true, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DMosaic3, DrawTransMosaic(TransAxis::kBoth, false, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DMosaicFade3, DrawTransMosaic(TransAxis::kBoth, true, device, from, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
