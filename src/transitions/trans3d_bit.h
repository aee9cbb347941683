// The dither transitions (numbers 3 to 5): the outgoing picture dissolves in 4 x 4 cells, by an
// ordered dither, a spiral or random blocks. Until their software kernels are wired in here they
// draw the plain fade of the same draw kind.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBit1, DrawPlainFade(device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBit2, DrawPlainFade(device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBit3, DrawPlainFade(device, from, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
