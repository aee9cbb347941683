// Kernel handles: a HANDLE names a live kernel object (thread, event, mutex, file, mapping).
// Handles are checked against the table of live objects, so a stale or foreign value is
// refused instead of dereferenced.
#pragma once

#include "platform/kernel/win_types.h"

namespace platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waitable objects (threads, events, mutexes) override these. Wait blocks up to the
  // given milliseconds (INFINITE for no limit) and returns WAIT_OBJECT_0 or WAIT_TIMEOUT.
  virtual bool IsWaitable() const { return false; }
  virtual DWORD Wait(DWORD milliseconds) { return 0xFFFFFFFFu; }
};

// Registers the object and returns its handle; the table owns the object from then on.
HANDLE RegisterHandle(KernelObject* object);
// The live object of a handle, or null. The object stays alive until CloseHandle.
KernelObject* LookupHandle(HANDLE handle);
template <class T>
T* LookupHandleAs(HANDLE handle) {
  return dynamic_cast<T*>(LookupHandle(handle));
}

}  // namespace platform

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
