/*
 * Counts COM users per thread: the first on a thread calls CoInitialize, the last CoUninitialize,
 * and one shared section guards both paths.
 */
#include "core/com_initialize.h"

#include "platform/kernel/com.h"

namespace LumoGameSDK4th::Base::Thread {

namespace {
ThreadLocal<int> g_com_count;
CCriticalSection& ComSection() {
  static CCriticalSection section;
  return section;
}
}  // namespace

ThreadLocal<int>& ComInitializeCount() { return g_com_count; }

bool CountedCoInitialize() {
  CCriticalLock lock(ComSection());
  if (g_com_count.Get() == nullptr) g_com_count.Set(0);
  int* count = g_com_count.Get();
  if (*count != 0 || SUCCEEDED(CoInitialize(nullptr))) {
    ++*count;
    return true;
  }
  // After a failed CoInitialize the zero count is dropped, so a later CountedCoUninitialize finds
  // none and leaves COM alone.
  g_com_count.Erase();
  return false;
}

void CountedCoUninitialize() {
  CCriticalLock lock(ComSection());
  int* count = g_com_count.Get();
  if (count == nullptr) return;
  if (--*count == 0) {
    CoUninitialize();
    g_com_count.Erase();
  }
}

}  // namespace LumoGameSDK4th::Base::Thread
