/*
 * Implements the surfaces, textures and vertex buffers of a software Direct3D 8 device, with the
 * pixel memory behind them. A texture holds one surface as its level 0 and passes locking and
 * description to it, while that surface passes its reference counting back to the texture. Pixel
 * memory comes from a process-wide cache, is zeroed only when first needed, and returns to the
 * cache when its store is freed or allocated anew. A surface waits for queued drawing before its
 * memory is exposed or released.
 */
#include "platform/d3d8/resources.h"

#include <cstdlib>
#include <cstring>

#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/pixel_format.h"
#include "platform/d3d8/raster_queue.h"

namespace platform::d3d8 {

namespace {

// The device pointer is read and its reference taken under the link's mutex, as one step. Once the
// link's device is null the caller gets D3DERR_INVALIDCALL; on success the caller owns one
// reference and has to release it.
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

namespace {

// Pixel memory given back by released stores, kept for the next stores of about its size: a
// screen that loads its pictures creates and drops many same-sized textures, and fresh memory
// costs a page fault for every page on first touch.
class StoreMemoryCache {
 public:
  // Best fit among the cached blocks: a request for 100000 bytes accepts blocks of 100000 to
  // 125000 and takes the smallest. `capacity` gets the block's real size, which must come back in
  // Give, since held_ is counted by it. Without a match it falls to malloc, so the result can be
  // null, and its contents are not zeroed.
  std::uint8_t* Take(std::size_t bytes, std::size_t* capacity) {
    if (bytes >= kSmallest) {
      std::lock_guard<std::mutex> guard(mutex_);
      std::size_t best = blocks_.size();
      for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const std::size_t c = blocks_[i].capacity;
        // At most a quarter more than asked, so a large block does not go to a small store.
        if (c >= bytes && c - bytes <= bytes / 4 && (best == blocks_.size() || c < blocks_[best].capacity)) best = i;
      }
      if (best != blocks_.size()) {
        Block block = blocks_[best];
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
        held_ -= block.capacity;
        *capacity = block.capacity;
        return block.data;
      }
    }
    *capacity = bytes;
    return static_cast<std::uint8_t*>(std::malloc(bytes));
  }

  // Takes ownership of the memory, which is either freed or cached. Refusing blocks over the whole
  // limit also lets the loop below end with room for the new one, as an empty cache holds 0 bytes.
  void Give(std::uint8_t* data, std::size_t capacity) {
    if (data == nullptr) return;
    if (capacity < kSmallest || capacity > kLimit) {
      std::free(data);
      return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // The oldest blocks go first when the cache is full.
    while (held_ + capacity > kLimit && !blocks_.empty()) {
      held_ -= blocks_.front().capacity;
      std::free(blocks_.front().data);
      blocks_.erase(blocks_.begin());
    }
    blocks_.push_back(Block{data, capacity});
    held_ += capacity;
  }

 private:
  static constexpr std::size_t kSmallest = 64 * 1024;
  static constexpr std::size_t kLimit = 64u << 20;
  struct Block {
    std::uint8_t* data;
    std::size_t capacity;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;
  std::size_t held_ = 0;
};

StoreMemoryCache& StoreMemory() {
  // Never destroyed: stores may be released by other static objects at exit.
  static StoreMemoryCache* cache = new StoreMemoryCache;
  return *cache;
}

}  // namespace

PixelStore::~PixelStore() { FreeMemory(); }

// May run on an empty store, because Give ignores null. The fields are reset so that the
// destructor does not give the same memory back again.
void PixelStore::FreeMemory() {
  StoreMemory().Give(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  uncleared_ = false;
}

// A format without a byte size, or a side below 1, is refused before the old memory is dropped.
// Rows are padded to a multiple of 4 bytes: 3 texels of 2 bytes take 6, and (6 + 3) & ~3 gives a
// pitch of 8. The old block goes back first, so the new store can pick it up again if it fits.
bool PixelStore::Allocate(D3DFORMAT fmt, int w, int h) {
  int bpp = FormatBytes(fmt) != 0 ? FormatBytes(fmt) : DepthFormatBytes(fmt);
  if (bpp == 0 || w < 1 || h < 1) return false;
  FreeMemory();
  const int row_pitch = (w * bpp + 3) & ~3;
  const std::size_t bytes = static_cast<std::size_t>(row_pitch) * h;
  data_ = StoreMemory().Take(bytes, &capacity_);
  if (data_ == nullptr) {
    capacity_ = 0;
    return false;
  }
  format = fmt;
  width = w;
  height = h;
  bytes_per_texel = bpp;
  pitch = row_pitch;
  size_ = bytes;
  // New surfaces read as zero, so texels beyond a picture are deterministic; see EnsureCleared.
  uncleared_ = true;
  return true;
}

void PixelStore::ClearAll() const {
  std::memset(data_, 0, size_);
  uncleared_ = false;
}

// With 2-byte texels, a pitch of 8, left 1 and right 3, bytes 0-1 and 6-7 of each row of the
// rectangle are zeroed, besides the rows above and below it. The flag has to drop here, or a later
// Row would wipe what the writer put in.
void PixelStore::PrepareOverwrite(const RECT& rect) {
  if (!uncleared_) return;
  uncleared_ = false;
  const std::size_t left = static_cast<std::size_t>(rect.left) * bytes_per_texel;
  const std::size_t right = static_cast<std::size_t>(rect.right) * bytes_per_texel;
  std::memset(data_, 0, static_cast<std::size_t>(rect.top) * pitch);
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* row = OverwriteRow(y);
    std::memset(row, 0, left);
    std::memset(row + right, 0, static_cast<std::size_t>(pitch) - right);
  }
  std::memset(OverwriteRow(rect.bottom), 0, static_cast<std::size_t>(height - rect.bottom) * pitch);
}

// ---- Surface ----

Surface::Surface(std::shared_ptr<DeviceLink> link, D3DPOOL pool, DWORD usage, Texture* container)
    : link_(std::move(link)), pool_(pool), usage_(usage), container_(container) {
  // Level 0 of a texture is left out because the texture counts itself, so a default-pool resource
  // adds one and not two.
  if (container_ == nullptr && pool_ == D3DPOOL_DEFAULT) ++link_->default_pool_alive;
}

Surface::~Surface() {
  // Queued drawing may still use store_, so it has to finish before the member's destructor hands
  // the memory to the cache, where another store could take it.
  FinishDrawing();
  if (container_ == nullptr && pool_ == D3DPOOL_DEFAULT) --link_->default_pool_alive;
}

HRESULT Surface::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

// Level 0 of a texture has no lifetime of its own: its references keep the whole texture alive,
// and the texture's unique_ptr deletes it.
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
  desc->Size = static_cast<UINT>(store_.size());
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = static_cast<UINT>(store_.width);
  desc->Height = static_cast<UINT>(store_.height);
  return D3D_OK;
}

// A null `rect` means the whole surface; a given one must lie inside it and not be empty. pBits
// points at the rectangle's top left texel, while Pitch stays that of the full surface.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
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
  // A caller that discards promises to write every texel of the rectangle: a new store is then
  // cleared only outside it.
  if (flags & D3DLOCK_DISCARD) store_.PrepareOverwrite(r);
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
  // Adds the reference the caller will give up through Surface::Release, which forwards to this
  // texture.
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
  // The offset is tested first so that the subtraction cannot wrap. In a 100-byte buffer, offset
  // 40 with size 60 passes and size 61 does not. Size 0 is accepted at any offset up to the end.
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
