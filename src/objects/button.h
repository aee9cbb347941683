// The on-screen button of the menus: one cell of a divided sheet per visual state (normal,
// over, selected, selected-over, disabled). The owner feeds it the cursor and the click once a
// frame; the button works out hover, entering and toggling. Buttons toggle by default; with
// auto release they switch themselves off after a number of frames. CButtonEx adds a short
// squash-and-spring when the cursor enters.
#pragma once

#include "core/counter.h"
#include "objects/divide_texture.h"

namespace LumoGameSDK4th::GameBase {

class IButton {
 public:
  virtual void Clear() = 0;
  virtual bool IsCreated() = 0;
  virtual void SetNormalEnabled(bool on) = 0;
  virtual void SetSelectedEnabled(bool on) = 0;
  virtual bool IsNormalEnabled() = 0;
  virtual bool IsSelectedEnabled() = 0;
  virtual void SetAutoRelease(bool on) = 0;
  virtual void SetAutoReleaseFrames(int frames) = 0;
  virtual bool IsAutoRelease() = 0;
  virtual int GetAutoReleaseFrames() = 0;
  virtual void SetPixelHitTest(bool on) = 0;
  // Also sets the hit rectangle to the cell there.
  virtual void SetPosition(int x, int y) = 0;
  virtual POINT GetPosition() = 0;
  virtual SIZE GetSize() = 0;
  // Left and top inclusive, right and bottom exclusive; until the next SetPosition.
  virtual void SetHitRect(int left, int top, int right, int bottom) = 0;
  virtual RECT GetHitRect() = 0;
  // True when the click toggled the button.
  virtual bool Update(int x, int y, bool click) = 0;
  virtual void UpdateAutoRelease() = 0;
  virtual void DrawMatrix(D3DCOLOR color, const D3DXMATRIX* matrix) = 0;
  virtual void Draw(D3DCOLOR color) = 0;
  virtual void Recreate() = 0;
  virtual bool IsClickable(int x, int y) = 0;
  virtual bool IsMouseOver() = 0;
  virtual bool Contains(int x, int y) = 0;
  virtual bool IsMouseEntered() = 0;
  virtual bool IsSelected() = 0;
  virtual bool IsPressed() = 0;
  virtual bool IsReleased() = 0;
  virtual bool IsDisabled() = 0;
  virtual void Select() = 0;
  virtual void Unselect() = 0;
  virtual void Disable() = 0;
  virtual ~IButton() = default;
};

class CButton : public IButton {
 public:
  // The hit rectangle that nothing hits.
  static constexpr int kNoHit = -99999;
  enum Cell { kCellNormal, kCellOver, kCellSelected, kCellSelectedOver, kCellDisabled, kCellCount };

  CButton() = default;
  ~CButton() override = default;

  void Clear() override;
  bool IsCreated() override { return texture_ != nullptr; }
  void SetNormalEnabled(bool on) override { normal_enabled_ = on; }
  void SetSelectedEnabled(bool on) override { selected_enabled_ = on; }
  bool IsNormalEnabled() override { return normal_enabled_; }
  bool IsSelectedEnabled() override { return selected_enabled_; }
  void SetAutoRelease(bool on) override { auto_release_ = on; }
  void SetAutoReleaseFrames(int frames) override { auto_release_frames_ = frames; }
  bool IsAutoRelease() override { return auto_release_; }
  int GetAutoReleaseFrames() override { return auto_release_frames_; }
  void SetPixelHitTest(bool on) override { pixel_hit_test_ = on; }
  void SetPosition(int x, int y) override;
  POINT GetPosition() override { return POINT{x_, y_}; }
  SIZE GetSize() override;
  void SetHitRect(int left, int top, int right, int bottom) override { hit_ = RECT{left, top, right, bottom}; }
  RECT GetHitRect() override { return hit_; }
  bool Update(int x, int y, bool click) override;
  void UpdateAutoRelease() override;
  void DrawMatrix(D3DCOLOR color, const D3DXMATRIX* matrix) override;
  void Draw(D3DCOLOR color) override;
  void Recreate() override;
  bool IsClickable(int x, int y) override;
  bool IsMouseOver() override;
  bool Contains(int x, int y) override { return HitTest(x, y); }
  bool IsMouseEntered() override { return entered_; }
  bool IsSelected() override { return selected_; }
  bool IsPressed() override { return pressed_; }
  bool IsReleased() override { return released_; }
  bool IsDisabled() override { return disabled_; }
  void Select() override;
  void Unselect() override;
  void Disable() override;

  // The cells in the order normal, over, selected, selected-over, disabled, each a (column,
  // row) pair. Columns and rows below 1 become 1.
  virtual bool Create(Base::Graphics::Graphics3D::ITexture* texture, int columns, int rows, int normalColumn,
                      int normalRow, int overColumn, int overRow, int selectedColumn, int selectedRow,
                      int selectedOverColumn, int selectedOverRow, int disabledColumn, int disabledRow);
  virtual bool HitTest(int x, int y);
  // The pixel of the current cell under the point is not fully transparent.
  virtual bool PixelHitTest(int x, int y);

 protected:
  // The cell of the current state.
  POINT _CurrentCell();
  // The state gates shared by IsClickable and IsMouseOver.
  bool _TakesCursor();

 private:
  Base::Graphics::Graphics3D::ITexture* texture_ = nullptr;
  CDivideTexture cells_;
  int columns_ = 0;
  int rows_ = 0;
  POINT cell_[kCellCount] = {};
  int x_ = 0;
  int y_ = 0;
  RECT hit_{kNoHit, kNoHit, kNoHit, kNoHit};
  bool normal_enabled_ = true;
  bool selected_enabled_ = false;
  bool auto_release_ = false;
  int auto_release_frames_ = 7;
  bool pixel_hit_test_ = false;
  bool over_ = false;
  bool entered_ = false;
  bool selected_ = false;
  bool pressed_ = false;
  bool released_ = false;
  bool disabled_ = false;
  int auto_release_count_ = 0;
};

class CButtonEx : public CButton {
 public:
  static constexpr int kHighlightFrames = 8;

  CButtonEx() = default;
  ~CButtonEx() override = default;

  void UpdateAutoRelease() override;
  void DrawMatrix(D3DCOLOR color, const D3DXMATRIX* matrix) override;
  void Draw(D3DCOLOR color) override;

  // The cell size is multiplied by it for the highlight's centre.
  void SetScale(float scale) { scale_ = scale; }
  bool IsHighlighting() const { return highlight_; }

 private:
  Base::Math::CLinearCounter counter_;
  bool highlight_ = false;
  float scale_ = 1.0f;
};

}  // namespace LumoGameSDK4th::GameBase
