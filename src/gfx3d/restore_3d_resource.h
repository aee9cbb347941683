// Lost-device recovery: every object that holds video memory implements IRestore3DResource and
// registers with the process-wide manager, which the device walks on loss, after a successful
// reset and before the device is destroyed.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class IRestore3DResource {
 public:
  // Release everything in device memory, keeping what is needed to make it again.
  virtual void OnLostDevice() = 0;
  // Make it again from what was kept.
  virtual void OnResetDevice() = 0;
  // Release everything: the device is about to go.
  virtual void OnDestroyDevice() = 0;
  virtual ~IRestore3DResource() = default;
};

class CRestore3DResourceManager {
 public:
  static CRestore3DResourceManager* GetInstance();

  void Add(IRestore3DResource* resource, HWND window);
  // False only when the resource stays listed: it is the one a walk is calling, and it goes
  // with that walk's end only if removed again afterwards.
  bool Remove(IRestore3DResource* resource);
  void LostDevice(HWND window);
  void ResetDevice(HWND window);
  void DestroyDevice(HWND window);

  // Entries now held for the window (tests and diagnostics).
  int CountEntries(HWND window);
  // The manager's lock, which CD3DResourceLock takes in the system's lock order.
  Thread::CCriticalSection& GetCriticalSection() { return section_; }

  CRestore3DResourceManager() = default;
  virtual ~CRestore3DResourceManager() = default;
  CRestore3DResourceManager(const CRestore3DResourceManager&) = delete;
  CRestore3DResourceManager& operator=(const CRestore3DResourceManager&) = delete;

 private:
  struct Entry {
    IRestore3DResource* resource;
    HWND window;
    bool alive;
  };
  enum class Walk { kLost, kReset, kDestroy };

  void _Walk(HWND window, Walk walk);

  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  IRestore3DResource* current_ = nullptr;
  bool walking_ = false;
  Thread::CCriticalSection section_;
};

// Registers the resource for the window of the calling thread's application.
void RegisterRestore3DResource(IRestore3DResource* resource);
// False when the resource stays listed (see Remove).
bool UnregisterRestore3DResource(IRestore3DResource* resource);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
