/*
 * Provides the failing default draws, the opaque or empty states at the two ends of a transition,
 * and the fades and texture helpers that other transitions reuse. A fade checks its pointers, asks
 * the end function of its kind, and blends only when that returns false. The kernel copies move a
 * picture to a surface and run a pixel loop from there into a texture. CSavedRenderTarget has to
 * be saved before the target is switched and restored afterwards.
 */
#include "transitions/trans3d_draw.h"

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// The defaults fail, so a transition overrides the draw that its kind names and a call to another
// one reports false.
bool ITrans3DBase::Draw(CD3DDevice*, int) { return false; }
bool ITrans3DBase::DrawFrom(CD3DDevice*, ITexture*, int) { return false; }
bool ITrans3DBase::DrawTo(CD3DDevice*, ITexture*, int) { return false; }
bool ITrans3DBase::DrawFromTo(CD3DDevice*, ITexture*, ITexture*, int) { return false; }

void SetTransFilter(CD3DDevice* device, DWORD filter) {
  if (device != nullptr) device->SetTextureFilter(0, filter, filter);
}

bool DrawFromEnd(ITexture* from, int level, bool* result) {
  if (level < 1) {
    *result = from->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  // Success without a draw: the outgoing picture is gone here, which is not an error.
  if (level >= 1023) {
    *result = true;
    return true;
  }
  return false;
}

bool DrawToEnd(ITexture* to, int level, bool* result) {
  if (level <= 0) {
    *result = true;
    return true;
  }
  if (level > 1022) {
    *result = to->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  return false;
}

bool DrawFromToEnd(ITexture* from, ITexture* to, int level, bool* result) {
  if (level <= 0) {
    *result = from->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  if (level >= 1023) {
    *result = to->Draw(0.0f, 0.0f, kTransOpaque);
    return true;
  }
  return false;
}

bool DrawPlainFade(CD3DDevice* device, ITexture* from, int level) {
  if (device == nullptr || from == nullptr) return false;
  bool result = false;
  if (DrawFromEnd(from, level, &result)) return result;
  // Levels 1 to 1022 get here, so level >> 2 stays within 0..255; level 512 gives alpha 255 - 128
  // = 127.
  return from->Draw(0.0f, 0.0f, TransAlphaColor(255 - (level >> 2)));
}

bool DrawCrossFade(CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  const bool drawn = from->Draw(0.0f, 0.0f, kTransOpaque);
  // The incoming draw stands before && so that it runs even when the outgoing one failed.
  return to->Draw(0.0f, 0.0f, TransAlphaColor(level >> 2)) && drawn;
}

namespace {

bool SameSize(Graphics2D::ISurface* surface, const SIZE& size) {
  SIZE have{};
  surface->GetSize(&have);
  return have.cx == size.cx && have.cy == size.cy;
}

bool RunKernelCopy(ITexture* picture, D3DFORMAT format, TransKernel kernel, int level, CD3DTexture* texture,
                   CD3DSurface* copy) {
  const SIZE size = picture->GetSize();
  if (!copy->IsCreated() || copy->GetFormat() != picture->GetFormat() || !SameSize(copy, size)) {
    if (!copy->Create(picture->GetFormat(), size.cx, size.cy)) return false;
  }
  if (!texture->IsCreated() || texture->GetFormat() != format || !SameSize(texture, size)) {
    if (!texture->Create(size.cx, size.cy, format, D3DPOOL_MANAGED, false)) return false;
  }
  // A kept texture still holds the previous run's texels, so it is cleared before the loop draws.
  if (!CopyTextureToSurface(picture, copy, 0, 0, 0, 0, size.cx, size.cy) || !texture->Clear()) return false;
  return kernel(copy, texture, level, 0, 0);
}

}  // namespace

bool KernelCopy(ITexture* picture, D3DFORMAT format, TransKernel kernel, int level, CD3DTexture* texture) {
  CD3DSurface copy;
  // Released first, so that RunKernelCopy makes the texture anew instead of reusing it.
  texture->Release();
  return RunKernelCopy(picture, format, kernel, level, texture, &copy);
}

bool KernelCopy(ITexture* picture, D3DFORMAT format, TransKernel kernel, int level, KernelCopyStore* store) {
  return RunKernelCopy(picture, format, kernel, level, &store->texture, &store->copy);
}

CD3DTexture* TakePoolTexture(CD3DDevice* device, D3DFORMAT format, bool keep, int width, int height) {
  if (device == nullptr) return nullptr;
  CD3DTexture* texture = device->GetTexturePool()->CreateTexture(format, keep, width, height);
  if (texture != nullptr && !texture->IsCreated()) texture->Restore();
  if (texture != nullptr && !texture->IsCreated()) {
    // Still unusable after one restore: it goes back to the pool, so the caller has nothing to
    // release.
    device->ReleasePoolTexture(texture);
    return nullptr;
  }
  return texture;
}

bool CSavedRenderTarget::Save(CD3DDevice* device) {
  if (device == nullptr || !target_.Attach(device->GetRenderTargetSurface())) return false;
  // A missing depth buffer is no failure; the empty depth_ makes Restore bind the target alone.
  if (!depth_.Attach(device->GetRenderZBufferSurface())) depth_.Release();
  viewport_ = device->GetViewport();
  return true;
}

bool CSavedRenderTarget::Restore(CD3DDevice* device) {
  if (device == nullptr || !target_.IsCreated()) return false;
  const bool bound =
      depth_.IsCreated() ? device->SetRenderTargetAndZBuffer(&target_, &depth_) : device->SetRenderTarget(&target_);
  // The viewport comes second because Direct3D 8 resets it when a render target is set.
  return device->SetViewport(&viewport_) && bound;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
