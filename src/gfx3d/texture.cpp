/*
 * Turns draws of a whole picture into draws of the Direct3D textures that make it up. The whole,
 * part and stretched forms lead step by step to DrawStretchAs or, with a matrix, to
 * DrawStretchTransformCenterAs. Those two cut the request at the tile borders with
 * ForEachTilePiece and call the function of the same name on each tile. A clipped form runs its
 * unclipped counterpart inside DrawUnderClip. The steps are virtual calls, so an override in a
 * derived class also affects the forms that pass through it.
 */
#include "gfx3d/texture.h"

#include <algorithm>

#include "gfx2d/pixel_format.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/texture_clip.h"
#include "gfx3d/texture_tile_walk.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

// One tile's share of a draw: its piece of the destination quad and its source rectangle in
// tile texels. Each piece's edges are the same linear map of the source rectangle onto the
// quad, so neighbouring pieces meet exactly.
struct TilePiece {
  // Borrowed from the texture for the length of one draw call.
  CD3DTexture* tile;
  float x0, y0, x1, y1;
  float sx0, sy0, sx1, sy1;
};

// Calls draw(piece) for every tile the source rectangle meets; false when any draw failed.
template <typename Draw>
bool ForEachTilePiece(ITexture* texture, float x0, float y0, float x1, float y1, float sx0, float sy0, float sx1,
                      float sy1, Draw&& draw) {
  // Screen units per texel, negative when the destination is mirrored. An empty or reversed source
  // rectangle may divide by zero here, but every tile then fails the overlap test below, so the
  // factor is never used.
  const float kx = (x1 - x0) / (sx1 - sx0);
  const float ky = (y1 - y0) / (sy1 - sy0);
  return WalkTiles(texture, [&](CD3DTexture* tile, const RECT& t) {
    const float tx = static_cast<float>(t.left), ty = static_cast<float>(t.top);
    // The overlap of source rectangle and tile, in picture coordinates. Take source 200 to 300
    // drawn onto 0 to 200 over tiles 256 wide: the factor is 2, the first tile takes 200 to 256
    // and lands on 0 to 112, and the second takes 256 to 300 and lands on 112 to 200.
    const float a0 = std::max(sx0, tx);
    const float b0 = std::max(sy0, ty);
    const float a1 = std::min(sx1, static_cast<float>(t.right));
    const float b1 = std::min(sy1, static_cast<float>(t.bottom));
    // A tile outside the source rectangle has nothing to draw, which counts as success and not as
    // a failed draw.
    if (a1 <= a0 || b1 <= b0) return true;
    TilePiece p;
    p.tile = tile;
    p.x0 = x0 + (a0 - sx0) * kx;
    p.y0 = y0 + (b0 - sy0) * ky;
    p.x1 = p.x0 + (a1 - a0) * kx;
    p.y1 = p.y0 + (b1 - b0) * ky;
    // The tile knows only its own texels, so its corner is subtracted: picture column 256 becomes
    // column 0 of a second tile that starts there.
    p.sx0 = a0 - tx;
    p.sy0 = b0 - ty;
    p.sx1 = a1 - tx;
    p.sy1 = b1 - ty;
    return draw(p);
  });
}

}  // namespace

// Adds up the widths of the tiles to the left in the same row and the heights of the tiles above
// in column 0, so tiles may differ in size, but those of one row must share a height. With tiles
// 256 wide, column 2 starts at 512. The indices are not checked here.
POINT ITexture::_TileOrigin(int column, int row) {
  POINT origin{0, 0};
  for (int c = 0; c < column; ++c) origin.x += GetTileSize(c, row).cx;
  for (int r = 0; r < row; ++r) origin.y += GetTileSize(0, r).cy;
  return origin;
}

// ---- Drawing ----

bool ITexture::DrawAs(TextureBlend blend, float x, float y, D3DCOLOR c) {
  if (!IsCreated()) return false;
  const SIZE s = GetSize();
  // The whole picture is the part from (0, 0) to its image size, so allocated texels beyond the
  // image are not drawn.
  return DrawPartAs(blend, x, y, 0.0f, 0.0f, static_cast<float>(s.cx), static_cast<float>(s.cy), c);
}

