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

class CTrans3DZoom1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override { return DrawTransZoom(TransZoomMember::kZoom1, d, to, l); }
};

class CTrans3DZoomFade1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransZoom(TransZoomMember::kZoomFade1, d, to, l);
  }
};

class CTrans3DZoom2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransZoom(TransZoomMember::kZoom2, d, from, l);
  }
};

class CTrans3DZoomFade2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransZoom(TransZoomMember::kZoomFade2, d, from, l);
  }
};

// The outgoing picture grows from 1 to 1.5 while the incoming one shrinks from 1.5 to 1 and
// fades in over it.
class CTrans3DZoom3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFromTo; }
  bool DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) override;
};

class CTrans3DRotateZoom1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoom1, d, to, l);
  }
};

class CTrans3DRotateZoomFade1 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoomFade1, d, to, l);
  }
};

class CTrans3DRotateZoom2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoom2, d, from, l);
  }
};

class CTrans3DRotateZoomFade2 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoomFade2, d, from, l);
  }
};

class CTrans3DRotateZoom3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoom3, d, to, l);
  }
};

class CTrans3DRotateZoomFade3 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawTo; }
  bool DrawTo(CD3DDevice* d, ITexture* to, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoomFade3, d, to, l);
  }
};

class CTrans3DRotateZoom4 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoom4, d, from, l);
  }
};

class CTrans3DRotateZoomFade4 : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* d, ITexture* from, int l) override {
    return DrawTransZoom(TransZoomMember::kRotateZoomFade4, d, from, l);
  }
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
