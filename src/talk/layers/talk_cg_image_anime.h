// The two frame-animation layers: a horizontal strip cut into equal frames that are stepped
// through (optionally cross-fading), and an animation text that names pictures cut into
// cells and lists the frames, each with its cell, offset, alpha and duration on its own clock.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/counter.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/restore_3d_resource.h"
#include "gfx3d/texture_multi.h"
#include "talk/layers/talk_cg_image.h"

namespace LumoGameSDK4th::GameLibrary {

// The two render textures a cross-fade composes its previous and current frame in: taken from
// the device's pool once and kept from frame to frame, given back when the device is lost and
// taken again after its reset.
class CCrossFadeTextures : public Base::Graphics::Graphics3D::IRestore3DResource {
 public:
  CCrossFadeTextures();
  ~CCrossFadeTextures() override;
  CCrossFadeTextures(const CCrossFadeTextures&) = delete;
  CCrossFadeTextures& operator=(const CCrossFadeTextures&) = delete;

  // Both textures in the format and size, taken again when they differ; false, with none
  // held, when the pool cannot give both.
  bool Take(D3DFORMAT format, SIZE size);
  // Both back to the pool.
  void GiveBack();
  Base::Graphics::Graphics3D::CD3DTexture* Get(int i) { return textures_[i]; }

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override { GiveBack(); }

 private:
  Base::Graphics::Graphics3D::CD3DTexture* textures_[2] = {nullptr, nullptr};
  D3DFORMAT format_ = 0;
  SIZE size_{0, 0};
  bool retake_ = false;
};

class CTalkCgImageAnime : public ITalkCgImageTaskBase {
 public:
  CTalkCgImageAnime() = default;
  ~CTalkCgImageAnime() override;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override;
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  int GetType() override { return kCgTypeAnime; }
  void SetPosition(int x, int y) override;
  void SetPositionZ(int) override {}
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const float* m16) override;
  void SetBright(int bright) override;
  void SetBlur(int blur) override;
  void SetBlendMode(int mode) override;
  POINT GetPosition() override;
  int GetPositionZ() override { return 0; }
  void GetScale(float* sx, float* sy, POINT* centre) override;
  void GetRotate(int* angle, POINT* centre) override;
  D3DXMATRIX GetMatrix() override;
  int GetBright() override;
  int GetBlur() override;
  int GetBlendMode() override;
  SIZE GetSize() override;
  void SetWave(bool) override {}
  void SetWaveSpeed(int) override {}
  void SetWavePitch(int) override {}
  void SetWaveAmplitude(int) override {}
  bool IsWave() override { return false; }
  int GetWaveSpeed() override { return 0; }
  int GetWavePitch() override { return 0; }
  int GetWaveAmplitude() override { return 0; }
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }
  void SetShowMotion(int kind, int frames) override;
  void SetHideMotion(int kind, int frames) override;
  void StartShow() override;
  void FinishShow() override;
  void StartHide() override;
  void FinishHide() override;
  bool DrawForCapture() override;

  virtual bool Load(const char* fileName, int frameCount, bool crossFade);
  virtual void Release();
  virtual bool IsCreated() { return !frames_.empty(); }
  virtual void SetFrameStep(int step) { frame_step_ = step == 0 ? 1 : step; }

  int GetCurrentFrame() const { return current_; }
  int GetFrameCount() const { return static_cast<int>(frames_.size()); }
  CTalkCgImage* GetFrame(int i) { return frames_[static_cast<std::size_t>(i)].get(); }
  Base::Math::CLinearCounter& GetFadeCounter() { return fade_; }

 private:
  template <class Op>
  void _ForEachFrame(Op&& op) {
    for (auto& f : frames_) op(f.get());
  }
  // Copies the strip's frame rectangles into the frames' own pictures.
  bool _CopyStrip();
  void _DrawFrame(CTalkCgImage* frame);
  // The cross-fade: each of the two frames over a copy of the target under it, then the
  // previous one opaque and the current one at the fade's alpha. False when the textures or
  // the copy cannot be had.
  bool _DrawCrossFade(Base::Graphics::Graphics3D::CD3DDevice* device);

  std::vector<std::unique_ptr<CTalkCgImage>> frames_;
  std::string file_name_;
  int32_t frame_count_ = 0;
  int32_t frame_step_ = 1;
  bool cross_fade_ = false;
  int32_t current_ = 0;
  Base::Math::CLinearCounter fade_;
  POINT shake_{0, 0};
  CCrossFadeTextures fade_textures_;
};

