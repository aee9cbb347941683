// The picture gallery: the story's event pictures in six groups (a tab each), each in pages of
// twelve thumbnails, three across and four down. An entry is unlocked once one of its pictures
// has been seen; clicking it calls the full-screen viewer on that entry. A group change slides
// the group's large picture in and fades the thumbnails column by column; a page change fades
// them row by row. The screen takes no input while the fades run.
#pragma once

#include <memory>

#include "core/counter.h"
#include "core/random.h"
#include "game/button_manager.h"
#include "game/game_task.h"
#include "game/menu_bar.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"

class CConfirmationWindow;

class CCgViewScene : public IGameTask {
 public:
  static constexpr int kGroups = 6;
  static constexpr int kPages = 3;
  static constexpr int kSlots = 12;
  // The parked position of a button without an entry.
  static constexpr int kParked = -9999;

  CCgViewScene();
  ~CCgViewScene() override;
  CCgViewScene(const CCgViewScene&) = delete;
  CCgViewScene& operator=(const CCgViewScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }

  void SelectGroup(int group);
  void SetPage(int page);
  void StartSwitch(int target, int kind);
  bool StepSwitch();
  void ApplySwitch();
  void StartGroupPicture(int group);
  void StepGroupPicture();
  void SetGroupPictureNow(int group);
  void ClearReturnedThumbnail();

  // For the screen's checks.
  int GetGroup() const { return group_; }
  int GetPage() const { return page_; }
  bool IsSwitching() const { return wave_active_; }
  bool IsSliding() const { return slide_active_; }
  bool IsSlotUnlocked(int slot) const { return unlocked_[slot] != 0; }
  int GetSeenCount(int slot) const { return seen_[slot]; }
  int GetPictureCount(int slot) const { return count_[slot]; }
  GameSdk::Objects::CButton& GetTab(int i) { return tabs_[i]; }
  GameSdk::Objects::CButton& GetPageButton(int i) { return page_buttons_[i]; }
  GameSdk::Objects::CButton& GetThumbnail(int i) { return thumbnails_[i]; }
  bool HasThumbnailPicture(int slot) { return thumb_pictures_[slot].IsCreated(); }
  CMenuBar& GetMenuBar() { return menu_bar_; }
  // The lanes' fade value of a slot while the wave runs (255 otherwise).
  int GetSlotAlpha(int slot) const;

 protected:
  // What the scene replay list, built on this screen, does differently.
  // Before the screen is built (the list's own data).
  virtual void _InitList() {}
  virtual int _MenuBarButton() const;
  virtual int _EmblemCell() const { return 2; }
  virtual bool _ShowsCounts() const { return true; }
  virtual int _EntryCount() const;
  // Fills slot k from entry e (< _EntryCount()): false when there is no entry.
  virtual bool _FillSlot(int k, int e);
  // The first step of the frame (the viewer's return).
  virtual void _FrameStart();
  // Before the buttons act, while no scene change runs.
  virtual void _BeforeActions() {}
  // Whether the menu bar is updated before the group picture and the wave (else with the buttons).
  virtual bool _MenuBarBeforeWave() const { return false; }
  virtual void _OnThumbnailPressed(int k);

  float _Scale() const;
  void _ResetHitRects();
  void _PlaceButton(GameSdk::Objects::CButton& button, int x, int y);
  void _MakeButtons(GameSdk::Objects::CButton* buttons, int n, GameSdk::G3::CTextureMulti* sheet, int columns,
                    CButtonManager& manager);
  void _PlaceGrid(int slot);
  void _LoadGroupPicture(std::unique_ptr<GameSdk::G3::CTextureMulti>& picture,
                         std::unique_ptr<GameSdk::G3::CTextureMulti>& filter, int group);
  int _Lane(int slot) const;
  void _FreeLanes();
  void _DrawNumber(const D3DXMATRIX* scale, int value, int x, int y, D3DCOLOR color);
  void _DrawPicture(GameSdk::G3::CTextureMulti* picture, const D3DXMATRIX* scale, float x, float y, D3DCOLOR color);

  std::unique_ptr<CConfirmationWindow> confirmation_;
  CMenuBar menu_bar_;
  GameSdk::G3::CTextureMulti background_;
  GameSdk::G3::CTextureMulti frame_overlay_;
  GameSdk::G3::CTextureMulti emblem_sheet_;
  GameSdk::Objects::CDivideTexture emblem_cells_;
  GameSdk::G3::CTextureMulti bottom_band_;
  GameSdk::G3::CTextureMulti tall_band_;
  GameSdk::G3::CTextureMulti tab_sheet_;
  GameSdk::Objects::CButton tabs_[kGroups];
  CButtonManager tab_manager_;
  GameSdk::G3::CTextureMulti page_sheet_;
  GameSdk::Objects::CButton page_buttons_[kPages];
  CButtonManager page_manager_;
  GameSdk::G3::CTextureMulti frame_sheet_;
  GameSdk::Objects::CButton thumbnails_[kSlots];
  CButtonManager thumb_manager_;
  GameSdk::G3::CTextureMulti thumb_pictures_[kSlots];
  GameSdk::G3::CTextureMulti digit_sheet_;
  GameSdk::Objects::CDivideTexture digit_cells_;
  GameSdk::G3::CTextureMulti separator_;

  uint8_t unlocked_[kSlots] = {};
  int seen_[kSlots] = {};
  int count_[kSlots] = {};
  int group_ = 0;
  int page_ = 0;
  int selected_slot_ = 0;

  bool slide_active_ = false;
  int shown_group_ = 0;
  int incoming_group_ = -1;
  std::unique_ptr<GameSdk::G3::CTextureMulti> group_picture_;
  std::unique_ptr<GameSdk::G3::CTextureMulti> group_filter_;
  std::unique_ptr<GameSdk::G3::CTextureMulti> incoming_picture_;
  std::unique_ptr<GameSdk::G3::CTextureMulti> incoming_filter_;
  LumoGameSDK4th::Base::Math::CLinearCounter slide_counter_;
  float slide_direction_ = 1.0f;

  bool wave_active_ = false;
  int wave_phase_ = -1;
  int wave_target_ = -1;
  int wave_direction_ = 1;
  int lane_count_ = 0;
  std::unique_ptr<uint8_t[]> lane_started_;
  std::unique_ptr<LumoGameSDK4th::Base::Math::CQuadraticCounter[]> lanes_;
  int wave_kind_ = -1;
  bool fade_out_done_ = false;
  GameSdk::Objects::CDivideTexture wave_frame_cells_;

  LumoGameSDK4th::Base::Math::CRandom random_;
  LumoGameSDK4th::Base::Math::CLinearCounter emblem_spin_;
  bool emblem_restarted_ = false;
};
