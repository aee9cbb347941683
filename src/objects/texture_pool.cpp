/*
 * Keeps one loaded texture per pair of file name and flag and counts its users. GetTexture looks
 * for an entry under the lock, loads a missing one unlocked, then looks again before adding it.
 * ReleaseTexture finds the entry by the texture's address and erases it with the last reference.
 * UnloadAll and ReloadAll work as a pair that empties and refills the same texture objects.
 */
#include "objects/texture_pool.h"

#include <algorithm>

namespace LumoGameSDK4th::GameBase {

using Base::Graphics::Graphics3D::CTextureMulti;
using Base::Graphics::Graphics3D::ITexture;
using Base::Thread::CCriticalLock;

CTexturePool::~CTexturePool() { Clear(); }

CTexturePool::Entry* CTexturePool::_Find(const char* fileName, bool flag) {
  for (const std::unique_ptr<Entry>& e : entries_) {
    if (e->flag == flag && e->file_name == fileName) return e.get();
  }
  return nullptr;
}

CTextureMulti* CTexturePool::GetTexture(const char* fileName, bool flag) {
  if (fileName == nullptr) return nullptr;
  {
    CCriticalLock lock(section_);
    if (Entry* e = _Find(fileName, flag)) {
      ++e->references;
      return &e->texture;
    }
  }
  // Read and uploaded outside the lock, so that a release on the frame's thread does not
  // wait for a loader thread's file; the entry joins the list only once it is whole.
  auto entry = std::make_unique<Entry>();
  entry->file_name = fileName;
  entry->flag = flag;
  entry->texture.SetColorKey(entry->color_key);
  if (!entry->texture.CreateFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, flag)) return nullptr;
  CTextureMulti* shared = nullptr;
  {
    CCriticalLock lock(section_);
    // The lock was open during the load, so the search is repeated. When two threads load the same
    // new name, the first here adds its entry with 1 reference and the second raises that to 2 and
    // drops its own copy.
    Entry* e = _Find(fileName, flag);
    if (e == nullptr) {
      entries_.push_back(std::move(entry));
      return &entries_.back()->texture;
    }
    // Another thread loaded the same picture meanwhile: share that one; ours goes, unlocked.
    ++e->references;
    shared = &e->texture;
  }
  return shared;
}

void CTexturePool::ReleaseTexture(ITexture* texture) {
  CCriticalLock lock(section_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const std::unique_ptr<Entry>& e) { return &e->texture == texture; });
  if (it == entries_.end()) return;
  // Two GetTexture calls need two releases: the first leaves 1 and returns here, the second
  // reaches 0 and frees the picture.
  if (--(*it)->references > 0) return;
  (*it)->texture.Release();
  entries_.erase(it);
}

// Ignores the reference counts: every texture pointer handed out earlier is dangling afterwards.
void CTexturePool::Clear() {
  CCriticalLock lock(section_);
  for (const std::unique_ptr<Entry>& e : entries_) e->texture.Release();
  entries_.clear();
}

void CTexturePool::UnloadAll() {
  CCriticalLock lock(section_);
  // Entries are not erased, so pointers held by users stay valid while their pictures are out of
  // memory.
  for (const std::unique_ptr<Entry>& e : entries_) e->texture.Release();
}

void CTexturePool::ReloadAll() {
  CCriticalLock lock(section_);
  for (const std::unique_ptr<Entry>& e : entries_)
    e->texture.CreateFromFile(e->file_name.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, e->flag);
}

int CTexturePool::GetEntryCount() {
  CCriticalLock lock(section_);
  return static_cast<int>(entries_.size());
}

int CTexturePool::GetReferenceCount(ITexture* texture) {
  CCriticalLock lock(section_);
  for (const std::unique_ptr<Entry>& e : entries_)
    if (&e->texture == texture) return e->references;
  return 0;
}

}  // namespace LumoGameSDK4th::GameBase
