// The game's window: maximise enters full screen, minimising from full screen restores the
// desktop until the next restore, and in full screen a strip with the caption drops down
// when the mouse touches the top row.
#pragma once

#include "app/app_base.h"
#include "app/window.h"

namespace LumoGameSDK4th::Base::AppFrame {

class CGameWindow : public CWindow {
 public:
  CGameWindow() = default;
  ~CGameWindow() override;

  bool Create(const CWindowInfo& info) override;
  void Destroy() override;
  bool IsActive() override;
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool SetFullScreen(int mode) override;
  virtual void NotifyFullScreenChanged(int mode) {}

  HWND GetStripHandle() const { return strip_; }
  bool IsStripShown() const { return strip_shown_; }

  // The area painted black around a change between window and full screen.
  static constexpr RECT kBlackRect{0, 0, 1280, 960};

 private:
  LRESULT StripProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT FullScreenHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void ShowStrip();
  void HideStrip();
  void DestroyStrip();
  void PaintBlack();

  bool minimized_from_full_screen_ = false;
  int return_mode_ = 0;
  bool strip_shown_ = false;
  bool erase_once_ = false;
  HWND strip_ = nullptr;
  int strip_width_ = 0;
  int strip_height_ = 0;
  bool main_active_ = false;
  bool strip_active_ = false;
};

// The back reference of an object to the one that owns it.
template <class T>
class mediator {
 public:
  explicit mediator(T* owner) : owner_(owner) {}
  T* GetMediator() const { return owner_; }
  // For objects shared between owners, which are pointed at the one using them.
  void SetMediator(T* owner) { owner_ = owner; }

 private:
  T* owner_;
};

class CGameAppBase::CGameWindowEx : public CGameWindow, public mediator<CGameAppBase> {
 public:
  explicit CGameWindowEx(CGameAppBase* app) : mediator<CGameAppBase>(app) {}
  void NotifyFullScreenChanged(int mode) override;
};

}  // namespace LumoGameSDK4th::Base::AppFrame
