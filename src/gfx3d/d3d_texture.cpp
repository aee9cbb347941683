/*
 * Owns one Direct3D 8 texture through its whole life: creation, filling, locking, release and
 * re-creation after a lost device. Pictures are decoded into a temporary CD3DSurface and copied by
 * the device into level 0, so the texture itself need not be lockable. Create and the loaders
 * start with Release, which brings every bookkeeping member back to its empty state. On a loss the
 * handlers keep a TextureRestoreInfo, release the texture and later feed the record to the same
 * creation methods. Methods that touch the device take a ScopedLock and call each other while
 * holding it, so the locks must be re-entrant.
 */
#include "gfx3d/d3d_texture.h"

#include <algorithm>
#include <cstring>

#include "core/debug_print.h"
#include "gfx2d/surface_blit.h"
#include "gfx3d/d3d_device.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

namespace {

// Upper bound for either side, applied even when the device reports a larger maximum.
constexpr int kMaxTextureSide = 2048;

// Rounds up and keeps exact powers: 640 gives 1024, 512 stays 512, and anything below 2 gives 1.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

bool IsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16:
      return true;
    default:
      return false;
  }
}

// ---- Locking ----

CD3DTexture::ScopedLock::ScopedLock(CD3DTexture* texture)
    : order_(CD3DResourceLock::kDeviceAndRestore), texture_(texture) {
  // Entered last: order_ is built in the initialiser list and has its locks before this body runs.
  // Swapping the two could deadlock against the device's reset walk.
  texture_->section_.Enter();
}

// The body runs before order_ is destroyed, so the locks are left in the reverse of the order they
// were taken.
CD3DTexture::ScopedLock::~ScopedLock() { texture_->section_.Leave(); }

// ---- Creation ----

CD3DTexture::~CD3DTexture() { Release(); }

