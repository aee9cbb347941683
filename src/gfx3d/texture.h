// The interface through which everything above the Graphics3D layer draws a picture. A texture
// behind it is one Direct3D texture or a grid of them (tiles); callers see one picture of its
// image size and draw it whole, in part, stretched, through a matrix, with a projection centre,
// each also clipped, with the alpha, additive, subtractive or replacing blend. Each kind
// supplies the tile queries; the draws, fills and copies here work only through them.
#pragma once

#include "gfx2d/image_file.h"
#include "gfx2d/surface.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"
#include "gfx3d/screen_vertex.h"
#include "gfx3d/texture_draw_forms.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DSurface;

// The two forms with a projection centre, which the replacing group lacks.
#define TAMSEL_TEXTURE_DRAW_CENTER_FORMS(Infix, blend)                                                                \
  bool Draw##Infix##StretchTransformCenterClip(const D3DXMATRIX* m, float x0, float y0, float x1, float y1,          \
                                               float sx0, float sy0, float sx1, float sy1, int l, int t, int r,      \
                                               int b, D3DCOLOR c, float cx, float cy) {                              \
    return DrawStretchTransformCenterClipAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, RECT{l, t, r, b}, c, cx,  \
                                            cy);                                                                     \
  }                                                                                                                  \
  bool Draw##Infix##StretchTransformCenter(const D3DXMATRIX* m, float x0, float y0, float x1, float y1, float sx0,   \
                                           float sy0, float sx1, float sy1, D3DCOLOR c, float cx, float cy) {        \
    return DrawStretchTransformCenterAs(blend, m, x0, y0, x1, y1, sx0, sy0, sx1, sy1, c, cx, cy);                    \
  }
class ITexture : public CD3DDeviceReference, public IRestore3DResource {
 public:
  ITexture() = default;
  ~ITexture() override = default;
  ITexture(const ITexture&) = delete;
  ITexture& operator=(const ITexture&) = delete;

  // ---- Supplied by each kind ----
  virtual void Release() = 0;
  virtual bool IsCreated() = 0;
  // Of the tiles; 0 when not created.
  virtual D3DFORMAT GetFormat() = 0;
  virtual D3DPOOL GetPool() = 0;
  // (columns, rows).
  virtual SIZE GetTileCount() = 0;
  virtual SIZE GetTileSize(int column, int row) = 0;
  // Image size of the whole picture.
  virtual SIZE GetSize() = 0;
  virtual SIZE GetTileTextureSize(int column, int row) = 0;
  // Allocated size of the whole grid.
  virtual SIZE GetTextureSize() = 0;
  // Null outside the grid.
  virtual CD3DTexture* GetTile(int column, int row) = 0;
  // The owner releases the texture, and later makes it again, around a device reset.
  virtual void OnLostDeviceByOwner() = 0;
  virtual void OnResetDeviceByOwner() = 0;

  // ---- Fills and copies, tile by tile, in picture coordinates ----
  virtual bool Clear();
  virtual bool Fill(DWORD color);
  // Only the picture's area: texels of a tile beyond the picture keep their content.
  virtual bool FillRect(DWORD color, RECT rect);
  virtual bool CopyFromD3DSurface(CD3DSurface* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height);
  virtual bool CopyFromD3DTexture(CD3DTexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height);
  virtual bool CopyFromTexture(ITexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                               int height);
  virtual bool CopyFromSurface(Graphics2D::ISurface* source, int destX, int destY, int sourceX, int sourceY,
                               int width, int height);

  // ---- Drawing ----
  TAMSEL_TEXTURE_DRAW_CENTER_FORMS(, TextureBlend::kAlpha)
  TAMSEL_TEXTURE_DRAW_FORMS(, TextureBlend::kAlpha)
  TAMSEL_TEXTURE_DRAW_CENTER_FORMS(Add, TextureBlend::kAdd)
  TAMSEL_TEXTURE_DRAW_FORMS(Add, TextureBlend::kAdd)
  TAMSEL_TEXTURE_DRAW_CENTER_FORMS(Sub, TextureBlend::kSub)
  TAMSEL_TEXTURE_DRAW_FORMS(Sub, TextureBlend::kSub)
  TAMSEL_TEXTURE_DRAW_FORMS(Replace, TextureBlend::kReplace)

