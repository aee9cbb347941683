// The talk scene's own choices: picture buttons on a plate over a darkened screen, kept in a
// save record so that a saved game shows them again. The mouse picks a button through Input;
// the keys move a focus over the buttons and pick the focused one through InputKeys.
#pragma once

#include <string>

#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/task.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/talk_selection_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkSelectionManager : public GameBase::ITask {
 public:
  static constexpr int kMaxChoices = TalkSelectionManagerData::kMaxChoices;
  static constexpr int kPositionCount = 9;  // "SelectButton1PosX" .. "SelectButton9PosY"
  static constexpr int kDefaultCells = 3;
  static constexpr DWORD kShade = 0xA0000000u;
  enum State { kHidden = 0, kShown = 2 };

  // Reads the layout settings once.
  explicit CTalkSelectionManager(CConfigData* config);
  ~CTalkSelectionManager() override;
  CTalkSelectionManager(const CTalkSelectionManager&) = delete;
  CTalkSelectionManager& operator=(const CTalkSelectionManager&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  // Clears, then keeps the first `count` files (count limited to 0..20).
  void SetChoices(int count, const std::string* files);
  void Show();
  void Clear();
  TalkSelectionManagerData GetData() const { return data_; }
  // True when the input was taken: a button switched on, or the pointer is over one.
  bool Input(bool click, int x, int y);
  // Called after Input in a frame. previous / next move the focus over the buttons (wrapping;
  // the mouse moves it too); decide picks the focused one, as a click in its middle would.
  // True when a key was taken.
  bool InputKeys(bool previous, bool next, bool decide);

  // The picked button, -1 while none is.
  int GetChosen();
  int GetFocus() const { return focus_; }
  int GetState() const { return state_; }
  int GetCount() const { return count_; }
  // Null outside 0..19.
  GameBase::CButton* GetButton(int index);
  POINT GetButtonPosition(int index) const;

 private:
  void _Release();
  void _Build();

  CConfigData* config_;
  std::string plate_file_;
  int plate_x_ = 0;
  int plate_y_ = 0;
  POINT button_pos_[kPositionCount] = {};
  Base::Graphics::Graphics3D::CTextureMulti plate_;
  int state_ = kHidden;
  int count_ = 0;
  std::string files_[kMaxChoices];
  GameBase::CButton buttons_[kMaxChoices];
  Base::Graphics::Graphics3D::CTextureMulti* textures_[kMaxChoices] = {};
  GameBase::CTexturePool pool_;
  TalkSelectionManagerData data_;
  int focus_ = -1;
};

}  // namespace LumoGameSDK4th::GameLibrary
