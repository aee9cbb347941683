// The still-picture layer and the colour-fill layer of the talk scene. The picture layer is
// the reference for every property operation of the layer base: it places, scales, rotates
// and fades one picture, with an optional blur, a row-wave distortion, the shake offset,
// appear and disappear motions and a lighter picture for the save thumbnail.
#pragma once

#include <string>

#include "gfx3d/texture_multi.h"
#include "objects/motion_texture.h"
#include "talk/layers/talk_cg_image_neutral.h"
#include "talk/layers/talk_cg_image_task_base.h"

namespace LumoGameSDK4th::GameLibrary {

int Clamp255(int v);

class CTalkCgImage : public ITalkCgImageTaskBase {
 public:
  enum ShowState : int32_t { kHidden = 0, kAppearing = 1, kShown = 2, kDisappearing = 3 };

  CTalkCgImage();
  ~CTalkCgImage() override;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  int GetType() override { return kCgTypeImage; }
  void SetPosition(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void SetPositionZ(int z) override { z_ = z; }
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const float* m16) override;
  void SetBright(int bright) override;
  void SetBlur(int blur) override;
  void SetBlendMode(int mode) override { blend_mode_ = mode; }
  POINT GetPosition() override { return POINT{x_, y_}; }
  int GetPositionZ() override { return z_; }
  void GetScale(float* sx, float* sy, POINT* centre) override;
  void GetRotate(int* angle, POINT* centre) override;
  D3DXMATRIX GetMatrix() override { return matrix_; }
  int GetBright() override { return bright_; }
  int GetBlur() override { return blur_; }
  int GetBlendMode() override { return blend_mode_; }
  SIZE GetSize() override;
  void SetWave(bool on) override {
    wave_on_ = on;
    wave_phase_ = 0;
  }
  void SetWaveSpeed(int speed) override { wave_speed_ = speed; }
  void SetWavePitch(int pitch) override { wave_pitch_ = pitch; }
  void SetWaveAmplitude(int amplitude) override { wave_amplitude_ = amplitude; }
  bool IsWave() override { return wave_on_; }
  int GetWaveSpeed() override { return wave_speed_; }
  int GetWavePitch() override { return wave_pitch_; }
  int GetWaveAmplitude() override { return wave_amplitude_; }
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }
  void SetShowMotion(int kind, int frames) override;
  void SetHideMotion(int kind, int frames) override;
  void StartShow() override;
  void FinishShow() override;
  void StartHide() override;
  void FinishHide() override;
  bool DrawForCapture() override;

  // A picture of the given size in the layer's own texture.
  virtual bool Create(int width, int height);
  // The picture from the manager's texture pool.
  virtual bool Load(const char* fileName);
  virtual void Release();
  virtual bool IsCreated();

  int GetShowState() const { return show_state_; }
  void SetOpacity(int opacity) { opacity_ = Clamp255(opacity); }
  const std::string& GetFileName() const { return file_name_; }
  Base::Graphics::Graphics3D::ITexture* GetTexture() { return texture_; }
  // The name of the lighter picture drawn into the save thumbnail.
  static std::string SmallPictureName(const std::string& fileName);

 protected:
  // The transform of the picture in layout space (without the window factor's final scale),
  // with the position as given plus the shake offset when effects are on.
  D3DXMATRIX _Transform();
  // The colour of a draw: the alpha from opacity and bright.
  D3DCOLOR _DrawColor() const;
  void _ResetPlacement();
  // Linear filtering on stage 0 while drawing, point filtering afterwards.
  static void SetDeviceTextureFilterLinear(bool linear);

 private:
  void _SetMotion(GameBase::CMotionTextureBase** motion, int kind, int frames);
  void _DrawWave(const D3DXMATRIX& world, D3DCOLOR color);

  Base::Graphics::Graphics3D::ITexture* texture_ = nullptr;
  bool own_texture_flag_ = false;
  Base::Graphics::Graphics3D::CTextureMulti own_texture_;
  GameBase::CMotionTextureFactory motion_factory_;
  std::string file_name_;
  GameBase::CMotionTextureBase* show_motion_ = nullptr;
  GameBase::CMotionTextureBase* hide_motion_ = nullptr;
  int32_t show_state_ = kHidden;
  int32_t x_ = 0, y_ = 0, z_ = 0;
  POINT shake_{0, 0};
  float sx_ = 1.0f, sy_ = 1.0f;
  POINT scale_centre_{0, 0};
  int32_t angle_ = 0;
  POINT rotation_centre_{0, 0};
  D3DXMATRIX matrix_;
  int32_t bright_ = 255;
  int32_t blur_ = 0;
  int32_t blend_mode_ = 0;
  bool wave_on_ = false;
  int32_t wave_speed_ = 0, wave_pitch_ = 0, wave_amplitude_ = 0;
  int32_t wave_phase_ = 0;
};

// A plain rectangle of one colour; it has a place and a size and nothing else (a motion on it
// never advances).
class CTalkCgImageColor : public CTalkCgImageNeutral {
 public:
  CTalkCgImageColor() = default;
  ~CTalkCgImageColor() override { ClearMotion(); }

  void Draw() override;

  int GetType() override { return kCgTypeColor; }
  void SetPosition(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void SetPositionZ(int z) override { z_ = z; }
  POINT GetPosition() override { return POINT{x_, y_}; }
  int GetPositionZ() override { return z_; }
  SIZE GetSize() override { return SIZE{width_, height_}; }

  virtual bool Create(int width, int height, uint32_t color);
  virtual void Release() { created_ = false; }
  virtual bool IsCreated() { return created_; }

 private:
  uint32_t color_ = 0;
  bool created_ = false;
  int32_t x_ = 0, y_ = 0, z_ = 0;
  int32_t width_ = 0, height_ = 0;
};

int Clamp255(int v);
// The draw of a blend mode (0 alpha, 1 additive, 2 subtractive); drawable is false for others.
Base::Graphics::Graphics3D::TextureBlend BlendOf(int mode, bool* drawable);
// The layer transform as row-vector matrices applied left to right: rotation about its centre,
// scale about its centre, the layer matrix (all zeros counting as the identity), then the
// translation to the position.
D3DXMATRIX LayerTransform(int angle, POINT rotationCentre, float sx, float sy, float scaleCentreX, float scaleCentreY,
                          const D3DXMATRIX& matrix, float x, float y, float z);

}  // namespace LumoGameSDK4th::GameLibrary