// Makes the texture with rounded-up sides but remembers the size asked for. A 640 by 480 picture
// gets 1024 by 512 texels, or 1024 by 1024 on a device that takes only square textures; GetSize
// still answers 640 by 480. The old texture is released before the arguments are checked, so a
// failed call leaves the object empty.
bool CD3DTexture::Create(int width, int height, D3DFORMAT format, D3DPOOL pool, bool renderTarget) {
  ScopedLock lock(this);
  Release();
  CD3DDevice* device = lock.device();
  if (device == nullptr) return false;
  if (width < 1 || height < 1) return false;
  CD3DDeviceCaps* caps = device->GetDeviceCaps();
  if (caps == nullptr) return false;

  // The code as passed in is kept for the pool retry, so that a back-buffer request is still
  // recognised as one in the second call.
  const D3DFORMAT requested = format;
  bool back_buffer = false;
  if (format == kBackBufferFormat) {
    format = device->GetBackBufferFormat();
    back_buffer = true;
  }
  if (!caps->IsTextureFormat(format, renderTarget, IsDepthFormat(format))) {
    // The range covers the four formats from A8R8G8B8 to X1R5G5B5. A4R4G4B4 lies outside it, so
    // the recursion ends after one step. The test uses the requested code, so a refused
    // back-buffer format fails without a fallback.
    if (requested >= D3DFMT_A8R8G8B8 && requested <= D3DFMT_X1R5G5B5)
      return Create(width, height, D3DFMT_A4R4G4B4, pool, renderTarget);
    DebugPrint("CD3DTexture::Create() 対応しないテクスチャフォーマット[%d]", static_cast<int>(requested));
    return false;
  }

  int alloc_w = NextPowerOfTwo(width);
  int alloc_h = NextPowerOfTwo(height);
  const D3DCAPS8& d3dcaps = caps->GetCaps();
  if ((d3dcaps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) alloc_w = alloc_h = std::max(alloc_w, alloc_h);
  const int limit_w = std::min(static_cast<int>(d3dcaps.MaxTextureWidth), kMaxTextureSide);
  const int limit_h = std::min(static_cast<int>(d3dcaps.MaxTextureHeight), kMaxTextureSide);
  // The rounded sides are compared, not the requested ones: with a limit of 2048, a width of 1100
  // becomes 2048 and passes, while 2049 becomes 4096 and is refused.
  if (alloc_w > limit_w || alloc_h > limit_h) {
    DebugPrint("CD3DTexture::Create() テクスチャサイズオーバー [作成サイズ:%d,%d][最大サイズ:%d,%d]", width, height,
               limit_w, limit_h);
    return false;
  }

  texture_ = device->CreateTexture(alloc_w, alloc_h, format, pool, renderTarget);
  if (texture_ == nullptr) {
    Release();
    // Cannot loop: the second call asks for the managed pool, and a failure there returns false.
    if (pool == D3DPOOL_DEFAULT) return Create(width, height, requested, D3DPOOL_MANAGED, renderTarget);
    return false;
  }

  // Format, pool and sides are taken from the texture the device really made; the temporary
  // surfaces of later copies and fills are built in this format.
  D3DSURFACE_DESC desc;
  GetDesc(&desc);
  format_ = desc.Format;
  pool_ = desc.Pool;
  texture_width_ = static_cast<int>(desc.Width);
  texture_height_ = static_cast<int>(desc.Height);
  render_target_ = renderTarget;
  image_width_ = width;
  image_height_ = height;
  back_buffer_format_ = back_buffer;
  color_key_loaded_ = false;
  registered_ = IsEnableRestore();
  if (registered_) RegisterRestore3DResource(this);
  // Counts four bytes a texel whatever the format; 1024 by 512 adds 2097152. Release subtracts the
  // same product, so the two expressions must stay alike.
  caps->AddAllocatedTextureBytes(texture_width_ * texture_height_ * 4);
  return true;
}

// Fills a temporary surface from the picture and has the device copy it into a new texture. Both
// are asked for the same format because the device copy does not convert. Any failing step leaves
// the texture released.
bool CD3DTexture::_CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey,
                                   bool alpha) {
  ScopedLock lock(this);
  Release();
  if (lock.device() == nullptr || image == nullptr || !image->IsLoaded()) return false;
  CD3DSurface temporary;
  // The loader reads the key from the surface it fills, so this texture's own key has to be handed
  // on first.
  temporary.SetColorKey(ISurface::GetColorKey());
  const bool loaded = alpha ? LoadAlphaImageToSurface(&temporary, image, format)
                            : LoadImageToSurface(&temporary, image, format, colorKey);
  SIZE size{};
  image->GetSize(&size);
  // The order matters: Create needs the size just read, and the copy needs the texture that Create
  // made.
  if (!loaded || !Create(size.cx, size.cy, format, pool, false) ||
      !CopyFromD3DSurface(&temporary, 0, 0, 0, 0, size.cx, size.cy)) {
    Release();
    return false;
  }
  // Set only now, because Create goes through Release, which clears the name and the load flags.
  // Together they tell _Recreate which loader to call after a loss.
  file_name_ = image->GetFileName();
  image_width_ = size.cx;
  image_height_ = size.cy;
  if (alpha) {
    alpha_loaded_ = true;
  } else {
    color_key_loaded_ = colorKey;
  }
  return true;
}

bool CD3DTexture::_CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey, bool alpha) {
  ScopedLock lock(this);
  // This clears file_name_ before the load, so fileName must not point into this texture's own
  // name; _Recreate passes the name from a copied record for that reason.
  Release();
  Graphics2D::CImageFile image;
  if (fileName == nullptr || !image.Load(fileName)) return false;
  if (!_CreateFromImage(&image, format, pool, colorKey, alpha)) {
    Release();
    return false;
  }
  return true;
}

bool CD3DTexture::CreateFromImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool, bool colorKey) {
  return _CreateFromImage(image, format, pool, colorKey, false);
}

bool CD3DTexture::CreateFromFile(const char* fileName, D3DFORMAT format, D3DPOOL pool, bool colorKey) {
  return _CreateFromFile(fileName, format, pool, colorKey, false);
}

bool CD3DTexture::CreateFromAlphaImage(Graphics2D::IImageFile* image, D3DFORMAT format, D3DPOOL pool) {
  return _CreateFromImage(image, format, pool, false, true);
}

bool CD3DTexture::CreateFromAlphaFile(const char* fileName, D3DFORMAT format, D3DPOOL pool) {
  return _CreateFromFile(fileName, format, pool, false, true);
}

