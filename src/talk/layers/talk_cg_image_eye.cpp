/*
 * Shows a face and plays eye cells over it from a control text. Load reads the pictures, the eye
 * offset, the wait range and the animations; Update then moves one timeline between waiting
 * (current_ below 0) and playing, with counter_ timing both. Draw asks GetShownCell which cell the
 * timeline stands on and places it with the transform of the face, shifted by the eye offset. The
 * pictures are borrowed from the texture pool and go back through Release, which Load runs first
 * and again on each failure.
 */
#include "talk/layers/talk_cg_image_eye.h"

#include "core/random.h"
#include "core/utility.h"
#include "files/script_reader.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "objects/texture_pool.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Auxiliary::StringToInt;

CTalkCgImageEye::CTalkCgImageEye() { g3::MatrixIdentity(&matrix_); }

CTalkCgImageEye::~CTalkCgImageEye() {
  Release();
  ClearMotion();
}

// A function-local static, built at the first call and shared by the eye layers: a number drawn
// for one layer moves the sequence the others get.
Base::Math::CRandom& CTalkCgImageEye::_Random() {
  static Base::Math::CRandom random;
  return random;
}

void CTalkCgImageEye::SeedRandom(uint32_t seed) { _Random().SetSeed(seed); }

void CTalkCgImageEye::SetScale(float sx, float sy, int cx, int cy) {
  sx_ = sx;
  sy_ = sy;
  scale_centre_ = POINT{cx, cy};
}

void CTalkCgImageEye::SetRotate(int angle, int cx, int cy) {
  angle_ = angle;
  rotation_centre_ = POINT{cx, cy};
}

// Takes 16 floats row by row: index 6 goes to m[1][2], index 12 starts the last row. Null leaves
// the matrix as it was.
void CTalkCgImageEye::SetMatrix(const float* m16) {
  if (m16 == nullptr) return;
  for (int i = 0; i < 16; ++i) matrix_.m[i / 4][i % 4] = m16[i];
}

void CTalkCgImageEye::GetScale(float* sx, float* sy, POINT* centre) {
  if (sx != nullptr) *sx = sx_;
  if (sy != nullptr) *sy = sy_;
  if (centre != nullptr) *centre = scale_centre_;
}

void CTalkCgImageEye::GetRotate(int* angle, POINT* centre) {
  if (angle != nullptr) *angle = angle_;
  if (centre != nullptr) *centre = rotation_centre_;
}

SIZE CTalkCgImageEye::GetSize() {
  if (!IsCreated() || base_picture_ == nullptr) return SIZE{0, 0};
  return base_picture_->GetSize();
}

// Gives both pictures back and returns the timeline to waiting, with wait_ at 0 so that the first
// Update after the next Load starts an animation. Position, scale, rotation, matrix and blend mode
// are kept.
void CTalkCgImageEye::Release() {
  GameBase::CTexturePool* pool = GetTexturePool();
  for (g3::ITexture** picture : {&base_picture_, &eye_picture_}) {
    if (*picture != nullptr && pool != nullptr) pool->ReleaseTexture(*picture);
    *picture = nullptr;
  }
  // The sheet was set from eye_picture_, which has just gone back to the pool, so it must drop
  // that pointer too.
  eye_sheet_.Set(nullptr, 0, 0);
  animations_.clear();
  current_ = frame_ = -1;
  counter_ = wait_ = last_animation_ = last_frame_ = 0;
  file_name_.clear();
}

bool CTalkCgImageEye::Load(const char* fileName) {
  Release();
  GameBase::CTexturePool* pool = GetTexturePool();
  Base::File::CScriptReader reader;
  std::string t[10];
  if (pool == nullptr || fileName == nullptr || !reader.Load(fileName) || !reader.ReadTokens(t, 10) ||
      t[0] != "#eye_anime_sc") {
    Release();
    return false;
  }
  bool more = reader.ReadTokens(t, 10);
  while (more) {
    if (t[0] == "#base") {
      // A repeated #base line replaces the earlier picture, which has to be returned first or its
      // pool reference would stay taken.
      if (base_picture_ != nullptr) pool->ReleaseTexture(base_picture_);
      base_picture_ = pool->GetTexture(t[1].c_str(), false);
      if (base_picture_ == nullptr) {
        Release();
        return false;
      }
    } else if (t[0] == "#eye") {
      if (eye_picture_ != nullptr) pool->ReleaseTexture(eye_picture_);
      eye_picture_ = pool->GetTexture(t[1].c_str(), false);
      if (eye_picture_ == nullptr) {
        Release();
        return false;
      }
      eye_sheet_.Set(eye_picture_, StringToInt(t[2]), StringToInt(t[3]));
      eye_x_ = StringToInt(t[4]);
      eye_y_ = StringToInt(t[5]);
    } else if (t[0] == "#blank") {
      blank_min_ = StringToInt(t[1]);
      blank_max_ = StringToInt(t[2]);
    } else if (t[0] == "#anime") {
      Animation animation;
      // Frame lines run up to "##". A text that ends inside an animation keeps the frames read so
      // far, and the break below leaves without reading again.
      while ((more = reader.ReadTokens(t, 10)) && t[0] != "##") {
        animation.push_back(Frame{StringToInt(t[0]), StringToInt(t[1]), StringToInt(t[2])});
      }
      animations_.push_back(std::move(animation));
      if (!more) break;
    }
    more = reader.ReadTokens(t, 10);
  }
  if (base_picture_ == nullptr || eye_picture_ == nullptr) {
    Release();
    return false;
  }
  file_name_ = fileName;
  return true;
}

