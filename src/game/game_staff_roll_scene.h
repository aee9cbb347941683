// The staff roll, an inner task of the main game scene (inner id 4): a white fade-in, the logo
// burning in behind a line of fire, then eleven pages of credit lines that burn in one after
// another while pictures cross-fade on the right, then a fade to white and the director.
// No scenario step starts it; the TAMSEL_START_SCENE seam "14:4" and tests do.
#pragma once

#include <memory>
#include <vector>

#include "audio/sound_ex.h"
#include "core/counter.h"
#include "game/fire_effect.h"
#include "game/game_main_scene.h"
#include "gfx3d/texture_multi.h"
#include "objects/divide_texture.h"

struct StaffRollLine {
  float x = 0, y = 0;
  LumoGameSDK4th::Base::Math::CLinearCounter fade;
  int startKind = 0;
  int stopKind = 0;
};

class CGameStaffRollScene : public IGameMainTask {
 public:
  static constexpr int kPictureCount = 8;
  static constexpr int kPages = 11;

  CGameStaffRollScene();
  ~CGameStaffRollScene() override;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override { EmptyMethod(); }
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }
  void DrawCapture() override { EmptyMethod(); }

  // Figures for tests.
  int GetFrameCounter() const { return frame_counter_; }
  int GetRollState() const { return roll_state_; }
  int GetStage() const { return stage_; }
  int GetPhase() const { return phase_; }
  int GetOpeningSubStep() const { return opening_sub_step_; }
  int GetPictureIndex() const { return picture_index_; }
  bool IsCrossFading() const { return cross_fading_; }
  int GetWhiteValue() { return white_.GetValue(); }
  int GetLineCount() const { return line_count_; }
  int GetLineState(int i) const { return line_states_[i]; }
  int GetLineFade(int i) { return lines_[i].fade.GetValue(); }
  const StaffRollLine& GetLine(int i) const { return lines_[i]; }
  FireEffect* GetFire(int i) { return i >= 0 && i < static_cast<int>(fires_.size()) ? fires_[i].get() : nullptr; }
  int GetSizeClass() const { return size_class_; }
  int GetLogoAlpha() { return logo_alpha_.GetValue(); }
  int GetLogoX() { return logo_x_.GetValue(); }
  int GetZoom() { return zoom_.GetValue(); }
  int GetBackdrop() { return backdrop_.GetValue(); }

 private:
  void UpdateOpening();
  void UpdatePage();
  void SetUpPage();
  bool RunLines();
  void FreePage();
  float Scale();
  bool DecidePressed();

  GameSdk::G3::CTextureMulti frame_picture_;
  GameSdk::G3::CTextureMulti lower_picture_;
  int frame_counter_ = 0;
  std::unique_ptr<GameSdk::G3::CTextureMulti[]> pictures_;
  int picture_count_ = 0;
  int picture_index_ = 0;
  bool cross_fading_ = false;
  LumoGameSDK4th::Base::Math::CLinearCounter cross_fade_;
  int picture_interval_ = 0;
  int first_picture_frame_ = 0;
  GameSdk::Sound::CSoundEx music_;
  int volume_factor_ = 600;
  int roll_state_ = 0;
  LumoGameSDK4th::Base::Math::CLinearCounter white_;
  FireEmitterInfo fire_template_;
  FireEffectInfo line_info_;
  int phase_ = 0;
  int stage_ = 0;
  std::vector<std::unique_ptr<FireEffect>> fires_;
  std::vector<int> line_states_;
  std::vector<LumoGameSDK4th::Base::Math::CLinearCounter> gates_;
  GameSdk::G3::CTextureMulti page_picture_;
  GameSdk::Objects::CDivideTexture page_cells_;
  std::vector<StaffRollLine> lines_;
  int line_count_ = 0;
  int opening_sub_step_ = 0;
  int size_class_ = 0;
  LumoGameSDK4th::Base::Math::CLinearCounter backdrop_;
  GameSdk::G3::CTextureMulti logo_;
  LumoGameSDK4th::Base::Math::CLinearCounter logo_alpha_;
  LumoGameSDK4th::Base::Math::CLinearCounter logo_x_;
  LumoGameSDK4th::Base::Math::CLinearCounter zoom_;
};
