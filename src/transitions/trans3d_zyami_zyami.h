// The noise-smear transitions (numbers 54 and 55): the screen tears sideways like a disturbed
// video signal, rows (1) or columns (2), switching pictures at the middle. Until their shader
// and software paths are in place they cross-fade the two pictures.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CTrans3DZyamiZyami1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) override;
};

class CTrans3DZyamiZyami2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) override;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
