// A particle emitter of a scene script: up to five small pictures sprayed across the window
// from one edge in a direction (0 degrees to the right, 90 up), drawn additively.
#pragma once

#include <vector>

#include "core/random.h"
#include "scriptscenes/script_sprite_task.h"

namespace LumoGameSDK4th::GameFrameWithScript {

struct ScriptParticle {
  bool out = false;
  int picture = 0;
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
  float scale = 1.0f;
};

// The generator all emitters share, seeded from the clock when first used.
Base::Math::CRandom& ScriptParticleRandom();

class CGameScript_ParticleSpriteTask : public CGameScript_ObjectTask {
 public:
  static constexpr int kPictureCount = 5;
  // Spawn attempts per step are capped here: a script's count of two billion would otherwise
  // stall the frame and fill memory.
  static constexpr int kMaxCount = 10000;
  // Steps run at load so that the window is already filled on the first frame.
  static constexpr int kWarmUpSteps = 1000;

  CGameScript_ParticleSpriteTask(GameBase::CTexturePool* pool, int width, int height)
      : pool_(pool), width_(width), height_(height) {}
  ~CGameScript_ParticleSpriteTask() override { Release(); }

  // Always succeeds; a picture that does not load is left out.
  bool Load(const char* const files[kPictureCount], int angle, int speed, int count);
  void Release();
  void SetBright(int value) { bright_ = ScriptSpriteTransform::ClampBright(value); }
  void Step();
  void DrawParticles();
  void Update() override { Step(); }
  void Draw() override { DrawParticles(); }

  const std::vector<ScriptParticle>& Particles() const { return particles_; }
  bool active_ = false;
  Base::Graphics::Graphics3D::ITexture* pictures_[kPictureCount] = {};
  int angle_ = 0, speed_ = 0, count_ = 0;
  int bright_ = 0;

 private:
  void _Spawn();
  GameBase::CTexturePool* pool_;
  int width_, height_;
  std::vector<ScriptParticle> particles_;
};

}  // namespace LumoGameSDK4th::GameFrameWithScript
