// The pieces the save/load screen, the galleries and the music room have in common: the
// "#object" pictures, the page pictures, the 100 layout buttons with their hover rule and
// navigation, the confirmation box and the fade to black before quitting. A screen owns one
// CLayoutScreenParts and calls it at the points of its own update and draw order.
#pragma once

#include <memory>
#include <vector>

#include "core/counter.h"
#include "objects/motion_texture.h"
#include "scriptscenes/game_frame_with_script.h"
#include "scriptscenes/help_preview.h"
#include "scriptscenes/layout_screens.h"
#include "scriptscenes/script_message_box.h"
#include "scriptscenes/script_sprite_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

// The frame's input for one update.
struct LayoutScreenInput {
  bool ok = false;      // decide key pressed this frame
  bool cancel = false;  // cancel key pressed this frame
  int x = -1, y = -1;   // mouse
  static LayoutScreenInput Read(CGameFrameWithScript* frame);
};

class CLayoutScreenParts {
 public:
  using DivideSprite = CGameScript_DivideSpriteTask;
  using ButtonSprite = CGameScript_ButtonSpriteTask;

  explicit CLayoutScreenParts(CGameFrameWithScript* frame) : frame_(frame) {}
  ~CLayoutScreenParts();
  CLayoutScreenParts(const CLayoutScreenParts&) = delete;
  CLayoutScreenParts& operator=(const CLayoutScreenParts&) = delete;

  // The box and the 100 empty buttons.
  void Make();
  // Objects, buttons (with their previews) and page pictures, in file order.
  void Apply(const LayoutScreenCommon& common);
  void LoadButton(const LayoutButtonEntry& entry);
  void LoadPageObject(const LayoutPageObject& entry);
  // One cell sprite from a cell block; null when its picture does not load.
  std::unique_ptr<DivideSprite> MakeCell(const LayoutCellBlock& cell, bool flag, int bright);

  // Page picture category × 10 + page shows, every other hides.
  void ShowPageObject(int index);
  // Sub-page buttons: the given one selected, the rest unselected (disabled ones stay).
  void SelectSubPageButton(int page);
  // Category buttons: the given one selected, the rest unselected.
  void SelectCategoryButton(int category);
  // Page buttons 0..pages-1 enabled (unselected, shown), the rest disabled and hidden.
  void EnablePageButtons(int pages);

  bool Busy() const { return exit_fading_; }
  // Box input and update, then the exit fade's step (asks the application to quit at its end).
  void UpdateBoxAndFade(bool active, const LayoutScreenInput& in);
  // Buttons 0..99 in id order: only the first button under the mouse gets it. True when some
  // button counts as hovered (a selected type 0 or 3 button under the mouse blocks without
  // counting). Entering a button shows its preview; without any hover every preview goes.
  // Plays the cursor and decide sounds unless the id is in [quietFirst, quietLast].
  bool UpdateButtons(bool active, const LayoutScreenInput& in, int quietFirst = -1, int quietLast = -1);
  bool Pressed(int id) { return id >= 0 && id < kLayoutButtonCount && buttons_[id] && buttons_[id]->IsPressed(); }
  bool Released(int id) { return id >= 0 && id < kLayoutButtonCount && buttons_[id] && buttons_[id]->IsReleased(); }
  ButtonSprite* Button(int id) { return id >= 0 && id < kLayoutButtonCount ? buttons_[id].get() : nullptr; }

  // The cancel key while the box is open closes it (true); otherwise false.
  bool CancelClosesBox();
  // The box's answers: true when yes was pressed for the title (after which the screen
  // leaves) or for quitting; the caller starts its own exit fade for kind 0.
  enum class BoxAnswer { kNone, kExit, kTitle, kMoreSave, kNo };
  BoxAnswer UpdateBoxAnswers();
  // Navigation buttons 0..8 pressed: jumps, title and exit (with the box when the
  // confirmations setting is on) and return. True when the screen is leaving; *exitFade when
  // the caller must start its exit fade.
  bool Navigate(bool* exitFade);
  void StartExitFade();

  // Objects, page pictures and the button previews.
  void UpdatePictures();
  // The button previews, when the button-effects setting is on.
  void DrawPreviews();
  CHelpPreviewSlots* Previews() { return previews_.get(); }
  void DrawObjects();
  void DrawPageObjects();
  void DrawButtons();
  void DrawBox();
  void DrawExitFade();
  void Restore();
  void Suspend();
  void Resume();
  void Terminate();

  CGameScript_MessageBoxTask* Box() { return box_.get(); }
  bool IsExitFading() const { return exit_fading_; }

 private:
  void _OpenBox(int kind);
  void _DrawBlack(int alpha);

  CGameFrameWithScript* frame_;
  std::vector<std::unique_ptr<DivideSprite>> objects_;
  std::unique_ptr<DivideSprite> page_objects_[100];
  std::unique_ptr<ButtonSprite> buttons_[kLayoutButtonCount];
  std::unique_ptr<CGameScript_MessageBoxTask> box_;
  std::unique_ptr<CHelpPreviewSlots> previews_;
  bool exit_fading_ = false;
  Base::Math::CLinearCounter exit_fade_;
};

// A button fed the frame's input when active, else no mouse and no click.
void FeedLayoutButton(CGameScript_ButtonSpriteTask* button, bool active, const LayoutScreenInput& in);

// The slots of a page: a back frame, a thumbnail and a front frame each, placed by "#frame".
struct CLayoutSlotSprites {
  static constexpr int kSlots = LayoutPageGrid::kMaxSlots;
  std::unique_ptr<CGameScript_ButtonSpriteTask> front[kSlots];
  std::unique_ptr<CGameScript_ButtonSpriteTask> back[kSlots];
  std::unique_ptr<CGameScript_DivideSpriteTask> thumbs[kSlots];

  void Make(GameBase::CTexturePool* pool);
  void Release() { ReleaseFrom(0); }
  // Slots first.. only: a page reloads its own slots in place, so that the pictures they share
  // with the page before stay in the texture pool.
  void ReleaseFrom(int first);
  // Both frames of slot k at column c, row r.
  void LoadFrames(int k, const SlotFrameLayout& f, int c, int r);
  // The slot's thumbnail (flag 0, one cell) at its place; false when it does not load.
  bool LoadThumbnail(int k, const std::string& file, const SlotFrameLayout& f, int c, int r);
  void DisableFrames(int k);
  void UnselectFrames();
  // Back frames, thumbnails, front frames.
  void Draw();
  void Restore();
  void Reset();
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
