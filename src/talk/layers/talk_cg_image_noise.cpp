/*
 * Draws film noise from a pooled texture. _Create fetches the picture, Update counts frames and
 * now and then picks a random window a quarter of the picture in area, and Draw stretches that
 * window over the screen. Until a texture is there, Update and Draw do nothing. The texture
 * belongs to the pool and is given back by _Clear, on a new load or at destruction.
 */
#include "talk/layers/talk_cg_image_noise.h"

#include "talk/talk_file_trace.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;

CTalkCgImageNoise::~CTalkCgImageNoise() { _Clear(); }

void CTalkCgImageNoise::_Clear() {
  if (texture_ != nullptr && GetTexturePool() != nullptr) GetTexturePool()->ReleaseTexture(texture_);
  texture_ = nullptr;
  frame_counter_ = 0;
  window_x_ = window_y_ = 0;
}

bool CTalkCgImageNoise::Create(int param1, int param2) { return _Create(kNoisePicture, param1, param2); }

bool CTalkCgImageNoise::_Create(const char* fileName, int param1, int param2) {
  _Clear();
  param1_ = param1;
  param2_ = param2;
  if (GetTexturePool() != nullptr && fileName != nullptr) texture_ = GetTexturePool()->GetTexture(fileName, false);
  if (texture_ != nullptr) return true;
  if (fileName != nullptr) TalkFileTrace("画像ロード失敗:%s", fileName);
  // Resets the window and counter; param1_ and param2_ survive a failed load, so GetSize still
  // returns them.
  _Clear();
  return false;
}

void CTalkCgImageNoise::Update() {
  if (!IsCreated()) return;
  // With last_count_ 3 the counter runs 1, 2, 3, 0 and the window moves every 4th frame; with 1 it
  // moves every 2nd.
  if (++frame_counter_ > last_count_) frame_counter_ = 0;
  if (frame_counter_ != 0) return;
  const SIZE size = texture_->GetSize();
  // The corner is drawn from half the picture size because Draw adds the other half to it.
  window_x_ = static_cast<int>(random_.GetRandom(static_cast<uint32_t>(size.cx / 2)));
  window_y_ = static_cast<int>(random_.GetRandom(static_cast<uint32_t>(size.cy / 2)));
}

void CTalkCgImageNoise::Draw() {
  if (!_EffectsOn() || !IsCreated()) return;
  const int widthClass = GetConfig() != nullptr ? GetConfig()->GetSetting(kConfigWindowWidthClass) : 0;
  if (widthClass < 0 || widthClass > 2) return;
  D3DXMATRIX m, smaller, out;
  g3::MatrixScaling(&m, 2.0f, 2.0f, 0.0f);
  if (widthClass != 0) {
    // Combined with the doubling above, the noise is scaled by 1.6 for class 1 and 1.25 for class
    // 2; class 0 keeps the full 2.
    const float k = widthClass == 1 ? 0.8f : 0.625f;
    g3::MatrixScaling(&smaller, k, k, 0.0f);
    g3::MatrixMultiply(&out, &m, &smaller);
    m = out;
    GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  }
  const SIZE size = texture_->GetSize();
  const float hw = static_cast<float>(size.cx / 2), hh = static_cast<float>(size.cy / 2);
  const float wx = static_cast<float>(window_x_), wy = static_cast<float>(window_y_);
  texture_->DrawStretchTransform(&m, 0.0f, 0.0f, hw, hh, wx, wy, wx + hw, wy + hh, 0xFFFFFFFFu);
  // The smaller screens keep linear filtering after the draw as well.
  if (widthClass != 0) GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
}

}  // namespace LumoGameSDK4th::GameLibrary
