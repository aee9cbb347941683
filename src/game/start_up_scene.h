// The first-start screen (scene 4): the player picks one of six window sizes (a preview of it
// against the desktop while hovering), may tick "show this screen again", presses OK, is asked
// in the resized window whether to keep it, and goes on to the logo. Laid out for the 800 x 600
// window of a first start, unscaled.
#pragma once

#include <memory>

#include "core/counter.h"
#include "game/button_manager.h"
#include "game/change_window.h"
#include "game/confirmation_window.h"
#include "game/game_task.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"

// The miniature of a window size against the desktop.
struct WindowSizePreview {
  GameSdk::G3::CTextureMulti desktop;
  GameSdk::G3::CTextureMulti window;
  unsigned char hover = 0;
  int alpha = 0;
  float boxX = 0, boxY = 0, boxW = 0, boxH = 0;
  float desktopScaleX = 0, desktopScaleY = 0;
  float windowX = 0, windowY = 0, windowW = 0, windowH = 0;
  float windowScaleX = 0, windowScaleY = 0;
  int desktopWidth = 0, desktopHeight = 0;
  int shown = 0;
  float factor = 1.0f;
  float e = 0;  // desktop pixels to box pixels

  void Prepare();
  void Release();
  // Lays the box and the window rectangle out for size k; a factor of 0 counts as 1.
  void Show(int k, float size_factor);
  // True when the window rectangle does not fit the desktop box (the red warning).
  bool IsTooLarge() const;
  void Draw();
};

class CStartUpScene : public IGameTask, public IChangeWindow {
 public:
  enum Phase { kChoosing = 0, kAsking = 1, kStartWaiting = 2, kWaiting = 3, kDone = 4 };
  static constexpr int kSizes = 6;

  CStartUpScene() = default;
  ~CStartUpScene() override;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override { EmptyMethod(); }
  void OnBeforeChangeWindow() override;
  void OnAfterChangeWindow() override;

  // Figures for tests.
  int GetPhase() const { return phase_; }
  int GetChoice() const { return choice_; }
  GameSdk::Objects::CButton* GetSizeButton(int i) { return &size_buttons_[i]; }
  GameSdk::Objects::CButton& GetOkButton() { return ok_button_; }
  GameSdk::Objects::CButton& GetCheckBox() { return check_box_; }
  const WindowSizePreview& GetPreview() const { return preview_; }
  int GetPulse() { return pulse_.GetValue(); }
  bool IsPulsing() { return !pulse_.IsStart() && !pulse_.IsEnd(); }
  CConfirmationWindow* GetConfirmation() { return confirmation_.get(); }

 private:
  using CButton = GameSdk::Objects::CButton;
  void Load();
  void ReleaseAll();
  void SelectChoice();

  std::unique_ptr<CConfirmationWindow> confirmation_;
  GameSdk::G3::CTextureMulti background_;
  GameSdk::G3::CTextureMulti panel_;
  GameSdk::G3::CTextureMulti size_picture_;
  GameSdk::G3::CTextureMulti ok_picture_;
  GameSdk::G3::CTextureMulti check_picture_;
  GameSdk::G3::CTextureMulti logo_[2];
  GameSdk::G3::CTextureMulti band_;
  CButton size_buttons_[kSizes];
  CButton ok_button_;
  CButton check_box_;
  CButtonManager size_manager_;
  CButtonManager ok_manager_;
  CButtonManager check_manager_;
  LumoGameSDK4th::Base::Math::CLinearCounter pulse_;
  LumoGameSDK4th::Base::Math::CLinearCounter wait_;
  int phase_ = kChoosing;
  int choice_ = -1;
  WindowSizePreview preview_;
  GameSdk::Objects::CDivideTexture ok_cells_;
  bool listening_ = false;
};
