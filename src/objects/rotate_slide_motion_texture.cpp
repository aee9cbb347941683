/*
 * Draws a picture that spins about its centre, and one that slides sideways while it fades. The
 * spinning variants register counters in the constructor and only read them when drawing. The
 * slide-fade steps its own two counters: the start and shown/hidden hooks set their ranges and
 * steps, the step methods move them, and one draw serves both directions.
 */
#include "objects/rotate_slide_motion_texture.h"

#include "core/sin_table.h"
#include "gfx3d/matrix.h"

namespace LumoGameSDK4th::GameBase {

using namespace Base::Graphics::Graphics3D;
using Base::Math::CSinTable;

template <int N, bool Fade>
CRotateMotionTextureT<N, Fade>::CRotateMotionTextureT() {
  _AddCounter(&angle_, 0, 1024);
  _AddCounter(&scale_, 0, 1024);
  if (Fade) _AddCounter(&fade_, 0, 256);
}

template <int N, bool Fade>
int CRotateMotionTextureT<N, Fade>::AngleIndex(int a) {
  // The counter's 0..1024 becomes 0..128, a quarter of the 512-entry sine, whose peak of 65536
  // shifted by 6 gives 1024, two turns. Halfway, at 512, entry 64 gives about 724, already 1.4
  // turns.
  return CSinTable::Entry((a / 8) & 511) >> 6;
}

template <int N, bool Fade>
void CRotateMotionTextureT<N, Fade>::DrawIn(const D3DXMATRIX* matrix) {
  if (GetTexture() == nullptr) return;
  const int turn = AngleIndex(angle_.GetValue());
  const float cosA = CSinTable::Entry(turn + 128) / 65536.0f;
  const float sinA = CSinTable::Entry(turn) / 65536.0f;
  const int c = scale_.GetValue();
  float s = 1.0f;
  if (N == 1) {
    s = c / 1024.0f;
  } else if (!Fade) {
    // The scale falls from 2 at c = 0 through 1.5 at 512 to 1 at 1024.
    s = 1.0f + (1024 - c) / 1024.0f;
  }
  // Turned, then scaled, about the quad's centre.
  D3DXMATRIX rotation, scale, both;
  MatrixSet(&rotation, cosA, sinA, 0, 0, -sinA, cosA, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  MatrixScaling(&scale, s, s, 1.0f);
  MatrixMultiply(&both, &rotation, &scale);
  _DrawAbout(&both, static_cast<float>(_Width()) * 0.5f, static_cast<float>(_Height()) * 0.5f, matrix,
             Fade ? _FadedAlpha(fade_.GetValue()) : _Alpha());
}

// The template bodies are visible only here, so each variant the header names must be instantiated
// here or it will not link.
template class CRotateMotionTextureT<1, false>;
template class CRotateMotionTextureT<1, true>;
template class CRotateMotionTextureT<2, false>;
template class CRotateMotionTextureT<2, true>;

// ---- Slide-fade ----

void CSlideFadeMotionTexture::_SetFadeKeepingStep() {
  // Set gives the counter a new range and length, so the step is carried over to let a reversed
  // motion go on from the alpha it had.
  const int step = fade_.GetStep();
  fade_.Set(0, 256, _Frames());
  fade_.SetStep(step);
}

void CSlideFadeMotionTexture::OnStartIn() {
  _SetFadeKeepingStep();
  const int step = slide_.GetStep();
  _SetSlideIn();
  slide_.SetStep(step);
}

void CSlideFadeMotionTexture::OnStartOut() {
  _SetFadeKeepingStep();
  _SetSlideOut();
}

void CSlideFadeMotionTexture::OnShown() {
  fade_.Set(0, 256, _Frames());
  fade_.SetStep(_Frames());
  _SetSlideIn();
  slide_.SetStep(_Frames());
}

void CSlideFadeMotionTexture::OnHidden() {
  fade_.Set(0, 256, _Frames());
  fade_.SetStep(0);
  _SetSlideOut();
}

bool CSlideFadeMotionTexture::StepIn() {
  fade_.Next();
  slide_.Next();
  return fade_.IsEnd() && slide_.IsEnd();
}

bool CSlideFadeMotionTexture::StepOut() {
  fade_.Prev();
  slide_.Next();
  // The fade has to reach its start and the slide its end, so the longer of the two decides when
  // the motion is over.
  return fade_.IsStart() && slide_.IsEnd();
}

void CSlideFadeMotionTexture::DrawIn(const D3DXMATRIX* matrix) {
  SetLinearTextureFilter();
  _DrawQuad(nullptr, matrix, static_cast<float>(_X() + slide_.GetValue()), static_cast<float>(_Y()),
            _FadedAlpha(fade_.GetValue()));
}

}  // namespace LumoGameSDK4th::GameBase
