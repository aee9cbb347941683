// The noise-smear transitions (numbers 54 and 55): the screen tears sideways like a disturbed
// video signal, rows (1) or columns (2), switching pictures at the middle. Until their shader
// and software paths are in place they cross-fade the two pictures.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DZyamiZyami1, DrawCrossFade(device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DZyamiZyami2, DrawCrossFade(device, from, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
