/*
 * Draws a quad whose alpha or scale follows counters that run between fixed end values. The
 * constructors register those counters with the base class, which resets and steps them, so the
 * drawing here just reads their current values. The out motion draws through DrawIn as well, so
 * each curve is followed backwards when the picture disappears. For the zooms, N selects both the
 * counter range and the formula.
 */
#include "objects/fade_zoom_motion_texture.h"

#include "core/sin_table.h"
#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameBase {

using namespace Base::Graphics::Graphics3D;
using Base::Math::CSinTable;

namespace {

// The table's entries at a quarter and half turn are exact, so each curve ends at exactly 1.
double S(int i) { return CSinTable::Entry(i) / 65536.0; }
// A quarter turn is 128 entries, so a full turn is 512.
double C(int i) { return S(i + 128); }

// The single-precision constants of the curves, widened.
const double k07 = static_cast<double>(0.7f);
const double k06 = static_cast<double>(0.6f);

struct ZoomRange {
  int from, to;
};
// Row N belongs to case N of ZoomAt: its end value must be where that formula gives 1. Row 0 is a
// filler, as N starts at 1.
constexpr ZoomRange kZoomRanges[13] = {{0, 0},   {0, 1024}, {0, 1024}, {0, 384}, {256, 640}, {0, 512}, {0, 512},
                                       {0, 128}, {0, 128},  {0, 128},  {0, 128}, {0, 128},   {0, 128}};

struct Zoom {
  double sx, sy;
  float px, py;
};

Zoom ZoomAt(int n, int v, float w, float h) {
  const float cx = w * 0.5f, cy = h * 0.5f;
  switch (n) {
    case 1:
      return {v / 1024.0, v / 1024.0, cx, cy};
    case 2: {
      const double s = 1 + (1024 - v) / 1024.0;
      return {s, s, cx, cy};
    }
    // Zoom 3 goes from 1.7 at 0 through 0.3 at 256 to 1 at 384; zoom 4 goes from 0.3 at 256
    // through 1.7 at 512 to 1 at 640.
    case 3:
    case 4: {
      const double s = 1 + k07 * C(v);
      return {s, s, cx, cy};
    }
    // The axes are half a turn apart, so one stretches while the other shrinks: at 128 sx is 1.6
    // and sy 0.4.
    case 5:
      return {1 + k06 * S(v), 1 + k06 * S(v + 256), cx, cy};
    case 6:
      return {1 + k06 * S(v + 256), 1 + k06 * S(v), cx, cy};
    // Starts at double width and zero height.
    case 7:
      return {1 + C(v), 1 + C(v + 256), cx, cy};
    case 8:
      return {1 + C(v + 256), 1 + C(v), cx, cy};
    // From here on the pivot lies on an edge, which stays in place while the quad unfolds from it.
    case 9:
      return {1, S(v), cx, 0.0f};
    case 10:
      return {1, S(v), cx, h};
    case 11:
      return {S(v), 1, 0.0f, cy};
    default:
      return {S(v), 1, w, cy};
  }
}

}  // namespace

void CFadeMotionTexture::DrawIn(const D3DXMATRIX* matrix) {
  SetLinearTextureFilter();
  _DrawQuad(nullptr, matrix, static_cast<float>(_X()), static_cast<float>(_Y()), _FadedAlpha(_Fade()));
}

template <int N, bool Fade>
CZoomMotionTextureT<N, Fade>::CZoomMotionTextureT() {
  _AddCounter(&zoom_, kZoomRanges[N].from, kZoomRanges[N].to);
  // Without Fade the counter stays unregistered and is never read.
  if (Fade) _AddCounter(&fade_, 0, 256);
}

template <int N, bool Fade>
void CZoomMotionTextureT<N, Fade>::DrawIn(const D3DXMATRIX* matrix) {
  // Returning here also leaves the device's filters untouched.
  if (GetTexture() == nullptr) return;
  const Zoom z = ZoomAt(N, zoom_.GetValue(), static_cast<float>(_Width()), static_cast<float>(_Height()));
  D3DXMATRIX scale;
  MatrixScaling(&scale, static_cast<float>(z.sx), static_cast<float>(z.sy), 1.0f);
  _DrawAbout(&scale, z.px, z.py, matrix, Fade ? _FadedAlpha(fade_.GetValue()) : _Alpha());
}

// The member definitions are visible only in this source file, so every variant used elsewhere has
// to be instantiated here.
template class CZoomMotionTextureT<1, false>;
template class CZoomMotionTextureT<2, false>;
template class CZoomMotionTextureT<3, false>;
template class CZoomMotionTextureT<4, false>;
template class CZoomMotionTextureT<5, false>;
template class CZoomMotionTextureT<6, false>;
template class CZoomMotionTextureT<7, false>;
template class CZoomMotionTextureT<8, false>;
template class CZoomMotionTextureT<9, false>;
template class CZoomMotionTextureT<10, false>;
template class CZoomMotionTextureT<11, false>;
template class CZoomMotionTextureT<12, false>;
template class CZoomMotionTextureT<1, true>;
template class CZoomMotionTextureT<2, true>;
template class CZoomMotionTextureT<3, true>;
template class CZoomMotionTextureT<4, true>;
template class CZoomMotionTextureT<5, true>;
template class CZoomMotionTextureT<6, true>;
template class CZoomMotionTextureT<7, true>;
template class CZoomMotionTextureT<8, true>;
template class CZoomMotionTextureT<9, true>;
template class CZoomMotionTextureT<10, true>;
template class CZoomMotionTextureT<11, true>;
template class CZoomMotionTextureT<12, true>;

}  // namespace LumoGameSDK4th::GameBase
