/*
 * Enters the sections named by the scope and leaves them in reverse order when the object is
 * destroyed. Each section pointer stays null until just before its Enter, so the destructor leaves
 * exactly what was entered.
 */
#include "gfx3d/d3d_resource_lock.h"

#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/restore_3d_resource.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

CD3DResourceLock::CD3DResourceLock(Scope scope) : device_(CD3DDeviceReference::GetD3DDevice()) { _Enter(scope); }

CD3DResourceLock::CD3DResourceLock(CD3DDevice* device, Scope scope) : device_(device) { _Enter(scope); }

void CD3DResourceLock::_Enter(Scope scope) {
  if (device_ != nullptr) {
    device_section_ = &device_->GetCriticalSection();
    device_section_->Enter();
  }
  // Must stay after the device block, which fixes the lock order.
  if (scope == kDeviceAndRestore) {
    restore_section_ = &CRestore3DResourceManager::GetInstance()->GetCriticalSection();
    restore_section_->Enter();
  }
}

CD3DResourceLock::~CD3DResourceLock() {
  if (restore_section_ != nullptr) restore_section_->Leave();
  if (device_section_ != nullptr) device_section_->Leave();
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
