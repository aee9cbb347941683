// The recursive lock of every shared object and the scoped holder taken at the top of its
// public operations.
#pragma once

#include <atomic>

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Thread {

class ICriticalSection {
 public:
  virtual void Enter() = 0;
  virtual void Leave() = 0;
  virtual ~ICriticalSection() = default;
};

class CCriticalSection : public ICriticalSection {
 public:
  CCriticalSection();
  ~CCriticalSection() override;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Enter() override;
  void Leave() override;
  // Enter calls not yet matched by Leave, over all threads.
  int GetEnterCount() const { return enter_count_.load(); }

 private:
  CRITICAL_SECTION section_;
  std::atomic<int> enter_count_{0};
};

class CCriticalLock {
 public:
  explicit CCriticalLock(ICriticalSection* section);
  explicit CCriticalLock(ICriticalSection& section) : CCriticalLock(&section) {}
  virtual void Enter();
  virtual void Leave();
  virtual ~CCriticalLock();
  CCriticalLock(const CCriticalLock&) = delete;
  CCriticalLock& operator=(const CCriticalLock&) = delete;

 private:
  ICriticalSection* section_;
  int enter_count_ = 0;
};

}  // namespace LumoGameSDK4th::Base::Thread
