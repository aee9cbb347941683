#include "transitions/trans3d_bitmap_fade.h"

#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool CTrans3DBitmapFade::DrawFrom(CD3DDevice* device, ITexture* from, int level) {
  return DrawPlainFade(device, from, level);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
