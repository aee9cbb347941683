// One texture seen as a grid of equal cells (a sheet of button states, icons or animation
// frames), drawn or read one cell at a time. The texture is not owned.
#pragma once

#include "gfx3d/texture.h"

namespace LumoGameSDK4th::GameBase {

class CDivideTexture {
 public:
  CDivideTexture() = default;
  virtual ~CDivideTexture() { Set(nullptr, 0, 0); }

  // Grids come from scripts and data: a count below 1 counts as 1 in every computation.
  void Set(Base::Graphics::Graphics3D::ITexture* texture, int columns, int rows);
  Base::Graphics::Graphics3D::ITexture* GetTexture() const { return texture_; }
  int GetColumns() const { return columns_; }
  int GetRows() const { return rows_; }

  // (picture width / columns, picture height / rows); (0, 0) without a texture.
  SIZE GetCellSize();
  // Unscaled with the cell's top-left at (x, y).
  bool DrawCell(int column, int row, float x, float y, D3DCOLOR color);
  // Through matrix x translation (x, y), projected about half the cell size; alpha, additive
  // and subtractive blends.
  bool DrawCellMatrix(const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color, int column, int row);
  bool DrawCellMatrix2(const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color, int column, int row);
  bool DrawCellMatrix3(const D3DXMATRIX* matrix, float x, float y, D3DCOLOR color, int column, int row);
  // Copies the cell (integer geometry) to (0, 0) of the target.
  bool CopyCellToMotionTexture(Base::Graphics::Graphics3D::ITexture* target, int column, int row);
  // The ARGB pixel at (x, y) of the cell; 0 without a texture.
  DWORD GetCellPixel(int column, int row, int x, int y);

 private:
  struct CellRect {
    float left, top, right, bottom;
  };
  int _Columns() const { return columns_ < 1 ? 1 : columns_; }
  int _Rows() const { return rows_ < 1 ? 1 : rows_; }
  void _Clamp(int* column, int* row) const;
  CellRect _CellRect(int column, int row);
  bool _DrawCellMatrixAs(Base::Graphics::Graphics3D::TextureBlend blend, const D3DXMATRIX* matrix, float x, float y,
                         D3DCOLOR color, int column, int row);

  Base::Graphics::Graphics3D::ITexture* texture_ = nullptr;
  int columns_ = 0;
  int rows_ = 0;
};

}  // namespace LumoGameSDK4th::GameBase
