// A task that owns one picture loaded from a file and draws it at a position with an alpha.
// While suspended its picture leaves video memory and comes back on resume.
#pragma once

#include "gfx3d/texture_multi.h"
#include "objects/task.h"

namespace LumoGameSDK4th::GameBase {

class CSpriteTexture : public ITask {
 public:
  CSpriteTexture() = default;
  ~CSpriteTexture() override = default;

  void Init() override {}
  void Update() override {}
  void Draw() override;
  void Restore() override {}
  void Suspend() override { texture_.OnLostDevice(); }
  void Resume() override { texture_.OnResetDevice(); }
  void Terminate() override {}

  // Places the picture at (0, 0) with alpha 255 when it loads.
  bool Load(const char* fileName);
  // The rectangles and the alpha go to 0; the draw offset stays.
  void Release();
  // The whole picture, unscaled, with its top-left at (x, y).
  void SetPosition(int x, int y);
  // Clamped to 0..255.
  void SetAlpha(int alpha) { alpha_ = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha); }
  int GetAlpha() const { return alpha_; }
  // Added to the destination when drawing.
  void SetOffset(int x, int y) {
    offset_x_ = x;
    offset_y_ = y;
  }
  // Rectangles set directly (a wipe or a zoom that the owner steps).
  void SetDestRect(const RECT& rect) { dest_ = rect; }
  void SetSourceRect(const RECT& rect) { source_ = rect; }
  RECT GetDestRect() const { return dest_; }
  RECT GetSourceRect() const { return source_; }
  Base::Graphics::Graphics3D::CTextureMulti* GetTexture() { return &texture_; }

 private:
  Base::Graphics::Graphics3D::CTextureMulti texture_;
  RECT dest_{0, 0, 0, 0};
  RECT source_{0, 0, 0, 0};
  int alpha_ = 0;
  int offset_x_ = 0;
  int offset_y_ = 0;
};

}  // namespace LumoGameSDK4th::GameBase
