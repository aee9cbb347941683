/*
 * Loads one picture and draws it stretched from a source rectangle to a destination rectangle
 * moved by the offset. Load releases the old picture first, so a failed load leaves the sprite
 * empty.
 */
#include "objects/sprite_texture.h"

namespace LumoGameSDK4th::GameBase {

bool CSpriteTexture::Load(const char* fileName) {
  Release();
  if (!texture_.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  SetPosition(0, 0);
  SetAlpha(255);
  return true;
}

void CSpriteTexture::Release() {
  texture_.Release();
  dest_ = RECT{0, 0, 0, 0};
  source_ = RECT{0, 0, 0, 0};
  alpha_ = 0;
}

// Also undoes rectangles set directly, since both are rebuilt from the texture's size.
void CSpriteTexture::SetPosition(int x, int y) {
  const SIZE s = texture_.GetSize();
  dest_ = RECT{x, y, x + s.cx, y + s.cy};
  source_ = RECT{0, 0, s.cx, s.cy};
}

void CSpriteTexture::Draw() {
  const float l = static_cast<float>(dest_.left + offset_x_), t = static_cast<float>(dest_.top + offset_y_);
  const float r = static_cast<float>(dest_.right + offset_x_), b = static_cast<float>(dest_.bottom + offset_y_);
  // The alpha goes in the top byte over white: 128 gives 0x80FFFFFF.
  texture_.DrawStretch(l, t, r, b, static_cast<float>(source_.left), static_cast<float>(source_.top),
                       static_cast<float>(source_.right), static_cast<float>(source_.bottom),
                       (static_cast<DWORD>(alpha_) << 24) | 0xFFFFFFu);
}

}  // namespace LumoGameSDK4th::GameBase
