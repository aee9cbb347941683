// The locks a device resource takes before its own, in the one order of the system: the
// device lock, then the restore manager's lock, then the resource's own lock. The device's
// reset and destroy walks hold the first two while they call the resources, so a resource
// operation that locks in the same order can never wait for a walk that waits for it.
#pragma once

#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

class CD3DDevice;

class CD3DResourceLock {
 public:
  enum Scope {
    kDevice,             // operations that only call the device
    kDeviceAndRestore,   // operations that also register or unregister with the restore manager
  };
  // The device of the calling thread's window; without one only the restore manager's lock
  // is taken (for kDeviceAndRestore).
  explicit CD3DResourceLock(Scope scope = kDeviceAndRestore);
  // A given device (null: none).
  CD3DResourceLock(CD3DDevice* device, Scope scope);
  ~CD3DResourceLock();
  CD3DResourceLock(const CD3DResourceLock&) = delete;
  CD3DResourceLock& operator=(const CD3DResourceLock&) = delete;

  CD3DDevice* GetDevice() const { return device_; }

 private:
  void _Enter(Scope scope);

  CD3DDevice* device_;
  Thread::ICriticalSection* device_section_ = nullptr;
  Thread::ICriticalSection* restore_section_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
