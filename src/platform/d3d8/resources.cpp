#include "platform/d3d8/resources.h"

#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/pixel_format.h"
#include "platform/d3d8/raster_queue.h"

namespace platform::d3d8 {

namespace {

HRESULT DeviceOf(const std::shared_ptr<DeviceLink>& link, IDirect3DDevice8** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  std::lock_guard<std::mutex> guard(link->mutex);
  *device = link->device;
  if (*device == nullptr) return D3DERR_INVALIDCALL;
  (*device)->AddRef();
  return D3D_OK;
}

}  // namespace

DeviceLink::DeviceLink() : queue(std::make_unique<RasterQueue>()) {}
DeviceLink::~DeviceLink() = default;

bool PixelStore::Allocate(D3DFORMAT fmt, int w, int h) {
  int bpp = FormatBytes(fmt) != 0 ? FormatBytes(fmt) : DepthFormatBytes(fmt);
  if (bpp == 0 || w < 1 || h < 1) return false;
  format = fmt;
  width = w;
  height = h;
  bytes_per_texel = bpp;
  pitch = (w * bpp + 3) & ~3;
  // New surfaces are zero-filled, so texels beyond a picture are deterministic.
  bits.assign(static_cast<std::size_t>(pitch) * h, 0);
  return true;
}

// ---- Surface ----

Surface::Surface(std::shared_ptr<DeviceLink> link, D3DPOOL pool, DWORD usage, Texture* container)
    : link_(std::move(link)), pool_(pool), usage_(usage), container_(container) {
  if (container_ == nullptr && pool_ == D3DPOOL_DEFAULT) ++link_->default_pool_alive;
}

Surface::~Surface() {
  FinishDrawing();
  if (container_ == nullptr && pool_ == D3DPOOL_DEFAULT) --link_->default_pool_alive;
}

HRESULT Surface::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Surface::AddRef() {
  if (container_) return container_->AddRef();
  return ++refs_;
}

ULONG Surface::Release() {
  if (container_) return container_->Release();
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void Surface::FinishDrawing() { link_->queue->Sync(&store_); }

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return DeviceOf(link_, device); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  desc->Format = store_.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->Size = static_cast<UINT>(store_.bits.size());
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = static_cast<UINT>(store_.width);
  desc->Height = static_cast<UINT>(store_.height);
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  // Default-pool memory belongs to the device: render targets and the textures copied into.
  if (pool_ == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (ShouldFailD3D8Call("LockRect", store_.format)) return D3DERR_INVALIDCALL;
  RECT r{0, 0, store_.width, store_.height};
  if (rect != nullptr) {
    if (rect->left < 0 || rect->top < 0 || rect->right > store_.width || rect->bottom > store_.height ||
        rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    r = *rect;
  }
  FinishDrawing();
  std::lock_guard<std::mutex> guard(lock_mutex_);
  if (locked_) return D3DERR_INVALIDCALL;
  locked_ = true;
  locked->Pitch = store_.pitch;
  locked->pBits = store_.Row(r.top) + r.left * store_.bytes_per_texel;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  std::lock_guard<std::mutex> guard(lock_mutex_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// ---- Texture ----

Texture::Texture(std::shared_ptr<DeviceLink> link, D3DPOOL pool, DWORD usage)
    : link_(std::move(link)), pool_(pool), level_(std::make_unique<Surface>(link_, pool, usage, this)) {
  if (pool_ == D3DPOOL_DEFAULT) ++link_->default_pool_alive;
}

Texture::~Texture() {
  if (pool_ == D3DPOOL_DEFAULT) --link_->default_pool_alive;
}

HRESULT Texture::GetDevice(IDirect3DDevice8** device) { return DeviceOf(link_, device); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level != 0) return D3DERR_INVALIDCALL;
  AddRef();
  *surface = level_.get();
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->UnlockRect();
}

// ---- Vertex buffer ----

VertexBuffer::VertexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : link_(std::move(link)), usage_(usage), fvf_(fvf), pool_(pool), data_(length, 0) {
  if (pool_ == D3DPOOL_DEFAULT) ++link_->default_pool_alive;
}

VertexBuffer::~VertexBuffer() {
  if (pool_ == D3DPOOL_DEFAULT) --link_->default_pool_alive;
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** device) { return DeviceOf(link_, device); }

HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  if (ShouldFailD3D8Call("VertexBufferLock")) return D3DERR_INVALIDCALL;
  if (offset > data_.size() || (size != 0 && size > data_.size() - offset)) return D3DERR_INVALIDCALL;
  std::lock_guard<std::mutex> guard(lock_mutex_);
  if (locked_) return D3DERR_INVALIDCALL;
  locked_ = true;
  *data = data_.data() + offset;
  return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
  std::lock_guard<std::mutex> guard(lock_mutex_);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_UNKNOWN;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->Size = static_cast<UINT>(data_.size());
  desc->FVF = fvf_;
  return D3D_OK;
}

Surface* AsSurface(IDirect3DSurface8* surface) { return dynamic_cast<Surface*>(surface); }
Texture* AsTexture(IDirect3DBaseTexture8* texture) { return dynamic_cast<Texture*>(texture); }
VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer8* buffer) { return dynamic_cast<VertexBuffer*>(buffer); }

}  // namespace platform::d3d8
