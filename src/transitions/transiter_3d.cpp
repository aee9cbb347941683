/*
 * Captures the outgoing and incoming scenes and hands them to a transition object made by a
 * factory. CTransiter3D forwards to one of two kinds: the first copies the finished render target
 * into its own textures at EndFrom and EndTo, the second redirects rendering into pooled textures
 * between Begin and End. The order is SetFactory, Create, the from pair, the to pair, then Draw
 * for each level. The transition's draw kind decides which captures exist and get filled. A lost
 * device drops everything, and the reset creates the same transition number again.
 */
#include "transitions/transiter_3d.h"

#include <algorithm>
#include <new>

#include "core/debug_print.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/texture_single.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;

namespace {

// A pooled texture whose memory went with a lost device is made again before it is used (the
// pool keeps such entries); false when it cannot be.
bool Usable(CD3DTexture* texture) {
  if (texture != nullptr && !texture->IsCreated()) texture->Restore();
  return texture != nullptr && texture->IsCreated();
}

// Gives a transition back to its factory (or destroys it when the factory was taken away).
void GiveBack(ITrans3DFactory* factory, ITrans3DBase* transition) {
  if (transition == nullptr) return;
  if (factory != nullptr) {
    factory->Release(transition);
  } else {
    delete transition;
  }
}

}  // namespace

// ---- CTransiter3D ----

CTransiter3D::CTransiter3D() {
  // Without a device both sizes stay 0 and the copying kind is chosen; the choice is not made
  // again when a device appears later.
  int width = 0, height = 0;
  CD3DDevice* device = GetD3DDevice();
  CD3DDeviceCaps* caps = device != nullptr ? device->GetDeviceCaps() : nullptr;
  if (caps != nullptr) {
    width = static_cast<int>(std::min<DWORD>(caps->GetCaps().MaxTextureWidth, 2048));
    height = static_cast<int>(std::min<DWORD>(caps->GetCaps().MaxTextureHeight, 2048));
  }
  if (width >= 1024 && height >= 1024) {
    // A failed allocation leaves inner_ null, which is why each forwarding call tests it.
    inner_ = new (std::nothrow) CTransiter3DInner2();
  } else {
    inner_ = new (std::nothrow) CTransiter3DInner1();
  }
}

CTransiter3D::~CTransiter3D() { delete inner_; }

void CTransiter3D::SetFactory(ITrans3DFactory* factory) {
  if (inner_ != nullptr) inner_->SetFactory(factory);
}
bool CTransiter3D::Create(int number) { return inner_ != nullptr && inner_->Create(number); }
void CTransiter3D::Release() {
  if (inner_ != nullptr) inner_->Release();
}
bool CTransiter3D::IsActive() { return inner_ != nullptr && inner_->IsActive(); }
bool CTransiter3D::BeginFrom() { return inner_ != nullptr && inner_->BeginFrom(); }
bool CTransiter3D::EndFrom() { return inner_ != nullptr && inner_->EndFrom(); }
bool CTransiter3D::BeginTo() { return inner_ != nullptr && inner_->BeginTo(); }
bool CTransiter3D::EndTo() { return inner_ != nullptr && inner_->EndTo(); }
bool CTransiter3D::Draw(int level) { return inner_ != nullptr && inner_->Draw(level); }

// ---- CTransiter3DInnerBase ----

CTransiter3DInnerBase::CTransiter3DInnerBase() { RegisterRestore3DResource(this); }

// The kinds' destructors release what they hold first.
CTransiter3DInnerBase::~CTransiter3DInnerBase() { UnregisterRestore3DResource(this); }

bool CTransiter3DInnerBase::_MakeTransition(int number) {
  // Runs the derived Release, so the previous captures go along with the previous transition; it
  // also cancels a pending recreation.
  Release();
  if (factory_ == nullptr) return false;
  transition_ = factory_->Create(number);
  number_ = number;
  return transition_ != nullptr;
}

void CTransiter3DInnerBase::_GiveBackTransition() {
  GiveBack(factory_, transition_);
  transition_ = nullptr;
  number_ = 0;
  recreate_ = false;
}

bool CTransiter3DInnerBase::_DrawTransition(int level, ITexture* from, ITexture* to, bool underlay) {
  // Nothing to draw counts as success.
  if (transition_ == nullptr) return true;
  CD3DDevice* device = GetD3DDevice();
  switch (transition_->GetDrawKind()) {
    case kTransDrawNone:
      return transition_->Draw(device, level);
    case kTransDrawFrom:
      return transition_->DrawFrom(device, from, level);
    case kTransDrawTo:
      if (underlay) from->Draw(0.0f, 0.0f, kTransOpaque);
      return transition_->DrawTo(device, to, level);
    case kTransDrawFromTo:
      return transition_->DrawFromTo(device, from, to, level);
    default:
      return false;
  }
}

void CTransiter3DInnerBase::OnLostDevice() {
  if (transition_ == nullptr) return;
  // Release zeroes number_ and clears recreate_, so the number is saved before it and the flag set
  // after it. A second loss before the reset finds no transition and leaves the pending request
  // alone.
  const int number = number_;
  Release();
  recreate_number_ = number;
  recreate_ = true;
}

