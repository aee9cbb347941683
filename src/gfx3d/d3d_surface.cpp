/*
 * Owns at most one Direct3D 8 surface, made by the device or handed over through Attach, together
 * with the pitch and bits of its current lock. Whatever replaces the surface goes through Release
 * first, which also ends the lock. The two loaders create the surface at a decoded picture's size,
 * lock it, let the gfx2d row conversions write the pixels and unlock it. The rectangle copies
 * leave the work to the device; the texture variant holds the source's level 0 while the copy
 * runs.
 */
#include "gfx3d/d3d_surface.h"

#include <cstring>

#include "core/debug_print.h"
#include "gfx2d/row_conversion.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/d3d_texture.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;

CD3DSurface::~CD3DSurface() { Release(); }

void CD3DSurface::Release() {
  // The unlock comes first because it needs surface_ for UnlockRect; once the pointer is gone an
  // open lock could not be ended.
  Unlock();
  if (surface_ != nullptr) surface_->Release();
  surface_ = nullptr;
}

// Adds no reference: the one that came with the pointer is given back by the next Release. The old
// surface is dropped before the null test, so a null argument leaves the holder empty.
bool CD3DSurface::Attach(IDirect3DSurface8* surface) {
  Release();
  if (surface == nullptr) return false;
  surface_ = surface;
  return true;
}

bool CD3DSurface::Create(D3DFORMAT format, int width, int height) {
  Release();
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  // Resolved before the creation, so that a back buffer in X8R8G8B8 also gets the A4R4G4B4 retry
  // below.
  if (format == kBackBufferFormat) format = device->GetBackBufferFormat();
  Attach(device->CreateSurface(width, height, format));
  if (surface_ == nullptr && (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8))
    Attach(device->CreateSurface(width, height, D3DFMT_A4R4G4B4));
  return surface_ != nullptr;
}

bool CD3DSurface::CreateStencil(D3DFORMAT format, int width, int height) {
  Release();
  CD3DDevice* device = GetD3DDevice();
  if (device == nullptr) return false;
  Attach(device->CreateStencilSurface(width, height, format));
  return surface_ != nullptr;
}