class CTalkCgImageAnime2 : public ITalkCgImageTaskBase {
 public:
  // A "#frame" line: picture, column, row, x, y, alpha, duration.
  using Frame = std::array<int32_t, 7>;
  // The picture budget of small-memory devices.
  static constexpr int64_t kSmallMemoryPictureBytes = 3145727;

  CTalkCgImageAnime2();
  ~CTalkCgImageAnime2() override;

  void Init() override {}
  void Update() override;
  void Draw() override;
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}

  int GetType() override { return kCgTypeAnime2; }
  void SetPosition(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void SetPositionZ(int) override {}
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const float* m16) override;
  void SetBright(int bright) override { bright_ = Clamp255(bright); }
  void SetBlur(int blur) override { blur_ = Clamp255(blur); }
  void SetBlendMode(int mode) override { blend_mode_ = mode; }
  POINT GetPosition() override { return POINT{x_, y_}; }
  int GetPositionZ() override { return 0; }
  void GetScale(float* sx, float* sy, POINT* centre) override;
  void GetRotate(int* angle, POINT* centre) override;
  D3DXMATRIX GetMatrix() override { return matrix_; }
  int GetBright() override { return bright_; }
  int GetBlur() override { return blur_; }
  int GetBlendMode() override { return blend_mode_; }
  SIZE GetSize() override;
  void SetWave(bool) override {}
  void SetWaveSpeed(int) override {}
  void SetWavePitch(int) override {}
  void SetWaveAmplitude(int) override {}
  bool IsWave() override { return false; }
  int GetWaveSpeed() override { return 0; }
  int GetWavePitch() override { return 0; }
  int GetWaveAmplitude() override { return 0; }
  void SetShakeOffset(int dx, int dy) override { shake_ = POINT{dx, dy}; }
  POINT GetShakeOffset() override { return shake_; }
  void SetShowMotion(int, int) override {}
  void SetHideMotion(int, int) override {}
  void StartShow() override {}
  void FinishShow() override {}
  void StartHide() override {}
  void FinishHide() override {}
  TAMSEL_CG_DRAW_FOR_CAPTURE_BY_DRAW

  virtual bool Load(const char* fileName, int timeValue, bool loop);
  virtual void Release();
  virtual bool IsCreated() { return !frames_.empty(); }
  virtual void SetTimeStep(int value) { time_step_ = static_cast<float>(value) / 1000.0f; }
  virtual bool IsLoop() { return loop_; }

  int GetCurrentFrame() const { return current_; }

 private:
  struct Picture {
    std::unique_ptr<Base::Graphics::Graphics3D::CTextureMulti> texture;
    int32_t columns = 0;
    int32_t rows = 0;
  };

  std::string file_name_;
  std::vector<Picture> pictures_;
  std::vector<Frame> frames_;
  int64_t total_duration_ = 0;
  float time_step_ = 0.0f;
  bool playing_ = false;
  bool loop_ = false;
  float clock_ = 0.0f;
  int32_t current_ = 0;
  int32_t x_ = 0, y_ = 0;
  POINT shake_{0, 0};
  float sx_ = 1.0f, sy_ = 1.0f;
  POINT scale_centre_{0, 0};
  int32_t angle_ = 0;
  POINT rotation_centre_{0, 0};
  D3DXMATRIX matrix_;
  int32_t bright_ = 255;
  int32_t blur_ = 0;
  int32_t blend_mode_ = 0;
};

}  // namespace LumoGameSDK4th::GameLibrary
