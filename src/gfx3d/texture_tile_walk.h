// The walk over a texture's tiles, row by row, with each tile's rectangle in the picture:
// tile (c, r) starts at the widths of the tiles left of it in its row and the heights of the
// first column's tiles above it.
#pragma once

#include "gfx3d/texture.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Calls visit(tile, tile rectangle) for every tile; false when any visit returned false (the
// walk goes on). A missing tile counts as a failed visit.
template <typename Visit>
bool WalkTiles(ITexture* texture, Visit&& visit) {
  const SIZE count = texture->GetTileCount();
  bool result = true;
  int ty = 0;
  for (int r = 0; r < count.cy; ++r) {
    int tx = 0;
    for (int c = 0; c < count.cx; ++c) {
      const SIZE ts = texture->GetTileSize(c, r);
      CD3DTexture* tile = texture->GetTile(c, r);
      if (tile == nullptr || !visit(tile, RECT{tx, ty, tx + ts.cx, ty + ts.cy})) result = false;
      tx += ts.cx;
    }
    ty += texture->GetTileSize(0, r).cy;
  }
  return result;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