void CTransiter3DInnerBase::OnResetDevice() {
  if (!recreate_) return;
  // One attempt per loss: the flag goes down first, and a failed Create is not repeated at the
  // next reset. The new textures hold no scene until the captures are repeated.
  recreate_ = false;
  Create(recreate_number_);
}

// ---- CTransiter3DInner1 ----

CTransiter3DInner1::CTransiter3DInner1() {
  // The transiter makes its captures again itself after a reset.
  from_.EnableRestore(false);
  to_.EnableRestore(false);
}

// Called here because the derived members are already gone when the base destructor runs.
CTransiter3DInner1::~CTransiter3DInner1() { Release(); }

bool CTransiter3DInner1::Create(int number) {
  if (!_MakeTransition(number)) return false;
  const int kind = _DrawKind();
  if (kind == kTransDrawNone) return true;
  CD3DDevice* device = GetD3DDevice();
  bool made = device != nullptr;
  if (made) {
    const SIZE size = device->GetBackBufferSize();
    const D3DFORMAT format = device->GetBackBufferFormat();
    // Made for kind 2 as well, whose draw lays the outgoing scene underneath; to_ is made only
    // where the transition reads it.
    made = from_.Create(size.cx, size.cy, format, D3DPOOL_DEFAULT, false);
    if (made && (kind == kTransDrawTo || kind == kTransDrawFromTo)) {
      made = to_.Create(size.cx, size.cy, format, D3DPOOL_DEFAULT, false);
    }
  }
  if (!made) {
    DebugPrint("CTransiter3DInner1::Create() レンダリングテクスチャ作成失敗");
    Release();
    return false;
  }
  return true;
}

void CTransiter3DInner1::Release() {
  from_.Release();
  to_.Release();
  _GiveBackTransition();
}

// Copies whatever target is bound now, whole and to (0, 0), so the scene must be finished and its
// target still bound at the End call.
bool CTransiter3DInner1::_CopyTargetInto(ITexture* capture) {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  CD3DSurface target;
  if (!target.Attach(device->GetRenderTargetSurface())) return false;
  SIZE size{};
  target.GetSize(&size);
  return capture->CopyFromD3DSurface(&target, 0, 0, 0, 0, size.cx, size.cy);
}

bool CTransiter3DInner1::EndFrom() {
  const int kind = _DrawKind();
  // A negative kind fails here, while EndTo lets it pass as nothing to capture.
  if (kind < 0) return false;
  if (kind < kTransDrawFrom || kind > kTransDrawFromTo) return true;
  return _CopyTargetInto(&from_);
}

bool CTransiter3DInner1::EndTo() {
  const int kind = _DrawKind();
  if (kind != kTransDrawTo && kind != kTransDrawFromTo) return true;
  return _CopyTargetInto(&to_);
}

// The back buffer holds the incoming scene: a kind-2 draw needs the outgoing one under it.
bool CTransiter3DInner1::Draw(int level) { return _DrawTransition(level, &from_, &to_, true); }

// ---- CTransiter3DInner2 ----

CTransiter3DInner2::~CTransiter3DInner2() { Release(); }

bool CTransiter3DInner2::Create(int number) {
  if (!_MakeTransition(number)) return false;
  const int kind = _DrawKind();
  if (kind == kTransDrawNone) return true;
  CD3DDevice* device = GetD3DDevice();
  bool made = false;
  if (device != nullptr) {
    const SIZE size = device->GetBackBufferSize();
    CD3DTexturePool* pool = device->GetTexturePool();
    // Both are asked for before either is tested.
    if (kind == kTransDrawFrom || kind == kTransDrawFromTo)
      from_ = pool->CreateTexture(kBackBufferFormat, true, size.cx, size.cy);
    if (kind == kTransDrawTo || kind == kTransDrawFromTo)
      to_ = pool->CreateTexture(kBackBufferFormat, true, size.cx, size.cy);
    // Each side is tested only if the kind uses it. A non-null pointer is not enough, since a
    // pooled texture may first have to be restored.
    made = (kind == kTransDrawTo || Usable(from_)) && (kind == kTransDrawFrom || Usable(to_));
  }
  if (!made) {
    DebugPrint("CTransiter3DInner2::Create() レンダリングテクスチャ作成失敗");
    Release();
    return false;
  }
  // A depth buffer to go with the captures when the device draws with one.
  CD3DSurface deviceDepth;
  if (deviceDepth.Attach(device->GetRenderZBufferSurface())) {
    SIZE allocated{};
    (kind == kTransDrawTo ? to_ : from_)->GetTextureSize(&allocated);
    // Direct3D wants a depth surface at least as large as the target, so it takes the allocated
    // size, not the image size. One buffer serves both captures, which were requested with equal
    // sizes.
    if (!depth_.CreateStencil(deviceDepth.GetFormat(), allocated.cx, allocated.cy)) {
      DebugPrint("CTransiter3DInner2::Create() ZBuffer作成に失敗");
      Release();
      return false;
    }
  }
  return true;
}