// The zeroed result is what GetSize and GetFormat build on: with no surface they report 0 by 0 and
// format 0.
void CD3DSurface::GetDesc(D3DSURFACE_DESC* desc) {
  std::memset(desc, 0, sizeof(*desc));
  if (surface_ == nullptr) return;
  HRESULT hr = surface_->GetDesc(desc);
  if (FAILED(hr)) {
    std::memset(desc, 0, sizeof(*desc));
    DebugPrint("CD3DSurface::GetDesc() GetDesc()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
  }
}

SIZE* CD3DSurface::GetSize(SIZE* size) {
  D3DSURFACE_DESC desc;
  GetDesc(&desc);
  size->cx = static_cast<LONG>(desc.Width);
  size->cy = static_cast<LONG>(desc.Height);
  return size;
}

D3DFORMAT CD3DSurface::GetFormat() {
  D3DSURFACE_DESC desc;
  GetDesc(&desc);
  return desc.Format;
}

// Locks do not nest: a second call returns false and leaves the bits and pitch of the first in
// place.
bool CD3DSurface::Lock() {
  if (surface_ == nullptr || IsLocked()) return false;
  pitch_ = 0;
  bits_ = nullptr;
  D3DLOCKED_RECT locked{};
  HRESULT hr = surface_->LockRect(&locked, nullptr, 0);
  if (FAILED(hr)) {
    DebugPrint("CD3DSurface::Lock() LockRect()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
    return false;
  }
  pitch_ = locked.Pitch;
  bits_ = static_cast<BYTE*>(locked.pBits);
  return true;
}

void CD3DSurface::Unlock() {
  if (surface_ != nullptr && IsLocked()) {
    HRESULT hr = surface_->UnlockRect();
    if (FAILED(hr))
      DebugPrint("CD3DSurface::Unlock() UnlockRect()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
  }
  // Reset even when UnlockRect fails, so that IsLocked turns false and a later Lock is tried
  // again.
  pitch_ = 0;
  bits_ = nullptr;
}

namespace {

// Steps 1 to 3 of both loaders: the surface made at the picture's size.
bool PrepareLoad(CD3DSurface* surface, Graphics2D::IImageFile* image, D3DFORMAT format, SIZE* size,
                 D3DFORMAT* sourceFormat) {
  // Tested before Create, which releases the old surface: a missing or unloaded picture leaves the
  // old contents in place.
  if (surface == nullptr || image == nullptr || !image->IsLoaded()) return false;
  image->GetSize(size);
  if (!surface->Create(format, size->cx, size->cy)) return false;
  *sourceFormat = Graphics2D::ImageBitCountToFormat(image->GetBitCount());
  return true;
}

}  // namespace

bool LoadImageToSurface(CD3DSurface* surface, Graphics2D::IImageFile* image, D3DFORMAT format, bool colorKey) {
  SIZE size{};
  D3DFORMAT source = 0;
  if (!PrepareLoad(surface, image, format, &size, &source)) return false;
  // Read back from the surface, since the format asked for may have been the back-buffer code or
  // may have fallen back to A4R4G4B4.
  const D3DFORMAT dest = surface->GetFormat();
  // Between two pixel formats the conversion writes every texel whatever it reads, so the lock
  // discards: the new surface is not cleared first.
  const bool overwrites = Graphics2D::IsPixelFormat(source) && Graphics2D::IsPixelFormat(dest);
  BYTE* bits = nullptr;
  int pitch = 0;
  if (overwrites) {
    // Locks the Direct3D surface directly because CD3DSurface::Lock passes no flags. The holder's
    // bits_ and pitch_ stay unset meanwhile, so IsLocked is false during this path.
    D3DLOCKED_RECT locked{};
    HRESULT hr = surface->GetD3DSurface()->LockRect(&locked, nullptr, D3DLOCK_DISCARD);
    if (FAILED(hr)) {
      DebugPrint("CD3DSurface::Lock() LockRect()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
      return false;
    }
    bits = static_cast<BYTE*>(locked.pBits);
    pitch = locked.Pitch;
  } else {
    if (!surface->Lock()) return false;
    bits = surface->GetBits();
    pitch = surface->GetPitch();
  }
  // The key comes from the destination surface, so the caller must set it there before the load.
  if (colorKey) {
    Graphics2D::ConvertDibRowsColorKey(bits, pitch, dest, image->GetBits(), image->GetPitch(), source,
                                       image->GetAlphaBits(), image->GetAlphaPitch(), surface->GetColorKey(), size.cx,
                                       size.cy);
  } else {
    Graphics2D::ConvertDibRowsAlphaPlane(bits, pitch, dest, image->GetBits(), image->GetPitch(), source,
                                         image->GetAlphaBits(), image->GetAlphaPitch(), size.cx, size.cy);
  }
  if (overwrites) {
    // Must mirror the direct lock: CD3DSurface::Unlock would find bits_ null and skip UnlockRect.
    surface->GetD3DSurface()->UnlockRect();
  } else {
    surface->Unlock();
  }
  return true;
}

bool LoadAlphaImageToSurface(CD3DSurface* surface, Graphics2D::IImageFile* image, D3DFORMAT format) {
  SIZE size{};
  D3DFORMAT source = 0;
  // The lock is tried only after the surface exists; the format passed on below is again the one
  // the surface really got.
  if (!PrepareLoad(surface, image, format, &size, &source) || !surface->Lock()) return false;
  Graphics2D::ConvertDibRowsToAlpha(surface->GetBits(), surface->GetPitch(), surface->GetFormat(), image->GetBits(),
                                    image->GetPitch(), source, size.cx, size.cy);
  surface->Unlock();
  return true;
}

bool CopySurfaceRect(CD3DSurface* source, CD3DSurface* destination, int destX, int destY, int sourceX, int sourceY,
                     int width, int height) {
  if (destination == nullptr || source == nullptr) return false;
  if (source->GetD3DSurface() == nullptr || destination->GetD3DSurface() == nullptr) return false;
  CD3DDevice* device = CD3DDeviceReference::GetD3DDevice();
  if (device == nullptr) return false;
  // Right and bottom are exclusive: sourceX 10 with width 32 gives the columns 10 to 41 and a
  // right edge of 42.
  RECT rect{sourceX, sourceY, sourceX + width, sourceY + height};
  POINT point{destX, destY};
  return device->CopyRects(destination->GetD3DSurface(), source->GetD3DSurface(), &point, &rect);
}

bool CopyTextureRectToSurface(CD3DSurface* destination, ID3DTexture* source, int destX, int destY, int sourceX,
                              int sourceY, int width, int height) {
  if (source == nullptr || destination == nullptr || destination->GetD3DSurface() == nullptr ||
      source->GetD3DTexture() == nullptr)
    return false;
  source->AcquireSurface();
  // The holder's surface is tested instead of the result of AcquireSurface, which is also false
  // when level 0 is already held; such a source can still be copied.
  CD3DSurface* holder = source->GetSurfaceHolder();
  if (holder == nullptr || holder->GetD3DSurface() == nullptr) {
    source->ReleaseSurface();
    return false;
  }
  bool result = CopySurfaceRect(holder, destination, destX, destY, sourceX, sourceY, width, height);
  source->ReleaseSurface();
  return result;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
