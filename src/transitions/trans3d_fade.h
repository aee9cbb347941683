// The simplest transitions: none (the new scene at once), the cross-fade, the flash to one
// colour and the colour fading in and out over the new scene; and the flash colours that the
// talk system's flash command sets.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The colour the flash clears the screen to (ARGB, initially opaque white).
void SetTrans3DFlushColor(DWORD argb);
DWORD GetTrans3DFlushColor();
// The colour the fading flash draws with (the low 8 bits of each used; initially 255 each).
void SetTrans3DFlushFadeColor(int red, int green, int blue);
void GetTrans3DFlushFadeColor(int* red, int* green, int* blue);

class CTrans3DNone : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawNone; }
  // Draws nothing and never fails.
  bool Draw(CD3DDevice* device, int level) override;
};

TAMSEL_TRANS3D_DRAW_FROM(CTrans3DFade, DrawPlainFade(device, from, level))

class CTrans3DFlush : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawNone; }
  // The whole target in the flash colour, whatever the level.
  bool Draw(CD3DDevice* device, int level) override;
};

class CTrans3DFlushFade : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawNone; }
  // The level is the alpha (its low 8 bits) of the fading flash colour over the screen.
  bool Draw(CD3DDevice* device, int level) override;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
