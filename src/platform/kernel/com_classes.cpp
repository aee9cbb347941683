/*
 * Keeps a locked list of class ids with their factories and creates objects through the matching
 * factory.
 */
#include "platform/kernel/com_classes.h"

#include <mutex>
#include <vector>

namespace {
struct Entry {
  CLSID clsid;
  platform::ComFactory factory;
};
// Built on first use, so static initialisers in other files can register in any order.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  platform::ComFactory factory = nullptr;
  {
    std::lock_guard lock(RegistryLock());
    // No early exit: the latest registration of an id wins.
    for (const Entry& e : Registry())
      if (IsEqualGUID(e.clsid, clsid)) factory = e.factory;
  }
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  // Runs outside the registry lock, so a factory may itself create or register classes.
  return factory(iid, object);
}

namespace platform {
bool RegisterComClass(REFCLSID clsid, ComFactory factory) {
  std::lock_guard lock(RegistryLock());
  Registry().push_back({clsid, factory});
  return true;
}
}  // namespace platform
