// Per-thread values, and the registry that detaches the ones built before start-up.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "core/critical_section.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Thread {

// A base without the type parameter lets one list hold values of different T.
class ThreadLocalBase {
 public:
  virtual void Erase() = 0;
  virtual void Clear() = 0;
  virtual void SetDetached(bool detached) = 0;
  virtual ~ThreadLocalBase() = default;
};

class ThreadLocalManager {
 public:
  ThreadLocalManager();
  virtual ~ThreadLocalManager() = default;
  static ThreadLocalManager* GetInstance();

  void Register(ThreadLocalBase* object);
  void Unregister(ThreadLocalBase* object);
  // Detaches every registered value (run as an initialisation callback of the start-up).
  void DetachAll();
  std::size_t GetCount();

 private:
  std::vector<ThreadLocalBase*> objects_;
  CCriticalSection section_;
};

// Holds one heap-allocated T per thread id, found by linear search. The vector stores pointers, so
// a T keeps its address when the vector grows and moves its pairs.
template <class T>
class ThreadLocal : public ThreadLocalBase {
 public:
  ThreadLocal() { ThreadLocalManager::GetInstance()->Register(this); }
  ~ThreadLocal() override {
    Clear();
    // Clear has released section_ by now, so the manager's lock is not taken inside the value's
    // own; DetachAll nests the two the other way round.
    if (!detached_) ThreadLocalManager::GetInstance()->Unregister(this);
  }
  ThreadLocal(const ThreadLocal&) = delete;
  ThreadLocal& operator=(const ThreadLocal&) = delete;

  void Set(const T& value) {
    CCriticalLock lock(section_);
    DWORD id = GetCurrentThreadId();
    for (auto& entry : values_) {
      // Assigning in place keeps a pointer from an earlier Get valid.
      if (entry.first == id) {
        *entry.second = value;
        return;
      }
    }
    values_.emplace_back(id, new T(value));
  }
  // The calling thread's value, or null when it has none.
  T* Get() {
    // The lock covers the search alone. The returned pointer is used without it and dangles after
    // this thread's Erase or a Clear from any thread.
    CCriticalLock lock(section_);
    DWORD id = GetCurrentThreadId();
    for (auto& entry : values_) {
      if (entry.first == id) return entry.second;
    }
    return nullptr;
  }
  // Drops the calling thread's value alone. Windows can reuse thread ids, so a value left behind
  // by an ended thread would be found by a later thread with the same id.
  void Erase() override {
    CCriticalLock lock(section_);
    DWORD id = GetCurrentThreadId();
    auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& e) { return e.first == id; });
    if (it == values_.end()) return;
    delete it->second;
    values_.erase(it);
  }
  void Clear() override {
    CCriticalLock lock(section_);
    for (auto& entry : values_) delete entry.second;
    values_.clear();
  }
  void SetDetached(bool detached) override {
    CCriticalLock lock(section_);
    detached_ = detached;
  }
  bool IsDetached() {
    CCriticalLock lock(section_);
    return detached_;
  }

 private:
  std::vector<std::pair<DWORD, T*>> values_;
  bool detached_ = false;
  CCriticalSection section_;
};

}  // namespace LumoGameSDK4th::Base::Thread
