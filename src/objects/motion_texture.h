// Motion textures: a task that draws one picture at a position and makes it appear and
// disappear over a number of frames with a motion of its own. The base holds the picture
// (the caller's texture, or its own copy of one cell of a grid), the placement, a four-state
// machine (hidden, appearing, shown, disappearing) and the hooks each motion fills in. The
// factory turns the motion numbers that scripts and settings use into objects.
#pragma once

#include "core/counter.h"
#include "gfx3d/texture_single.h"
#include "objects/task.h"

namespace LumoGameSDK4th::GameBase {

// Stage-0 filters of the calling thread's device (1 point, 2 linear); nothing without one.
void SetDeviceTextureFilter(int minFilter, int magFilter);

class CMotionTextureBase : public ITask {
 public:
  enum State { kHidden = 0, kAppearing = 1, kShown = 2, kDisappearing = 3 };

  CMotionTextureBase() = default;
  ~CMotionTextureBase() override;
  CMotionTextureBase(const CMotionTextureBase&) = delete;
  CMotionTextureBase& operator=(const CMotionTextureBase&) = delete;

  void Init() override {}
  void Update() override;
  // DrawMatrix with the identity.
  void Draw() override;
  // Makes the own cell copy again after the device came back.
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  // The grid texture's cell (column, row) copied into an own texture; grid counts below 1
  // count as 1 and the cell is clamped into the grid. Leaves the object hidden.
  virtual void SetCellTexture(Base::Graphics::Graphics3D::ITexture* texture, int columns, int rows, int column,
                              int row);
  // Draws the caller's texture without a copy; rect becomes the whole picture. Leaves the object
  // hidden. Null only releases the old picture.
  virtual void SetTexture(Base::Graphics::Graphics3D::ITexture* texture);
  virtual void ReleaseTexture();
  virtual Base::Graphics::Graphics3D::ITexture* GetTexture() { return texture_; }
  virtual void StartIn();
  virtual void StartOut();
  virtual void FinishIn();
  virtual void FinishOut();
  virtual void SetPosition(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // Clamped to 0..255.
  virtual void SetAlpha(int alpha) { alpha_ = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha); }
  virtual void SetRect(int left, int top, int right, int bottom) { rect_ = RECT{left, top, right, bottom}; }
  // Takes effect at the next start or finish of a motion.
  virtual void SetFrames(int frames) { frames_ = frames; }
  virtual bool IsVisible() { return state_ != kHidden; }
  virtual bool IsMoving() { return state_ == kAppearing || state_ == kDisappearing; }
  virtual bool IsAppearing() { return state_ == kAppearing; }
  virtual bool IsDisappearing() { return state_ == kDisappearing; }
  virtual POINT GetPosition() { return POINT{x_, y_}; }
  virtual int GetAlpha() { return alpha_; }
  virtual RECT GetRect() { return rect_; }
  virtual int GetFrames() { return frames_; }

  // The hooks of the state machine, called before the state changes.
  virtual void OnStartIn() {}
  virtual void OnEndIn() {}
  virtual void OnStartOut() {}
  virtual void OnEndOut() {}
  virtual void OnShown() {}
  virtual void OnHidden() {}
  // One update of the in / out motion; true when it is over.
  virtual bool StepIn() { return true; }
  virtual void DrawIn(const D3DXMATRIX* matrix) {}
  virtual bool StepOut() { return true; }
  virtual void DrawOut(const D3DXMATRIX* matrix) {}
  virtual void UpdateShown() {}
  // The plain draw every motion shares.
  virtual void DrawShown(const D3DXMATRIX* matrix);
  virtual void UpdateHidden() {}
  virtual void DrawHidden(const D3DXMATRIX* matrix) {}

  // Kept for the owner; no motion reads them.
  virtual void SetParam(int a, int b) {
    param_[0] = a;
    param_[1] = b;
  }
  virtual POINT GetParam() { return POINT{param_[0], param_[1]}; }
  virtual void SetUserValue(int value) { user_value_ = value; }
  virtual int GetUserValue() { return user_value_; }
  // Places the picture through the caller's matrix, applied to the quad's own coordinates
  // (origin at its top-left corner) before the move to the position.
  virtual void DrawMatrix(const D3DXMATRIX* matrix);

