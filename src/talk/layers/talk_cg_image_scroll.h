// A picture that slides endlessly along one axis and repeats without a seam (clouds, a moving
// strip): four copies a period apart around a position that wraps within one period.
#pragma once

#include "gfx3d/texture_multi.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageScroll : public CTalkCgImageNeutral {
 public:
  ~CTalkCgImageScroll() override { texture_.Release(); }

  void Update() override;
  void Draw() override;
  void Suspend() override { texture_.OnLostDevice(); }
  void Resume() override { texture_.OnResetDevice(); }

  void SetPosition(int x, int y) override {
    x_ = static_cast<float>(x);
    y_ = static_cast<float>(y);
  }
  POINT GetPosition() override { return POINT{static_cast<int>(x_), static_cast<int>(y_)}; }
  void SetRotate(int angle, int cx, int cy) override {
    angle_ = angle;
    centre_ = POINT{cx, cy};
  }
  void GetRotate(int* angle, POINT* centre) override {
    if (angle != nullptr) *angle = angle_;
    if (centre != nullptr) *centre = centre_;
  }
  // Unclamped: the manager clamps before it calls.
  void SetBright(int bright) override { bright_ = bright; }
  int GetBright() override { return bright_; }
  void SetBlendMode(int mode) override { blend_mode_ = mode; }
  int GetBlendMode() override { return blend_mode_; }
  SIZE GetSize() override { return texture_.GetSize(); }
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }

  // The picture and the speed in pixels per update (signed).
  virtual bool Create(const char* fileName, float speed);

  float GetScrollX() const { return x_; }
  float GetScrollY() const { return y_; }

 protected:
  explicit CTalkCgImageScroll(bool horizontal) : horizontal_(horizontal) {}

 private:
  Base::Graphics::Graphics3D::CTextureMulti texture_;
  bool horizontal_;
  float x_ = 0.0f, y_ = 0.0f;
  POINT shake_{0, 0};
  int bright_ = 256;
  float speed_ = 0.0f;
  int angle_ = 0;
  POINT centre_{0, 0};
  int blend_mode_ = 0;
};

// Along x, with the picture, position and centres scaled to the window width.
class CTalkCgImageScrollX : public CTalkCgImageScroll {
 public:
  CTalkCgImageScrollX() : CTalkCgImageScroll(true) {}
  int GetType() override { return kCgTypeScrollX; }
};

// Along y, always at the picture's own size.
class CTalkCgImageScrollY : public CTalkCgImageScroll {
 public:
  CTalkCgImageScrollY() : CTalkCgImageScroll(false) {}
  int GetType() override { return kCgTypeScrollY; }
};

}  // namespace LumoGameSDK4th::GameLibrary
