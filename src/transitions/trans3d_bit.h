// The dither transitions (numbers 3 to 5): the outgoing picture dissolves in 4 x 4 cells, by an
// ordered dither, a spiral or random blocks. Until their software kernels are wired in here they
// draw the plain fade of the same draw kind.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CTrans3DBit1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* device, ITexture* from, int level) override;
};

class CTrans3DBit2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* device, ITexture* from, int level) override;
};

class CTrans3DBit3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* device, ITexture* from, int level) override;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
