/*
 * Cuts a picture into a grid of power-of-two tiles, fills them and rebuilds the grid after a
 * device loss. Both ways of creating begin with Release, take column widths and row heights from
 * _Layout, append tiles row by row to tiles_ and end with _Store, so GetTile finds nothing until
 * the whole grid is done. A failure part way empties the grid again. On a loss, the data for
 * rebuilding goes into restore_info_ after Release, which would blank it, and the matching reset
 * hands a copy to _Recreate.
 */
#include "gfx3d/texture_multi.h"

#include <algorithm>

#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_surface.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

constexpr int kMaxTileSide = 2048;
constexpr int kMinTileSide = 32;

int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Limits of the tile sides on the device of the calling thread; false without one.
bool TileLimits(int* width, int* height, bool* squareOnly) {
  CD3DDeviceCaps* caps = CD3DDeviceReference::GetD3DDeviceCaps();
  if (caps == nullptr || CD3DDeviceReference::GetD3DDevice() == nullptr) return false;
  const D3DCAPS8& c = caps->GetCaps();
  *width = std::min(static_cast<int>(c.MaxTextureWidth), kMaxTileSide);
  *height = std::min(static_cast<int>(c.MaxTextureHeight), kMaxTileSide);
  *squareOnly = (c.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  return true;
}

}  // namespace

// Covers the axis with large tiles first, so that little of the last one is wasted. With a limit
// of 2048, 500 gives {512}, since 12 spare texels are fewer than 512 / 16 = 32, while 300 would
// leave 212 spare and gives {256, 64}. An n below 1 counts as 1.
std::vector<int> SplitTextureAxis(int n, int limit) {
  const int p = NextPowerOfTwo(std::max(n, 1));
  // One tile when it fits and wastes less than a sixteenth of itself (always below 128).
  if (p <= limit && !(n >= 128 && p - n >= p / 16)) return {p};
  std::vector<int> tiles;
  int t = std::min(p / 2, limit);
  if (t < kMinTileSide) t = kMinTileSide;
  int s = 0;
  if (t < n) {
    do {
      tiles.push_back(t);
      s += t;
      // The same side repeats while another whole tile fits, then halves after each tile placed.
      // For 900 the loop places 512, 256 and 128 and stops at s = 896, because the next 64 would
      // reach past the end.
      if (s + t > n) t /= 2;
    } while (s + t < n);
  }
  const int r = n - s;
  // The 4 texels left of 900 take a tile of 32; the 44 left of 300 take one of 64.
  tiles.push_back(std::max(NextPowerOfTwo(r), kMinTileSide));
  return tiles;
}

CTextureMulti::~CTextureMulti() { Release(); }

bool CTextureMulti::_Layout(int width, int height, std::vector<int>* columns, std::vector<int>* rows,
                            bool* squareOnly) {
  int limit_w = 0, limit_h = 0;
  if (!TileLimits(&limit_w, &limit_h, squareOnly)) return false;
  columns->clear();
  rows->clear();
  // One side serves the whole grid here. With limits of 2048, a picture of 300 x 100 gets a single
  // tile of 512 x 512, and one of 5000 x 300 gets three columns and one row of 2048.
  if (*squareOnly) {
    int side = NextPowerOfTwo(std::max(width, height));
    side = std::min(side, limit_w);
    side = std::min(side, limit_h);
    for (int left = 0; left < width; left += side) columns->push_back(side);
    for (int top = 0; top < height; top += side) rows->push_back(side);
  } else {
    *columns = SplitTextureAxis(width, limit_w);
    *rows = SplitTextureAxis(height, limit_h);
  }
  return true;
}

