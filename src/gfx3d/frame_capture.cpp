/*
 * Draws a picture at full size into the current target, copies it to a temporary texture, draws
 * that texture back shrunk into the top-left corner of the same target, and copies the corner out.
 * The target's earlier content is lost.
 */
#include "gfx3d/frame_capture.h"

#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/d3d_texture_pool.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

bool CaptureScaledFrame(CDirect3DDrawFrame& frame, const std::function<void()>& draw, int width, int height,
                        float sourceHeight, CD3DSurface& out) {
  CD3DDevice* device = frame.GetD3DDevice();
  if (device == nullptr || device->IsLost() || width <= 0 || height <= 0) return false;
  // Only a scene begun here is ended here, so a caller may already be inside its own.
  const bool began = !device->IsInScene();
  if (began && !device->BeginScene()) return false;
  bool done = false;
  CD3DSurface target;
  IDirect3DSurface8* surface = device->GetRenderTargetSurface();
  if (surface == nullptr) surface = device->GetBackBuffer();
  const SIZE size = device->GetBackBufferSize();
  CD3DTexture* texture = nullptr;
  if (target.Attach(surface)) {
    texture = device->GetTexturePool()->CreateTexture(device->GetBackBufferFormat(), false, size.cx, size.cy);
  }
  if (texture != nullptr) {
    frame.Clear(0xFF000000u);
    draw();
    // The picture must leave the target first, since the shrunk draw overwrites the pixels it
    // would read.
    texture->CopyFromD3DSurface(&target, 0, 0, 0, 0, size.cx, size.cy);
    device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    // With an 800 x 600 buffer, a 160 x 120 result and sourceHeight 0, all 600 rows shrink by 5
    // both ways.
    texture->DrawStretchAs(TextureBlend::kAlpha, 0, 0, static_cast<float>(width), static_cast<float>(height), 0, 0,
                           static_cast<float>(size.cx), sourceHeight > 0 ? sourceHeight : static_cast<float>(size.cy),
                           0xFFFFFFFFu);
    done = out.Create(target.GetFormat(), width, height) &&
           CopySurfaceRect(&target, &out, 0, 0, 0, 0, width, height);
    device->GetTexturePool()->ReleaseTexture(texture);
  }
  if (began) device->EndScene();
  return done;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
