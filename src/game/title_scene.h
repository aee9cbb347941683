// The title screen (scene 6): fades in over turning decorations, shows a prompt that bounces
// when the mouse touches it, and on a click flips the main menu in (cards turning about their
// horizontal axis). The main menu starts a game (directly, or through the start menu once the
// prologue has been seen), calls the load and configuration screens, opens the extras menu,
// opens the web page, or asks whether to quit. Called screens mark their return in config 35
// (MarkTitleSubMenuReturn) so that the title releases the buttons that called them.
#pragma once

#include <memory>

#include "core/counter.h"
#include "game/button_manager.h"
#include "game/change_window.h"
#include "game/confirmation_window.h"
#include "game/game_task.h"
#include "game/squash_stretch_bounce.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/rotate_slide_motion_texture.h"

class CTitleScene : public IGameTask, public IChangeWindow {
 public:
  enum Menu { kMenuNone = -1, kMenuMain = 0, kMenuStart = 1, kMenuExtras = 2 };
  CTitleScene() = default;
  ~CTitleScene() override;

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
  int GetState() const { return state_; }
  int GetTransitionPhase() const { return phase_; }
  float GetAngle(int i) const { return angles_[i]; }
  int GetPromptAlpha() { return prompt_alpha_.GetValue(); }
  int GetSplit() { return split_.GetValue(); }
  bool IsFadingIn() const { return fade_in_ != 0; }
  int GetFadeIn() { return fade_in_counter_.GetValue(); }
  int GetItem(int i) { return items_[i].GetValue(); }
  int GetItemStep(int i) { return items_[i].GetStep(); }
  const SquashStretchBounce& GetBounce() const { return bounce_; }
  GameSdk::Objects::CButton& GetMainButton(int i) { return main_buttons_[i]; }
  GameSdk::Objects::CButton& GetSubButton(int i) { return sub_buttons_[i]; }
  CButtonManager& GetManager(int menu) { return menu == 0 ? main_manager_ : (menu == 1 ? start_manager_ : extras_manager_); }
  CConfirmationWindow* GetConfirmation() { return confirmation_.get(); }

 private:
  void Load();
  void ReleaseAll();
  void StartTransition(int from, int to);
  void StepTransition();
  bool Cascade(int count);
  bool KeyPushed(int action);
  void OpenWebPage();
  int MenuCount(int menu) const;

  std::unique_ptr<CConfirmationWindow> confirmation_;
  GameSdk::G3::CTextureMulti background_, overlay_, band_, logo_, corner_, prompt_;
  GameSdk::G3::CTextureMulti main_picture_, sub_picture_, main_effect_picture_, sub_effect_picture_;
  GameSdk::G3::CTextureMulti decorations_[3];
  GameSdk::Objects::CDivideTexture main_cells_, sub_cells_;
  GameSdk::Objects::CButton main_buttons_[6];
  GameSdk::Objects::CRotateFade2MotionTexture main_effects_[6];
  GameSdk::Objects::CButton sub_buttons_[5];
  GameSdk::Objects::CRotateFade2MotionTexture sub_effects_[5];
  CButtonManager main_manager_, start_manager_, extras_manager_;
  float angles_[3] = {0, 0, 0};
  LumoGameSDK4th::Base::Math::CLinearCounter wait_;
  LumoGameSDK4th::Base::Math::CQuadraticCounter prompt_alpha_;
  LumoGameSDK4th::Base::Math::CQuadraticCounter split_;
  LumoGameSDK4th::Base::Math::CLinearCounter sub_wait_;
  int state_ = 0;
  int phase_ = -1;
  int from_ = kMenuNone, to_ = kMenuNone;
  int from_count_ = 0, to_count_ = 0;
  unsigned char running_[6] = {};
  LumoGameSDK4th::Base::Math::CQuadraticCounter items_[6];
  unsigned char fade_in_ = 0;
  LumoGameSDK4th::Base::Math::CLinearCounter fade_in_counter_;
  unsigned char hover_ = 0, hover_before_ = 0;
  SquashStretchBounce bounce_;
  bool listening_ = false;
};
