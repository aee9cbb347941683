// Blind transitions: the incoming picture revealed in slats over the outgoing scene, fixed
// 32-pixel slats opening all at once (variants 1 and 2) or 16 slats opening one after another
// from one edge (variants 3 to 6), opaque or fading in.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// variant 1..6 as the classes below number them.
bool DrawTransBlind(int variant, bool fade, CD3DDevice* device, ITexture* to, int level);

#define TAMSEL_TRANS3D_BLIND(Name, variant, fade)                                     \
  class Name : public ITrans3DBase {                                                  \
   public:                                                                            \
    int GetDrawKind() override { return kTransDrawTo; }                               \
    bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {                        \
      return DrawTransBlind(variant, fade, d, to, l);                                 \
    }                                                                                 \
  };

// Horizontal slats growing downwards; vertical slats growing rightwards.
TAMSEL_TRANS3D_BLIND(CTrans3DBlind1, 1, false)
TAMSEL_TRANS3D_BLIND(CTrans3DBlindFade1, 1, true)
TAMSEL_TRANS3D_BLIND(CTrans3DBlind2, 2, false)
TAMSEL_TRANS3D_BLIND(CTrans3DBlindFade2, 2, true)
// Cascades: from the top, from the left, from the bottom, from the right.
TAMSEL_TRANS3D_BLIND(CTrans3DBlind3, 3, false)
TAMSEL_TRANS3D_BLIND(CTrans3DBlindFade3, 3, true)
TAMSEL_TRANS3D_BLIND(CTrans3DBlind4, 4, false)
TAMSEL_TRANS3D_BLIND(CTrans3DBlindFade4, 4, true)
TAMSEL_TRANS3D_BLIND(CTrans3DBlind5, 5, false)
TAMSEL_TRANS3D_BLIND(CTrans3DBlindFade5, 5, true)
TAMSEL_TRANS3D_BLIND(CTrans3DBlind6, 6, false)
TAMSEL_TRANS3D_BLIND(CTrans3DBlindFade6, 6, true)

#undef TAMSEL_TRANS3D_BLIND

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
