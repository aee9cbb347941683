// The confirmation box of the frame's built-in screens: a background cell and up to ten
// picture buttons over a darkened screen, sliding in and out over 15 frames. Every box kind's
// look comes from "cfg\MessageBox.ini". The owning screen feeds the mouse, updates, draws and
// asks which button was pressed.
#pragma once

#include <memory>
#include <string>

#include "core/counter.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/task.h"
#include "objects/texture_pool.h"
#include "scriptscenes/layout_file_reader.h"

namespace LumoGameSDK4th::GameFrameWithScript {

enum MessageBoxKind { kMessageBoxExit = 0, kMessageBoxGotoTitle = 1, kMessageBoxMoreSave = 2 };

class CGameScript_MessageBoxTask : public GameBase::ITask {
 public:
  static constexpr int kKindCount = 20;
  static constexpr int kButtonCount = 10;
  static constexpr int kMotionSteps = 15;
  static constexpr const char* kLayoutFile = "cfg\\MessageBox.ini";

  enum State { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };

  struct KindLayout {
    LayoutCellBlock background;
    LayoutButtonBlock buttons[kButtonCount];
  };
  struct Layout {
    KindLayout kinds[kKindCount];
  };

  // Reads the layout file; only when it was read is the dimming texture made.
  CGameScript_MessageBoxTask(GameBase::CTexturePool* pool, int screenWidth, int screenHeight);
  ~CGameScript_MessageBoxTask() override;
  CGameScript_MessageBoxTask(const CGameScript_MessageBoxTask&) = delete;
  CGameScript_MessageBoxTask& operator=(const CGameScript_MessageBoxTask&) = delete;

  // Reads every block of the text into the table; a kind given twice keeps the later block.
  static void ReadLayout(CLayoutFileReader& reader, Layout* layout);

  bool Prepare(int kind);
  void Unload();
  void Open();
  // Prepare, then Open whatever it answered: a box whose pictures did not load opens unseen
  // (Prepare has said why) and the cancel key closes it, as every owner expects.
  void PrepareAndOpen(int kind);
  void Close();
  bool IsOpen() const { return state_ == kOpening || state_ == kOpen; }
  bool IsMoving() const { return state_ == kOpening || state_ == kClosing; }
  bool IsButtonEntered(int i);
  bool IsButtonPressed(int i);
  void UpdateInput(bool click, int x, int y);

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  int GetState() const { return state_; }
  int GetKind() const { return kind_; }
  bool IsPrepared() const { return prepared_; }
  bool HasButton(int i) const { return i >= 0 && i < kButtonCount && buttons_[i] != nullptr; }
  int GetOffset() { return offset_.GetValue(); }
  int GetAlpha() { return alpha_.GetValue(); }
  const Layout& GetLayout() const { return *layout_; }

 private:
  void _MakeDimming();

  GameBase::CTexturePool* pool_;
  int screen_width_, screen_height_;
  bool prepared_ = false;
  int kind_ = 0;
  bool layout_read_ = false;
  Base::Graphics::Graphics3D::CTextureMulti dimming_;
  std::unique_ptr<GameBase::CDivideTexture> grid_;
  Base::Graphics::Graphics3D::ITexture* background_ = nullptr;
  std::unique_ptr<GameBase::CButton> buttons_[kButtonCount];
  Base::Graphics::Graphics3D::ITexture* button_pictures_[kButtonCount] = {};
  int x_ = 0, y_ = 0;
  int state_ = kClosed;
  Base::Math::CQuadraticCounter offset_;
  Base::Math::CLinearCounter alpha_;
  std::unique_ptr<Layout> layout_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
