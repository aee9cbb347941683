/*
 * Cross-fades two pictures while the outgoing one grows more blurred and the incoming one sharper.
 * DrawTransBlur first lets the end levels be settled, then tries the Gaussian way on small copies,
 * and falls back to DrawTransBlurSmeared when the device, the tiling or the texture pool does not
 * allow it. The Gaussian way borrows two pool textures for the length of one call and gives both
 * back before it returns.
 */
#include "transitions/trans3d_blur.h"

#include "gfx3d/d3d_device.h"
#include "transitions/gaussian_blur.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

bool OneTile(ITexture* picture) {
  const SIZE tiles = picture->GetTileCount();
  return tiles.cx == 1 && tiles.cy == 1;
}

// Both pictures blurred on quarter-size copies, the incoming one over the outgoing one at the
// level's alpha. False, with nothing drawn, when the device has no room for the two copies.
bool DrawGaussianBlurred(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  const SIZE screen = device->GetBackBufferSize();
  const int w = screen.cx / 4, h = screen.cy / 4;
  CD3DTexture* small = TakePoolTexture(device, D3DFMT_A8R8G8B8, false, w, h);
  CD3DTexture* blurred = TakePoolTexture(device, D3DFMT_A8R8G8B8, false, w, h);
  if (small == nullptr || blurred == nullptr) {
    // One of the two may have been granted, and it has to go back to the pool before the caller
    // takes the other way.
    if (small != nullptr) device->ReleasePoolTexture(small);
    if (blurred != nullptr) device->ReleasePoolTexture(blurred);
    return false;
  }
  const CD3DViewport quarter(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h));
  CSavedRenderTarget saved;
  const bool kept = saved.Save(device);
  const float sw = static_cast<float>(screen.cx), sh = static_cast<float>(screen.cy);
  const float qw = static_cast<float>(w), qh = static_cast<float>(h);
  // Each call ends by drawing its result to the screen size, so the second picture can overwrite
  // the same two textures.
  auto draw = [&](ITexture* picture, double amount, D3DCOLOR color) {
    device->SetRenderTargetTexture(small);
    device->SetViewport(&quarter);
    device->EnableZBuffer(false, false);
    SetTransFilter(device, D3DTEXF_LINEAR);
    picture->DrawStretch(0.0f, 0.0f, qw, qh, 0.0f, 0.0f, sw, sh, kTransOpaque);
    // Putting the saved target back also takes small off the render target before the blur reads
    // it as a texture.
    if (kept) saved.Restore(device);
    CD3DTexture* result = blurred;
    switch (axis) {
      case TransAxis::kX:
        GaussianBlurHorizontal(device, blurred, small, amount);
        break;
      case TransAxis::kY:
        GaussianBlurVertical(device, blurred, small, amount);
        break;
      case TransAxis::kBoth:
        GaussianBlurHorizontal(device, blurred, small, amount);
        // The second pass reads what the first one wrote and uses small as its target, so no third
        // texture is needed and the result ends up in small.
        GaussianBlurVertical(device, small, blurred, amount);
        result = small;
        break;
    }
    result->DrawStretch(0.0f, 0.0f, sw, sh, 0.0f, 0.0f, qw, qh, color);
  };
  // The two amounts add up to 24. At level 256 the outgoing picture is blurred by 6 and the
  // incoming one by 18, drawn over it at alpha 64.
  draw(from, level * 24 / 1024.0, kTransOpaque);
  // The incoming picture must come second, since it is blended over the opaque outgoing one.
  draw(to, (1024 - level) * 24 / 1024.0, TransAlphaColor(level >> 2));
  device->ReleasePoolTexture(small);
  device->ReleasePoolTexture(blurred);
  return true;
}

}  // namespace

bool DrawTransBlur(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  CD3DDeviceCaps* caps = device->GetDeviceCaps();
  const bool gaussian = caps != nullptr && caps->GetCaps().MaxTextureBlendStages > 3 &&
                        caps->IsPixelShaderVersion(0) && OneTile(from) && OneTile(to);
  // Without room for the quarter-size copies the frame is drawn the other way rather than
  // left undrawn.
  if (gaussian && DrawGaussianBlurred(axis, device, from, to, level)) return true;
  return DrawTransBlurSmeared(axis, device, from, to, level);
}

bool DrawTransBlurSmeared(TransAxis axis, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  CD3DSurface target;
  bool result = false;
  // When the start helper returns false there is nothing more to draw here, and result carries the
  // answer for the caller.
  if (!BeginShrunkDraw(device, from, to, level, D3DTEXF_LINEAR, &target, &result)) return result;
  DrawShrunkCrossFade(&target, from, to, level, axis, 3);
  // The linear filter was wanted only for the shrunk draw, so point filtering is set again for
  // what follows.
  SetTransFilter(device, D3DTEXF_POINT);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
