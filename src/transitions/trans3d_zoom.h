// Zoom and rotate-zoom transitions: one captured picture drawn through a matrix, growing out of
// the screen centre (incoming) or shrinking into it (outgoing), optionally spinning about the
// screen axis, tumbling in depth and fading; and the zoom that swaps two growing pictures.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

enum class TransZoomMember {
  kZoom1, kZoomFade1, kZoom2, kZoomFade2,
  kRotateZoom1, kRotateZoomFade1, kRotateZoom2, kRotateZoomFade2,
  kRotateZoom3, kRotateZoomFade3, kRotateZoom4, kRotateZoomFade4,
};

// The member's draw of its one picture (incoming for the kind-2 members, outgoing otherwise).
bool DrawTransZoom(TransZoomMember member, CD3DDevice* device, ITexture* picture, int level);
bool DrawTransZoom3(CD3DDevice* device, ITexture* from, ITexture* to, int level);

TAMSEL_TRANS3D_DRAW_TO(CTrans3DZoom1, DrawTransZoom(TransZoomMember::kZoom1, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DZoomFade1, DrawTransZoom(TransZoomMember::kZoomFade1, device, to, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DZoom2, DrawTransZoom(TransZoomMember::kZoom2, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DZoomFade2, DrawTransZoom(TransZoomMember::kZoomFade2, device, from, level))
// The outgoing picture grows from 1 to 1.5 while the incoming one shrinks from 1.5 to 1 and
// fades in over it.
TAMSEL_TRANS3D_DRAW_FROM_TO(CTrans3DZoom3, DrawTransZoom3(device, from, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DRotateZoom1, DrawTransZoom(TransZoomMember::kRotateZoom1, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DRotateZoomFade1, DrawTransZoom(TransZoomMember::kRotateZoomFade1, device, to, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DRotateZoom2, DrawTransZoom(TransZoomMember::kRotateZoom2, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DRotateZoomFade2,
                         DrawTransZoom(TransZoomMember::kRotateZoomFade2, device, from, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DRotateZoom3, DrawTransZoom(TransZoomMember::kRotateZoom3, device, to, level))
TAMSEL_TRANS3D_DRAW_TO(CTrans3DRotateZoomFade3, DrawTransZoom(TransZoomMember::kRotateZoomFade3, device, to, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DRotateZoom4, DrawTransZoom(TransZoomMember::kRotateZoom4, device, from, level))
TAMSEL_TRANS3D_DRAW_FROM(CTrans3DRotateZoomFade4,
                         DrawTransZoom(TransZoomMember::kRotateZoomFade4, device, from, level))

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
