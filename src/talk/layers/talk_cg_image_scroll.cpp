/*
 * Draws a picture as a strip of repeated copies that drifts along the axis chosen by horizontal_.
 * Create loads the picture and resets the scroll, Update moves the position and wraps it by the
 * picture's extent, and Draw combines position, rotation, shake and copy spacing into matrices.
 * Update counts in picture pixels and Draw scales that same period, so a wrap moves the strip by
 * exactly one copy.
 */
#include "talk/layers/talk_cg_image_scroll.h"

#include <cstdint>

#include "core/sin_table.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/matrix.h"
#include "objects/motion_texture.h"
#include "talk/layers/talk_cg_image.h"

namespace LumoGameSDK4th::GameLibrary {

namespace g3 = Base::Graphics::Graphics3D;
using Base::Math::CSinTable;

bool CTalkCgImageScroll::Create(const char* fileName, float speed) {
  // Position, angle, centre and brightness set before this call are lost, even when loading fails;
  // shake offset and blend mode are kept.
  texture_.Release();
  x_ = y_ = 0.0f;
  angle_ = 0;
  centre_ = POINT{0, 0};
  bright_ = 256;
  speed_ = speed;
  return texture_.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

void CTalkCgImageScroll::Update() {
  const SIZE size = texture_.GetSize();
  float& c = horizontal_ ? x_ : y_;
  const int period = horizontal_ ? size.cx : size.cy;
  c += speed_;
  // With a period of 640, moving forward to 640.5 wraps to 0.5, and moving backward to 0.5 wraps
  // to 640.5.
  if (speed_ > 0.0f) {
    if (static_cast<int>(c) >= period) c -= static_cast<float>(period);
  } else if (static_cast<int>(c) <= 0) {
    c += static_cast<float>(period);
  }
}

void CTalkCgImageScroll::Draw() {
  if (g3::CD3DDeviceReference::GetD3DDevice() == nullptr) return;
  const float f = horizontal_ ? static_cast<float>(_WindowFactor()) : 1.0f;
  const float cosA = Base::Math::SinTableCos(angle_);
  const float sinA = static_cast<float>(CSinTable::Entry(angle_ & 511)) / 65536.0f;
  const float cx = f * static_cast<float>(centre_.x), cy = f * static_cast<float>(centre_.y);

  D3DXMATRIX p, c, r, k, t, world;
  g3::MatrixTranslation(&p, f * x_, f * y_, 0.0f);
  g3::MatrixTranslation(&c, -cx, -cy, 0.0f);
  // The last row moves the centre back after the turn, undoing the -cx, -cy step. Shake is
  // multiplied in later, so it is not rotated.
  g3::MatrixSet(&r, cosA, sinA, 0.0f, 0.0f, -sinA, cosA, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, cx, cy, 0.0f, 1.0f);
  if (_EffectsOn()) {
    g3::MatrixTranslation(&k, f * static_cast<float>(shake_.x), f * static_cast<float>(shake_.y), 0.0f);
  } else {
    g3::MatrixIdentity(&k);
  }
  g3::MatrixMultiply(&t, &p, &c);
  g3::MatrixMultiply(&world, &t, &r);
  g3::MatrixMultiply(&t, &world, &k);
  world = t;

  const SIZE size = texture_.GetSize();
  const float period = horizontal_ ? static_cast<float>(size.cx) * f : static_cast<float>(size.cy);
  const D3DCOLOR color = static_cast<uint32_t>(bright_) * 0x1000000u + 0xFFFFFFu;
  bool drawable = false;
  const g3::TextureBlend blend = BlendOf(blend_mode_, &drawable);

  GameBase::SetDeviceTextureFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  if (drawable) {
    D3DXMATRIX s, step, m;
    g3::MatrixScaling(&s, f, f, 1.0f);
    // For a position between 0 and one period, these copies cover at least -1 to +2 periods along
    // the axis.
    for (const float copy : {1.0f, 0.0f, -1.0f, -2.0f}) {
      const float offset = copy * period;
      if (horizontal_) {
        g3::MatrixTranslation(&step, offset, 0.0f, 0.0f);
        // Scaling comes before the step because the offset already contains the window factor.
        g3::MatrixMultiply(&t, &s, &step);
      } else {
        g3::MatrixTranslation(&t, 0.0f, offset, 0.0f);
      }
      g3::MatrixMultiply(&m, &t, &world);
      texture_.DrawTransformAs(blend, &m, 0.0f, 0.0f, color);
    }
  }
  GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
}

}  // namespace LumoGameSDK4th::GameLibrary
