/*
 * Maps a column and row of a sheet to a piece of its texture, then draws, copies or reads that
 * piece. Cell numbers are clamped to the grid before use, so an out-of-range cell gives the
 * nearest edge cell instead of a failure. Drawing takes its source edges in floating point, while
 * copying and pixel reads use whole pixels.
 */
#include "objects/divide_texture.h"

#include <algorithm>

#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameBase {

using namespace Base::Graphics::Graphics3D;

// The counts are stored as given and returned so by the getters; the calculations go through
// _Columns and _Rows.
void CDivideTexture::Set(ITexture* texture, int columns, int rows) {
  texture_ = texture;
  columns_ = columns;
  rows_ = rows;
}

// With 4 columns, 7 becomes 3 and -1 becomes 0. The counts used are at least 1, so the upper bound
// stays at or above the lower one, as std::clamp requires.
void CDivideTexture::_Clamp(int* column, int* row) const {
  *column = std::clamp(*column, 0, _Columns() - 1);
  *row = std::clamp(*row, 0, _Rows() - 1);
}

SIZE CDivideTexture::GetCellSize() {
  if (texture_ == nullptr) return SIZE{0, 0};
  const SIZE s = texture_->GetSize();
  // The remainder is dropped: 100 pixels in 3 columns give 33.
  return SIZE{s.cx / _Columns(), s.cy / _Rows()};
}

// In floating point, so that the cells of a sheet whose size is not a multiple of the grid
// still tile it exactly.
CDivideTexture::CellRect CDivideTexture::_CellRect(int column, int row) {
  // The texture must not be null here; the callers check it.
  _Clamp(&column, &row);
  const SIZE s = texture_->GetSize();
  const float w = static_cast<float>(s.cx), h = static_cast<float>(s.cy);
  const float columns = static_cast<float>(_Columns()), rows = static_cast<float>(_Rows());
  // In a sheet 100 wide with 3 columns, column 1 runs from 33.33 to 66.67, and its right edge is
  // column 2's left.
  return CellRect{column * w / columns, row * h / rows, (column + 1) * w / columns, (row + 1) * h / rows};
}

bool CDivideTexture::DrawCell(int column, int row, float x, float y, D3DCOLOR color) {
  if (texture_ == nullptr) return false;
  const CellRect r = _CellRect(column, row);
  return texture_->DrawStretch(x, y, x + (r.right - r.left), y + (r.bottom - r.top), r.left, r.top, r.right, r.bottom,
                               color);
}

bool CDivideTexture::_DrawCellMatrixAs(TextureBlend blend, const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color,
                                       int column, int row) {
  if (texture_ == nullptr || matrix == nullptr) return false;
  D3DXMATRIX move, world;
  MatrixTranslation(&move, x, y, 0.0f);
  MatrixMultiply(&world, matrix, &move);
  const CellRect r = _CellRect(column, row);
  const SIZE cell = GetCellSize();
  // The destination has the whole-pixel cell size, so in that sheet 33 pixels show a source 33.33
  // wide.
  const float cw = static_cast<float>(cell.cx), ch = static_cast<float>(cell.cy);
  return texture_->DrawStretchTransformCenterAs(blend, &world, x, y, x + cw, y + ch, r.left, r.top, r.right, r.bottom,
                                                color, cw * 0.5f, ch * 0.5f);
}

bool CDivideTexture::DrawCellMatrix(const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color, int column, int row) {
  return _DrawCellMatrixAs(TextureBlend::kAlpha, matrix, x, y, color, column, row);
}

bool CDivideTexture::DrawCellMatrix2(const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color, int column,
                                     int row) {
  return _DrawCellMatrixAs(TextureBlend::kAdd, matrix, x, y, color, column, row);
}

bool CDivideTexture::DrawCellMatrix3(const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color, int column,
                                     int row) {
  return _DrawCellMatrixAs(TextureBlend::kSub, matrix, x, y, color, column, row);
}

bool CDivideTexture::CopyCellToMotionTexture(ITexture* target, int column, int row) {
  if (texture_ == nullptr || target == nullptr) return false;
  _Clamp(&column, &row);
  const SIZE s = texture_->GetSize();
  // Multiplying before dividing spreads the remainder: in a sheet 101 wide with 3 columns, column
  // 2 starts at 202 / 3 = 67, not at 2 * 33 = 66.
  return target->CopyFromTexture(texture_, 0, 0, column * s.cx / _Columns(), row * s.cy / _Rows(), s.cx / _Columns(),
                                 s.cy / _Rows());
}

DWORD CDivideTexture::GetCellPixel(int column, int row, int x, int y) {
  if (texture_ == nullptr) return 0;
  _Clamp(&column, &row);
  const SIZE s = texture_->GetSize();
  // Only the cell is clamped, not x and y: an offset past the cell's edge reads the neighbouring
  // cell, and one outside the picture gives 0.
  return GetTexturePixel(POINT{x + column * s.cx / _Columns(), y + row * s.cy / _Rows()}, texture_);
}

}  // namespace LumoGameSDK4th::GameBase
