// Wave transitions: a picture redrawn in 4-pixel strips shifted sideways by a sine wave, rows or
// columns; the outgoing picture waving out, the incoming one waving in, or both waving together.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// One picture: the outgoing one fading out (kind 1) or the incoming one fading in (kind 2).
bool DrawTransWave(bool incoming, bool columns, CD3DDevice* device, ITexture* picture, int level);
// Both pictures over black, the wave largest at the middle.
bool DrawTransWaveBoth(bool columns, CD3DDevice* device, ITexture* from, ITexture* to, int level);

TAMSEL_TRANS3D_DRAW_FROM(CTrans3DWave1, DrawTransWave(false, false, device, from, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DWave2, DrawTransWave(true, false, device, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DWave3, DrawTransWaveBoth(false, device, from, to, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DWave4, DrawTransWave(false, true, device, from, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DWave5, DrawTransWave(true, true, device, to, level))
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DWave6, DrawTransWaveBoth(true, device, from, to, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
