// Blind transitions: the incoming picture revealed in slats over the outgoing scene, fixed
// 32-pixel slats opening all at once (variants 1 and 2) or 16 slats opening one after another
// from one edge (variants 3 to 6), opaque or fading in.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// variant 1..6 as the classes below number them.
bool DrawTransBlind(int variant, bool fade, CD3DDevice* device, ITexture* to, int level);

// Horizontal slats growing downwards; vertical slats growing rightwards.
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlind1, DrawTransBlind(1, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlindFade1, DrawTransBlind(1, true, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlind2, DrawTransBlind(2, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlindFade2, DrawTransBlind(2, true, device, to, level))
// Cascades: from the top, from the left, from the bottom, from the right.
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlind3, DrawTransBlind(3, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlindFade3, DrawTransBlind(3, true, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlind4, DrawTransBlind(4, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlindFade4, DrawTransBlind(4, true, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlind5, DrawTransBlind(5, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlindFade5, DrawTransBlind(5, true, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlind6, DrawTransBlind(6, false, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DBlindFade6, DrawTransBlind(6, true, device, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