  // The same forms with the blend as an argument.
  virtual bool DrawStretchTransformCenterClipAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0,
                                                float x1, float y1, float sx0, float sy0, float sx1, float sy1,
                                                const RECT& clip, D3DCOLOR c, float cx, float cy);
  virtual bool DrawStretchTransformCenterAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                            float y1, float sx0, float sy0, float sx1, float sy1, D3DCOLOR c,
                                            float cx, float cy);
  virtual bool DrawStretchTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1,
                                          float y1, float sx0, float sy0, float sx1, float sy1, const RECT& clip,
                                          D3DCOLOR c);
  virtual bool DrawStretchTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x0, float y0, float x1, float y1,
                                      float sx0, float sy0, float sx1, float sy1, D3DCOLOR c);
  virtual bool DrawPartTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0,
                                       float sy0, float sx1, float sy1, const RECT& clip, D3DCOLOR c);
  virtual bool DrawTransformClipAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, const RECT& clip,
                                   D3DCOLOR c);
  virtual bool DrawPartTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, float sx0, float sy0,
                                   float sx1, float sy1, D3DCOLOR c);
  virtual bool DrawTransformAs(TextureBlend blend, const D3DXMATRIX* m, float x, float y, D3DCOLOR c);
  virtual bool DrawStretchClipAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0,
                                 float sx1, float sy1, const RECT& clip, D3DCOLOR c);
  virtual bool DrawStretchAs(TextureBlend blend, float x0, float y0, float x1, float y1, float sx0, float sy0,
                             float sx1, float sy1, D3DCOLOR c);
  virtual bool DrawPartClipAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                              const RECT& clip, D3DCOLOR c);
  virtual bool DrawClipAs(TextureBlend blend, float x, float y, const RECT& clip, D3DCOLOR c);
  virtual bool DrawPartAs(TextureBlend blend, float x, float y, float sx0, float sy0, float sx1, float sy1,
                          D3DCOLOR c);
  virtual bool DrawAs(TextureBlend blend, float x, float y, D3DCOLOR c);

  // ---- Colour key and restore switch ----
  virtual void SetColorKey(DWORD key) { color_key_ = key; }
  // The key as the tiles' format can hold it (alpha 0 for the 16- and 8-bit formats).
  virtual DWORD GetColorKey();
  virtual void EnableRestore(bool on) { restore_enabled_ = on; }
  virtual bool IsEnableRestore() { return restore_enabled_; }

 protected:
  // Top-left corner of tile (column, row) in the picture.
  POINT _TileOrigin(int column, int row);

 private:
  bool restore_enabled_ = true;
  DWORD color_key_ = Graphics2D::kDefaultColorKey;
};

// A texture that makes itself by size or from a picture.
class IImageTexture : public ITexture {
 public:
  virtual bool Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget) = 0;
  virtual bool CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey) = 0;
  virtual bool CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey) = 0;
};

// Registers the texture with the restore manager when its restore switch is on; whether it did.
bool RegisterTextureForRestore(ITexture* texture);

// An untextured rectangle blended with the colour's alpha.
bool DrawColorRect(CD3DDevice* device, D3DCOLOR color, float x0, float y0, float x1, float y1);

// Rectangle copies out of a texture, tile by tile, and the single-pixel read of a picture.
bool CopyTextureToSurface(ITexture* texture, Graphics2D::ISurface* destination, int destX, int destY, int sourceX,
                          int sourceY, int width, int height);
bool CopyTextureToD3DTexture(ITexture* texture, ID3DTexture* destination, int destX, int destY, int sourceX,
                             int sourceY, int width, int height);
// 0 when the texture holds nothing or the point lies outside the picture.
DWORD GetTexturePixel(POINT point, ITexture* texture);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
