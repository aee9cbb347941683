// The layer of the slash effects: holds one effect and passes the frame to it. Position,
// scale and motion do not move the effect.
#pragma once

#include <memory>

#include "talk/layers/talk_cg_image_neutral.h"
#include "talk/layers/zangeki.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageZangeki : public CTalkCgImageNeutral {
 public:
  CTalkCgImageZangeki() = default;
  ~CTalkCgImageZangeki() override;

  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  int GetType() override { return kCgTypeZangeki; }

  // Variant 0..4 with its two numbers; false (and no effect) for any other variant.
  bool Load(int variant, int a, int b);
  CZangekiBase* GetEffect() { return effect_.get(); }
  bool HasEffect() override { return effect_ != nullptr; }
  bool IsEffectFinished() override { return effect_ == nullptr || effect_->IsEnd(); }

 private:
  std::unique_ptr<CZangekiBase> effect_;
};

}  // namespace LumoGameSDK4th::GameLibrary
