/*
 * Counts COM initialisations per thread and lets a test make a given number of coming ones fail.
 */
#include <atomic>

#include "platform/kernel/com.h"

namespace {
thread_local int t_depth = 0;
std::atomic<int> g_fail{0};
}  // namespace

HRESULT CoInitialize(LPVOID) {
  int fail = g_fail.load();
  // A failed exchange reloads the count, so two threads cannot both take the last forced failure.
  while (fail > 0 && !g_fail.compare_exchange_weak(fail, fail - 1)) {
  }
  if (fail > 0) return E_FAIL;
  return t_depth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_depth > 0) --t_depth;
}

namespace platform {
bool IsComInitialized() { return t_depth > 0; }
void FailNextCoInitialize(int count) { g_fail = count; }
int ComInitializeDepth() { return t_depth; }
}  // namespace platform
