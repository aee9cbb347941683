// The one way every lazily built singleton of the SDK is created: its own lock is built
// under the global creation lock, the object under its own lock; both are destroyed at exit
// in the reverse order of their creation.
#pragma once

#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Thread {

CCriticalSection& SingletonCreationLock();

template <class T>
T* GetSingleton() {
  static CCriticalSection* own_lock = [] {
    CCriticalLock global(SingletonCreationLock());
    static CCriticalSection lock;
    return &lock;
  }();
  CCriticalLock lock(own_lock);
  // A constructor that throws leaves the object unbuilt; the next call tries again.
  static T instance;
  return &instance;
}

}  // namespace LumoGameSDK4th::Base::Thread