// After "#blank 30 90" the wait is 30 plus a number drawn with GetRandom(60).
int CTalkCgImageEye::_NextWait() {
  return blank_min_ + static_cast<int>(_Random().GetRandom(static_cast<uint32_t>(blank_max_ - blank_min_)));
}

void CTalkCgImageEye::Update() {
  if (IsCreated()) {
    if (current_ < 0) {
      ++counter_;
      if (counter_ >= wait_) {
        current_ = static_cast<int>(_Random().GetRandom(static_cast<uint32_t>(animations_.size())));
        frame_ = 0;
        counter_ = 0;
      }
    } else {
      // With a hold of 2, frame 0 starts at counter 0 and stays for three updates; later frames
      // start at counter 1, because of the increment below, and stay for two.
      const Animation& animation = animations_[static_cast<std::size_t>(current_)];
      // An animation without frames ends on its first update.
      if (animation.empty() || counter_ >= animation[static_cast<std::size_t>(frame_)].hold) {
        ++frame_;
        counter_ = 0;
        if (frame_ >= static_cast<int>(animation.size())) {
          // Kept before current_ turns -1, so that GetShownCell can go on showing the last cell
          // during the wait.
          last_animation_ = current_;
          last_frame_ = animation.empty() ? 0 : static_cast<int>(animation.size()) - 1;
          current_ = frame_ = -1;
          counter_ = 0;
          wait_ = _NextWait();
        }
      }
      ++counter_;
    }
  }
  UpdateMotion();
}

POINT CTalkCgImageEye::GetShownCell() const {
  // Before the first animation both remembered values are 0, which shows the first cell of
  // animation 0.
  const int a = current_ >= 0 ? current_ : last_animation_;
  const int f = current_ >= 0 ? frame_ : last_frame_;
  if (a < 0 || a >= static_cast<int>(animations_.size())) return POINT{-1, -1};
  const Animation& animation = animations_[static_cast<std::size_t>(a)];
  if (f < 0 || f >= static_cast<int>(animation.size())) return POINT{-1, -1};
  return POINT{animation[static_cast<std::size_t>(f)].column, animation[static_cast<std::size_t>(f)].row};
}

void CTalkCgImageEye::Draw() {
  if (!IsCreated() || g3::CD3DDeviceReference::GetD3DDevice() == nullptr) return;
  bool drawable = false;
  const g3::TextureBlend blend = BlendOf(blend_mode_, &drawable);
  if (!drawable) return;
  int x = position_.x, y = position_.y;
  if (_EffectsOn()) {
    x += shake_.x;
    y += shake_.y;
  }
  // Brightness works through alpha: opacity 128 with bright 128 gives 16384 / 255 = 64. The colour
  // part stays white, so it does not tint the picture.
  const DWORD alpha = static_cast<DWORD>(opacity_ * bright_ / 255);
  const D3DCOLOR colour = (alpha << 24) | 0xFFFFFFu;
  // Drawn like the picture layer: layout pixels of a 1280-wide screen, scaled to the window, so
  // the face and its eye cell keep their places and sizes at every window size.
  const double k = _WindowFactor();
  D3DXMATRIX windowScale;
  g3::MatrixScaling(&windowScale, static_cast<float>(k), static_cast<float>(k), 1.0f);
  // Offsets and the scale centre are multiplied by k here, while windowScale sizes the picture
  // itself; at a factor of 0.5 a layout x of 200 lands at 100.
  const auto world = [&](int px, int py) {
    const D3DXMATRIX transform =
        LayerTransform(angle_, rotation_centre_, sx_, sy_, static_cast<float>(static_cast<int>(scale_centre_.x * k)),
                       static_cast<float>(static_cast<int>(scale_centre_.y * k)), matrix_,
                       static_cast<float>(px * k), static_cast<float>(py * k), 0.0f);
    D3DXMATRIX out;
    g3::MatrixMultiply(&out, &windowScale, &transform);
    return out;
  };
  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  const D3DXMATRIX base = world(x, y);
  base_picture_->DrawTransformAs(blend, &base, 0.0f, 0.0f, colour);
  // Put back to point sampling before the early return below, so the filter does not leak into
  // later drawing.
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);

  // A frame that does not exist shows the base picture alone.
  const POINT cell = GetShownCell();
  if (cell.x < 0) return;
  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  const D3DXMATRIX eye = world(x + eye_x_, y + eye_y_);
  switch (blend_mode_) {
    case 1: eye_sheet_.DrawCellMatrix2(&eye, 0.0f, 0.0f, colour, cell.x, cell.y); break;
    case 2: eye_sheet_.DrawCellMatrix3(&eye, 0.0f, 0.0f, colour, cell.x, cell.y); break;
    default: eye_sheet_.DrawCellMatrix(&eye, 0.0f, 0.0f, colour, cell.x, cell.y); break;
  }
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

}  // namespace LumoGameSDK4th::GameLibrary
