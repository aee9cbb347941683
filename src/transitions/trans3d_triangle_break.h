// Triangle-break transitions: a picture cut into 64 x 64 cells, each split into two triangles
// that tumble about their own centres while they fly away from (outgoing) or back into
// (incoming) their places, radially from the screen centre or each in a random direction. The
// tumbling comes from a generator reseeded for every draw, so equal levels draw equal frames.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransTriangleBreak(bool incoming, bool randomDirection, bool fade, CD3DDevice* device, ITexture* picture,
                            int level);

// Arguments of the family's draw: incoming picture, random directions, fading.
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DTriangleBreak1, DrawTransTriangleBreak(false, false, false, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DTriangleBreakFade1, DrawTransTriangleBreak(false, false, true, device, from, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DTriangleBreak2, DrawTransTriangleBreak(true, false, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DTriangleBreakFade2, DrawTransTriangleBreak(true, false, true, device, to, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DTriangleBreak3, DrawTransTriangleBreak(false, true, false, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DTriangleBreakFade3, DrawTransTriangleBreak(false, true, true, device, from, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DTriangleBreak4, DrawTransTriangleBreak(true, true, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DTriangleBreakFade4, DrawTransTriangleBreak(true, true, true, device, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
