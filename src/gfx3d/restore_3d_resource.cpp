/*
 * Keeps a list of resources, each tagged with a window, and calls those of one window when its
 * device is lost, reset or destroyed. The lock is held for a whole walk, so other threads wait,
 * and Add or Remove finds walking_ set only when called from inside a callback. Changes made then
 * are parked or marked, and take full effect when the walk ends.
 */
#include "gfx3d/restore_3d_resource.h"

#include <algorithm>

#include "core/singleton.h"
#include "gfx3d/app_link.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

using Thread::CCriticalLock;

CRestore3DResourceManager* CRestore3DResourceManager::GetInstance() {
  return Thread::GetSingleton<CRestore3DResourceManager>();
}

void CRestore3DResourceManager::Add(IRestore3DResource* resource, HWND window) {
  CCriticalLock lock(section_);
  auto same = [&](const Entry& e) { return e.alive && e.resource == resource && e.window == window; };
  if (walking_) {
    // The resource now being called is already listed, so registering itself again is ignored.
    if (resource == current_) return;
    if (std::any_of(entries_.begin(), entries_.end(), same) || std::any_of(added_.begin(), added_.end(), same))
      return;
    // Kept apart until the walk ends, so a resource made inside a callback does not receive the
    // event in progress.
    added_.push_back(Entry{resource, window, true});
    return;
  }
  if (std::any_of(entries_.begin(), entries_.end(), same)) return;
  entries_.push_back(Entry{resource, window, true});
}

bool CRestore3DResourceManager::Remove(IRestore3DResource* resource) {
  CCriticalLock lock(section_);
  auto match = [&](const Entry& e) { return e.resource == resource; };
  if (!walking_) {
    auto it = std::find_if(entries_.begin(), entries_.end(), match);
    if (it != entries_.end()) entries_.erase(it);
    return true;
  }
  // The one case that returns false: a resource cannot be removed during its own callback and
  // stays listed. An unknown resource still gives true.
  if (resource == current_) return false;
  auto it = std::find_if(entries_.begin(), entries_.end(), match);
  if (it != entries_.end()) {
    // Only marked, because erasing would shift the list under the walk: dropping index 1 while
    // index 3 is being called would move entry 4 to 3, and the next step would miss it.
    it->alive = false;
    return true;
  }
  it = std::find_if(added_.begin(), added_.end(), match);
  // Added and removed within the same walk, the resource is dropped without ever being called.
  if (it != added_.end()) it->alive = false;
  return true;
}

void CRestore3DResourceManager::LostDevice(HWND window) { _Walk(window, Walk::kLost); }
void CRestore3DResourceManager::ResetDevice(HWND window) { _Walk(window, Walk::kReset); }
void CRestore3DResourceManager::DestroyDevice(HWND window) { _Walk(window, Walk::kDestroy); }

int CRestore3DResourceManager::CountEntries(HWND window) {
  CCriticalLock lock(section_);
  // Entries still waiting in added_ are not counted.
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.alive && e.window == window; }));
}

void CRestore3DResourceManager::_Walk(HWND window, Walk walk) {
  CCriticalLock lock(section_);
  walking_ = true;
  // By index: a callback may add entries (to added_) but never erases, so indices stay valid.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].window != window || !entries_[i].alive) continue;
    IRestore3DResource* resource = entries_[i].resource;
    current_ = resource;
    switch (walk) {
      case Walk::kLost:
        resource->OnLostDevice();
        break;
      case Walk::kReset:
        resource->OnResetDevice();
        break;
      case Walk::kDestroy:
        resource->OnDestroyDevice();
        break;
    }
    current_ = nullptr;
  }
  walking_ = false;
  // Joined before the sweep, so that entries marked dead in added_ are removed too.
  entries_.insert(entries_.end(), added_.begin(), added_.end());
  added_.clear();
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.alive; }),
                 entries_.end());
}

void RegisterRestore3DResource(IRestore3DResource* resource) {
  // The entry belongs to the calling thread's window, and only walks for that window reach it.
  CRestore3DResourceManager::GetInstance()->Add(resource, CurrentWindowKey());
}

bool UnregisterRestore3DResource(IRestore3DResource* resource) {
  return CRestore3DResourceManager::GetInstance()->Remove(resource);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
