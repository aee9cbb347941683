// The layer that hosts one particle emitter. Particles use absolute screen positions: the
// layer's position and shake offset are only kept.
#pragma once

#include <memory>

#include "talk/layers/particle_base.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageParticle1 : public CTalkCgImageNeutral {
 public:
  CTalkCgImageParticle1() = default;
  ~CTalkCgImageParticle1() override;

  void Init() override;
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override;
  void Resume() override;
  void Terminate() override;

  int GetType() override { return kCgTypeParticle1; }
  void SetPosition(int x, int y) override { position_ = POINT{x, y}; }
  POINT GetPosition() override { return position_; }
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }
  void SetBright(int bright) override;
  int GetBright() override { return bright_; }

  // Kind 0..5 with its set-up; false for another kind or a picture that does not load.
  bool Load(int kind, const ParticleInitializeInfo& info);
  int GetKind() const { return kind_; }
  CParticleBase* GetEmitter() { return emitter_.get(); }

 private:
  void _Dispose();

  POINT position_{0, 0};
  POINT shake_{0, 0};
  int bright_ = 255;
  int kind_ = 0;
  std::unique_ptr<CParticleBase> emitter_;
};

}  // namespace LumoGameSDK4th::GameLibrary
