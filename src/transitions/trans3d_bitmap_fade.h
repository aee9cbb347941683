// The rule-image fade (number 2): the outgoing picture dissolves in the order of a grey rule
// image. Until the rule image and its shader and mask paths are in place it draws its plain-fade
// path, the one it takes on devices that cannot do more.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CTrans3DBitmapFade : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* device, ITexture* from, int level) override;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
