// The one place where the picture layers ask for a Gaussian blur of a picture: the
// copy-then-blur horizontal pass into the first work texture, then the vertical pass into the
// second. The device passes are not in this tree yet, so the blur reports that it cannot run
// and the layers draw the picture unblurred, as on a device without pixel shaders.
#pragma once

#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture.h"

namespace LumoGameSDK4th::GameLibrary {

// False when nothing was blurred; the caller then draws the picture itself.
inline bool BlurLayerPicture(Base::Graphics::Graphics3D::CD3DDevice* /*device*/,
                             Base::Graphics::Graphics3D::CD3DTexture* /*horizontal*/,
                             Base::Graphics::Graphics3D::CD3DTexture* /*vertical*/,
                             Base::Graphics::Graphics3D::ITexture* /*source*/, double /*amount*/) {
  return false;
}

}  // namespace LumoGameSDK4th::GameLibrary
