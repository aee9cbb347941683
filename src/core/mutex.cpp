/*
 * Creates or opens a named mutex, and builds a cross-process lock on it: CMutexSection::Enter
 * waits when the name already exists, and Leave releases and closes.
 */
#include "core/mutex.h"

namespace LumoGameSDK4th::Base::Thread {

int CMutex::Create(const char* name) {
  Close();
  handle_ = CreateMutexA(nullptr, TRUE, name);
  if (handle_ == nullptr) return kFailed;
  // The ownership request is ignored for an existing mutex, so this code, read before another call
  // can change it, tells the caller to wait.
  return GetLastError() == ERROR_ALREADY_EXISTS ? kAlreadyExists : kCreated;
}

void CMutex::Wait(DWORD milliseconds) {
  if (handle_ != nullptr) WaitForSingleObject(handle_, milliseconds);
}

void CMutex::Close() {
  if (handle_ == nullptr) return;
  ReleaseMutex(handle_);  // refused harmlessly when this handle does not own it
  CloseHandle(handle_);
  handle_ = nullptr;
}

CMutex::~CMutex() { CMutex::Close(); }

bool CMutexSection::Enter(const char* name) {
  switch (mutex_.Create(name)) {
    case CMutex::kCreated:
      return true;
    case CMutex::kAlreadyExists:
      mutex_.Wait(INFINITE);
      return true;
    default:
      return false;
  }
}

void CMutexSection::Leave() { mutex_.Close(); }

}  // namespace LumoGameSDK4th::Base::Thread
