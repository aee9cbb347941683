// The save screen (scene 8) and the load screen (scene 7): ten pages of ten slots. Slot n
// (1-100) owns three files in the save folder: the game record "save%03d.sav", the record of the
// last choice "save%03ds.sav" and the picture "save%03d.bmp". A filled slot shows its picture,
// the save's date and time, the story route and a caption the player types with the input
// method.
#pragma once

#include <functional>
#include <string>

#include "core/counter.h"
#include "core/random.h"
#include "game/button_manager.h"
#include "game/confirmation_window.h"
#include "game/game_task.h"
#include "game/menu_bar.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/edit_text_texture.h"
#include "talk/game_data.h"

// The caption as stored: over 30 bytes it is cut to 28 (27 when the 28th byte starts a
// double-byte character) and ends with the Shift-JIS ellipsis.
std::string ShortenSlotCaption(const std::string& text);
// The page the screen opens on for the last save's 10 page + entry (global 0): 0 for anything
// outside 0-99.
int DataScenePageOfLastSave(int last_save);
// The per-user save folder, where slots, their commit markers and temporaries lie.
std::string DataSlotFolder();
// "<save folder>\save%03d.sav" and its kin for slot n; kind 0 record, 1 choice record, 2 picture.
std::string DataSlotFileName(int slot_number, int kind);

class CDataScene : public IGameTask {
 public:
  static constexpr int kPages = 10;
  static constexpr int kEntries = 10;

  explicit CDataScene(bool load);
  ~CDataScene() override;
  CDataScene(const CDataScene&) = delete;
  CDataScene& operator=(const CDataScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override {}

  // For tests and the benchmark.
  int GetCurrentPage() const { return page_; }
  int GetSlideDirection() const { return slide_direction_; }
  int GetSlidePhase() const { return slide_phase_; }
  int GetSlideOffset() { return slide_offset_.GetValue(); }
  int GetCaptionFocus() const { return caption_focus_; }
  GameSdk::Talk::CGameData& GetSlotData(int entry) { return slot_data_[entry]; }
  GameSdk::G3::CTextureMulti& GetThumbnail(int entry) { return thumbnails_[entry]; }
  GameSdk::Objects::CButton& GetSlotButton(int entry) { return slot_buttons_[entry]; }
  GameSdk::Objects::CButton& GetCaptionButton(int entry) { return caption_buttons_[entry]; }
  GameSdk::Objects::CButton& GetPageButton(int page) { return page_buttons_[page]; }
  CButtonManager& GetSlotManager() { return slot_manager_; }
  CConfirmationWindow* GetConfirmationWindow() { return confirmation_; }

  void _SetPage(int page);
  void _ReadSlot(int page, int entry);
  bool _SaveSlot(int page, int entry);
  bool _RenameSlot(int page, int entry);
  void _LoadPendingSlot();
  void _RefreshSlots();

 private:
  float _Scale();
  void _StartTyping(int entry);
  void _DrawSlot(const D3DXMATRIX* scale, int entry, float shift);
  // The slot frame of the entry as drawn, moved by the slide, in screen pixels; empty when the
  // frame has no sheet.
  RECT _SlotRect(int entry, float shift);
  // Runs the draw clipped to the slot frame (the text field while a caption is typed).
  void _DrawInsideSlot(int entry, float shift, const std::function<void()>& draw);
  void _DrawDigit(const D3DXMATRIX* scale, int digit, float x, float y, D3DCOLOR color);
  void _DrawAt(GameSdk::G3::CTextureMulti& texture, const D3DXMATRIX* scale, float x, float y, D3DCOLOR color);
  void _DrawCellAt(GameSdk::Objects::CDivideTexture& cells, const D3DXMATRIX* scale, float x, float y,
                   D3DCOLOR color, int column);
  bool _InSceneChange();

  CConfirmationWindow* confirmation_ = nullptr;
  CMenuBar menu_bar_;
  GameSdk::G3::CTextureMulti background_;
  GameSdk::G3::CTextureMulti overlay_;
  GameSdk::G3::CTextureMulti frame_;
  GameSdk::G3::CTextureMulti emblem_texture_;
  GameSdk::Objects::CDivideTexture emblem_;
  GameSdk::G3::CTextureMulti band_;
  GameSdk::Talk::CGameData slot_data_[kEntries];
  GameSdk::Talk::CGameData slot_snapshots_[kEntries];
  GameSdk::G3::CTextureMulti thumbnails_[kEntries];
  GameSdk::G3::CTextureMulti route_texture_;
  GameSdk::Objects::CDivideTexture route_marks_;
  GameSdk::G3::CTextureMulti last_save_mark_;
  GameSdk::G3::CTextureMulti page_sheet_;
  GameSdk::Objects::CButton page_buttons_[kPages];
  CButtonManager page_manager_;
  GameSdk::G3::CTextureMulti slot_sheet_;
  GameSdk::Objects::CButton slot_buttons_[kEntries];
  CButtonManager slot_manager_;
  GameSdk::G3::CTextureMulti digit_texture_;
  GameSdk::Objects::CDivideTexture digits_;
  GameSdk::G3::CTextureMulti caption_sheet_;
  GameSdk::Objects::CButton caption_buttons_[kEntries];
  CButtonManager caption_manager_;
  GameSdk::Objects::CEditTextTexture caption_renderer_;
  int caption_focus_ = -1;
  bool caption_focus_flag_ = false;
  bool load_ = false;
  int page_ = 0;
  int pending_entry_ = 0;
  LumoGameSDK4th::Base::Math::CLinearCounter emblem_turn_;
  bool emblem_started_ = false;
  int slide_direction_ = -1;
  LumoGameSDK4th::Base::Math::CQuadraticCounter slide_offset_;
  int slide_phase_ = 0;
  int slide_target_ = 0;
  LumoGameSDK4th::Base::Math::CRandom random_;
};
