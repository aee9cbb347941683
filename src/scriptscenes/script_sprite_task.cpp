/*
 * Draws a script's whole pictures, single cells of a picture and buttons through one shared
 * transform of scale, rotation and brightness. Each Load first gives back what the object held,
 * takes a picture from the pool and puts the transform's centres in the middle of what will be
 * drawn. Drawing turns the transform into a matrix and the brightness into the alpha of a white
 * colour; cell sprites and buttons also accept an outer matrix and alpha from the caller.
 */
#include "scriptscenes/script_sprite_task.h"

#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"

namespace LumoGameSDK4th::GameFrameWithScript {

namespace {

namespace G3 = Base::Graphics::Graphics3D;

// Script angles count 1024 units to a full turn, so 256 is a quarter turn.
constexpr float kAngleToRadians = 6.28318530717958647692f / 1024.0f;

// Moves the point to the origin, applies the inner matrix and moves back, so the point itself
// stays put. Doubling about x = 50 leaves 50 at 50 and takes 60 to 70.
D3DXMATRIX AboutPoint(const D3DXMATRIX& inner, int cx, int cy) {
  D3DXMATRIX to, back, a, out;
  G3::MatrixTranslation(&to, static_cast<float>(-cx), static_cast<float>(-cy), 0.0f);
  G3::MatrixTranslation(&back, static_cast<float>(cx), static_cast<float>(cy), 0.0f);
  G3::MatrixMultiply(&a, &to, &inner);
  G3::MatrixMultiply(&out, &a, &back);
  return out;
}

// The object matrix with an optional outer one applied last.
D3DXMATRIX WithOuter(const D3DXMATRIX& m, const D3DXMATRIX* outer) {
  if (outer == nullptr) return m;
  D3DXMATRIX out;
  G3::MatrixMultiply(&out, &m, outer);
  return out;
}

// Brightness and alpha multiply as fractions of 255 and round down: 128 with 128 gives 64, the
// colour 0x40FFFFFF.
D3DCOLOR BrightColor(int bright, int alpha) {
  const int a = ScriptSpriteTransform::ClampBright(bright) * ScriptSpriteTransform::ClampBright(alpha) / 255;
  return (static_cast<D3DCOLOR>(a) << 24) | 0xFFFFFFu;
}

}  // namespace

// Scales, then rotates, then moves; the order matters, since the rotation centre applies to the
// already scaled picture and the position is affected by neither.
D3DXMATRIX ScriptSpriteTransform::Matrix(float x, float y) const {
  D3DXMATRIX scale, rotate, s, r, sr, move, out;
  G3::MatrixScaling(&scale, scale_x, scale_y, 0.0f);
  s = AboutPoint(scale, scale_center_x, scale_center_y);
  G3::MatrixRotation(&rotate, static_cast<float>(rotate_x) * kAngleToRadians,
                     static_cast<float>(rotate_y) * kAngleToRadians, static_cast<float>(rotate_z) * kAngleToRadians);
  r = AboutPoint(rotate, rotate_center_x, rotate_center_y);
  G3::MatrixMultiply(&sr, &s, &r);
  G3::MatrixTranslation(&move, x, y, 0.0f);
  G3::MatrixMultiply(&out, &sr, &move);
  return out;
}

void ScriptSpriteTransform::Reset(int centerX, int centerY) {
  bright = 255;
  scale_x = scale_y = 1.0f;
  rotate_x = rotate_y = rotate_z = 0;
  scale_center_x = rotate_center_x = centerX;
  scale_center_y = rotate_center_y = centerY;
}

// Has to live until the draw call is done. The destructor sets point filtering and does not bring
// back an earlier filter, so drawing that follows a linear scope starts from point. With linear
// false neither end touches the device.
CScriptLinearFilterScope::CScriptLinearFilterScope(bool linear) : linear_(linear) {
  if (linear_) GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
}

CScriptLinearFilterScope::~CScriptLinearFilterScope() {
  if (linear_) GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

// ---- Sprite ----

CGameScript_SpriteTask::~CGameScript_SpriteTask() { _ReturnPicture(); }

void CGameScript_SpriteTask::_ReturnPicture() {
  if (picture_ != nullptr && pool_ != nullptr) pool_->ReleaseTexture(picture_);
  picture_ = nullptr;
  created_ = false;
}

// The old picture is given back before the new one is tried, so a failed load leaves the sprite
// empty and Draw skips it.
bool CGameScript_SpriteTask::Load(const char* file, bool flag) {
  _ReturnPicture();
  if (pool_ == nullptr || file == nullptr) return false;
  picture_ = pool_->GetTexture(file, flag);
  if (picture_ == nullptr) return false;
  const SIZE size = picture_->GetSize();
  x_ = y_ = 0;
  created_ = linear_ = true;
  form_.Reset(size.cx / 2, size.cy / 2);
  return true;
}

SIZE CGameScript_SpriteTask::GetSize() { return picture_ != nullptr ? picture_->GetSize() : SIZE{0, 0}; }

void CGameScript_SpriteTask::Draw() {
  if (!created_ || picture_ == nullptr) return;
  const D3DXMATRIX m = form_.Matrix(static_cast<float>(x_), static_cast<float>(y_));
  CScriptLinearFilterScope filter(linear_);
  picture_->DrawTransform(&m, 0.0f, 0.0f, BrightColor(form_.bright, 255));
}

// ---- Cell sprite ----

bool CGameScript_DivideSpriteTask::Load(const char* file, bool flag, int columns, int rows) {
  Release();
  if (pool_ == nullptr || file == nullptr) return false;
  picture_ = pool_->GetTexture(file, flag);
  if (picture_ == nullptr) return false;
  grid_.Set(picture_, columns, rows);
  const SIZE cell = grid_.GetCellSize();
  x_ = y_ = 0;
  created_ = linear_ = true;
  // The centre is that of one cell, not of the whole picture, as a single cell is drawn.
  form_.Reset(cell.cx / 2, cell.cy / 2);
  cell_column_ = cell_row_ = 0;
  return true;
}

// The grid lets go of the picture before the pool takes it back.
void CGameScript_DivideSpriteTask::Release() {
  grid_.Set(nullptr, 0, 0);
  if (picture_ != nullptr && pool_ != nullptr) pool_->ReleaseTexture(picture_);
  picture_ = nullptr;
  created_ = false;
}

void CGameScript_DivideSpriteTask::DrawWith(const D3DXMATRIX* outer, int alpha) {
  if (!created_ || form_.bright <= 0) return;
  const D3DXMATRIX m = WithOuter(form_.Matrix(static_cast<float>(x_), static_cast<float>(y_)), outer);
  CScriptLinearFilterScope filter(linear_);
  grid_.DrawCellMatrix(&m, 0.0f, 0.0f, BrightColor(form_.bright, alpha), cell_column_, cell_row_);
}

// ---- Button ----

bool CGameScript_ButtonSpriteTask::Load(int type, const char* file, bool flag, int columns, int rows,
                                        const int cells[5][2]) {
  Release();
  if (pool_ == nullptr || file == nullptr) return false;
  picture_ = pool_->GetTexture(file, flag);
  if (picture_ == nullptr) return false;
  if (type >= 0 && type <= 5) {
    // Types 3 to 5 repeat the behaviours of 0 to 2 with the other button class: type 4 is a
    // CButtonEx with kind 1, so it has auto release. A type outside 0..5 makes no button, and the
    // methods below check for that.
    if (type >= 3) {
      button_ = std::make_unique<GameBase::CButtonEx>();
    } else {
      button_ = std::make_unique<GameBase::CButton>();
    }
    static_cast<GameBase::CButton*>(button_.get())
        ->Create(picture_, columns, rows, cells[0][0], cells[0][1], cells[1][0], cells[1][1], cells[2][0], cells[2][1],
                 cells[3][0], cells[3][1], cells[4][0], cells[4][1]);
    const int kind = type % 3;
    button_->SetAutoRelease(kind == 1);
    button_->SetNormalEnabled(true);
    button_->SetSelectedEnabled(kind == 2);
  }
  hit_test_ = true;
  type_ = type;
  const SIZE size = GetSize();
  form_.Reset(size.cx / 2, size.cy / 2);
  return true;
}

void CGameScript_ButtonSpriteTask::Release() {
  if (button_) {
    button_->Clear();
    button_.reset();
  }
  if (picture_ != nullptr && pool_ != nullptr) pool_->ReleaseTexture(picture_);
  picture_ = nullptr;
}

// Right and bottom are exclusive: a rectangle from 10 to 20 contains 10 to 19, so two buttons side
// by side never both claim the shared edge.
bool CGameScript_ButtonSpriteTask::HitRectContains(int x, int y) {
  if (!button_) return false;
  const RECT r = button_->GetHitRect();
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void CGameScript_ButtonSpriteTask::UpdateInput(bool click, int x, int y) {
  if (!button_) return;
  if (hit_test_) {
    button_->Update(x, y, click);
  } else {
    // With the hit test off, the button still gets its update, but with a far-off point and no
    // click.
    button_->Update(-9999, -9999, false);
  }
}

void CGameScript_ButtonSpriteTask::Update() {
  if (button_) button_->UpdateAutoRelease();
}

void CGameScript_ButtonSpriteTask::Restore() {
  if (button_) button_->Recreate();
}

void CGameScript_ButtonSpriteTask::DrawWith(const D3DXMATRIX* outer, int alpha) {
  if (!button_) return;
  // The position passed is zero, unlike for the sprites, so form_ only scales and rotates; further
  // movement can come through the outer matrix.
  const D3DXMATRIX m = WithOuter(form_.Matrix(0.0f, 0.0f), outer);
  button_->DrawMatrix(BrightColor(form_.bright, alpha), &m);
}

}  // namespace LumoGameSDK4th::GameFrameWithScript
