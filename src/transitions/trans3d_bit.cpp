/*
 * Hands the loop what is left of the outgoing picture, so level 256 becomes 768, and draws the
 * resulting A8R8G8B8 copy at the origin.
 */
#include "transitions/trans3d_bit.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool DrawTransBit(TransKernel kernel, CD3DDevice* device, ITexture* from, int level) {
  if (device == nullptr || from == nullptr) return false;
  bool result = false;
  if (DrawFromEnd(from, level, &result)) return result;
  CD3DTexture texture;
  if (!KernelCopy(from, D3DFMT_A8R8G8B8, kernel, 1024 - level, &texture)) return false;
  return texture.Draw(0.0f, 0.0f, kTransOpaque);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
