#include "transitions/trans3d_blur.h"

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransBlurSmeared(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  CD3DSurface target;
  if (!target.Attach(device->GetRenderTargetSurface())) return false;
  SetTransFilter(device, D3DTEXF_LINEAR);
  DrawShrunkCrossFade(&target, from, to, level, axis, 3);
  SetTransFilter(device, D3DTEXF_POINT);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
