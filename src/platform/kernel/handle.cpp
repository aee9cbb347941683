/*
 * Keeps a process-wide table that maps handle values to shared owners of kernel objects.
 * Registering enters an object under its own address, lookups search for that value under the
 * table's lock, and closing takes the entry out. A wait keeps its own reference instead of the
 * lock, so other threads can register and close handles while it blocks.
 */
#include "platform/kernel/handle.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {
struct HandleTable {
  std::mutex lock;
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // handles may be closed during static destruction
  return *table;
}

std::shared_ptr<KernelObject> Find(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}
}  // namespace

HANDLE RegisterHandle(KernelObject* object) {
  if (object == nullptr) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  HANDLE handle = static_cast<HANDLE>(object);
  t.objects[handle] = std::shared_ptr<KernelObject>(object);
  return handle;
}

KernelObject* LookupHandle(HANDLE handle) { return Find(handle).get(); }

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& t = platform::Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return FALSE;
    // Moved out so that the table's reference is dropped after the inner block has released the
    // lock; a destructor that closed another handle would otherwise deadlock.
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // A waiter in another thread may still hold a reference; the object dies with the last one.
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<platform::KernelObject> object = platform::Find(handle);
  if (!object || !object->IsWaitable()) return WAIT_FAILED;
  return object->Wait(milliseconds);
}