void CD3DTexture::Release() {
  {
    // A texture never made (or released already) is known to neither the device nor the
    // restore list (the device binds only made textures): its release takes no device lock.
    // Layers drop several such textures with every picture they replace.
    CCriticalLock own(section_);
    if (texture_ == nullptr && !registered_) {
      _ClearState();
      return;
    }
  }
  // Taken only after the scope above has left the texture's own lock. Asking for the device lock
  // while still holding that one would reverse the locking order.
  ScopedLock lock(this);
  const bool unlisted = UnregisterRestore3DResource(this);
  // Both this and ReleaseSurface do nothing once texture_ is null, so they must run before the
  // pointer is cleared.
  Unlock();
  ReleaseSurface();
  CD3DDevice* device = lock.device();
  if (device != nullptr) {
    // Unbinds the texture from each stage that still has it, so that the device does not go on
    // with a pointer to a released object.
    for (int stage = 0; stage < CD3DDevice::kStageCount; ++stage)
      if (device->GetTexture(stage) == this) device->SetTexture(nullptr, stage);
  }
  if (texture_ != nullptr) {
    CD3DDeviceCaps* caps = GetD3DDeviceCaps();
    // Must come before _ClearState, which sets the sides to zero and would make the amount
    // subtracted zero as well.
    if (caps != nullptr) caps->AddAllocatedTextureBytes(-(texture_width_ * texture_height_ * 4));
    texture_->Release();
  }
  texture_ = nullptr;
  _ClearState();
  // A texture the restore walk is calling stays listed until it is released again.
  registered_ = !unlisted;
}

void CD3DTexture::_ClearState() {
  file_name_.clear();
  alpha_loaded_ = false;
  image_width_ = image_height_ = texture_width_ = texture_height_ = 0;
  format_ = 0;
  pool_ = 0;
  render_target_ = locked_ = color_key_loaded_ = registered_ = surface_acquired_ = back_buffer_format_ = false;
  pitch_ = 0;
  bits_ = nullptr;
  // The re-creation record goes too: a lost texture that is then released or created anew is not
  // brought back from its old record.
  InitSurfaceInfo(&restore_info_);
}

// ---- Sizes, lock and level 0 ----

SIZE* CD3DTexture::GetSize(SIZE* size) {
  CCriticalLock own(section_);
  // The picture's size, which may be smaller than the allocated one that GetTextureSize reports.
  size->cx = image_width_;
  size->cy = image_height_;
  return size;
}

SIZE* CD3DTexture::GetTextureSize(SIZE* size) {
  CCriticalLock own(section_);
  size->cx = texture_width_;
  size->cy = texture_height_;
  return size;
}

bool CD3DTexture::Lock() {
  ScopedLock lock(this);
  // Only one lock at a time; the refused second call leaves the bits and pitch of the first valid.
  if (texture_ == nullptr || locked_) return false;
  pitch_ = 0;
  bits_ = nullptr;
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture_->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) {
    DebugPrint("CD3DTexture::Lock() LockRect()に失敗[APIReturnValue：%d]", static_cast<int>(hr));
    return false;
  }
  pitch_ = locked.Pitch;
  bits_ = static_cast<BYTE*>(locked.pBits);
  locked_ = true;
  return true;
}

void CD3DTexture::Unlock() {
  ScopedLock lock(this);
  if (texture_ == nullptr || !locked_) return;
  HRESULT hr = texture_->UnlockRect(0);
  if (FAILED(hr)) DebugPrint("CD3DTexture::Unlock() UnlockRect()に失敗[APIReturnValue：%d]", static_cast<int>(hr));
  // The state is cleared whether or not UnlockRect succeeded, so that a later Lock is not refused.
  locked_ = false;
  pitch_ = 0;
  bits_ = nullptr;
}

