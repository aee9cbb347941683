// The sine-table trigonometry and the 4x4 matrices the zoom and triangle-break transitions are
// built from. Angles are ints in 1/512 turn; matrices act on row vectors (p x M).
#pragma once

#include "core/sin_table.h"
#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D::TransMatrix {

// The raw 16.16 table entry, and the same as a float from -1 to 1.
inline int SinRaw(int a) { return Math::CSinTable::Entry(a & 511); }
inline float S(int a) { return static_cast<float>(SinRaw(a)) / 65536.0f; }
inline float C(int a) { return S(a + 128); }

inline D3DXMATRIX Multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX out;
  MatrixMultiply(&out, &a, &b);
  return out;
}

inline D3DXMATRIX Translation(float x, float y) {
  D3DXMATRIX m;
  MatrixSet(&m, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1);
  return m;
}

// Scale (s, s, 1), then the move to (cx, cy).
inline D3DXMATRIX ScaleTo(float s, float cx, float cy) {
  D3DXMATRIX m;
  MatrixSet(&m, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, cx, cy, 0, 1);
  return m;
}

inline D3DXMATRIX RotationZ(int a) {
  D3DXMATRIX m;
  MatrixSet(&m, C(a), S(a), 0, 0, -S(a), C(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m;
}

inline D3DXMATRIX RotationX(int a) {
  D3DXMATRIX m;
  MatrixSet(&m, 1, 0, 0, 0, 0, C(a), S(a), 0, 0, -S(a), C(a), 0, 0, 0, 0, 1);
  return m;
}

// About y; `sign` 1 gives the rows (C, 0, -S), (0, 1, 0), (S, 0, C) of the zooms, -1 the
// mirrored rows of the triangle breaks.
inline D3DXMATRIX RotationY(int a, float sign) {
  D3DXMATRIX m;
  const float s = S(a) * sign;
  MatrixSet(&m, C(a), 0, -s, 0, 0, 1, 0, 0, s, 0, C(a), 0, 0, 0, 0, 1);
  return m;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D::TransMatrix
