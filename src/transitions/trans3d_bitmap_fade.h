// The rule-image fade (number 2): the outgoing picture dissolves pixel by pixel in the order of
// a grey rule image, dark pixels first; the vagueness sets how soft the edge is. Drawn by a
// pixel shader where the device has one and the vagueness is 255, else through a mask built in
// software from the rule map, and as the plain fade on devices that cannot do either.
#pragma once

#include "transitions/trans3d_base.h"
#include "transitions/trans3d_shader.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The rule fade's pair: the picture (stage 0) with alpha 1 - saturate(2 L / 1024 - rule alpha).
class Shader : public CShaderPair {
 public:
  Shader();
};

class CTrans3DBitmapFade : public ITrans3DBase {
 public:
  int GetDrawKind() override { return kTransDrawFrom; }
  bool DrawFrom(CD3DDevice* device, ITexture* from, int level) override;

 private:
  bool _DrawShader(CD3DDevice* device, ITexture* from, int level);
  bool _DrawMask(CD3DDevice* device, ITexture* from, int level);

  Shader shader_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
