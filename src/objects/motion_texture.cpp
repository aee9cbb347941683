/*
 * Runs the appear and disappear cycle of a picture and draws it according to the current state.
 * Update steps the active motion and, once the step reports its end, finishes it in the same call,
 * so the next draw already uses the new state. The drawing hooks all receive a matrix and can pass
 * it on to _DrawQuad, which builds the final transform. Counter motions plug into the same hooks,
 * and their step position is what carries over when a motion is reversed.
 */
#include "objects/motion_texture.h"

#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/matrix.h"
#include "objects/divide_texture.h"

namespace LumoGameSDK4th::GameBase {

using namespace Base::Graphics::Graphics3D;

void SetDeviceTextureFilter(int minFilter, int magFilter) {
  if (CD3DDevice* device = CD3DDeviceReference::GetD3DDevice())
    device->SetTextureFilter(0, static_cast<DWORD>(minFilter), static_cast<DWORD>(magFilter));
}

// A virtual call in a destructor runs this class's version, not an override further down.
CMotionTextureBase::~CMotionTextureBase() { ReleaseTexture(); }

// ---- Picture ----

void CMotionTextureBase::SetTexture(ITexture* texture) {
  // The caller's texture is only forgotten, not deleted. With null, the rectangle and the state
  // stay as they were.
  ReleaseTexture();
  texture_ = texture;
  cell_source_ = nullptr;
  if (texture == nullptr) return;
  const SIZE s = texture->GetSize();
  rect_ = RECT{0, 0, s.cx, s.cy};
  FinishOut();
}

void CMotionTextureBase::SetCellTexture(ITexture* texture, int columns, int rows, int column, int row) {
  ReleaseTexture();
  if (texture == nullptr) return;
  // The grid is held by pointer because Restore cuts the cell from it again, so it has to outlive
  // its use here.
  cell_source_ = texture;
  columns_ = columns;
  rows_ = rows;
  column_ = column;
  row_ = row;
  const SIZE cell = _MakeCellCopy();
  texture_ = &own_texture_;
  rect_ = RECT{0, 0, cell.cx, cell.cy};
  FinishOut();
}

SIZE CMotionTextureBase::_MakeCellCopy() {
  CDivideTexture grid;
  grid.Set(cell_source_, columns_, rows_);
  const SIZE cell = grid.GetCellSize();
  // A failure leaves the own texture empty; it then refuses to draw.
  if (own_texture_.Create(cell.cx, cell.cy, cell_source_->GetFormat(), D3DPOOL_MANAGED, false))
    grid.CopyCellToMotionTexture(&own_texture_, column_, row_);
  return cell;
}

void CMotionTextureBase::ReleaseTexture() {
  own_texture_.Release();
  texture_ = nullptr;
  cell_source_ = nullptr;
}

void CMotionTextureBase::Restore() {
  // The returned size is ignored, which keeps a rectangle set through SetRect.
  if (cell_source_ != nullptr) _MakeCellCopy();
}

// ---- State machine ----

void CMotionTextureBase::StartIn() {
  // A start while already appearing or shown is ignored, so repeated calls do not restart the
  // motion.
  if (state_ != kHidden && state_ != kDisappearing) return;
  OnStartIn();
  state_ = kAppearing;
}

void CMotionTextureBase::StartOut() {
  if (state_ != kAppearing && state_ != kShown) return;
  OnStartOut();
  state_ = kDisappearing;
}

void CMotionTextureBase::FinishIn() {
  // From hidden this jumps straight to shown with OnShown alone; a motion under way, in either
  // direction, first gets its own end hook.
  if (!IsMoving() && IsVisible()) return;
  if (state_ == kAppearing) OnEndIn();
  if (state_ == kDisappearing) OnEndOut();
  OnShown();
  state_ = kShown;
}

void CMotionTextureBase::FinishOut() {
  if (!IsMoving() && !IsVisible()) return;
  if (state_ == kAppearing) OnEndIn();
  if (state_ == kDisappearing) OnEndOut();
  OnHidden();
  state_ = kHidden;
}

void CMotionTextureBase::Update() {
  switch (state_) {
    case kHidden:
      UpdateHidden();
      break;
    case kAppearing:
      if (StepIn()) FinishIn();
      break;
    case kShown:
      UpdateShown();
      break;
    case kDisappearing:
      if (StepOut()) FinishOut();
      break;
  }
}

// ---- Drawing ----

void CMotionTextureBase::Draw() {
  D3DXMATRIX identity;
  DrawMatrix(MatrixIdentity(&identity));
}

void CMotionTextureBase::DrawMatrix(const D3DXMATRIX* matrix) {
  D3DXMATRIX identity;
  if (matrix == nullptr) matrix = MatrixIdentity(&identity);
  switch (state_) {
    case kHidden:
      DrawHidden(matrix);
      break;
    case kAppearing:
      DrawIn(matrix);
      break;
    case kShown:
      DrawShown(matrix);
      break;
    case kDisappearing:
      DrawOut(matrix);
      break;
  }
}

void CMotionTextureBase::DrawShown(const D3DXMATRIX* matrix) {
  _DrawQuad(nullptr, matrix, static_cast<float>(x_), static_cast<float>(y_), alpha_);
}

void CMotionTextureBase::_DrawQuad(const D3DXMATRIX* local, const D3DXMATRIX* matrix, float x, float y, int alpha) {
  if (texture_ == nullptr) return;
  D3DXMATRIX move, placed, world;
  MatrixTranslation(&move, x, y, 0.0f);
  // Vectors are rows, so the leftmost matrix applies first: local, then the caller's matrix, then
  // the move to the position.
  MatrixMultiply(&placed, matrix, &move);
  if (local != nullptr) {
    MatrixMultiply(&world, local, &placed);
  } else {
    world = placed;
  }
  const float w = static_cast<float>(_Width()), h = static_cast<float>(_Height());
  // White leaves the picture's colours unchanged and only the alpha varies: 128 gives 0x80FFFFFF.
  // The alpha must stay within 0..255, since 256 would be shifted out and give 0.
  texture_->DrawStretchTransform(&world, 0.0f, 0.0f, w, h, static_cast<float>(rect_.left),
                                 static_cast<float>(rect_.top), static_cast<float>(rect_.right),
                                 static_cast<float>(rect_.bottom), (static_cast<DWORD>(alpha) << 24) | 0xFFFFFFu);
}

void CMotionTextureBase::_DrawAbout(const D3DXMATRIX* transform, float px, float py, const D3DXMATRIX* matrix,
                                    int alpha) {
  D3DXMATRIX to, back, m1, local;
  MatrixTranslation(&to, -px, -py, 0.0f);
  MatrixTranslation(&back, px, py, 0.0f);
  // Moves the pivot to the origin, transforms, and moves it back, so the pivot stays fixed. With
  // px 50 and a scale of 0.5, x = 0 becomes -50, -25 and then 25, while x = 100 becomes 75.
  MatrixMultiply(&m1, &to, transform);
  MatrixMultiply(&local, &m1, &back);
  SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  _DrawQuad(&local, matrix, static_cast<float>(x_), static_cast<float>(y_), alpha);
  SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

// ---- Counter motions ----

void CCounterMotionTexture::_AddCounter(Base::Math::ICounter* counter, int from, int to) {
  // Counters beyond kMaxCounters are dropped and would never be set or stepped. The pointers are
  // not owned.
  if (track_count_ < kMaxCounters) tracks_[track_count_++] = Track{counter, from, to};
}

void CCounterMotionTexture::_ResetKeepingSteps() {
  for (int i = 0; i < track_count_; ++i) {
    const Track& t = tracks_[i];
    // The step is read before Set and put back after it, so a motion reversed at step 10 runs back
    // from 10.
    const int step = t.counter->GetStep();
    t.counter->Set(t.from, t.to, _Frames());
    t.counter->SetStep(step);
  }
}

void CCounterMotionTexture::OnShown() {
  for (int i = 0; i < track_count_; ++i) {
    const Track& t = tracks_[i];
    t.counter->Set(t.from, t.to, _Frames());
    // The last step, so that a later StartOut, which keeps the step, runs back from the full end
    // even if the in motion was skipped.
    t.counter->SetStep(_Frames());
  }
}

void CCounterMotionTexture::OnHidden() {
  for (int i = 0; i < track_count_; ++i) {
    const Track& t = tracks_[i];
    t.counter->Set(t.from, t.to, _Frames());
    t.counter->SetStep(0);
  }
}

bool CCounterMotionTexture::StepIn() {
  bool done = true;
  for (int i = 0; i < track_count_; ++i) {
    // Next stands outside the && so that each counter advances even when an earlier one has not
    // ended. With no counters the motion is over at once.
    tracks_[i].counter->Next();
    done = done && tracks_[i].counter->IsEnd();
  }
  return done;
}

bool CCounterMotionTexture::StepOut() {
  bool done = true;
  for (int i = 0; i < track_count_; ++i) {
    tracks_[i].counter->Prev();
    // The way out ends only when all counters are back at their start.
    done = done && tracks_[i].counter->IsStart();
  }
  return done;
}

}  // namespace LumoGameSDK4th::GameBase
