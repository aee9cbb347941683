// Fills, copies and pixel reads of a texture in picture coordinates: each rectangle is split
// over the tiles and every piece handed to the single-texture operation of its tile. A failing
// piece makes the result false; the other pieces are still done.
#include <algorithm>

#include "gfx2d/surface_blit.h"
#include "gfx3d/d3d_surface.h"
#include "gfx3d/texture.h"
#include "gfx3d/texture_tile_walk.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

// Rectangles that do not meet are not normalised: the result simply has right below left or bottom
// below top. For 0..256 and 300..400 it runs from 300 to 256, which IsEmpty then catches.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so rectangles that merely touch along an edge give an empty
// piece.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Calls visit(tile, tile rectangle in picture coordinates, piece) for every tile that meets
// the rectangle; false when any visit failed.
template <typename Visit>
bool ForEachTile(ITexture* texture, const RECT& rect, Visit&& visit) {
  // A tile outside the rectangle counts as a success and gets no visit. WalkTiles fails a missing
  // tile before this test, so a missing tile makes the result false even where the rectangle does
  // not reach it.
  return WalkTiles(texture, [&](CD3DTexture* tile, const RECT& t) {
    const RECT piece = Intersect(t, rect);
    return IsEmpty(piece) || visit(tile, t, piece);
  });
}

}  // namespace

// Zero is transparent black in a format with alpha.
bool ITexture::Clear() { return FillRect(0, RECT{0, 0, GetSize().cx, GetSize().cy}); }

bool ITexture::Fill(DWORD color) { return FillRect(color, RECT{0, 0, GetSize().cx, GetSize().cy}); }

bool ITexture::FillRect(DWORD color, RECT rect) {
  if (!IsCreated()) return false;
  return ForEachTile(this, rect, [&](CD3DTexture* tile, const RECT& t, const RECT& p) {
    // The piece is in picture coordinates but the tile counts from its own corner. For a tile
    // starting at 256, a piece 300..400 becomes 44..144.
    return tile->FillRect(color, RECT{p.left - t.left, p.top - t.top, p.right - t.left, p.bottom - t.top});
  });
}

bool ITexture::CopyFromD3DSurface(CD3DSurface* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height) {
  if (!IsCreated() || source == nullptr) return false;
  // The destination is what gets split, because the source is a single surface. Copying 100 pixels
  // from sourceX 10 to destX 200 over tiles 256 wide gives 200..256, read from 10..66, and
  // 256..300, read from 66..110 and written at 0 of the second tile.
  const RECT d{destX, destY, destX + width, destY + height};
  return ForEachTile(this, d, [&](CD3DTexture* tile, const RECT& t, const RECT& p) {
    return tile->CopyFromD3DSurface(source, p.left - t.left, p.top - t.top, sourceX + (p.left - destX),
                                    sourceY + (p.top - destY), p.right - p.left, p.bottom - p.top);
  });
}

bool ITexture::CopyFromSurface(Graphics2D::ISurface* source, int destX, int destY, int sourceX, int sourceY,
                               int width, int height) {
  if (!IsCreated() || source == nullptr) return false;
  const RECT d{destX, destY, destX + width, destY + height};
  return ForEachTile(this, d, [&](CD3DTexture* tile, const RECT& t, const RECT& p) {
    return tile->CopyFromSurface(source, p.left - t.left, p.top - t.top, sourceX + (p.left - destX),
                                 sourceY + (p.top - destY), p.right - p.left, p.bottom - p.top);
  });
}

bool ITexture::CopyFromD3DTexture(CD3DTexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                                  int height) {
  if (!IsCreated() || source == nullptr) return false;
  // The surface is acquired once for the whole copy and must stay held until the last tile has
  // read from it. Past this point there is no early return, so each successful acquire is matched
  // by the release below.
  if (!source->AcquireSurface()) return false;
  const bool result =
      CopyFromD3DSurface(source->GetSurfaceHolder(), destX, destY, sourceX, sourceY, width, height);
  source->ReleaseSurface();
  return result;
}

