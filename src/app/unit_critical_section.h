// The creation lock of a game-layer translation unit: each unit that includes this gets its
// own function-static lock, built on first use.
#pragma once

#include "core/critical_section.h"

namespace LumoGameSDK4th::GameLibrary {

static inline Base::Thread::CCriticalSection& GetUnitCriticalSection() {
  static Base::Thread::CCriticalSection section;
  return section;
}

}  // namespace LumoGameSDK4th::GameLibrary
