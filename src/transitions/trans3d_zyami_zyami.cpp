#include "transitions/trans3d_zyami_zyami.h"

#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool CTrans3DZyamiZyami1::DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  return DrawCrossFade(device, from, to, level);
}

bool CTrans3DZyamiZyami2::DrawFromTo(CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  return DrawCrossFade(device, from, to, level);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
