// Triangle-break transitions: a picture cut into 64 x 64 cells, each split into two triangles
// that tumble about their own centres while they fly away from (outgoing) or back into
// (incoming) their places, radially from the screen centre or each in a random direction. The
// tumbling comes from a generator reseeded for every draw, so equal levels draw equal frames.
#pragma once

#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransTriangleBreak(bool incoming, bool randomDirection, bool fade, CD3DDevice* device, ITexture* picture,
                            int level);

class CTrans3DTriangleBreak1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransTriangleBreak(false, false, false, d, from, l);
  }
};

class CTrans3DTriangleBreakFade1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransTriangleBreak(false, false, true, d, from, l);
  }
};

class CTrans3DTriangleBreak2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransTriangleBreak(true, false, false, d, to, l);
  }
};

class CTrans3DTriangleBreakFade2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransTriangleBreak(true, false, true, d, to, l);
  }
};

class CTrans3DTriangleBreak3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransTriangleBreak(false, true, false, d, from, l);
  }
};

class CTrans3DTriangleBreakFade3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransTriangleBreak(false, true, true, d, from, l);
  }
};

class CTrans3DTriangleBreak4 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransTriangleBreak(true, true, false, d, to, l);
  }
};

class CTrans3DTriangleBreakFade4 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransTriangleBreak(true, true, true, d, to, l);
  }
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
