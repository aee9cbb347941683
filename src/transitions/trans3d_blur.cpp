#include "transitions/trans3d_blur.h"

#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransBlurSmeared(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  CD3DSurface target;
  bool result = false;
  if (!BeginShrunkDraw(device, from, to, level, D3DTEXF_LINEAR, &target, &result)) return result;
  DrawShrunkCrossFade(&target, from, to, level, axis, 3);
  SetTransFilter(device, D3DTEXF_POINT);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
