#include "core/cpuid.h"

#include <time.h>

#include <cstring>

#include "core/singleton.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system.h"

namespace LumoGameSDK4th::Base::Auxiliary {

CCPUID::CCPUID() {
  if (!platform::HasCpuid()) return;
  std::uint32_t r[4];
  platform::Cpuid(0, r);
  char vendor[13] = {};
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  vendor_ = vendor;
  platform::Cpuid(1, r);
  if (r[3] & (1u << 23)) flags_ |= kMMX;
  if (r[3] & (1u << 25)) flags_ |= kSSE;
  if (r[3] & (1u << 26)) flags_ |= kSSE2;
  platform::Cpuid(0x80000000u, r);
  std::uint32_t highest = r[0];
  if (highest >= 0x80000001u) {
    platform::Cpuid(0x80000001u, r);
    if (r[3] & (1u << 31)) flags_ |= k3DNow;
    if (r[3] & (1u << 30)) flags_ |= k3DNowExt;
  }
  if (highest > 0x80000000u && highest >= 0x80000004u) {
    char brand[49] = {};
    for (std::uint32_t i = 0; i < 3; ++i) {
      platform::Cpuid(0x80000002u + i, r);
      std::memcpy(brand + 16 * i, r, 16);
    }
    brand_ = brand;
  }
}

CCPUID* CCPUID::GetInstance() { return Thread::GetSingleton<CCPUID>(); }

std::int64_t CCPUID::MeasureClockMHz() {
  std::uint32_t r[4];
  platform::Cpuid(0, r);
  auto start = static_cast<std::int64_t>(platform::ReadTimeStampCounter());
  // The counter runs in real time, so the 100 ms are real time too: a fixed or manual program
  // clock would make the interval meaningless, or never end it on the thread that drives it.
  timespec interval{0, 100 * 1000 * 1000};
  while (nanosleep(&interval, &interval) != 0) {
  }
  platform::Cpuid(0, r);
  auto end = static_cast<std::int64_t>(platform::ReadTimeStampCounter());
  return (end - start) * 1000 / 100 / 1000 / 1000;
}

}  // namespace LumoGameSDK4th::Base::Auxiliary
