#include "core/sin_table.h"

#include <cmath>
#include <cstdlib>

#include "core/critical_section.h"
#include "core/singleton.h"

namespace LumoGameSDK4th::Base::Math {

namespace {
struct Table {
  std::int32_t entries[CSinTable::kSize];
  Table() {
    for (int i = 0; i < CSinTable::kSize; ++i) {
      entries[i] = static_cast<std::int32_t>(std::sin(i * 0.01227184630308513) * 65536);
    }
  }
};
const Table& GetTable() {
  static const Table table;
  return table;
}
const Table& g_table = GetTable();  // filled before the entry, whichever unit asks first

// The runtime library's generator starts from the same seed in every run.
struct SeedRuntimeRandom {
  SeedRuntimeRandom() {
    static bool seeded = false;
    Thread::CCriticalLock lock(Thread::SingletonCreationLock());
    if (seeded) return;
    seeded = true;
    std::srand(58931);
  }
};
const SeedRuntimeRandom g_seed;
}  // namespace

std::int32_t CSinTable::Entry(int i) { return GetTable().entries[i & (kSize - 1)]; }
float CSinTable::Sin(int a) { return static_cast<float>(Entry(a)) / 65536.0f; }
// A quarter turn on, wrapping as the table does: any 32-bit angle is an angle.
float CSinTable::Cos(int a) { return static_cast<float>(Entry(static_cast<int>(static_cast<unsigned>(a) + 128u))) / 65536.0f; }

float SinTableCos(int a) { return CSinTable::Cos(a); }
float SinTableSin(int a) { return CSinTable::Sin(a); }

}  // namespace LumoGameSDK4th::Base::Math
