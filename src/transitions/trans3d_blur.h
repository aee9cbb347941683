// The blur transitions (numbers 38 to 40): the outgoing picture blurs away while the incoming
// one comes into focus, along x, y or both. This is the path of devices without the Gaussian
// passes: a cross-fade smeared by shrinking the pictures and stretching them back with linear
// filtering.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_shrink.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransBlurSmeared(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level);

class CTrans3DBlur1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransBlurSmeared(TransAxis::kX, d, from, to, l);
  }
};

class CTrans3DBlur2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransBlurSmeared(TransAxis::kY, d, from, to, l);
  }
};

class CTrans3DBlur3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransBlurSmeared(TransAxis::kBoth, d, from, to, l);
  }
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
