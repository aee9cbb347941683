// The vertical bar of nine buttons at the right edge of the extra and system screens: six switch
// straight to another such screen (a jump, so the title or game below stays), two ask whether to
// go back to the title or to quit, the last returns to the screen that called the current one.
// A screen owns one as a member and, in its own Init / Update / draw / release:
//   bar.SetMediator(app);  bar.SetConfirmationWindow(window);  bar.Init();
//   bar.Update();          bar.Draw(&scaling);                 bar.Release();
// and starts its own exit once IsLeaving() is set (GetChosenButton tells which button acted).
#pragma once

#include "app/game_window.h"
#include "game/button_manager.h"
#include "game/game_common.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/rotate_slide_motion_texture.h"
#include "objects/task.h"

class CApp;
class CConfirmationWindow;

class CMenuBar : public GameSdk::Objects::ITask, public GameSdk::AppFrame::mediator<CApp> {
 public:
  enum Button {
    kSave = 0,
    kLoad = 1,
    kCgView = 2,
    kPlayView = 3,
    kSoundView = 4,
    kConfig = 5,
    kTitle = 6,
    kQuit = 7,
    kReturn = 8,
    kButtonCount = 9
  };

  CMenuBar() : GameSdk::AppFrame::mediator<CApp>(nullptr) {}
  ~CMenuBar() override { Release(); }
  CMenuBar(const CMenuBar&) = delete;
  CMenuBar& operator=(const CMenuBar&) = delete;

  // The owning screen's window (not owned); set before the first update.
  void SetConfirmationWindow(CConfirmationWindow* window) { confirmation_ = window; }

  // Loads and lays out the bar for the window's width; disables save without a running game and
  // the extras during a scene replay.
  void Init() override;
  // Mouse, keys and the buttons' actions; nothing during a scene change or transition.
  void Update() override;
  // The task draw does nothing: the screen draws the bar through its matrix.
  void Draw() override {}
  void Draw(const D3DXMATRIX* matrix);
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  void Release();
  void SelectButton(int index);
  bool IsLeaving() const { return leaving_; }
  int GetChosenButton() const { return chosen_; }
  // While set the buttons get only the off-screen point (a panel of the screen holds the mouse).
  void SetMouseLock(bool on) { mouse_lock_ = on; }
  GameSdk::Objects::CButton& GetButton(int index) { return buttons_[index]; }
  CButtonManager& GetManager() { return manager_; }

 private:
  float _Scale() const;
  void _DisableForScenes();
  void _Act(int index);

  CConfirmationWindow* confirmation_ = nullptr;
  GameSdk::G3::CTextureMulti bar_texture_;
  GameSdk::G3::CTextureMulti button_texture_;
  GameSdk::Objects::CButton buttons_[kButtonCount];
  GameSdk::G3::CTextureMulti effect_texture_;
  GameSdk::Objects::CRotateFade2MotionTexture effects_[kButtonCount];
  CButtonManager manager_;
  bool leaving_ = false;
  int chosen_ = -1;
  bool mouse_lock_ = false;
};
