// The one place where the picture layers ask for a Gaussian blur of a picture: the
// copy-then-blur horizontal pass into the first work texture, then the vertical pass into the
// second. Without the device passes (no pixel shader, too few blend stages) nothing is blurred
// and the layers draw the picture unblurred.
#pragma once

#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture.h"
#include "transitions/gaussian_blur.h"

namespace LumoGameSDK4th::GameLibrary {

// False when nothing was blurred; the caller then draws the picture itself.
inline bool BlurLayerPicture(Base::Graphics::Graphics3D::CD3DDevice* device,
                             Base::Graphics::Graphics3D::CD3DTexture* horizontal,
                             Base::Graphics::Graphics3D::CD3DTexture* vertical,
                             Base::Graphics::Graphics3D::ITexture* source, double amount) {
  namespace g3 = Base::Graphics::Graphics3D;
  return g3::GaussianBlurHorizontalCopy(device, horizontal, amount, source) &&
         g3::GaussianBlurVertical(device, vertical, horizontal, amount);
}

}  // namespace LumoGameSDK4th::GameLibrary
