// Rain with the particle scheme of the sand layer: streaks crossing a large field that can be
// turned about (400, 300), or streaks bursting from one point and fading in as they fly.
#pragma once

#include <vector>

#include "core/random.h"
#include "gfx3d/texture_multi.h"
#include "gfx3d/texture_single.h"
#include "talk/layers/talk_cg_image_sand.h"

namespace LumoGameSDK4th::GameLibrary {

// A sand grain with the two fade values of the burst (unused by the plain rain).
struct RainDrop : SandGrain {
  int fadeStart = -128;
  int fadeEnd = 0;
};

class CTalkCgImageRainBase : public CTalkCgImageKeptPlacement {
 public:
  static constexpr char kRainPicture[] = "sys\\rain.bmp";
  static constexpr int kWarmUpdates = 1000;
  static constexpr int kDrawHeight = 20;

  ~CTalkCgImageRainBase() override { drops_.clear(); }

  void Update() override;
  // Builds the pictures again after a device reset.
  void Restore() override {
    if (ready_) _BuildPictures();
  }

  Base::Math::CRandom& GetRandomGenerator() { return random_; }
  const std::vector<RainDrop>& GetDrops() const { return drops_; }
  int GetDropCount() const { return static_cast<int>(drops_.size()); }
  // The fixed field: a drop beyond it in its direction of flight is dropped.
  static bool OutsideField(const SandGrain& drop);

 protected:
  // Stores the figures, builds the pictures and fills the field.
  bool _Start(int speed, int rotation, int maxDrops);
  void _Stop();
  virtual Base::Graphics::Graphics3D::IImageTexture* _Source(int k) = 0;
  virtual Base::Graphics::Graphics3D::IImageTexture* _Target(int k) = 0;
  virtual RainDrop _NewDrop() = 0;
  virtual void _AfterMove(RainDrop*) {}

  std::vector<RainDrop> drops_;
  Base::Math::CRandom random_;
  int speed_ = 0;
  int base_direction_ = 0;
  int rotation_ = 0;

 private:
  void _BuildPictures();

  int max_drops_ = 0;
  bool ready_ = false;
};

class CTalkCgImageRain : public CTalkCgImageRainBase {
 public:
  ~CTalkCgImageRain() override;

  void Draw() override;
  int GetType() override { return kCgTypeRain; }
  // Speed in 1/16 pixel per update, field rotation (twice it in 1/512 turns), drop budget.
  virtual bool Create(int speed, int rotation, int maxDrops) { return _Start(speed, rotation, maxDrops); }

 protected:
  Base::Graphics::Graphics3D::IImageTexture* _Source(int k) override { return &sources_[k]; }
  Base::Graphics::Graphics3D::IImageTexture* _Target(int k) override { return &targets_[k]; }
  RainDrop _NewDrop() override;

 private:
  Base::Graphics::Graphics3D::CTextureMulti sources_[3];
  Base::Graphics::Graphics3D::CTextureMulti targets_[3];
};

class CTalkCgImageRainEx : public CTalkCgImageRainBase {
 public:
  ~CTalkCgImageRainEx() override;

  void Draw() override;
  int GetType() override { return kCgTypeRainEx; }
  // Speed, drop budget and the point the drops burst from (800 x 600 field).
  virtual bool Create(int speed, int maxDrops, int originX, int originY);

 protected:
  Base::Graphics::Graphics3D::IImageTexture* _Source(int k) override { return &sources_[k]; }
  Base::Graphics::Graphics3D::IImageTexture* _Target(int k) override { return &targets_[k]; }
  RainDrop _NewDrop() override;
  void _AfterMove(RainDrop* drop) override;

 private:
  Base::Graphics::Graphics3D::CTextureSingle sources_[3];
  Base::Graphics::Graphics3D::CTextureSingle targets_[3];
  int origin_x_ = 0, origin_y_ = 0;
};

// The matrix that squeezes a streak about its point (202, 3), turns it along its direction,
// places it and turns the whole field about (400, 300).
D3DXMATRIX RainDropMatrix(const SandGrain& drop, int rotation);

}  // namespace LumoGameSDK4th::GameLibrary
