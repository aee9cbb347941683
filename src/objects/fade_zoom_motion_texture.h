// The fade, the twelve zooms and the twelve zooms with a fade. Each zoom scales the quad about
// a pivot of its own along its own curve; every curve ends exactly at scale 1.
#pragma once

#include "objects/motion_texture.h"

namespace LumoGameSDK4th::GameBase {

class CFadeMotionTexture : public CCounterMotionTexture {
 public:
  CFadeMotionTexture() { _AddCounter(&fade_, 0, 256); }
  // Leaves stage 0 on linear filtering.
  void DrawIn(const D3DXMATRIX* matrix) override;

 protected:
  int _Fade() { return fade_.GetValue(); }

 private:
  Base::Math::CLinearCounter fade_;
};

// Zoom variant N (1..12), with a fade when Fade is set.
template <int N, bool Fade>
class CZoomMotionTextureT : public CCounterMotionTexture {
 public:
  static_assert(N >= 1 && N <= 12);
  CZoomMotionTextureT();
  void DrawIn(const D3DXMATRIX* matrix) override;

 private:
  Base::Math::CLinearCounter zoom_;
  Base::Math::CLinearCounter fade_;
};

using CZoom1MotionTexture = CZoomMotionTextureT<1, false>;
using CZoom2MotionTexture = CZoomMotionTextureT<2, false>;
using CZoom3MotionTexture = CZoomMotionTextureT<3, false>;
using CZoom4MotionTexture = CZoomMotionTextureT<4, false>;
using CZoom5MotionTexture = CZoomMotionTextureT<5, false>;
using CZoom6MotionTexture = CZoomMotionTextureT<6, false>;
using CZoom7MotionTexture = CZoomMotionTextureT<7, false>;
using CZoom8MotionTexture = CZoomMotionTextureT<8, false>;
using CZoom9MotionTexture = CZoomMotionTextureT<9, false>;
using CZoom10MotionTexture = CZoomMotionTextureT<10, false>;
using CZoom11MotionTexture = CZoomMotionTextureT<11, false>;
using CZoom12MotionTexture = CZoomMotionTextureT<12, false>;
using CZoomFade1MotionTexture = CZoomMotionTextureT<1, true>;
using CZoomFade2MotionTexture = CZoomMotionTextureT<2, true>;
using CZoomFade3MotionTexture = CZoomMotionTextureT<3, true>;
using CZoomFade4MotionTexture = CZoomMotionTextureT<4, true>;
using CZoomFade5MotionTexture = CZoomMotionTextureT<5, true>;
using CZoomFade6MotionTexture = CZoomMotionTextureT<6, true>;
using CZoomFade7MotionTexture = CZoomMotionTextureT<7, true>;
using CZoomFade8MotionTexture = CZoomMotionTextureT<8, true>;
using CZoomFade9MotionTexture = CZoomMotionTextureT<9, true>;
using CZoomFade10MotionTexture = CZoomMotionTextureT<10, true>;
using CZoomFade11MotionTexture = CZoomMotionTextureT<11, true>;
using CZoomFade12MotionTexture = CZoomMotionTextureT<12, true>;

}  // namespace LumoGameSDK4th::GameBase
