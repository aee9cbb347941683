// One point source of fire: a fixed pool of particles born at a fixed interval at random points
// of a box around the position, moving in straight lines while they fade, drawn additively.
#pragma once

#include <cstdint>
#include <memory>

#include "core/random.h"
#include "game/game_common.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_multi.h"

struct FireParticle {
  float x = 0, y = 0;
  float alpha = 0;
  float scale = 0;
  float vx = 0, vy = 0;
  float fade = 0;
  bool alive = false;
  float startX = 0, startY = 0;
  float offsetX = 0, offsetY = 0;
};

struct FireEmitterInfo {
  const char* picture = nullptr;
  float x = 0, y = 0;
  int capacity = 0;
  float xRange = 0, yRange = 0;
  float fadeRange = 0;
  float vxRange = 0, vyRange = 0;
  float fadeBase = 0;
  float vxBase = 0, vyBase = 0;
  float scale = 0;
  int interval = 0;
  int perBurst = 0;
};

class FireEmitter {
 public:
  FireEmitter();
  bool Init(const FireEmitterInfo& info);
  bool Update();
  void Draw();
  void DrawMatrix(const D3DXMATRIX* matrix);
  void Release();

  // Values in [-|r|, |r|) in steps of 0.001 from the emitter's own generator.
  float RandomSpread(float r);

  void SetEmitting(bool on) { emitting_ = on; }
  bool IsEmitting() const { return emitting_; }
  bool IsAnyAlive() const;
  int GetCapacity() const { return capacity_; }
  const FireParticle& GetParticle(int i) const { return pool_[i]; }
  int GetFrameCounter() const { return frame_counter_; }
  float GetLeftX() const { return left_x_; }
  SIZE GetPictureSize() { return picture_.GetSize(); }
  // Tests replace the clock's seed with their own.
  void SetSeed(std::uint32_t seed) { random_.SetSeed(seed); }

 private:
  void Spawn(FireParticle& p);
  void DrawAs(const D3DXMATRIX* extra);

  GameSdk::G3::CTextureMulti picture_;
  float left_x_ = 0, y_ = 0;
  int capacity_ = 0;
  float x_range_ = 0, y_range_ = 0;
  float fade_range_ = 0;
  float vx_range_ = 0, vy_range_ = 0;
  float fade_base_ = 0;
  float vx_base_ = 0, vy_base_ = 0;
  float scale_ = 0;
  std::unique_ptr<FireParticle[]> pool_;
  int interval_ = 0;
  int per_burst_ = 0;
  bool emitting_ = false;
  int frame_counter_ = 0;
  int spawned_ = 0;
  LumoGameSDK4th::Base::Math::CRandom random_;
};
