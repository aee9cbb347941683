/*
 * Keeps a locked list of registered per-thread value objects and hooks DetachAll into the
 * application's initialisation. Registering stores a bare pointer and takes no ownership, so a
 * value that is not detached takes itself out in its destructor.
 */
#include "core/thread_local.h"

#include "core/function_callback.h"
#include "core/initializer_callback_registry.h"
#include "core/singleton.h"

namespace LumoGameSDK4th::Base::Thread {

ThreadLocalManager::ThreadLocalManager() {
  // Values built before the application initialiser ran are detached from then on.
  AppFrame::InitializerCallbackRegistry::GetInstance()->AddInitializeCallback(
      new Template::function_callback_vm0<ThreadLocalManager>(this, &ThreadLocalManager::DetachAll));
}

ThreadLocalManager* ThreadLocalManager::GetInstance() { return GetSingleton<ThreadLocalManager>(); }

void ThreadLocalManager::Register(ThreadLocalBase* object) {
  CCriticalLock lock(section_);
  objects_.push_back(object);
}

void ThreadLocalManager::Unregister(ThreadLocalBase* object) {
  CCriticalLock lock(section_);
  auto it = std::find(objects_.begin(), objects_.end(), object);
  if (it != objects_.end()) objects_.erase(it);
}

void ThreadLocalManager::DetachAll() {
  CCriticalLock lock(section_);
  // SetDetached takes the value's own lock while section_ is held, so a value must not call the
  // manager while holding its lock, or two threads could deadlock.
  for (ThreadLocalBase* object : objects_) object->SetDetached(true);
}

std::size_t ThreadLocalManager::GetCount() {
  CCriticalLock lock(section_);
  return objects_.size();
}

}  // namespace LumoGameSDK4th::Base::Thread
