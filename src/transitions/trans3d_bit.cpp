#include "transitions/trans3d_bit.h"

#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool CTrans3DBit1::DrawFrom(CD3DDevice* device, ITexture* from, int level) {
  return DrawPlainFade(device, from, level);
}

bool CTrans3DBit2::DrawFrom(CD3DDevice* device, ITexture* from, int level) {
  return DrawPlainFade(device, from, level);
}

bool CTrans3DBit3::DrawFrom(CD3DDevice* device, ITexture* from, int level) {
  return DrawPlainFade(device, from, level);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