void CTransiter3DInner2::Release() {
  // A capture still open (also between the two captures of kind 3) gives the target back first.
  if (inside_from_ || inside_to_ || saved_target_.IsCreated()) _RestoreTarget();
  inside_from_ = inside_to_ = false;
  CD3DDevice* device = GetD3DDevice();
  if (device != nullptr) {
    // The textures go back only after the target was switched away from them; otherwise the device
    // could still be drawing into a texture that the pool hands out again.
    if (from_ != nullptr) device->ReleasePoolTexture(from_);
    if (to_ != nullptr) device->ReleasePoolTexture(to_);
  }
  from_ = to_ = nullptr;
  saved_target_.Release();
  saved_depth_.Release();
  depth_.Release();
  _GiveBackTransition();
}

bool CTransiter3DInner2::_SaveTarget() {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr || !saved_target_.Attach(device->GetRenderTargetSurface())) return false;
  // Having no depth buffer is a valid state: the empty saved_depth_ tells _RestoreTarget to set
  // the colour target alone.
  if (!saved_depth_.Attach(device->GetRenderZBufferSurface())) saved_depth_.Release();
  saved_viewport_ = device->GetViewport();
  return true;
}

bool CTransiter3DInner2::_TargetCapture(CD3DTexture* capture) {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr || capture == nullptr || !capture->AcquireSurface()) return false;
  const bool bound = depth_.IsCreated() ? device->SetRenderTargetAndZBuffer(capture->GetSurfaceHolder(), &depth_)
                                        : device->SetRenderTarget(capture->GetSurfaceHolder());
  // Released on success and failure alike; a bound target is kept alive by the device's own
  // reference.
  capture->ReleaseSurface();
  if (!bound) return false;
  SIZE image{};
  capture->GetSize(&image);
  // Direct3D resets the viewport on a target change, so it is set after the binding. It spans the
  // image, not the possibly larger allocation, and has to precede the clear, which is confined to
  // it.
  const CD3DViewport viewport(0, 0, static_cast<DWORD>(image.cx), static_cast<DWORD>(image.cy), 0.0f, 1.0f);
  device->SetViewport(&viewport);
  device->ClearTarget(0xFF000000u);
  return true;
}

bool CTransiter3DInner2::_RestoreTarget() {
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  bool restored = false;
  // No target is saved when Release comes between Begin and End of a kind that captures nothing;
  // the defaults are bound then.
  if (saved_target_.IsCreated()) {
    restored = saved_depth_.IsCreated() ? device->SetRenderTargetAndZBuffer(&saved_target_, &saved_depth_)
                                        : device->SetRenderTarget(&saved_target_);
    restored = restored && device->SetViewport(&saved_viewport_);
  } else {
    restored = device->DefaultRenderTargetAndZBuffer() && device->DefaultViewport();
  }
  // A failure keeps the saved surfaces, so a later call can try again.
  if (!restored) return false;
  saved_target_.Release();
  saved_depth_.Release();
  return true;
}

bool CTransiter3DInner2::BeginFrom() {
  const int kind = _DrawKind();
  if (kind < 0) return false;
  // Set before the binding is tried, so Release restores the target even after a failed capture.
  inside_from_ = true;
  if (kind != kTransDrawFrom && kind != kTransDrawFromTo) return true;
  return _SaveTarget() && _TargetCapture(from_);
}

bool CTransiter3DInner2::EndFrom() {
  inside_from_ = false;
  const int kind = _DrawKind();
  if (kind < 0) return false;
  // Kind 3 stays on the captures until EndTo.
  return kind == kTransDrawFrom ? _RestoreTarget() : true;
}

bool CTransiter3DInner2::BeginTo() {
  const int kind = _DrawKind();
  // Having no transition passes here, unlike in BeginFrom.
  if (kind < 0) return true;
  inside_to_ = true;
  switch (kind) {
    case kTransDrawTo:
      return _SaveTarget() && _TargetCapture(to_);
    case kTransDrawFromTo:
      // Kind 3 is still bound to from_: saving now would replace the stored original target with
      // that capture, and EndTo would restore the wrong one.
      return _TargetCapture(to_);
    default:
      return true;
  }
}

bool CTransiter3DInner2::EndTo() {
  inside_to_ = false;
  const int kind = _DrawKind();
  // For kind 3 this is the one restore of the pair of captures, so a BeginFrom has to be followed
  // through to EndTo before anything is drawn to the screen.
  if (kind == kTransDrawTo || kind == kTransDrawFromTo) return _RestoreTarget();
  return true;
}

// The back buffer already holds the outgoing scene under a kind-2 draw. The pooled textures go
// to the transition as pictures they do not own.
bool CTransiter3DInner2::Draw(int level) {
  CTextureSingleInD3DWrapperNonOwner from(from_);
  CTextureSingleInD3DWrapperNonOwner to(to_);
  return _DrawTransition(level, &from, &to, false);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