// Keeps the picture's size apart from the sum of the tiles: 300 x 100 in columns {256, 64} and row
// {128} has a texture size of 320 x 128.
void CTextureMulti::_Store(const std::vector<int>& columns, const std::vector<int>& rows, int width, int height) {
  columns_ = static_cast<int>(columns.size());
  rows_ = static_cast<int>(rows.size());
  image_width_ = width;
  image_height_ = height;
  texture_width_ = 0;
  texture_height_ = 0;
  for (int w : columns) texture_width_ += w;
  for (int h : rows) texture_height_ += h;
}

bool CTextureMulti::Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget) {
  Release();
  std::vector<int> columns, rows;
  bool square = false;
  if (width < 1 || height < 1 || !_Layout(width, height, &columns, &rows, &square)) return false;
  for (int th : rows) {
    for (int tw : columns) {
      auto* tile = new CD3DTexture();
      // The grid is rebuilt as a whole, so its tiles must not be restored one by one as well.
      tile->EnableRestore(false);
      if (!tile->Create(tw, th, format, pool, renderTarget)) {
        // The failed tile is not in tiles_ yet, so Release would miss it.
        delete tile;
        Release();
        // The second try starts from an empty grid with 16 bits a texel. A4R4G4B4 does not pass
        // this test, so the recursion ends after one step.
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
          return Create(width, height, D3DFMT_A4R4G4B4, pool, renderTarget);
        return false;
      }
      tiles_.push_back(tile);
    }
  }
  _Store(columns, rows, width, height);
  file_name_.clear();
  color_key_loaded_ = false;
  restore_registered_ = RegisterTextureForRestore(this);
  return true;
}

bool CTextureMulti::CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey) {
  Release();
  if (GetD3DDeviceCaps() == nullptr || image == nullptr) return false;
  CD3DSurface temporary;
  temporary.SetColorKey(GetColorKey());
  if (!LoadImageToSurface(&temporary, image, format, colorKey)) return false;
  SIZE size{};
  image->GetSize(&size);
  std::vector<int> columns, rows;
  bool square = false;
  if (!_Layout(size.cx, size.cy, &columns, &rows, &square)) return false;
  int y = 0;
  for (int th : rows) {
    int x = 0;
    for (int tw : columns) {
      // The part of the picture that falls in this tile. For a width of 300 in {256, 64} the
      // pieces are 256 and 44 wide; in the second tile, picture column 299 is then repeated at
      // tile column 44.
      const int pw = std::min(tw, size.cx - x);
      const int ph = std::min(th, size.cy - y);
      auto* tile = new CD3DTexture();
      tile->EnableRestore(false);
      // The fill has to precede the copy, which writes only the piece and leaves the rest of the
      // tile as it was.
      const bool made = tile->Create(tw, th, format, pool, false) && tile->Fill(0) &&
                        tile->CopyFromD3DSurface(&temporary, 0, 0, x, y, pw, ph);
      if (!made) {
        delete tile;
        Release();
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
          return CreateFromImage(image, D3DFMT_A4R4G4B4, pool, colorKey);
        return false;
      }
      if (!square) {
        // The last column and row once more beyond the piece, so that filtering at the
        // picture's edge does not blend with the empty texels.
        if (pw < tw) tile->CopyFromD3DSurface(&temporary, pw, 0, x + pw - 1, y, 1, ph);
        if (ph < th) tile->CopyFromD3DSurface(&temporary, 0, ph, x, y + ph - 1, pw, 1);
      }
      tiles_.push_back(tile);
      x += tw;
    }
    y += th;
  }
  _Store(columns, rows, size.cx, size.cy);
  color_key_loaded_ = colorKey;
  // With a name, _Recreate reads the file again; a picture without one comes back as an empty grid
  // of the same size.
  file_name_ = image->GetFileName();
  restore_registered_ = RegisterTextureForRestore(this);
  return true;
}

bool CTextureMulti::CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey) {
  Release();
  Graphics2D::CImageFile image;
  if (fileName == nullptr || !image.Load(fileName)) return false;
  return CreateFromImage(&image, format, pool, colorKey);
}