  int GetState() const { return state_; }

 protected:
  // The quad (0, 0)-(w, h) of the source rectangle through local x matrix x T(x, y), with the
  // colour's alpha; no local transform when local is null. No filter change.
  void _DrawQuad(const D3DXMATRIX* local, const D3DXMATRIX* matrix, float x, float y, int alpha);
  // The quad turned or scaled by transform about the pivot (px, py) of its own coordinates, at
  // the position, with linear filtering during the draw and point filtering after it.
  void _DrawAbout(const D3DXMATRIX* transform, float px, float py, const D3DXMATRIX* matrix, int alpha);
  int _X() const { return x_; }
  int _Y() const { return y_; }
  int _Alpha() const { return alpha_; }
  // The alpha scaled by a fade counter's value (0..256).
  int _FadedAlpha(int fade) const { return fade * alpha_ / 256; }
  int _Frames() const { return frames_; }
  // (right - left, bottom - top) of the source rectangle.
  int _Width() const { return rect_.right - rect_.left; }
  int _Height() const { return rect_.bottom - rect_.top; }

 private:
  // Returns the cell size.
  SIZE _MakeCellCopy();

  Base::Graphics::Graphics3D::ITexture* texture_ = nullptr;
  Base::Graphics::Graphics3D::CTextureSingle own_texture_;
  Base::Graphics::Graphics3D::ITexture* cell_source_ = nullptr;
  int columns_ = 0;
  int rows_ = 0;
  int column_ = 0;
  int row_ = 0;
  int state_ = kHidden;
  int x_ = 0;
  int y_ = 0;
  int alpha_ = 255;
  RECT rect_{0, 0, 0, 0};
  int frames_ = 0;
  int param_[2] = {0, 0};
  int user_value_ = -1;
};

// No motion: appears and disappears in the next update, drawn as shown while appearing.
class CNullMotionTexture : public CMotionTextureBase {
 public:
  void DrawIn(const D3DXMATRIX* matrix) override { DrawShown(matrix); }
};

// The motions driven by step counters, each with a fixed (from, to) pair. A motion reversed
// midway continues from the step it reached; shown and hidden put the counters at their ends.
// The out motion is the in motion with the counters running back.
class CCounterMotionTexture : public CMotionTextureBase {
 public:
  void OnStartIn() override { _ResetKeepingSteps(); }
  void OnStartOut() override { _ResetKeepingSteps(); }
  void OnShown() override;
  void OnHidden() override;
  bool StepIn() override;
  bool StepOut() override;
  void DrawOut(const D3DXMATRIX* matrix) override { DrawIn(matrix); }

 protected:
  static constexpr int kMaxCounters = 3;
  // Registered by the constructors, in the motion's counter order.
  void _AddCounter(Base::Math::ICounter* counter, int from, int to);

 private:
  void _ResetKeepingSteps();

  struct Track {
    Base::Math::ICounter* counter;
    int from;
    int to;
  };
  Track tracks_[kMaxCounters] = {};
  int track_count_ = 0;
};

class IMotionTextureFactory {
 public:
  virtual CMotionTextureBase* CreateMotionTexture(int number) = 0;
  virtual void DestroyMotionTexture(CMotionTextureBase* texture) = 0;
  virtual ~IMotionTextureFactory() = default;
};

// 1 fade; 2n zoom n and 2n + 1 zoom-fade n (n = 1..12); 24 + 2n move n and 25 + 2n move-fade n
// (n = 1..6); 38-41 rotate 1, rotate-fade 1, rotate 2, rotate-fade 2; 42, 43 noise distortion;
// any other number no motion.
class CMotionTextureFactory : public IMotionTextureFactory {
 public:
  static constexpr int kNoiseDistortion1 = 42;
  static constexpr int kNoiseDistortion2 = 43;

  CMotionTextureBase* CreateMotionTexture(int number) override;
  void DestroyMotionTexture(CMotionTextureBase* texture) override { delete texture; }
};

}  // namespace LumoGameSDK4th::GameBase
