// The device's pool of reusable render textures (default pool, render-target usage), handed
// out by format and size and kept for reuse when their user asked for it.
#pragma once

#include <list>
#include <memory>

#include "core/critical_section.h"
#include "gfx3d/d3d_texture.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DTexturePool {
 public:
  // lock: the device's lock, under which every pool operation runs.
  explicit CD3DTexturePool(Thread::CCriticalSection* lock);
  virtual ~CD3DTexturePool();
  CD3DTexturePool(const CD3DTexturePool&) = delete;
  CD3DTexturePool& operator=(const CD3DTexturePool&) = delete;

  // A free entry of the format and size, else a new one while the pool is under its limit.
  // keep: the entry stays for reuse after its last release (never with "DebugMode" set).
  CD3DTexture* CreateTexture(D3DFORMAT format, bool keep, int width, int height);
  void ReleaseTexture(CD3DTexture* texture);
  void _ReleaseAllTexture();

  void SetByteLimit(int bytes) { byte_limit_ = bytes; }
  int GetByteLimit() const { return byte_limit_; }
  int GetBytesInUse() const { return bytes_in_use_; }
  int GetEntryCount() const { return static_cast<int>(entries_.size()); }
  // The use count of the texture's entry; 0 when the pool does not hold it.
  int GetUseCount(CD3DTexture* texture);

 private:
  struct Entry {
    std::unique_ptr<CD3DTexture> texture;
    int use_count = 0;
    int byte_size = 0;
    int width = 0;
    int height = 0;
    int format = 0;
    int reserved = 0;
    bool pooled = true;
    bool keep = false;
  };

  Entry* _FindTexture(D3DFORMAT format, int width, int height);
  Entry* _CreateTexture(D3DFORMAT format, bool keep, int width, int height);

  Thread::CCriticalSection* lock_;
  std::list<Entry> entries_;
  int byte_limit_ = 0;
  int bytes_in_use_ = 0;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