bool ITexture::DrawClipAs(TextureBlend blend, float x, float y, const RECT& clip, D3DCOLOR c) {
  if (!IsCreated()) return false;
  const SIZE s = GetSize();
  return DrawPartClipAs(blend, x, y, 0.0f, 0.0f, static_cast<float>(s.cx), static_cast<float>(s.cy), clip, c);
}

bool ITexture::DrawTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, D3DCOLOR c) {
  if (!IsCreated()) return false;
  const SIZE s = GetSize();
  return DrawPartTransformAs(blend, m, x, y, 0.0f, 0.0f, static_cast<float>(s.cx), static_cast<float>(s.cy), c);
}

bool ITexture::DrawTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, const RECT& clip,
                                   D3DCOLOR c) {
  if (!IsCreated()) return false;
  const SIZE s = GetSize();
  return DrawPartTransformClipAs(blend, m, x, y, 0.0f, 0.0f, static_cast<float>(s.cx), static_cast<float>(s.cy),
                                 clip, c);
}

bool ITexture::DrawPartAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                          D3DCOLOR c) {
  // A part is a stretch at scale 1: the destination takes the source's width and height. Source
  // columns 32 to 96 drawn at x = 10 cover 10 to 74.
  return DrawStretchAs(blend, x, y, x + (sx1 - sx0), y + (sy1 - sy0), sx0, sy0, sx1, sy1, c);
}

bool ITexture::DrawPartTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0, float sy0,
                                   float sx1, float sy1, D3DCOLOR c) {
  return DrawStretchTransformAs(blend, m, x, y, x + (sx1 - sx0), y + (sy1 - sy0), sx0, sy0, sx1, sy1, c);
}

bool ITexture::DrawPartClipAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                              const RECT& clip, D3DCOLOR c) {
  // The creation test comes before the device is asked for, so a texture that holds nothing
  // returns false without touching the clip.
  if (!IsCreated()) return false;
  // The clip applies around the whole draw, so one setting covers all tiles and the source
  // rectangle needs no cutting to fit it.
  return DrawUnderClip(GetD3DDevice(), clip, [&] { return DrawPartAs(blend, x, y, sx0, sy0, sx1, sy1, c); });
}

bool ITexture::DrawStretchClipAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0,
                                 float sx1, float sy1, const RECT& clip, D3DCOLOR c) {
  if (!IsCreated()) return false;
  return DrawUnderClip(GetD3DDevice(), clip,
                       [&] { return DrawStretchAs(blend, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c); });
}

bool ITexture::DrawPartTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0,
                                       float sy0, float sx1, float sy1, const RECT& clip, D3DCOLOR c) {
  if (!IsCreated()) return false;
  return DrawUnderClip(GetD3DDevice(), clip,
                       [&] { return DrawPartTransformAs(blend, m, x, y, sx0, sy0, sx1, sy1, c); });
}

bool ITexture::DrawStretchTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                          float y1, float sx0, float sy0, float sx1, float sy1, const RECT& clip,
                                          D3DCOLOR c) {
  if (!IsCreated()) return false;
  return DrawUnderClip(GetD3DDevice(), clip,
                       [&] { return DrawStretchTransformAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c); });
}

bool ITexture::DrawStretchTransformCenterClipAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0,
                                                float x1, float y1, float sx0, float sy0, float sx1, float sy1,
                                                const RECT& clip, D3DCOLOR c, float cx, float cy) {
  if (!IsCreated()) return false;
  return DrawUnderClip(GetD3DDevice(), clip, [&] {
    return DrawStretchTransformCenterAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, cx, cy);
  });
}

bool ITexture::DrawStretchTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                      float y1, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c) {
  if (!IsCreated()) return false;
  // One projection centre for all tiles: the centre of the whole picture.
  const SIZE s = GetSize();
  // The centre depends on the picture's size and not on the part being drawn: a 640 by 480 picture
  // always uses (320, 240), so separately drawn parts of it share one perspective.
  return DrawStretchTransformCenterAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c,
                                      static_cast<float>(s.cx) * 0.5f, static_cast<float>(s.cy) * 0.5f);
}

