// The full-screen picture viewer the gallery calls on a thumbnail: it shows one picture of the
// gallery's list and steps through the seen pictures only, entry after entry and group after
// group, wrapping round the whole list. The entry it ends on is left in CApp::m_ViewerRequest
// so that the gallery can come back on that group and page.
#pragma once

#include <string>

#include "core/counter.h"
#include "game/button_manager.h"
#include "game/game_task.h"
#include "gfx3d/texture_multi.h"
#include "objects/button.h"
#include "objects/divide_texture.h"
#include "objects/rotate_slide_motion_texture.h"

class CInnerCgViewScene : public IGameTask {
 public:
  enum PanelState { kPanelHidden = 0, kPanelShown = 2, kPanelHiding = 3 };
  static constexpr int kButtons = 6;
  static constexpr int kAutoPlayFrames = 300;

  CInnerCgViewScene() = default;
  ~CInnerCgViewScene() override;
  CInnerCgViewScene(const CInnerCgViewScene&) = delete;
  CInnerCgViewScene& operator=(const CInnerCgViewScene&) = delete;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override { manager_.Restore(); }
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }

  void SelectEntry(int index, int group);
  void NextPictureInEntry();
  void PrevPictureInEntry();
  void NextSeenPicture();
  void PrevSeenPicture();
  void LoadPicture();
  void HidePanel();

  // For the screen's checks.
  int GetCurrentPicture() const { return current_; }
  int GetPanelState() const { return panel_state_; }
  bool IsAutoPlay() const { return auto_play_; }
  int GetAutoPlayCount() const { return auto_count_; }
  const std::string& GetLoadedName() const { return loaded_name_; }
  GameSdk::G3::CTextureMulti& GetPicture() { return picture_; }
  GameSdk::Objects::CButton& GetButton(int i) { return buttons_[i]; }
  // The pan of the last draw, in logical pixels (0 for a picture of 1280 or less).
  float GetPanOffset() const { return pan_offset_; }

  // The name shown for a listed name under config 35 (the seven variant pairs).
  static std::string VariantName(const std::string& name, int config35);

 private:
  float _Scale() const;
  bool _IsTall() const;
  bool _Seen() const;
  int _Count() const;
  bool _EntryExists() const;
  void _Step();

  GameSdk::G3::CTextureMulti panel_;
  GameSdk::G3::CTextureMulti tall_band_;
  GameSdk::G3::CTextureMulti button_sheet_;
  GameSdk::Objects::CButton buttons_[kButtons];
  CButtonManager manager_;
  GameSdk::G3::CTextureMulti caption_sheet_;
  GameSdk::Objects::CRotateFade2MotionTexture captions_[kButtons];
  GameSdk::G3::CTextureMulti number_sheet_;
  GameSdk::Objects::CDivideTexture number_cells_;
  GameSdk::G3::CTextureMulti count_sheet_;
  GameSdk::Objects::CDivideTexture count_cells_;
  GameSdk::G3::CTextureMulti picture_;
  LumoGameSDK4th::Base::Math::CQuadraticCounter offset_counter_;
  LumoGameSDK4th::Base::Math::CLinearCounter alpha_counter_;
  bool auto_play_ = false;
  int current_ = 0;
  int auto_count_ = 0;
  int panel_state_ = kPanelShown;
  int pan_x_ = 0;
  int pan_y_ = 0;
  float pan_offset_ = 0.0f;
  std::string loaded_name_;
};
