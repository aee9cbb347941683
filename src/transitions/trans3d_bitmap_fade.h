// The rule-image fade (number 2): the outgoing picture dissolves in the order of a grey rule
// image. Until the rule image and its shader and mask paths are in place it draws its plain-fade
// path, the one it takes on devices that cannot do more.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

TAMSEL_TRANS3D_DRAW_FROM(CTrans3DBitmapFade, DrawPlainFade(device, from, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
