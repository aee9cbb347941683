/*
 * Binds one window to its entry in the process-wide Direct3D list and passes each frame operation
 * on to that entry's device. Initialize has to succeed first; until then the device lookup gives
 * null and the frame calls return false. When BeginScene or Present fails on a lost device, a
 * Reset is tried at once, but the call still reports false for that frame.
 */
#include "gfx3d/direct3d_draw_frame.h"

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

CDirect3DDrawFrame::~CDirect3DDrawFrame() { Finalize(); }

void CDirect3DDrawFrame::Finalize() {
  // The manager deletes the object behind direct3d_, so both members are cleared; a second call
  // then does nothing.
  if (window_ != nullptr) CDirect3D8Manager::GetInstance()->Finalize(window_);
  window_ = nullptr;
  direct3d_ = nullptr;
}

bool CDirect3DDrawFrame::Initialize() {
  window_ = CurrentWindowKey();
  if (window_ == nullptr) return false;
  // The manager refuses a window that is already listed, so Finalize must come before another
  // Initialize for the same window.
  if (!CDirect3D8Manager::GetInstance()->Initialize(window_)) return false;
  direct3d_ = CDirect3D8Manager::GetInstance()->GetDirect3D8(window_);
  return direct3d_ != nullptr;
}

CD3DDevice* CDirect3DDrawFrame::GetD3DDevice() { return direct3d_ != nullptr ? direct3d_->GetDevice() : nullptr; }

bool CDirect3DDrawFrame::Clear(DWORD color) {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  // Both clears run before their results are combined, so a failed target clear does not skip the
  // depth clear.
  const bool target = device->ClearTarget(color);
  const bool depth = device->ClearZBuffer(1.0f);
  return target && depth;
}

bool CDirect3DDrawFrame::BeginScene() {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  if (device->BeginScene()) return true;
  if (IsLost()) Reset();
  return false;
}

bool CDirect3DDrawFrame::EndScene() {
  CD3DDevice* device = GetD3DDevice();
  return device != nullptr && device->EndScene();
}

bool CDirect3DDrawFrame::Present(int left, int top, int right, int bottom) {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  RECT rect{left, top, right, bottom};
  if (device->Present(&rect)) return true;
  if (IsLost()) Reset();
  return false;
}

bool CDirect3DDrawFrame::Present() {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  if (device->Present()) return true;
  if (IsLost()) Reset();
  return false;
}

bool CDirect3DDrawFrame::IsLost() {
  CD3DDevice* device = GetD3DDevice();
  return device != nullptr && device->IsLost();
}

bool CDirect3DDrawFrame::Reset() {
  CD3DDevice* device = GetD3DDevice();
  return device != nullptr && device->Reset();
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
