// The separable Gaussian blur of the device: one pass blurs a texture along x or along y into a
// render texture, four taps a draw, adding as many draws as the radius needs. Passes need four
// texture blend stages and a pixel shader; without them they draw nothing and return false, and
// the callers fall back to drawings of their own.
#pragma once

#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DDevice;

// Blurs the source along x into the destination (a render texture, drawn over in its whole image
// area). The radius is three times the amount's size; a negative amount blurs as its absolute
// value, an amount of 0 copies.
bool GaussianBlurHorizontal(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double amount);
// The same along y.
bool GaussianBlurVertical(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double amount);
// For tests: whether draws that add nothing are left out (the default) or drawn.
void SetGaussianBlurSkipsEmptyDraws(bool skip);
// Copies the source (any texture of any size) stretched into a pooled render texture of the
// destination's image size, then blurs that along x into the destination. Callers follow it
// with GaussianBlurVertical for a blur in both directions.
bool GaussianBlurHorizontalCopy(CD3DDevice* device, ID3DTexture* destination, double amount, ITexture* source);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
