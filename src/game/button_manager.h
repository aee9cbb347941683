// Routes the mouse of a menu-like scene to its picture buttons, runs each button's optional
// hover effect (a motion texture that appears while the mouse is on the button) and draws
// them. The scene owns the manager as a member, stores its CApp into it (SetMediator), adds
// its buttons once they are placed and activates it; every frame it calls
//   manager.UpdateMouse(click, x, y);  manager.Update();   // then, in its draw:
//   manager.Draw();                     // or Draw(matrix, colour) through its scaling matrix
// and polls IsPressed / IsMouseEntered. Buttons and effects belong to the scene: the manager
// never creates or frees them.
#pragma once

#include <vector>

#include "app/game_window.h"
#include "game/game_common.h"
#include "objects/button.h"
#include "objects/motion_texture.h"
#include "objects/task.h"

class CApp;

class CButtonManager : public GameSdk::Objects::ITask, public GameSdk::AppFrame::mediator<CApp> {
 public:
  enum State { kInactive = 0, kActive = 2 };
  // The point an inactive or covered button gets: off every screen, without a click.
  static constexpr int kOffScreen = -9999;

  struct ButtonEntry {
    GameSdk::Objects::IButton* button = nullptr;
    GameSdk::Objects::CMotionTextureBase* effect = nullptr;  // may be null; may be shared
    int brightness = 255;  // the alpha of the task draw
  };

  CButtonManager() : GameSdk::AppFrame::mediator<CApp>(nullptr) {}
  ~CButtonManager() override { Clear(); }
  CButtonManager(const CButtonManager&) = delete;
  CButtonManager& operator=(const CButtonManager&) = delete;

  // Inactive and empty; scenes call it before they release the buttons' pictures.
  void Clear();
  void SetActive(bool on) { state_ = on ? kActive : kInactive; }
  bool IsVisible() const { return state_ == kActive; }
  // Order matters: the first button whose rectangle holds the mouse takes it, and buttons are
  // drawn in this order.
  void AddButton(GameSdk::Objects::IButton* button, GameSdk::Objects::CMotionTextureBase* effect);
  int GetCount() const { return static_cast<int>(entries_.size()); }
  // Range-checked: an index outside 0..GetCount()-1 throws std::out_of_range.
  ButtonEntry& GetEntry(int index) { return entries_.at(static_cast<size_t>(index)); }
  void UnselectButton(int index) { GetEntry(index).button->Unselect(); }
  bool IsMouseEntered(int index) { return GetEntry(index).button->IsMouseEntered(); }
  bool IsPressed(int index) { return GetEntry(index).button->IsPressed(); }

  // The frame's mouse: the first button (in order) whose hit rectangle holds the point gets it,
  // every later one, and all of them while inactive, get the off-screen point.
  void UpdateMouse(int click, int x, int y);

  void Init() override {}
  // Auto-release, hover effects in and out, each distinct effect advanced once.
  void Update() override;
  // Buttons at their brightness while active, then the effects when the owner's button-effect
  // switch is on (whatever the state).
  void Draw() override;
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  // Through a scene's matrix: buttons in the colour (brightness not used), then the effects.
  void Draw(const D3DXMATRIX* matrix, D3DCOLOR color);
  void DrawButtons(const D3DXMATRIX* matrix);
  void DrawEffects(const D3DXMATRIX* matrix);

 private:
  bool _EffectsOn() const;

  std::vector<ButtonEntry> entries_;
  int state_ = kInactive;
};
