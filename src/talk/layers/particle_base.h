// Particle emitters: sparkles that burst out of a point, gather into it or drift across the
// screen, all drawn additively. The base holds the pictures, the particle list and the
// drawing; the six kinds differ only in how particles are born and retired.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "core/random.h"
#include "gfx3d/texture_multi.h"
#include "objects/task.h"
#include "platform/d3d8/d3dx8.h"
#include "talk/layers/talk_cg_image_manager_data.h"

namespace LumoGameSDK4th::GameLibrary {

struct Particle {
  uint8_t alive = 1;
  int picture = 0;
  float x = 0, y = 0;
  float alpha = 0;  // 0..255
  D3DXMATRIX matrix;
  float vx = 0, vy = 0, valpha = 0;
  float swingAmplitude = 0;
  float swingAngle = 0;  // 1/512 turns
  float swingSpeed = 0;
};

class CParticleBase : public GameBase::ITask {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 720;

  CParticleBase() = default;
  ~CParticleBase() override;
  CParticleBase(const CParticleBase&) = delete;
  CParticleBase& operator=(const CParticleBase&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  virtual bool Load(const ParticleInitializeInfo& info);
  virtual void Release();
  virtual bool IsAnyPictureCreated();
  virtual void SetBright(int bright) { bright_ = bright < 0 ? 0 : (bright > 255 ? 255 : bright); }
  virtual int GetBright() { return bright_; }
  virtual void Start();
  virtual void Stop() { active_ = false; }
  virtual bool IsActive() { return active_; }
  virtual void Emit() = 0;
  virtual void Step() = 0;

  const std::list<Particle>& GetParticles() const { return particles_; }
  const ParticleInitializeInfo& GetInfo() const { return info_; }
  // Reseeds the generators of all six kinds, so that runs repeat exactly.
  static void SeedRandom(uint32_t seed);

  // The emission window of direction and spread keeps angle e (0..511).
  static bool InWindow(int direction, int spread, int e);

 protected:
  // The generator of the emitter's kind.
  virtual Base::Math::CRandom& _Random() = 0;
  // A created picture, by repeated draws of 0..4.
  int _PickPicture();
  // A burst particle at angle e: outward from the origin (inward = false) or from the circle
  // into it (inward = true).
  void _BirthBurst(int e, bool inward, float valpha);
  // Moves every particle and retires what the kind's test says.
  template <typename Retired>
  void _Move(Retired retired);
  void _DriftBirths();
  void _DriftMove();
  float _Speed() const { return info_.time1; }

  ParticleInitializeInfo info_;
  Base::Graphics::Graphics3D::CTextureMulti pictures_[ParticleInitializeInfo::kPictureCount];
  std::list<Particle> particles_;
  int bright_ = 255;
  bool active_ = false;
};

// Bursts out of the origin once, at the start.
class CParticle1 : public CParticleBase {
 public:
  void Emit() override;
  void Step() override;

 protected:
  Base::Math::CRandom& _Random() override;
};

// Gathers into the origin once, from the start.
class CParticle2 : public CParticleBase {
 public:
  void Emit() override;
  void Step() override;

 protected:
  Base::Math::CRandom& _Random() override;
};

// Bursts out of the origin on every step.
class CParticle3 : public CParticleBase {
 public:
  void Emit() override {}
  void Step() override;

 protected:
  Base::Math::CRandom& _Random() override;
};

// Gathers into the origin on every step.
class CParticle4 : public CParticleBase {
 public:
  void Emit() override {}
  void Step() override;

 protected:
  Base::Math::CRandom& _Random() override;
};

// Drifts across the screen.
class CParticle5 : public CParticleBase {
 public:
  void Emit() override {}
  void Step() override;

 protected:
  Base::Math::CRandom& _Random() override;
};

// Drifts across the screen, already full at the start.
class CParticle6 : public CParticleBase {
 public:
  static constexpr int kWarmSteps = 1000;
  void Emit() override;
  void Step() override;

 protected:
  Base::Math::CRandom& _Random() override;
};

// Kind 0..5 to a new emitter; null for any other kind.
std::unique_ptr<CParticleBase> CreateParticle(int kind);

}  // namespace LumoGameSDK4th::GameLibrary
