/*
 * Builds the global creation lock on first use, so static constructors can take it too.
 */
#include "core/singleton.h"

namespace LumoGameSDK4th::Base::Thread {

CCriticalSection& SingletonCreationLock() {
  static CCriticalSection lock;
  return lock;
}

}  // namespace LumoGameSDK4th::Base::Thread