IDirect3DSurface8* CD3DTexture::GetSurface() {
  ScopedLock lock(this);
  if (texture_ == nullptr) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  HRESULT hr = texture_->GetSurfaceLevel(0, &surface);
  if (FAILED(hr)) {
    DebugPrint("CD3DTexture::GetSurface() GetSurfaceLevel()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
    if (surface != nullptr) surface->Release();
    return nullptr;
  }
  return surface;
}

void CD3DTexture::GetDesc(D3DSURFACE_DESC* desc) {
  ScopedLock lock(this);
  std::memset(desc, 0, sizeof(*desc));
  if (texture_ == nullptr) return;
  HRESULT hr = texture_->GetLevelDesc(0, desc);
  if (FAILED(hr)) {
    std::memset(desc, 0, sizeof(*desc));
    DebugPrint("CD3DTexture::GetDesc() GetLevelDesc()に失敗[APIReturnValue:%s]", GetD3DErrorString(hr).c_str());
  }
}

// Holds are not counted: a second call returns false and keeps the first hold, and one
// ReleaseSurface ends it. Release only what a true result has given you. The reference from
// GetSurface passes to surface_, which gives it back.
bool CD3DTexture::AcquireSurface() {
  ScopedLock lock(this);
  if (texture_ == nullptr || surface_acquired_) return false;
  if (!surface_.Attach(GetSurface())) {
    ReleaseSurface();
    return false;
  }
  surface_acquired_ = true;
  return true;
}

bool CD3DTexture::ReleaseSurface() {
  ScopedLock lock(this);
  if (texture_ == nullptr || !surface_acquired_) return false;
  surface_.Release();
  surface_acquired_ = false;
  return true;
}

void CD3DTexture::SetPixel(int x, int y, DWORD color) {
  ScopedLock lock(this);
  ISurface::SetPixel(x, y, color);
}

DWORD CD3DTexture::GetPixel(int x, int y) {
  ScopedLock lock(this);
  return ISurface::GetPixel(x, y);
}

void CD3DTexture::SetPixelAlpha(int x, int y, BYTE alpha) {
  ScopedLock lock(this);
  ISurface::SetPixelAlpha(x, y, alpha);
}

BYTE CD3DTexture::GetPixelAlpha(int x, int y) {
  ScopedLock lock(this);
  return ISurface::GetPixelAlpha(x, y);
}

// ---- Copies and fills ----

bool CD3DTexture::CopyFromD3DSurface(CD3DSurface* source, int destX, int destY, int sourceX, int sourceY, int width,
                                     int height) {
  ScopedLock lock(this);
  if (source == nullptr || texture_ == nullptr || source->GetD3DSurface() == nullptr) return false;
  // Also fails while someone else holds level 0, so a caller must end its own hold before copying
  // into this texture.
  if (!AcquireSurface()) return false;
  const bool result = CopySurfaceRect(source, &surface_, destX, destY, sourceX, sourceY, width, height);
  ReleaseSurface();
  return result;
}

bool CD3DTexture::CopyFromD3DTexture(ID3DTexture* source, int destX, int destY, int sourceX, int sourceY, int width,
                                     int height) {
  ScopedLock lock(this);
  if (source == nullptr || texture_ == nullptr || source->GetD3DTexture() == nullptr) return false;
  const bool own = AcquireSurface();
  // With the texture itself as the source this second acquire is refused, so a copy within one
  // texture returns false. Each hold is ended only if it was taken here.
  const bool other = source->AcquireSurface();
  bool result = false;
  if (own && other)
    result = CopySurfaceRect(source->GetSurfaceHolder(), &surface_, destX, destY, sourceX, sourceY, width, height);
  if (other) source->ReleaseSurface();
  if (own) ReleaseSurface();
  return result;
}

bool CD3DTexture::CopyFromSurface(Graphics2D::ISurface* source, int destX, int destY, int sourceX, int sourceY,
                                  int width, int height) {
  ScopedLock lock(this);
  if (source == nullptr || texture_ == nullptr || !source->IsCreated()) return false;
  CD3DSurface temporary;
  // Made in this texture's format so that CopySurface does the conversion and the device copy
  // after it has matching formats.
  if (!temporary.Create(format_, width, height)) return false;
  const RECT rect{sourceX, sourceY, sourceX + width, sourceY + height};
  if (!Graphics2D::CopySurface(source, &temporary, 0, 0, rect)) return false;
  return CopyFromD3DSurface(&temporary, destX, destY, 0, 0, width, height);
}

bool CD3DTexture::Clear() {
  ScopedLock lock(this);
  // Default-pool textures cannot in general be locked, so they take the route through FillRect's
  // temporary surface. A texture never made has pool_ 0, which is D3DPOOL_DEFAULT, and ends there
  // with false.
  if (pool_ != D3DPOOL_DEFAULT) return ISurface::Clear();
  return Fill(0);
}

bool CD3DTexture::Fill(DWORD color) {
  ScopedLock lock(this);
  // Covers the allocated texels, including those right of and below the picture.
  return FillRect(color, RECT{0, 0, texture_width_, texture_height_});
}

// In the default pool a temporary surface of the rectangle's size is filled and copied into place:
// {16, 8, 80, 40} makes a 64 by 32 surface that goes to (16, 8). Other pools use the general fill
// of ISurface.
bool CD3DTexture::FillRect(DWORD color, const RECT& rect) {
  ScopedLock lock(this);
  if (pool_ != D3DPOOL_DEFAULT) return ISurface::FillRect(color, rect);
  if (texture_ == nullptr) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  CD3DSurface temporary;
  if (!temporary.Create(format_, width, height)) return false;
  if (!temporary.FillRect(color, RECT{0, 0, width, height})) return false;
  return CopyFromD3DSurface(&temporary, rect.left, rect.top, 0, 0, width, height);
}

// ---- Lost device ----

TextureRestoreInfo CD3DTexture::_MakeRestoreInfo(bool byDevice) {
  // Has to be filled before Release, which resets the members read here. The picture's size is
  // stored, and Create rounds it up again.
  TextureRestoreInfo info;
  info.lost_by_device = byDevice;
  info.lost_by_owner = !byDevice;
  info.width = image_width_;
  info.height = image_height_;
  // Keeps the back-buffer code instead of the resolved format, so that the new texture follows the
  // format the back buffer has after the reset.
  info.format = back_buffer_format_ ? kBackBufferFormat : format_;
  info.pool = pool_;
  info.render_target = render_target_;
  info.restore = IsEnableRestore();
  info.color_key = color_key_loaded_;
  info.file_name = file_name_;
  info.alpha_loaded = alpha_loaded_;
  return info;
}

// The record must be a copy, not restore_info_ itself, because the Release below clears that
// member.
void CD3DTexture::_Recreate(const TextureRestoreInfo& info) {
  Release();
  // Without a file name only size, format, pool and render-target use come back; the texels have
  // to be drawn or copied again by the owner.
  if (info.file_name.empty()) {
    Create(info.width, info.height, info.format, info.pool, info.render_target);
  } else if (info.alpha_loaded) {
    CreateFromAlphaFile(info.file_name.c_str(), info.format, info.pool);
  } else {
    CreateFromFile(info.file_name.c_str(), info.format, info.pool, info.color_key);
  }
}

void CD3DTexture::OnLostDevice() {
  ScopedLock lock(this);
  // A texture its owner has put away keeps the owner's record; a new one made here would hold the
  // cleared, zero sizes.
  if (texture_ == nullptr && restore_info_.lost_by_owner) return;
  TextureRestoreInfo info = _MakeRestoreInfo(true);
  Release();
  // Stored after Release, which would otherwise wipe it.
  restore_info_ = info;
}

void CD3DTexture::OnResetDevice() {
  ScopedLock lock(this);
  // Remakes only what the device loss took; a texture put away by its owner waits for
  // OnResetDeviceByOwner.
  if (!restore_info_.lost_by_device || restore_info_.lost_by_owner) return;
  const TextureRestoreInfo info = restore_info_;
  _Recreate(info);
}

// Release also clears the re-creation record, so a later OnResetDevice finds nothing to remake.
void CD3DTexture::OnDestroyDevice() { Release(); }

void CD3DTexture::OnLostDeviceByOwner() {
  ScopedLock lock(this);
  // Without a texture there is nothing to record, and a record from an earlier loss stays as it
  // was.
  if (texture_ == nullptr) return;
  TextureRestoreInfo info = _MakeRestoreInfo(false);
  Release();
  restore_info_ = info;
}

void CD3DTexture::OnResetDeviceByOwner() {
  ScopedLock lock(this);
  if (!restore_info_.lost_by_owner) return;
  const TextureRestoreInfo info = restore_info_;
  _Recreate(info);
}

// Returns true whether or not a texture was remade; ask IsCreated for the outcome.
bool CD3DTexture::Restore() {
  OnResetDevice();
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
