/*
 * Keeps a list of surface pointers with their owner windows, guarded by one lock that the four
 * list methods take on entry. The pointers are compared but neither dereferenced nor owned, so a
 * surface that is destroyed without being removed leaves its address in the list.
 */
#include "gfx2d/surface_manager.h"

#include <algorithm>

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

using Thread::CCriticalLock;

CSurfaceManager* CSurfaceManager::GetInstance() {
  // Built on first use under the global creation lock and its own, destroyed at exit.
  return Thread::GetSingleton<CSurfaceManager>();
}

CSurfaceManager::~CSurfaceManager() = default;

void CSurfaceManager::Add(HWND owner, ISurface* surface) {
  CCriticalLock lock(lock_);
  // No check for duplicates: a surface added twice stays registered until it is removed twice.
  list_.push_back({owner, surface});
}

void CSurfaceManager::Remove(ISurface* surface) {
  CCriticalLock lock(lock_);
  auto it = std::find_if(list_.begin(), list_.end(),
                         [surface](const Registration& r) { return r.surface == surface; });
  if (it != list_.end()) list_.erase(it);
}

std::size_t CSurfaceManager::GetCount() {
  CCriticalLock lock(lock_);
  return list_.size();
}

bool CSurfaceManager::IsRegistered(ISurface* surface) {
  CCriticalLock lock(lock_);
  return std::any_of(list_.begin(), list_.end(),
                     [surface](const Registration& r) { return r.surface == surface; });
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
