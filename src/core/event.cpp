/*
 * Wraps one unnamed kernel event whose handle and remembered state change under section_, while
 * Wait runs outside that lock so that another thread can still get in to call Set.
 */
#include "core/event.h"

namespace LumoGameSDK4th::Base::Thread {

CEvent::CEvent(bool manual) { CreateKind(manual); }

CEvent::~CEvent() { CEvent::Close(); }

bool CEvent::CreateKind(bool manual) {
  // Closing first keeps a repeated Create from leaking the earlier handle. The new event starts
  // unsignalled, which set_ = false mirrors.
  Close();
  CCriticalLock lock(section_);
  handle_ = CreateEventA(nullptr, manual ? TRUE : FALSE, FALSE, nullptr);
  set_ = false;
  return handle_ != nullptr;
}

bool CEvent::Create() { return CreateKind(false); }

bool CEventManual::Create() { return CreateKind(true); }

void CEvent::Close() {
  CCriticalLock lock(section_);
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}

void CEvent::Set() {
  CCriticalLock lock(section_);
  SetEvent(handle_);
  set_ = true;
}

void CEvent::Reset() {
  CCriticalLock lock(section_);
  ResetEvent(handle_);
  set_ = false;
}

bool CEvent::IsSet() {
  CCriticalLock lock(section_);
  return set_;
}

DWORD CEvent::Wait(DWORD milliseconds) { return WaitForSingleObject(handle_, milliseconds); }

}  // namespace LumoGameSDK4th::Base::Thread