void CTextureMulti::Release() {
  // Only a registered texture is looked for in the restore list.
  if (restore_registered_) restore_registered_ = !UnregisterRestore3DResource(this);
  for (CD3DTexture* tile : tiles_) delete tile;
  tiles_.clear();
  color_key_loaded_ = false;
  file_name_.clear();
  restore_info_ = TextureMultiRestoreInfo{};
  columns_ = rows_ = 0;
  image_width_ = image_height_ = texture_width_ = texture_height_ = 0;
}

// The first tile speaks for all, as they are made with one format. It may be the A4R4G4B4 of the
// second try and not the format asked for, and a rebuild then asks for that one directly.
D3DFORMAT CTextureMulti::GetFormat() { return tiles_.empty() ? 0 : tiles_.front()->GetFormat(); }
D3DPOOL CTextureMulti::GetPool() { return tiles_.empty() ? 0 : tiles_.front()->GetPool(); }

CD3DTexture* CTextureMulti::GetTile(int column, int row) {
  if (tiles_.empty() || column < 0 || row < 0 || column >= columns_ || row >= rows_) return nullptr;
  return tiles_[static_cast<std::size_t>(column + row * columns_)];
}

SIZE CTextureMulti::GetTileSize(int column, int row) {
  SIZE size{0, 0};
  if (CD3DTexture* tile = GetTile(column, row)) tile->GetSize(&size);
  return size;
}

SIZE CTextureMulti::GetTileTextureSize(int column, int row) {
  SIZE size{0, 0};
  if (CD3DTexture* tile = GetTile(column, row)) tile->GetTextureSize(&size);
  return size;
}

TextureMultiRestoreInfo CTextureMulti::_MakeRestoreInfo(bool byDevice) {
  TextureMultiRestoreInfo info;
  info.lost_by_device = byDevice;
  info.lost_by_owner = !byDevice;
  info.file_name = file_name_;
  info.width = image_width_;
  info.height = image_height_;
  info.format = static_cast<int>(GetFormat());
  info.pool = static_cast<int>(GetPool());
  info.color_key = color_key_loaded_;
  info.restore = IsEnableRestore();
  return info;
}

// Pass a copy, never restore_info_ itself: Release blanks that member, flags included, before the
// values are used. The cleared flags also make a repeated reset do nothing.
void CTextureMulti::_Recreate(const TextureMultiRestoreInfo& info) {
  Release();
  if (!info.file_name.empty()) {
    CreateFromFile(info.file_name.c_str(), static_cast<D3DFORMAT>(info.format), static_cast<D3DPOOL>(info.pool),
                   info.color_key);
  } else {
    Create(info.width, info.height, static_cast<D3DFORMAT>(info.format), static_cast<D3DPOOL>(info.pool), false);
  }
}

void CTextureMulti::OnLostDevice() {
  // A grid its owner has given up keeps the owner's record; replacing it here would let
  // OnResetDevice rebuild it before the owner asks.
  if (tiles_.empty() && restore_info_.lost_by_owner) return;
  const TextureMultiRestoreInfo info = _MakeRestoreInfo(true);
  Release();
  restore_info_ = info;
}

void CTextureMulti::OnResetDevice() {
  if (!restore_info_.lost_by_device || restore_info_.lost_by_owner) return;
  const TextureMultiRestoreInfo info = restore_info_;
  _Recreate(info);
}

void CTextureMulti::OnLostDeviceByOwner() {
  // Without tiles there is nothing to record, and a record left by OnLostDevice stays valid for
  // OnResetDevice.
  if (tiles_.empty()) return;
  const TextureMultiRestoreInfo info = _MakeRestoreInfo(false);
  Release();
  restore_info_ = info;
}

void CTextureMulti::OnResetDeviceByOwner() {
  if (!restore_info_.lost_by_owner) return;
  const TextureMultiRestoreInfo info = restore_info_;
  _Recreate(info);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
