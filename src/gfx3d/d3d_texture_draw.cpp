// The draw forms of one Direct3D texture: each form is rewritten into the next one down the
// chain, ending in a screen-space quad drawn with the blend group's fixed states.
#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/texture_clip.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

// Source and destination factors of the blends drawn directly (the subtractive one is the
// additive one between two inversions).
void BlendFactors(TextureBlend blend, DWORD* source, DWORD* dest) {
  switch (blend) {
    // With a source alpha of 0.25, a source channel of 0.8 over a destination of 0.4 gives 0.2 +
    // 0.3 = 0.5.
    case TextureBlend::kAlpha:
      *source = D3DBLEND_SRCALPHA;
      *dest = D3DBLEND_INVSRCALPHA;
      return;
    // The destination is dropped, yet the source is still scaled by its alpha: a texel with alpha
    // 0.5 lands at half brightness and one with alpha 0 lands black.
    case TextureBlend::kReplace:
      *source = D3DBLEND_SRCALPHA;
      *dest = D3DBLEND_ZERO;
      return;
    // The source is multiplied by itself before it is added, so a channel of 0.5 adds 0.25 and one
    // of 1.0 adds 1.0. Alpha has no part in the colour result.
    case TextureBlend::kAdd:
    case TextureBlend::kSub:
      *source = D3DBLEND_SRCCOLOR;
      *dest = D3DBLEND_ONE;
      return;
  }
}

void SetQuadVertex(TexturedScreenVertex* v, float x, float y, float z, float rhw, D3DCOLOR c, float u, float tv) {
  *v = TexturedScreenVertex{x, y, z, rhw, c, u, tv};
}

}  // namespace

bool CD3DTexture::DrawAs(TextureBlend blend, float x, float y, D3DCOLOR c) {
  // Each form locks again inside its caller's lock, so the lock must allow re-entry by the thread
  // that holds it. The outermost lock spans the whole chain, which keeps the null test and the
  // sizes valid down to the draw.
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float w = static_cast<float>(image_width_), h = static_cast<float>(image_height_);
  return DrawPartAs(blend, x, y, 0.0f, 0.0f, w, h, c);
}

bool CD3DTexture::DrawPartAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                             D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  // The destination takes the size of the source part, so nothing is scaled: x = 10 with a part
  // from 32 to 96 ends at 10 + 64 = 74.
  return DrawStretchAs(blend, x, y, x + (sx1 - sx0), y + (sy1 - sy0), sx0, sy0, sx1, sy1, c);
}

bool CD3DTexture::DrawClipAs(TextureBlend blend, float x, float y, const RECT& clip, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float w = static_cast<float>(image_width_), h = static_cast<float>(image_height_);
  return DrawPartClipAs(blend, x, y, 0.0f, 0.0f, w, h, clip, c);
}

bool CD3DTexture::DrawPartClipAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                                 const RECT& clip, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  // The lambda holds the arguments by reference, so it must run before this method returns. Its
  // result becomes the result of the clipped draw.
  return DrawUnderClip(lock.device(), clip, [&] { return DrawPartAs(blend, x, y, sx0, sy0, sx1, sy1, c); });
}

bool CD3DTexture::DrawStretchClipAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0,
                                    float sx1, float sy1, const RECT& clip, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  return DrawUnderClip(lock.device(), clip,
                       [&] { return DrawStretchAs(blend, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c); });
}

bool CD3DTexture::DrawTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float w = static_cast<float>(image_width_), h = static_cast<float>(image_height_);
  return DrawPartTransformAs(blend, m, x, y, 0.0f, 0.0f, w, h, c);
}

bool CD3DTexture::DrawTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, const RECT& clip,
                                      D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float w = static_cast<float>(image_width_), h = static_cast<float>(image_height_);
  return DrawPartTransformClipAs(blend, m, x, y, 0.0f, 0.0f, w, h, clip, c);
}

bool CD3DTexture::DrawPartTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0, float sy0,
                                      float sx1, float sy1, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float w = static_cast<float>(image_width_), h = static_cast<float>(image_height_);
  // The centre is half the whole image even when only a part is drawn: a 64 by 32 image gives (32,
  // 16) for a 16 by 16 part too. Call the centre form directly to turn around another point.
  return DrawPartTransformCenterAs(blend, m, x, y, sx0, sy0, sx1, sy1, c, w * 0.5f, h * 0.5f);
}

bool CD3DTexture::DrawPartTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0,
                                          float sy0, float sx1, float sy1, const RECT& clip, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  return DrawUnderClip(lock.device(), clip,
                       [&] { return DrawPartTransformAs(blend, m, x, y, sx0, sy0, sx1, sy1, c); });
}

bool CD3DTexture::DrawPartTransformCenterAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0,
                                            float sy0, float sx1, float sy1, D3DCOLOR c, float cx, float cy) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  return DrawStretchTransformCenterAs(blend, m, x, y, x + (sx1 - sx0), y + (sy1 - sy0), sx0, sy0, sx1, sy1, c, cx,
                                      cy);
}

bool CD3DTexture::DrawStretchTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                         float y1, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float w = static_cast<float>(image_width_), h = static_cast<float>(image_height_);
  return DrawStretchTransformCenterAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, w * 0.5f, h * 0.5f);
}

bool CD3DTexture::DrawStretchTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                             float y1, float sx0, float sy0, float sx1, float sy1, const RECT& clip,
                                             D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  return DrawUnderClip(lock.device(), clip,
                       [&] { return DrawStretchTransformAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c); });
}

