/*
 * Pixelates pictures by drawing them small, capturing the small image and stretching it back.
 * BeginShrunkDraw settles the end levels and sets the filter, then the shrink and stretch helpers
 * do the drawing. The render target doubles as scratch space, and the pictures themselves are
 * overwritten, so both must be captured afresh for the next frame.
 */
#include "transitions/trans3d_mosaic.h"

#include <algorithm>

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// f must be at least 1. For 800 x 600 and f = 16, kX gives 50 x 600, kY 800 x 37 and kBoth 50 x
// 37.
SIZE ShrunkSize(int w, int h, int f, TransAxis axis) {
  return SIZE{axis == TransAxis::kY ? w : w / f, axis == TransAxis::kX ? h : h / f};
}

void ShrinkIntoPicture(CD3DSurface* target, ITexture* picture, int w, int h, SIZE shrunk) {
  picture->DrawStretch(0.0f, 0.0f, static_cast<float>(shrunk.cx), static_cast<float>(shrunk.cy), 0.0f, 0.0f,
                       static_cast<float>(w), static_cast<float>(h), kTransOpaque);
  // The capture is overwritten; the next frame captures it again.
  picture->CopyFromD3DSurface(target, 0, 0, 0, 0, shrunk.cx, shrunk.cy);
}

void StretchShrunk(ITexture* picture, int w, int h, SIZE shrunk, D3DCOLOR color) {
  picture->DrawStretch(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f,
                       static_cast<float>(shrunk.cx), static_cast<float>(shrunk.cy), color);
}

void DrawShrunkCrossFade(CD3DSurface* target, ITexture* from, ITexture* to, int level, TransAxis axis, int shift) {
  const SIZE size = to->GetSize();
  // The max keeps the divisors from being 0: at level 1022 with shift 4, fo is 63 and fi is 2 >> 4
  // = 0, raised to 1.
  const int fo = std::max(1, level >> shift);
  const int fi = std::max(1, (1024 - level) >> shift);
  const SIZE out = ShrunkSize(size.cx, size.cy, fo, axis);
  const SIZE in = ShrunkSize(size.cx, size.cy, fi, axis);
  // Both shrinks come before the stretches, because they draw over the target's top-left corner;
  // the opaque stretch then covers those remains.
  ShrinkIntoPicture(target, from, size.cx, size.cy, out);
  ShrinkIntoPicture(target, to, size.cx, size.cy, in);
  StretchShrunk(from, size.cx, size.cy, out, kTransOpaque);
  StretchShrunk(to, size.cx, size.cy, in, TransAlphaColor(level >> 2));
}

// False means the draw is over and *result is its answer; true means the target is attached and
// the filter set.
bool BeginShrunkDraw(CD3DDevice* device, ITexture* from, ITexture* to, int level, DWORD filter, CD3DSurface* target,
                     bool* result) {
  *result = false;
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  if (DrawFromToEnd(from, to, level, result)) return false;
  if (!target->Attach(device->GetRenderTargetSurface())) return false;
  SetTransFilter(device, filter);
  return true;
}

bool DrawTransMosaic(TransAxis axis, bool fade, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  CD3DSurface target;
  bool result = false;
  if (!BeginShrunkDraw(device, from, to, level, D3DTEXF_POINT, &target, &result)) return result;
  if (fade) {
    DrawShrunkCrossFade(&target, from, to, level, axis, 4);
    return true;
  }
  // The outgoing picture coarsens until the middle, then the incoming one sharpens.
  const SIZE size = to->GetSize();
  ITexture* picture = level <= 511 ? from : to;
  // The block size peaks at the switch of pictures: 511 >> 3 = 63, then 512 >> 3 = 64, and back to
  // 1 near the end.
  const int f = std::max(1, (level <= 511 ? level : 1024 - level) >> 3);
  const SIZE shrunk = ShrunkSize(size.cx, size.cy, f, axis);
  ShrinkIntoPicture(&target, picture, size.cx, size.cy, shrunk);
  StretchShrunk(picture, size.cx, size.cy, shrunk, kTransOpaque);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
