// Short-lived sparks of a slash: each spark is one flash picture centred where it was thrown,
// added onto the screen with an alpha that falls by one step per draw, and removed after a
// fixed number of updates.
#pragma once

#include <list>

#include "core/counter.h"
#include "gfx3d/d3d_texture.h"
#include "objects/task.h"

namespace LumoGameSDK4th::GameLibrary {

class CSparkTexture : public GameBase::ITask {
 public:
  static constexpr char kPictureA[] = "zanobj\\zan006-000.bmp";
  static constexpr char kPictureB[] = "zanobj\\zan006-001.bmp";
  static constexpr int kFadeSteps = 30;
  static constexpr int kLifeSteps = 35;

  struct Spark {
    int x = 0, y = 0;
    bool alive = false;
    bool pictureA = false;
    Base::Math::CLinearCounter fade;  // its value is the alpha
    Base::Math::CLinearCounter life;
    RECT dest{0, 0, 0, 0};
    RECT source{0, 0, 0, 0};
  };

  CSparkTexture() = default;
  ~CSparkTexture() override;
  CSparkTexture(const CSparkTexture&) = delete;
  CSparkTexture& operator=(const CSparkTexture&) = delete;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  bool Load();
  // Throws one spark centred at (x, y); the picture is chosen by a generator seeded from the
  // millisecond clock.
  void Emit(int x, int y);
  // Added to every spark's place when drawing; the owner sets it before each update.
  void SetOffset(int x, int y) {
    offset_x_ = x;
    offset_y_ = y;
  }
  const std::list<Spark>& GetSparks() const { return sparks_; }

 private:
  std::list<Spark> sparks_;
  Base::Graphics::Graphics3D::CD3DTexture picture_a_;
  Base::Graphics::Graphics3D::CD3DTexture picture_b_;
  int offset_x_ = 0;
  int offset_y_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
