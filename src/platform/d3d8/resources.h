// Surfaces, textures and vertex buffers of the software device. Texels live in their own
// format in plain memory; the rasterizer reads and writes that memory directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/ref_counted.h"

namespace platform::d3d8 {

class Device;
class RasterQueue;

// What resources share with their device; it outlives the device when they do.
struct DeviceLink {
  DeviceLink();
  ~DeviceLink();
  std::mutex mutex;
  Device* device = nullptr;  // null once the device is gone
  std::atomic<int> default_pool_alive{0};
  // The device's drawing not done yet; resources wait for it before their texels are used.
  std::unique_ptr<RasterQueue> queue;
};

// Pixel memory of one surface. A new store reads as all zero; the clearing is put off until the
// texels are first touched, so a store that is about to be overwritten (the copy of a picture
// into a new texture) is cleared only where the writer does not reach.
struct PixelStore {
  PixelStore() = default;
  ~PixelStore();
  PixelStore(const PixelStore&) = delete;
  PixelStore& operator=(const PixelStore&) = delete;

  D3DFORMAT format = 0;
  int width = 0;
  int height = 0;
  int bytes_per_texel = 0;
  int pitch = 0;

  bool Allocate(D3DFORMAT fmt, int w, int h);
  std::size_t size() const { return size_; }
  // Clears a new store, before its texels are read or written in any way but by OverwriteRow.
  void EnsureCleared() const {
    if (uncleared_) ClearAll();
  }
  std::uint8_t* Row(int y) {
    EnsureCleared();
    return data_ + static_cast<std::size_t>(y) * pitch;
  }
  const std::uint8_t* Row(int y) const {
    EnsureCleared();
    return data_ + static_cast<std::size_t>(y) * pitch;
  }
  // For a writer about to overwrite every texel of `rect` (in bounds, not empty): clears the rest
  // of a new store only, leaving the texels of `rect` to the writer's rows from OverwriteRow.
  void PrepareOverwrite(const RECT& rect);
  std::uint8_t* OverwriteRow(int y) { return data_ + static_cast<std::size_t>(y) * pitch; }

 private:
  void ClearAll() const;
  void FreeMemory();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // Set while the memory is not cleared yet; only the thread that owns the store's calls
  // clears it (drawing clears its stores before they reach the raster threads).
  mutable bool uncleared_ = false;
};

class Texture;

class Surface final : public IDirect3DSurface8 {
 public:
  // A surface of its own (image surface, back buffer) or level 0 of a texture.
  Surface(std::shared_ptr<DeviceLink> link, D3DPOOL pool, DWORD usage, Texture* container);
  ~Surface() override;

  bool Allocate(D3DFORMAT format, int width, int height) { return store_.Allocate(format, width, height); }
  PixelStore& store() { return store_; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  Texture* container() const { return container_; }
  bool IsRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
  // Finishes the device's pending drawing into or from this surface, before its texels are read.
  void FinishDrawing();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

 private:
  std::shared_ptr<DeviceLink> link_;
  D3DPOOL pool_;
  DWORD usage_;
  Texture* container_;
  std::atomic<ULONG> refs_{1};
  std::mutex lock_mutex_;
  bool locked_ = false;
  PixelStore store_;
};

class Texture final : public RefCounted<IDirect3DTexture8> {
 public:
  Texture(std::shared_ptr<DeviceLink> link, D3DPOOL pool, DWORD usage);
  ~Texture() override;

  bool Allocate(D3DFORMAT format, int width, int height) { return level_->Allocate(format, width, height); }
  Surface* level() { return level_.get(); }
  D3DPOOL pool() const { return pool_; }

  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

 private:
  std::shared_ptr<DeviceLink> link_;
  D3DPOOL pool_;
  std::unique_ptr<Surface> level_;
};

class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer8> {
 public:
  VertexBuffer(std::shared_ptr<DeviceLink> link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~VertexBuffer() override;

  const std::vector<std::uint8_t>& data() const { return data_; }
  DWORD fvf() const { return fvf_; }

  HRESULT GetDevice(IDirect3DDevice8** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  std::shared_ptr<DeviceLink> link_;
  DWORD usage_;
  DWORD fvf_;
  D3DPOOL pool_;
  std::mutex lock_mutex_;
  bool locked_ = false;
  std::vector<std::uint8_t> data_;
};

// Our object behind an interface pointer, or null for a foreign one.
Surface* AsSurface(IDirect3DSurface8* surface);
Texture* AsTexture(IDirect3DBaseTexture8* texture);
VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer8* buffer);

}  // namespace platform::d3d8