bool ITexture::DrawStretchAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0,
                             float sx1, float sy1, D3DCOLOR c) {
  if (!IsCreated()) return false;
  return ForEachTilePiece(this, x0, y0, x1, y1, sx0, sy0, sx1, sy1, [&](const TilePiece& p) {
    return p.tile->DrawStretchAs(blend, p.x0, p.y0, p.x1, p.y1, p.sx0, p.sy0, p.sx1, p.sy1, c);
  });
}

bool ITexture::DrawStretchTransformCenterAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                            float y1, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c,
                                            float cx, float cy) {
  if (!IsCreated()) return false;
  // The matrix and the centre go to each tile unchanged; only the two rectangles differ. A centre
  // taken from each tile would make the pieces come apart at their borders under a perspective
  // matrix.
  return ForEachTilePiece(this, x0, y0, x1, y1, sx0, sy0, sx1, sy1, [&](const TilePiece& p) {
    return p.tile->DrawStretchTransformCenterAs(blend, m, p.x0, p.y0, p.x1, p.y1, p.sx0, p.sy0, p.sx1, p.sy1, c, cx,
                                                cy);
  });
}

// ---- Colour key ----

DWORD ITexture::GetColorKey() {
  // The format is read at each call, so the same stored key can give another result once the
  // texture has been made in another format.
  const D3DFORMAT format = GetFormat();
  switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2: {
      DWORD key = color_key_;
      // Packing and unpacking rounds the key just as the pixels were rounded. A 5-bit channel
      // holds only 32 levels, so an unrounded key might match no texel. The mask then clears the
      // alpha.
      Graphics2D::VisitPixelFormat(format, [&]<D3DFORMAT F>() {
        key = Graphics2D::UnpackPixel<F>(Graphics2D::PackColor<F>(color_key_)) & 0x00FFFFFFu;
      });
      return key;
    }
    // Other formats, and a texture not yet created, get the key exactly as it was set, alpha
    // included.
    default:
      return color_key_;
  }
}

// The manager's list holds a plain pointer, so a registered texture must be taken out with
// UnregisterRestore3DResource before it is destroyed.
bool RegisterTextureForRestore(ITexture* texture) {
  if (texture == nullptr || !texture->IsEnableRestore()) return false;
  RegisterRestore3DResource(texture);
  return true;
}

bool DrawColorRect(CD3DDevice* device, D3DCOLOR color, float x0, float y0, float x1, float y1) {
  if (device == nullptr) return false;
  // Held to the end of the function, so that no other thread using this lock changes the device
  // state between the settings and the draw.
  Thread::CCriticalLock lock(device->GetCriticalSection());
  // Direct3D 8 puts pixel centres at whole coordinates, so the half-pixel shift makes 0 to 640
  // cover exactly pixels 0 to 639. The corners run top left, top right, bottom left, bottom right,
  // which makes the strip's first triangle clockwise.
  const ColoredScreenVertex v[4] = {
      {x0 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, color},
      {x1 - 0.5f, y0 - 0.5f, 0.0f, 1.0f, color},
      {x0 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, color},
      {x1 - 0.5f, y1 - 0.5f, 0.0f, 1.0f, color},
  };
  device->SetVertexShader(kColoredScreenVertexFVF);
  device->EnableAlphaBlend(true);
  // Culls counter-clockwise triangles. A rectangle with just one pair of edges swapped turns
  // counter-clockwise and is not drawn.
  device->SetRenderState(D3DCULL_CCW);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  // Four corners make two triangles, read straight from the array on the stack, so no vertex
  // buffer has to be restored after a device loss.
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColoredScreenVertex));
  device->SetRenderState(D3DCULL_CCW);
  device->SetVertexShader(0);
  // True says that there was a device; the result of the draw call is not passed on.
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