bool CD3DTexture::DrawStretchAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0,
                                float sx1, float sy1, D3DCOLOR c) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  const float tw = static_cast<float>(texture_width_), th = static_cast<float>(texture_height_);
  // Source positions are pixels, and they are divided by the texture's size rather than the
  // image's: an edge at 100 in a texture 128 wide becomes 0.78125.
  const float ul = sx0 / tw, vt = sy0 / th, ur = sx1 / tw, vb = sy1 / th;
  TexturedScreenVertex v[4];
  // Direct3D 8 puts pixel centres on whole coordinates but texel centres on halves, so the quad
  // moves back by half a pixel. From x0 = 10 to x1 = 74 it spans 9.5 to 73.5, covers columns 10 to
  // 73 and, unscaled, samples each texel at its centre. Without the shift, filtering would blur
  // the image.
  SetQuadVertex(&v[0], x0 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, c, ul, vt);
  SetQuadVertex(&v[1], x1 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, c, ur, vt);
  SetQuadVertex(&v[2], x0 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, c, ul, vb);
  SetQuadVertex(&v[3], x1 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, c, ur, vb);
  return DrawVerticesAs(blend, v, sizeof(TexturedScreenVertex), kTexturedScreenVertexFVF, D3DPT_TRIANGLESTRIP, 2);
}

bool CD3DTexture::DrawStretchTransformCenterAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                               float y1, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c,
                                               float cx, float cy) {
  ScopedLock lock(this);
  if (texture_ == nullptr || m == nullptr) return false;
  const float tw = static_cast<float>(texture_width_), th = static_cast<float>(texture_height_);
  const float ul = sx0 / tw, vt = sy0 / th, ur = sx1 / tw, vb = sy1 / th;
  TexturedScreenVertex v[4];
  // Bit 0 of the corner index picks the right edge and bit 1 the bottom one, so corners 0 to 3 run
  // top left, top right, bottom left, bottom right, the strip order DrawStretchAs uses. Passing
  // rhw through keeps the texture mapping correct in perspective.
  ProjectQuad(m, x0, y0, x1, y1, cx, cy, [&](int i, float x, float y, float z, float rhw) {
    const float u = (i & 1) ? ur : ul;
    const float tv = (i & 2) ? vb : vt;
    SetQuadVertex(&v[i], x, y, z, rhw, c, u, tv);
  });
  return DrawVerticesAs(blend, v, sizeof(TexturedScreenVertex), kTexturedScreenVertexFVF, D3DPT_TRIANGLESTRIP, 2);
}

// Sets up every state the draw relies on here, so callers supply only vertices. The count is in
// primitives, not vertices: the four-corner strips above pass 2.
bool CD3DTexture::DrawVerticesAs(TextureBlend blend, const void* vertices, UINT stride, DWORD fvf,
                                 D3DPRIMITIVETYPE type, UINT count) {
  ScopedLock lock(this);
  if (texture_ == nullptr) return false;
  CD3DDevice* device = lock.device();
  if (device == nullptr) return false;
  // Subtraction is 1 - ((1 - d) + s), which equals d - s, where s is what the additive blend adds.
  // With d = 0.6 and a source channel of 0.5, the inversion gives 0.4, adding 0.25 gives 0.65, and
  // the second inversion gives 0.35. A sum above 1 saturates, so the result stops at 0. Pixels the
  // quad misses are inverted twice and keep their colour, so both inversions must cover the same
  // area.
  if (blend == TextureBlend::kSub) {
    const SIZE size = device->GetBackBufferSize();
    const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
    DrawInvertRect(device, 0.0f, 0.0f, w, h);
    const bool result = DrawVerticesAs(TextureBlend::kAdd, vertices, stride, fvf, type, count);
    DrawInvertRect(device, 0.0f, 0.0f, w, h);
    return result;
  }
  DWORD source = 0, dest = 0;
  BlendFactors(blend, &source, &dest);
  device->SetTexture(this, 0);
  device->SetVertexShader(fvf);
  device->EnableAlphaBlend(true);
  device->SetTextureAddressMode(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  // A transform or a mirrored stretch can reverse the winding, and culling would then drop the
  // quad.
  device->SetRenderState(D3DCULL_NONE);
  device->SetAlphaBlendMode(source, dest);
  device->SetTextureColorBlendMode(0, D3DTOP_MODULATE, D3DTA_TEXTURE);
  device->SetTextureAlphaBlendMode(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  device->DrawPrimitiveUP(type, count, vertices, stride);
  // Culling returns to a fixed CCW, not to the caller's earlier value, and the texture is unbound.
  // The blend factors, address mode and stage operations stay as set above.
  device->SetRenderState(D3DCULL_CCW);
  device->SetVertexShader(0);
  device->SetTexture(nullptr, 0);
  return true;
}

// Replaces each covered pixel by its inverse: white times (1 - d), plus nothing of the
// destination, so 0.4 becomes 0.6. The corners run clockwise on screen, which CCW culling keeps;
// swapping just left and right, or just top and bottom, would make the quad vanish.
bool DrawInvertRect(CD3DDevice* device, float left, float top, float right, float bottom) {
  if (device == nullptr) return false;
  Thread::CCriticalLock lock(device->GetCriticalSection());
  const ColoredScreenVertex v[4] = {
      {left - 0.5f, top - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu},
      {right - 0.5f, top - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu},
      {left - 0.5f, bottom - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu},
      {right - 0.5f, bottom - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu},
  };
  device->SetVertexShader(kColoredScreenVertexFVF);
  device->EnableAlphaBlend(true);
  device->SetRenderState(D3DCULL_CCW);
  device->SetAlphaBlendMode(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColoredScreenVertex));
  device->SetRenderState(D3DCULL_CCW);
  device->SetVertexShader(0);
  device->SetAlphaBlendMode(D3DBLEND_ONE, D3DBLEND_ZERO);
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
