// A character picture whose eyes blink by themselves: the base picture is drawn like a
// picture layer, and over it one cell of an eye sheet at a fixed offset. A control text names
// the pictures and lists blink animations; the layer waits a random time, plays a random
// animation cell by cell, keeps its last cell, and waits again.
#pragma once

#include <string>
#include <vector>

#include "objects/divide_texture.h"
#include "talk/layers/talk_cg_image.h"
#include "talk/layers/talk_cg_image_neutral.h"

namespace LumoGameSDK4th::Base::Math {
class CRandom;
}

namespace LumoGameSDK4th::GameLibrary {

class CTalkCgImageEye : public CTalkCgImageNeutral {
 public:
  struct Frame {
    int column = 0, row = 0, hold = 0;
  };
  using Animation = std::vector<Frame>;

  CTalkCgImageEye();
  ~CTalkCgImageEye() override;

  void Update() override;
  void Draw() override;
  int GetType() override { return kCgTypeEye; }

  void SetPosition(int x, int y) override { position_ = POINT{x, y}; }
  void SetPositionZ(int z) override { z_ = z; }
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const float* m16) override;
  void SetBright(int bright) override { bright_ = Clamp255(bright); }
  void SetBlur(int blur) override { blur_ = Clamp255(blur); }
  void SetBlendMode(int mode) override { blend_mode_ = mode; }
  POINT GetPosition() override { return position_; }
  int GetPositionZ() override { return z_; }
  void GetScale(float* sx, float* sy, POINT* centre) override;
  void GetRotate(int* angle, POINT* centre) override;
  D3DXMATRIX GetMatrix() override { return matrix_; }
  int GetBright() override { return bright_; }
  int GetBlur() override { return blur_; }
  int GetBlendMode() override { return blend_mode_; }
  SIZE GetSize() override;
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }

  // Reads the control text; false (everything released) without its header or either picture.
  virtual bool Load(const char* fileName);
  virtual void Release();
  // At least one animation exists.
  virtual bool IsCreated() { return !animations_.empty(); }

  // For tests: the state of the timeline and the cell shown now (-1, -1 when none).
  int GetCurrentAnimation() const { return current_; }
  int GetCurrentFrame() const { return frame_; }
  int GetWait() const { return wait_; }
  POINT GetShownCell() const;
  const std::vector<Animation>& GetAnimations() const { return animations_; }
  const std::string& GetFileName() const { return file_name_; }
  // Reseeds the generator all eye layers share.
  static void SeedRandom(uint32_t seed);

 private:
  static Base::Math::CRandom& _Random();
  int _NextWait();

  std::string file_name_;
  Base::Graphics::Graphics3D::ITexture* base_picture_ = nullptr;
  Base::Graphics::Graphics3D::ITexture* eye_picture_ = nullptr;
  GameBase::CDivideTexture eye_sheet_;
  int eye_x_ = 0, eye_y_ = 0;
  int blank_min_ = 0, blank_max_ = 0;
  std::vector<Animation> animations_;
  int current_ = -1;
  int frame_ = -1;
  int counter_ = 0;
  int wait_ = 0;
  int last_animation_ = 0;
  int last_frame_ = 0;

  POINT position_{0, 0};
  int z_ = 0;
  POINT shake_{0, 0};
  float sx_ = 1.0f, sy_ = 1.0f;
  POINT scale_centre_{0, 0};
  int angle_ = 0;
  POINT rotation_centre_{0, 0};
  D3DXMATRIX matrix_;
  int bright_ = 255;
  int blur_ = 0;
  int blend_mode_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