// Both sides may be tiled, so the copy is split twice: first over the source tiles, then each
// piece over the destination tiles. The innermost call therefore reads one tile and writes one
// tile.
bool ITexture::CopyFromTexture(ITexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                               int height) {
  if (!IsCreated() || source == nullptr || !source->IsCreated()) return false;
  const RECT s{sourceX, sourceY, sourceX + width, sourceY + height};
  const int dx = destX - sourceX, dy = destY - sourceY;
  return ForEachTile(source, s, [&](CD3DTexture* source_tile, const RECT& u, const RECT& q) {
    // The same piece in the destination's picture coordinates; dx and dy are constant for the
    // whole copy.
    const RECT q_dest{q.left + dx, q.top + dy, q.right + dx, q.bottom + dy};
    return ForEachTile(this, q_dest, [&](CD3DTexture* tile, const RECT& t, const RECT& r) {
      // The source position is the piece's start within its source tile plus how far this part
      // lies into the piece. With tiles 256 wide, sourceX 200 and destX 240, the first piece
      // 200..256 lands on 240..296 and splits at 256: the part from 240 reads at 200, the part
      // from 256 at 200 + 16 = 216.
      return tile->CopyFromD3DTexture(source_tile, r.left - t.left, r.top - t.top,
                                      (q.left - u.left) + (r.left - q_dest.left), (q.top - u.top) + (r.top - q_dest.top),
                                      r.right - r.left, r.bottom - r.top);
    });
  });
}

bool CopyTextureToSurface(ITexture* texture, Graphics2D::ISurface* destination, int destX, int destY, int sourceX,
                          int sourceY, int width, int height) {
  if (texture == nullptr || destination == nullptr || !texture->IsCreated() || !destination->IsCreated())
    return false;
  const RECT s{sourceX, sourceY, sourceX + width, sourceY + height};
  return ForEachTile(texture, s, [&](CD3DTexture* tile, const RECT& t, const RECT& p) {
    const int w = p.right - p.left, h = p.bottom - p.top;
    // BlendSurface takes a surface, so each piece goes through a temporary one of the tile's
    // format, exactly as large as the piece. Both steps then use (0, 0) as its corner.
    CD3DSurface temporary;
    if (!temporary.Create(tile->GetFormat(), w, h)) return false;
    if (!CopyTextureRectToSurface(&temporary, tile, 0, 0, p.left - t.left, p.top - t.top, w, h)) return false;
    return Graphics2D::BlendSurface(&temporary, destination, 255, destX + (p.left - sourceX),
                                    destY + (p.top - sourceY));
  });
}

bool CopyTextureToD3DTexture(ITexture* texture, ID3DTexture* destination, int destX, int destY, int sourceX,
                             int sourceY, int width, int height) {
  if (texture == nullptr || destination == nullptr || !texture->IsCreated() || destination->GetD3DTexture() == nullptr)
    return false;
  const RECT s{sourceX, sourceY, sourceX + width, sourceY + height};
  // Here the picture is the source and the destination is a single texture, so one split over the
  // picture's tiles is enough.
  return ForEachTile(texture, s, [&](CD3DTexture* tile, const RECT& t, const RECT& p) {
    return destination->CopyFromD3DTexture(tile, destX + (p.left - sourceX), destY + (p.top - sourceY),
                                           p.left - t.left, p.top - t.top, p.right - p.left, p.bottom - p.top);
  });
}

DWORD GetTexturePixel(POINT point, ITexture* texture) {
  if (texture == nullptr || !texture->IsCreated()) return 0;
  DWORD pixel = 0;
  bool found = false;
  // A rectangle of one pixel lets the ordinary walk find the tile. A point outside the picture
  // meets no tile and gives 0, the same value as a transparent black pixel.
  const RECT at{point.x, point.y, point.x + 1, point.y + 1};
  ForEachTile(texture, at, [&](CD3DTexture* tile, const RECT& t, const RECT&) {
    // The walk cannot be stopped early, so the flag keeps the first tile's pixel should a later
    // rectangle also hold the point.
    if (!found) pixel = tile->GetPixel(point.x - t.left, point.y - t.top);
    found = true;
    return true;
  });
  return pixel;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
