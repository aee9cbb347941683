// The brand logo between the start-up screen and the title (scene 5): the emblem assembles and
// the logo text fades in, a hold (cut by the decide or cancel key), a cross-fade to the second
// logo, a second hold, and a fade to black that is the transition to the title.
#pragma once

#include "core/counter.h"
#include "game/game_task.h"
#include "gfx3d/texture_multi.h"
#include "objects/divide_texture.h"

class CLogoScene : public IGameTask {
 public:
  CLogoScene() = default;
  ~CLogoScene() override = default;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override { EmptyMethod(); }
  void Suspend() override { EmptyMethod(); }
  void Resume() override { EmptyMethod(); }
  void Terminate() override { EmptyMethod(); }

  // Figures for tests.
  int GetStep() const { return step_; }
  int GetAlpha() { return alpha_.GetValue(); }
  int GetEmblemOffset() { return emblem_.GetValue(); }
  bool IsLeaving() const { return leaving_ != 0; }
  int GetFinalFade() { return final_fade_.GetValue(); }

 private:
  bool KeyPushed();

  GameSdk::G3::CTextureMulti logo_text_;
  GameSdk::G3::CTextureMulti emblem_picture_;
  GameSdk::Objects::CDivideTexture emblem_cells_;
  LumoGameSDK4th::Base::Math::CQuadraticCounter emblem_;
  GameSdk::G3::CTextureMulti background_[2];
  GameSdk::G3::CTextureMulti second_logo_[2];
  GameSdk::G3::CTextureMulti band_;
  LumoGameSDK4th::Base::Math::CLinearCounter alpha_;
  LumoGameSDK4th::Base::Math::CLinearCounter timer_;
  int step_ = 0;
  unsigned char leaving_ = 0;
  LumoGameSDK4th::Base::Math::CLinearCounter final_fade_;
};
