/*
 * The setters mostly just store values; Draw turns them into a world matrix and a colour, then
 * draws wave strips, a running motion, or the plain or blurred picture. The texture is either the
 * layer's own, made by Create, or one lent by the pool through Load, and Release has to tell the
 * two apart. The motions hold the same texture pointer, so they are detached before it goes.
 * Update advances the wave and the motions, and moves the show state on when a motion ends. The
 * colour layer at the end shares none of this and fills a rectangle directly.
 */
#include "talk/layers/talk_cg_image.h"

#include <cstring>

#include "core/sin_table.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_blur.h"
#include "talk/layers/effect_limits.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Math::CSinTable;

namespace {

bool IsZeroMatrix(const D3DXMATRIX& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (m.m[r][c] != 0.0f) return false;
    }
  }
  return true;
}

}  // namespace

// Any other mode still returns kAlpha, so the caller has to test drawable before using the result.
g3::TextureBlend BlendOf(int mode, bool* drawable) {
  *drawable = mode >= 0 && mode <= 2;
  return mode == 1 ? g3::TextureBlend::kAdd : (mode == 2 ? g3::TextureBlend::kSub : g3::TextureBlend::kAlpha);
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

D3DXMATRIX IdentityLayerMatrix() {
  D3DXMATRIX m;
  g3::MatrixIdentity(&m);
  return m;
}

// ---- CTalkCgImage ----

CTalkCgImage::CTalkCgImage() {
  g3::MatrixIdentity(&matrix_);
  // Both motions exist from here on; Update and the show and hide methods use them without a null
  // test.
  show_motion_ = motion_factory_.CreateMotionTexture(0);
  hide_motion_ = motion_factory_.CreateMotionTexture(0);
}

CTalkCgImage::~CTalkCgImage() {
  // Release looks into both motions to detach the texture, so it has to run before they are
  // destroyed.
  Release();
  ClearMotion();
  motion_factory_.DestroyMotionTexture(show_motion_);
  motion_factory_.DestroyMotionTexture(hide_motion_);
}

void CTalkCgImage::SetScale(float sx, float sy, int cx, int cy) {
  sx_ = sx;
  sy_ = sy;
  scale_centre_ = POINT{cx, cy};
}

void CTalkCgImage::SetRotate(int angle, int cx, int cy) {
  angle_ = angle;
  rotation_centre_ = POINT{cx, cy};
}

void CTalkCgImage::SetMatrix(const float* m16) {
  if (m16 == nullptr) return;
  // The floats are taken row by row, which puts the translation in elements 12 to 14.
  std::memcpy(&matrix_.m[0][0], m16, sizeof(float) * 16);
}

void CTalkCgImage::SetBright(int bright) { bright_ = Clamp255(bright); }
void CTalkCgImage::SetBlur(int blur) { blur_ = Clamp255(blur); }

void CTalkCgImage::GetScale(float* sx, float* sy, POINT* centre) {
  if (sx != nullptr) *sx = sx_;
  if (sy != nullptr) *sy = sy_;
  if (centre != nullptr) *centre = scale_centre_;
}

void CTalkCgImage::GetRotate(int* angle, POINT* centre) {
  if (angle != nullptr) *angle = angle_;
  if (centre != nullptr) *centre = rotation_centre_;
}

SIZE CTalkCgImage::GetSize() {
  if (!IsCreated()) return SIZE{0, 0};
  return texture_->GetSize();
}

// Replaces the motion and hands it the texture the layer holds now. Create and Load do not pass a
// later texture on, so the motion has to be set after the picture.
void CTalkCgImage::_SetMotion(GameBase::CMotionTextureBase** motion, int kind, int frames) {
  motion_factory_.DestroyMotionTexture(*motion);
  *motion = motion_factory_.CreateMotionTexture(kind);
  (*motion)->SetTexture(texture_);
  (*motion)->SetFrames(LimitEffectValue("CTalkCgImage 表示モーションのフレーム数", frames, -kMaxMotionFrames, kMaxMotionFrames));
}

void CTalkCgImage::SetShowMotion(int kind, int frames) { _SetMotion(&show_motion_, kind, frames); }
void CTalkCgImage::SetHideMotion(int kind, int frames) { _SetMotion(&hide_motion_, kind, frames); }

void CTalkCgImage::StartShow() {
  // Cuts short a hide still running and puts both motions at their hidden end. It also writes
  // kHidden, so the new state has to be set after it; StartHide mirrors this with FinishShow.
  FinishHide();
  show_state_ = kAppearing;
  show_motion_->StartIn();
}

void CTalkCgImage::FinishShow() {
  show_state_ = kShown;
  show_motion_->FinishIn();
  hide_motion_->FinishIn();
}

void CTalkCgImage::StartHide() {
  FinishShow();
  show_state_ = kDisappearing;
  hide_motion_->StartOut();
}

void CTalkCgImage::FinishHide() {
  show_state_ = kHidden;
  show_motion_->FinishOut();
  hide_motion_->FinishOut();
}

// Leaves opacity, blur, blend mode and wave alone; Load resets the first two itself, while Create
// keeps them.
void CTalkCgImage::_ResetPlacement() {
  x_ = y_ = z_ = 0;
  sx_ = sy_ = 1.0f;
  scale_centre_ = POINT{0, 0};
  angle_ = 0;
  rotation_centre_ = POINT{0, 0};
  g3::MatrixIdentity(&matrix_);
  bright_ = 255;
}

bool CTalkCgImage::Create(int width, int height) {
  Release();
  _ResetPlacement();
  if (!own_texture_.Create(width, height, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
    Release();
    return false;
  }
  texture_ = &own_texture_;
  own_texture_flag_ = true;
  return true;
}

bool CTalkCgImage::Load(const char* fileName) {
  Release();
  // Set after Release, which clears the name. The name stays even if the pool yields no texture.
  file_name_ = fileName == nullptr ? "" : fileName;
  _ResetPlacement();
  opacity_ = 255;
  blur_ = 0;
  if (GetTexturePool() == nullptr) return false;
  texture_ = GetTexturePool()->GetTexture(file_name_.c_str(), false);
  return texture_ != nullptr;
}

void CTalkCgImage::Release() {
  // The motions must not keep drawing a texture that goes away.
  if (show_motion_ != nullptr && show_motion_->GetTexture() == texture_) show_motion_->ReleaseTexture();
  if (hide_motion_ != nullptr && hide_motion_->GetTexture() == texture_) hide_motion_->ReleaseTexture();
  // Only a texture lent by the pool goes back to it. The flag is read here before it is cleared
  // below, because texture_ may point at own_texture_.
  if (texture_ != nullptr && !own_texture_flag_ && GetTexturePool() != nullptr) {
    GetTexturePool()->ReleaseTexture(texture_);
  }
  own_texture_.Release();
  texture_ = nullptr;
  own_texture_flag_ = false;
  file_name_.clear();
}

bool CTalkCgImage::IsCreated() { return texture_ != nullptr && texture_->IsCreated(); }

void CTalkCgImage::Update() {
  if (wave_on_) {
    wave_phase_ += wave_speed_;
    if (wave_phase_ < 0) wave_phase_ += 512;
    // With speed 20, phase 500 becomes 520 and then 8. Exactly 512 is kept, and the modulo in
    // _DrawWave reads it as 0.
    if (wave_phase_ > 512) wave_phase_ -= 512;
  }
  show_motion_->Update();
  hide_motion_->Update();
  // Checked after both motions have advanced, so the state changes in the same update in which a
  // motion ends.
  if (show_state_ == kAppearing && !show_motion_->IsAppearing()) FinishShow();
  if (show_state_ == kDisappearing && !hide_motion_->IsDisappearing()) FinishHide();
  UpdateMotion();
}

D3DCOLOR CTalkCgImage::_DrawColor() const {
  // Bright dims through the alpha, not the colour: opacity 128 with bright 128 gives 16384 / 255 =
  // 64.
  const DWORD a = static_cast<DWORD>(opacity_ * bright_ / 255) & 0xFFu;
  return (a << 24) | 0xFFFFFFu;
}

D3DXMATRIX LayerTransform(int angle, POINT rotationCentre, float sx, float sy, float scaleCentreX, float scaleCentreY,
                          const D3DXMATRIX& matrix, float x, float y, float z) {
  const float rcx = static_cast<float>(rotationCentre.x), rcy = static_cast<float>(rotationCentre.y);
  // The table is taken modulo a turn; reducing first keeps an angle near the int range's end
  // (a stray number from a script or a save) from overflowing the quarter-turn offset.
  const int turn = angle & (CSinTable::kSize - 1);
  // An offset of 128 is a quarter turn and makes the sine a cosine. Angle 128 gives c = 0 and s =
  // 1, which takes (1, 0) to (0, 1).
  const float c = CSinTable::Entry(turn + 128) / 65536.0f;
  const float s = CSinTable::Entry(turn) / 65536.0f;
  D3DXMATRIX t, step, out;
  g3::MatrixTranslation(&t, -rcx, -rcy, 0.0f);
  g3::MatrixIdentity(&step);
  step._11 = c;
  step._12 = s;
  step._21 = -s;
  step._22 = c;
  g3::MatrixMultiply(&out, &t, &step);
  g3::MatrixTranslation(&step, rcx, rcy, 0.0f);
  g3::MatrixMultiply(&t, &out, &step);
  // The scale centre applies to the already rotated picture. With centre 100 and scale 2, x = 150
  // becomes 50, then 100, then 200, while x = 100 stays in place.
  g3::MatrixTranslation(&step, -scaleCentreX, -scaleCentreY, 0.0f);
  g3::MatrixMultiply(&out, &t, &step);
  g3::MatrixScaling(&step, sx, sy, 1.0f);
  g3::MatrixMultiply(&t, &out, &step);
  g3::MatrixTranslation(&step, scaleCentreX, scaleCentreY, 0.0f);
  g3::MatrixMultiply(&out, &t, &step);
  // A matrix of all zeros stands for the identity.
  if (IsZeroMatrix(matrix)) {
    t = out;
  } else {
    g3::MatrixMultiply(&t, &out, &matrix);
  }
  g3::MatrixTranslation(&step, x, y, z);
  g3::MatrixMultiply(&out, &t, &step);
  return out;
}

D3DXMATRIX CTalkCgImage::_Transform() {
  int x = x_, y = y_;
  if (_EffectsOn()) {
    x += shake_.x;
    y += shake_.y;
  }
  const double k = _WindowFactor();
  // Stored back into the layer, so GetMatrix returns the identity once a zero matrix has been
  // through here.
  if (IsZeroMatrix(matrix_)) g3::MatrixIdentity(&matrix_);
  // The scale centre is cut to whole pixels but the position keeps its fraction: at a factor of
  // 1.5, a centre of 101 becomes 151 and a position of 101 becomes 151.5.
  return LayerTransform(angle_, rotation_centre_, sx_, sy_, static_cast<float>(static_cast<int>(scale_centre_.x * k)),
                        static_cast<float>(static_cast<int>(scale_centre_.y * k)), matrix_, static_cast<float>(x * k),
                        static_cast<float>(y * k), static_cast<float>(z_ * k));
}

void CTalkCgImage::_DrawWave(const D3DXMATRIX& world, D3DCOLOR color) {
  const SIZE size = texture_->GetSize();
  SetDeviceTextureFilterLinear(true);
  for (int y = 0; y < size.cy; y += 2) {
    // The second modulo brings negative phases into 0..511, so -3 becomes 509. With pitch 8 and
    // phase 0, row 16 lies at 128, a quarter turn, and shifts by the full amplitude.
    const int phase = ((y * wave_pitch_ + wave_phase_) % 512 + 512) % 512;
    const int dx = static_cast<int>(CSinTable::Entry(phase) / 65536.0 * wave_amplitude_);
    // An odd height leaves a last strip of one row: for 101 rows, the strip at 100 ends at 101.
    const float bottom = static_cast<float>(y + 2 < size.cy ? y + 2 : size.cy);
    texture_->DrawPartTransformAs(g3::TextureBlend::kAlpha, &world, static_cast<float>(dx), static_cast<float>(y), 0.0f,
                                  static_cast<float>(y), static_cast<float>(size.cx), bottom, color);
  }
  SetDeviceTextureFilterLinear(false);
}

void CTalkCgImage::SetDeviceTextureFilterLinear(bool linear) {
  const int filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  GameBase::SetDeviceTextureFilter(filter, filter);
}

void CTalkCgImage::Draw() {
  if (!IsCreated()) return;
  const D3DCOLOR color = _DrawColor();
  const double k = _WindowFactor();
  const D3DXMATRIX transform = _Transform();
  D3DXMATRIX windowScale, world;
  // The window scale is applied first, because the position and scale centre inside the transform
  // already carry the factor.
  g3::MatrixScaling(&windowScale, static_cast<float>(k), static_cast<float>(k), 1.0f);
  g3::MatrixMultiply(&world, &windowScale, &transform);

  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  // This path ends the draw, so neither the blur nor the show state switch below is reached.
  if (wave_on_ && device != nullptr && _EffectsOn()) {
    _DrawWave(world, color);
    return;
  }

  // The blur draws a half-size copy at twice the scale.
  g3::CD3DTexture* work[2] = {nullptr, nullptr};
  bool blurred = false;
  if (blur_ > 0 && device != nullptr && device->GetDeviceCaps() != nullptr &&
      device->GetDeviceCaps()->GetCaps().MaxTextureBlendStages > 3 &&
      device->GetDeviceCaps()->IsPixelShaderVersion(0)) {
    const SIZE size = texture_->GetSize();
    work[0] = device->GetTexturePool()->CreateTexture(D3DFMT_A8R8G8B8, false, size.cx / 2, size.cy / 2);
    work[1] = device->GetTexturePool()->CreateTexture(D3DFMT_A8R8G8B8, false, size.cx / 2, size.cy / 2);
    if (work[0] != nullptr && work[1] != nullptr) {
      // The amount grows with the blur value: 128 gives 24, and the largest, 255, gives about
      // 47.8. If either work texture is missing, blurred stays false and the plain picture is
      // drawn.
      blurred = BlurLayerPicture(device, work[0], work[1], texture_, blur_ / 256.0 * 48.0);
    }
  }

  SetDeviceTextureFilterLinear(true);
  switch (show_state_) {
    case kAppearing:
      // A motion receives only the alpha and the matrix; blend mode and blurred copy matter in
      // this switch only for kShown.
      show_motion_->SetAlpha(static_cast<int>(color >> 24));
      show_motion_->DrawMatrix(&world);
      break;
    case kDisappearing:
      hide_motion_->SetAlpha(static_cast<int>(color >> 24));
      hide_motion_->DrawMatrix(&world);
      break;
    case kShown: {
      bool drawable = false;
      const g3::TextureBlend blend = BlendOf(blend_mode_, &drawable);
      // Leaves by break, not return, so that the filter is still set back and the work textures
      // are still released.
      if (!drawable) break;
      if (blurred) {
        D3DXMATRIX twice, blurWorld;
        g3::MatrixScaling(&twice, static_cast<float>(2 * k), static_cast<float>(2 * k), 1.0f);
        g3::MatrixMultiply(&blurWorld, &twice, &transform);
        work[1]->DrawTransformAs(blend, &blurWorld, 0.0f, 0.0f, color);
      } else {
        texture_->DrawTransformAs(blend, &world, 0.0f, 0.0f, color);
      }
      break;
    }
    default:
      break;
  }
  SetDeviceTextureFilterLinear(false);
  // Reached whether or not the blur succeeded. A non-null entry implies a non-null device, since
  // the array is filled only under that test.
  for (g3::CD3DTexture* t : work) {
    if (t != nullptr) device->ReleasePoolTexture(t);
  }
}

std::string CTalkCgImage::SmallPictureName(const std::string& fileName) {
  static constexpr char kSmall[] = "obj\\small\\";
  if (fileName.compare(0, 4, "sys_") != 0) return kSmall + fileName;
  // Inside the content-override folder ("sys_1\"), the small folder goes under it.
  const std::size_t cut = fileName.size() < 6 ? fileName.size() : 6;
  return fileName.substr(0, cut) + kSmall + fileName.substr(cut);
}

bool CTalkCgImage::DrawForCapture() {
  if (!IsCreated()) return true;
  g3::CTextureMulti small;
  // Without a small picture the normal Draw stands in, with its motions, wave and blur.
  if (!small.CreateFromFile(SmallPictureName(file_name_).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
    Draw();
    return true;
  }
  // A layer in the middle of appearing or disappearing is drawn here as if fully shown, without
  // its motion.
  if (show_state_ != kHidden) {
    bool drawable = false;
    const g3::TextureBlend blend = BlendOf(blend_mode_, &drawable);
    const SIZE big = texture_->GetSize();
    const SIZE little = small.GetSize();
    if (drawable && little.cx > 0 && little.cy > 0) {
      const double k = _WindowFactor();
      D3DXMATRIX cover, transform = _Transform(), world;
      // Stretches the small picture over the area of the full one: 1280 against 320 wide gives a
      // factor of 4, times the window factor. The same transform then fits both.
      g3::MatrixScaling(&cover, static_cast<float>(static_cast<double>(big.cx) / little.cx * k),
                        static_cast<float>(static_cast<double>(big.cy) / little.cy * k), 1.0f);
      g3::MatrixMultiply(&world, &cover, &transform);
      SetDeviceTextureFilterLinear(true);
      small.DrawTransformAs(blend, &world, 0.0f, 0.0f, _DrawColor());
      SetDeviceTextureFilterLinear(false);
    }
  }
  small.Release();
  return true;
}

// ---- CTalkCgImageNeutral ----

void CTalkCgImageNeutral::GetScale(float* sx, float* sy, POINT* centre) {
  // Answers 0, not 1, for a layer that keeps no scale, although GetMatrix answers the identity.
  if (sx != nullptr) *sx = 0.0f;
  if (sy != nullptr) *sy = 0.0f;
  if (centre != nullptr) *centre = POINT{0, 0};
}

void CTalkCgImageNeutral::GetRotate(int* angle, POINT* centre) {
  if (angle != nullptr) *angle = 0;
  if (centre != nullptr) *centre = POINT{0, 0};
}

D3DXMATRIX CTalkCgImageNeutral::GetMatrix() { return IdentityLayerMatrix(); }

// ---- CTalkCgImageColor ----

bool CTalkCgImageColor::Create(int width, int height, uint32_t color) {
  width_ = width;
  height_ = height;
  color_ = color;
  x_ = y_ = z_ = 0;
  // Nothing is allocated, so creation cannot fail; this flag alone lets Draw paint, and Release
  // merely clears it.
  created_ = true;
  return true;
}

void CTalkCgImageColor::Draw() {
  if (!created_) return;
  g3::CD3DDevice* device = g3::CD3DDeviceReference::GetD3DDevice();
  if (device == nullptr) return;
  // The stored place and size are passed on as they are, with no window factor or shake offset
  // added here.
  g3::DrawColorRect(device, color_, static_cast<float>(x_), static_cast<float>(y_), static_cast<float>(x_ + width_),
                    static_cast<float>(y_ + height_));
}

}  // namespace LumoGameSDK4th::GameLibrary
