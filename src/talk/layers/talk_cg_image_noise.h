// A grain of film noise over the talk picture: half of a small noise picture, drawn at twice
// its size, from a window that jumps to a random place every few frames.
#pragma once

#include "core/random.h"
#include "gfx3d/texture.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageNoise : public CTalkCgImageNeutral {
 public:
  static constexpr char kNoisePicture[] = "sys\\noise2_small.bmp";

  CTalkCgImageNoise() = default;
  ~CTalkCgImageNoise() override;

  void Update() override;
  void Draw() override;
  int GetType() override { return kCgTypeNoise; }
  // The two numbers of the load come back unchanged.
  SIZE GetSize() override { return SIZE{param1_, param2_}; }

  // The fixed noise picture from the manager's texture pool; false when the pool has none.
  virtual bool Create(int param1, int param2);
  virtual bool IsCreated() { return texture_ != nullptr && texture_->IsCreated(); }

  Base::Math::CRandom& GetRandomGenerator() { return random_; }
  POINT GetWindow() const { return POINT{window_x_, window_y_}; }
  int GetFrameCounter() const { return frame_counter_; }

 protected:
  // A new window is chosen when the counter wraps past this.
  explicit CTalkCgImageNoise(int lastCount) : last_count_(lastCount) {}
  bool _Create(const char* fileName, int param1, int param2);

 private:
  void _Clear();

  Base::Graphics::Graphics3D::ITexture* texture_ = nullptr;
  Base::Math::CRandom random_;
  int last_count_ = 3;
  int frame_counter_ = 0;
  int window_x_ = 0, window_y_ = 0;
  int param1_ = 0, param2_ = 0;
};

// The same noise from a picture the script names, with the window jumping every 2nd frame.
class CTalkCgImageNoiseEx : public CTalkCgImageNoise {
 public:
  CTalkCgImageNoiseEx() : CTalkCgImageNoise(1) {}

  int GetType() override { return kCgTypeNoiseEx; }
  bool Create(int param1, int param2) override { return Create(kNoisePicture, param1, param2); }
  virtual bool Create(const char* fileName, int param1, int param2) { return _Create(fileName, param1, param2); }
};

}  // namespace LumoGameSDK4th::GameLibrary
