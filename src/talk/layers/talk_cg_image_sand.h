// Sand blowing across an 800 x 600 field: grains enter at its edges, fly close to rightwards
// at their own speed and size and are dropped once they leave it. The grain record and its
// movement (directions in 1/512 turns, positions in 1/16 pixel) also drive the rain layers.
#pragma once

#include <vector>

#include "core/random.h"
#include "gfx3d/texture_multi.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace LumoGameSDK4th::GameLibrary {

struct SandGrain {
  bool alive = true;
  int picture = 0;
  int x = 0, y = 0;
  int direction = 0;
  int speed = 0;
  int wobbleAngle = 0;
  // Always 0, so the wobble never moves a grain.
  int wobbleAmplitude = 0;
  int wobbleStep = 0;
  int screenX = 9999, screenY = 9999;
  float scale = 0.0f;
};

// How many grains an update spawns for a field of `count` grains and a budget of `budget`.
int GrainSpawnCount(Base::Math::CRandom* random, int count, int budget);
// The speed of a grain of picture 0, 1 or 2 for the layer speed s.
int GrainSpeed(Base::Math::CRandom* random, int picture, int s);
// One step of flight; clears alive for a grain without speed. The field test is the caller's.
void MoveGrain(SandGrain* grain);
// A direction brought into 0..511 by one turn up or down.
int WrapDirectionOnce(int direction);
// The rotation of row-vector points by an angle in 1/512 turns.
D3DXMATRIX GrainRotation(int angle);

// The pixels a flat picture can touch: the current viewport, or an empty rectangle when there
// is no device (nothing is then left out).
RECT GrainDrawArea();
// True when the picture of w x h placed by the flat matrix m lies wholly outside the area, so
// that drawing it would set no pixel.
bool GrainOutsideArea(const D3DXMATRIX& m, float w, float h, const RECT& area);

class CTalkCgImageSand : public CTalkCgImageKeptPlacement {
 public:
  static constexpr int kWarmUpdates = 1000;
  // The three grain pictures every sand layer draws with.
  static constexpr const char* kGrainPictures[3] = {"parts\\0_000_000.bmp", "parts\\0_000_001.bmp",
                                                    "parts\\0_000_002.bmp"};

  CTalkCgImageSand() = default;
  ~CTalkCgImageSand() override;

  void Update() override;
  void Draw() override;
  void Suspend() override;
  void Resume() override;
  int GetType() override { return kCgTypeSand; }

  // Speed in 1/16 pixel per update, field rotation in 1/256 turns, the grain budget; the field
  // is filled by the warm-up updates before this returns.
  virtual bool Create(int speed, int rotation, int maxGrains);

  Base::Math::CRandom& GetRandomGenerator() { return random_; }
  const std::vector<SandGrain>& GetGrains() const { return grains_; }
  int GetGrainCount() const { return static_cast<int>(grains_.size()); }

 private:
  void _Spawn();
  static bool _Outside(const SandGrain& grain);

  Base::Graphics::Graphics3D::CTextureMulti pictures_[3];
  std::vector<SandGrain> grains_;
  Base::Math::CRandom random_;
  int speed_ = 0;
  int base_direction_ = 0;
  int rotation_ = 0;
  int max_grains_ = 0;
  bool ready_ = false;
};

}  // namespace LumoGameSDK4th::GameLibrary
