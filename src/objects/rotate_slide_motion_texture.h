// Spinning motions (two turns about the centre, growing from nothing, shrinking from double
// size, or at full size, each optionally fading) and the slide-fade, which moves the picture
// sideways along an eased path while it fades.
#pragma once

#include "objects/motion_texture.h"

namespace LumoGameSDK4th::GameBase {

// Rotate variant N (1 grows from nothing, 2 shrinks from double size), with a fade when Fade
// is set; the fading variant 2 keeps full size.
template <int N, bool Fade>
class CRotateMotionTextureT : public CCounterMotionTexture {
 public:
  static_assert(N == 1 || N == 2);
  CRotateMotionTextureT();
  void DrawIn(const D3DXMATRIX* matrix) override;
  // The turn in 512ths at the angle counter's value: two full turns, fast at first.
  static int AngleIndex(int a);

 private:
  Base::Math::CLinearCounter angle_;
  Base::Math::CLinearCounter scale_;
  Base::Math::CLinearCounter fade_;
};

using CRotate1MotionTexture = CRotateMotionTextureT<1, false>;
using CRotateFade1MotionTexture = CRotateMotionTextureT<1, true>;
using CRotate2MotionTexture = CRotateMotionTextureT<2, false>;
using CRotateFade2MotionTexture = CRotateMotionTextureT<2, true>;

// The in motion slides from SlideInStart to SlideInEnd pixels (added to x) over frames x
// SlideInFrameFactor updates along a quadratic curve (a negative factor mirrors the curve);
// the out motion always plays the out slide from its start, while the fade runs back from
// where it was.
class CSlideFadeMotionTexture : public CMotionTextureBase {
 public:
  struct SlideParam {
    int SlideInStart = 0;
    int SlideInEnd = 0;
    int SlideInFrameFactor = 1;
    int SlideOutStart = 0;
    int SlideOutEnd = 0;
    int SlideOutFrameFactor = 1;
  };

  // Read when a counter is set: at the starts of the motions and when shown or hidden.
  void SetSlideParam(const SlideParam& param) { param_ = param; }
  const SlideParam& GetSlideParam() const { return param_; }

  void OnStartIn() override;
  void OnStartOut() override;
  void OnShown() override;
  void OnHidden() override;
  bool StepIn() override;
  bool StepOut() override;
  // Leaves stage 0 on linear filtering.
  void DrawIn(const D3DXMATRIX* matrix) override;
  void DrawOut(const D3DXMATRIX* matrix) override { DrawIn(matrix); }

 private:
  void _SetSlideIn() { slide_.Set(param_.SlideInStart, param_.SlideInEnd, _Frames() * param_.SlideInFrameFactor); }
  void _SetSlideOut() {
    slide_.Set(param_.SlideOutStart, param_.SlideOutEnd, _Frames() * param_.SlideOutFrameFactor);
  }
  void _SetFadeKeepingStep();

  Base::Math::CLinearCounter fade_;
  Base::Math::CQuadraticCounter slide_;
  SlideParam param_;
};

}  // namespace LumoGameSDK4th::GameBase
