// Mosaic transitions: the outgoing picture pixelates into ever coarser blocks and the incoming
// one sharpens out of coarse blocks, one picture at a time or both cross-fading, along x, y or
// both.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_shrink.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransMosaic(TransAxis axis, bool fade, CD3DDevice* device, ITexture* from, ITexture* to, int level);

class CTrans3DMosaic1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransMosaic(TransAxis::kX, false, d, from, to, l);
  }
};

class CTrans3DMosaicFade1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransMosaic(TransAxis::kX, true, d, from, to, l);
  }
};

class CTrans3DMosaic2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransMosaic(TransAxis::kY, false, d, from, to, l);
  }
};

class CTrans3DMosaicFade2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransMosaic(TransAxis::kY, true, d, from, to, l);
  }
};

class CTrans3DMosaic3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransMosaic(TransAxis::kBoth, false, d, from, to, l);
  }
};

class CTrans3DMosaicFade3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* d, ITexture* from, ITexture* to, int l) override {
    return DrawTransMosaic(TransAxis::kBoth, true, d, from, to, l);
  }
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
