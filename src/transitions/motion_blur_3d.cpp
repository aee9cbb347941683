/*
 * Keeps the last finished frame in a pool texture, lays it over the next frame and then copies the
 * target back, so older frames live on inside the one texture. A texture in history_ is what makes
 * the blur active: Start takes it, Release gives it back, and Apply does nothing without it. Fade
 * with a positive count only sets up the counter, and UpdateFade then brings the strength down
 * step by step. The constructor's registration is for the lost and reset calls, which drop the
 * texture and make it anew.
 */
#include "transitions/motion_blur_3d.h"

#include "core/debug_print.h"
#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_factory.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;

CMotionBlur3D::CMotionBlur3D() { RegisterRestore3DResource(this); }

CMotionBlur3D::~CMotionBlur3D() {
  UnregisterRestore3DResource(this);
  Release();
}

bool CMotionBlur3D::_Create() {
  CD3DDevice* device = GetD3DDevice();
  if (device != nullptr && history_ != nullptr) device->ReleasePoolTexture(history_);
  history_ = nullptr;
  if (device != nullptr) {
    const SIZE size = device->GetBackBufferSize();
    history_ = device->GetTexturePool()->CreateTexture(kBackBufferFormat, true, size.cx, size.cy);
    // A kept entry whose memory went with a lost device is made again first.
    if (history_ != nullptr && !history_->IsCreated()) history_->Restore();
  }
  if (history_ == nullptr || !history_->IsCreated()) {
    DebugPrint("CMotionBlur3D::_Create() レンダリングテクスチャ作成失敗");
    Release();
    return false;
  }
  return true;
}

void CMotionBlur3D::Release() {
  CD3DDevice* device = GetD3DDevice();
  if (device != nullptr && history_ != nullptr) device->ReleasePoolTexture(history_);
  history_ = nullptr;
  strength_ = 0;
  recreate_ = false;
  fading_ = false;
  history_invalid_ = false;
}

bool CMotionBlur3D::Apply() {
  if (history_ == nullptr) return true;
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return true;
  if (!history_invalid_) {
    // From strength 128 up three half-strength layers give the heavier trail.
    if (strength_ < 128) {
      // The strength becomes the alpha byte, so 64 gives the colour 0x40FFFFFF.
      history_->Draw(0.0f, 0.0f, (static_cast<DWORD>(strength_) << 24) | 0x00FFFFFFu);
    } else {
      // Strength 128 gives each layer alpha 64; under ordinary alpha blending three of them cover
      // about 58 percent, where a single layer at 128 would cover 50.
      const DWORD color = (static_cast<DWORD>(strength_ / 2) << 24) | 0x00FFFFFFu;
      for (int i = 0; i < 3; ++i) history_->Draw(0.0f, 0.0f, color);
    }
  }
  CD3DSurface target;
  if (target.Attach(device->GetRenderTargetSurface())) {
    SIZE size{};
    target.GetSize(&size);
    history_->CopyFromD3DSurface(&target, 0, 0, 0, 0, size.cx, size.cy);
  }
  history_invalid_ = false;
  return true;
}

void CMotionBlur3D::Start(int strength) {
  Release();
  CD3DDeviceCaps* caps = GetD3DDeviceCaps();
  if (caps == nullptr || caps->GetTotalTextureMemory() <= kTransTextureMemoryGate) return;
  if (!_Create()) return;
  strength_ = strength;
  history_invalid_ = true;
  recreate_ = false;
  fading_ = false;
}

void CMotionBlur3D::Fade(int frames) {
  if (frames <= 0) {
    Release();
    return;
  }
  fading_ = true;
  counter_.Set(strength_, 0, frames);
}

void CMotionBlur3D::UpdateFade() {
  if (!fading_) return;
  counter_.Next();
  strength_ = counter_.GetValue();
  if (counter_.IsEnd()) Release();
}

// Unlike Release, this keeps the strength and a running fade, so the blur can go on after the
// reset. If the fade ends in between, Release clears recreate_ and no texture is made again.
void CMotionBlur3D::OnLostDevice() {
  if (history_ == nullptr) return;
  CD3DDevice* device = GetD3DDevice();
  if (device != nullptr) device->ReleasePoolTexture(history_);
  history_ = nullptr;
  recreate_ = true;
}

void CMotionBlur3D::OnResetDevice() {
  if (!recreate_) return;
  recreate_ = false;
  // The first frame after the reset only fills the history again.
  if (_Create()) history_invalid_ = true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
