// The one-time seeding of the C library's random generator that every game-layer unit carries:
// during static initialisation each unit seeds it with 58931 under its own lock, so every run
// starts the generator from the same seed.
#pragma once

#include <cstdlib>

#include "app/unit_critical_section.h"

static inline int SeedRandomOnce() {
  static int seeded = 0;
  if (seeded == 0) {
    LumoGameSDK4th::Base::Thread::CCriticalLock lock(LumoGameSDK4th::GameLibrary::GetUnitCriticalSection());
    std::srand(58931);
    seeded = -1;
  }
  return seeded;
}

static const int g_unit_random_seed = SeedRandomOnce();
