/*
 * Lends out textures by format and size, counting the users and bytes of each entry. A request
 * first looks for a free matching entry and creates one only if there is none and the byte total
 * is below the limit. The limit starts at zero, so SetByteLimit must come before the first
 * request. The public operations here hold the lock passed to the constructor, which must outlive
 * the pool because the destructor takes it too.
 */
#include "gfx3d/d3d_texture_pool.h"

#include "app/app_initializer.h"
#include "core/debug_print.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Auxiliary::DebugPrint;
using Thread::CCriticalLock;

CD3DTexturePool::CD3DTexturePool(Thread::CCriticalSection* lock) : lock_(lock) {}

CD3DTexturePool::~CD3DTexturePool() { _ReleaseAllTexture(); }

CD3DTexturePool::Entry* CD3DTexturePool::_FindTexture(D3DFORMAT format, int width, int height) {
  for (Entry& e : entries_) {
    if (e.use_count == 0 && e.width == width && e.height == height && e.format == static_cast<int>(format) &&
        e.reserved == 0 && e.pooled)
      return &e;
  }
  return nullptr;
}

CD3DTexturePool::Entry* CD3DTexturePool::_CreateTexture(D3DFORMAT format, bool keep, int width, int height) {
  if (Entry* found = _FindTexture(format, width, height)) return found;
  // Only bytes already counted are tested, so the texture about to be made can carry the total
  // past the limit.
  if (bytes_in_use_ >= byte_limit_) return nullptr;
  Entry entry;
  entry.texture = std::make_unique<CD3DTexture>();
  entry.texture->EnableRestore(true);
  if (!entry.texture->Create(width, height, format, D3DPOOL_DEFAULT, true)) return nullptr;
  SIZE allocated{};
  entry.texture->GetTextureSize(&allocated);
  entry.width = width;
  entry.height = height;
  entry.format = static_cast<int>(format);
  // Uses the size the texture reports after creation and four bytes per texel whatever the format:
  // 512 by 256 counts as 524288.
  entry.byte_size = allocated.cx * allocated.cy * 4;
  entry.keep = keep;
  bytes_in_use_ += entry.byte_size;
  entries_.push_back(std::move(entry));
  return &entries_.back();
}

CD3DTexture* CD3DTexturePool::CreateTexture(D3DFORMAT format, bool keep, int width, int height) {
  if (AppFrame::GetInitializerInt("DebugMode") != 0) keep = false;
  CCriticalLock lock(lock_);
  Entry* entry = _CreateTexture(format, keep, width, height);
  if (entry == nullptr) {
    DebugPrint("CD3DTexturePool::CreateTexture() プールサイズオーバー");
    return nullptr;
  }
  if (++entry->use_count > 1) DebugPrint("CD3DTexturePool::CreateTexture() 2重参照されている");
  return entry->texture.get();
}

void CD3DTexturePool::ReleaseTexture(CD3DTexture* texture) {
  CCriticalLock lock(lock_);
  auto it = entries_.begin();
  while (it != entries_.end() && it->texture.get() != texture) ++it;
  if (it == entries_.end()) {
    DebugPrint("CD3DTexturePool::ReleaseTexture() 2重解放されようとしている");
    return;
  }
  if (--it->use_count < 0) DebugPrint("CD3DTexturePool::CreateTexture() 2重解放された");
  // A kept entry stays in the list with its bytes still counted, ready for _FindTexture to match
  // once its use count is 0.
  if (!it->keep && it->use_count <= 0) {
    bytes_in_use_ -= it->byte_size;
    it->texture->Release();
    entries_.erase(it);
  }
}

void CD3DTexturePool::_ReleaseAllTexture() {
  CCriticalLock lock(lock_);
  // The entries own their textures, so pointers still held by users are dead after this.
  for (Entry& e : entries_) {
    if (e.use_count != 0) DebugPrint("CD3DTexturePool::_ReleaseAllTexture() まだ解放されていないテクスチャが存在する");
    e.texture->Release();
  }
  entries_.clear();
  bytes_in_use_ = 0;
}

int CD3DTexturePool::GetUseCount(CD3DTexture* texture) {
  CCriticalLock lock(lock_);
  for (const Entry& e : entries_)
    if (e.texture.get() == texture) return e.use_count;
  return 0;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
