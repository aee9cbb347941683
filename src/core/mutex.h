// Named mutexes, shared with other processes of the same user, and the scoped
// cross-process lock built on one.
#pragma once

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Thread {

class CMutex {
 public:
  enum CreateResult { kFailed = 0, kCreated = 1, kAlreadyExists = 2 };
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Creates the named mutex owned by the caller; an existing one is opened, not owned.
  virtual int Create(const char* name);
  virtual void Wait(DWORD milliseconds);
  // Releases ownership, then closes.
  virtual void Close();
  virtual ~CMutex();
  HANDLE GetHandle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

class CMutexSection {
 public:
  CMutexSection() = default;
  virtual bool Enter(const char* name);
  virtual void Leave();
  virtual ~CMutexSection() = default;

 private:
  CMutex mutex_;
};

}  // namespace LumoGameSDK4th::Base::Thread
