// The full-screen motion blur: every frame the previous frame is laid over the new one at a
// strength, and the result becomes the next previous frame. The task control with transitions
// owns one, starts, fades and stops it, and applies it after each frame's drawing.
#pragma once

#include "core/counter.h"
#include "gfx3d/d3d_texture.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CMotionBlur3D : public IRestore3DResource, public CD3DDeviceReference {
 public:
  CMotionBlur3D();
  ~CMotionBlur3D() override;
  CMotionBlur3D(const CMotionBlur3D&) = delete;
  CMotionBlur3D& operator=(const CMotionBlur3D&) = delete;

  void OnLostDevice() override;
  void OnResetDevice() override;
  void OnDestroyDevice() override { Release(); }

  // Takes the history texture from the device's pool (back-buffer format and size).
  bool _Create();
  // Gives the texture back; strength 0, every flag cleared.
  void Release();
  // After everything of the frame was drawn: the history over the frame, then the frame into
  // the history. Always true.
  bool Apply();

  // What the owner does with it. Start: a fresh blur at the strength when the device has more
  // than the gate's texture memory (else it stays off). Fade: down to strength 0 over the
  // frames (0 or less stops it at once). UpdateFade: one step of a running fade, once a frame;
  // the blur goes off at the fade's end.
  void Start(int strength);
  void Fade(int frames);
  void UpdateFade();

  bool IsActive() const { return history_ != nullptr; }
  bool IsFading() const { return fading_; }
  int GetStrength() const { return strength_; }
  void SetStrength(int strength) { strength_ = strength; }
  bool IsHistoryInvalid() const { return history_invalid_; }
  void SetHistoryInvalid(bool invalid) { history_invalid_ = invalid; }
  CD3DTexture* GetHistoryTexture() const { return history_; }

 private:
  int strength_ = 0;
  CD3DTexture* history_ = nullptr;
  bool history_invalid_ = false;
  bool fading_ = false;
  Math::CLinearCounter counter_;
  bool recreate_ = false;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
