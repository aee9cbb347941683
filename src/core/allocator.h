// All allocation of the process goes through one allocator manager: the global new and
// delete are replaced, requests are serialised under the manager's lock and handed to the
// runtime heap through its default allocator. The manager is created by the first
// allocation and deleted after the last static user at exit.
#pragma once

#include <cstddef>

#include "core/critical_section.h"

namespace LumoGameSDK4th::Base::Allocator {

class IAllocator {
 public:
  virtual void Initialize() = 0;
  // The block, or null when the heap has none.
  virtual void* Alloc(std::size_t size) = 0;
  // True when the block was this allocator's.
  virtual bool Free(void* block) = 0;
  virtual ~IAllocator() = default;
};

// The runtime heap.
class CAllocator : public IAllocator {
 public:
  void Initialize() override {}
  void* Alloc(std::size_t size) override;
  bool Free(void* block) override;
};

class CAllocatorManager {
 public:
  CAllocatorManager() = default;
  virtual ~CAllocatorManager() = default;
  CAllocatorManager(const CAllocatorManager&) = delete;
  CAllocatorManager& operator=(const CAllocatorManager&) = delete;

  // Raw buffers: null on failure, callers test the result.
  void* _Alloc(std::size_t size);
  bool _Free(void* block);

  // Replaces the default allocator of every manager (null: the default again). Tests only.
  static void SetAllocatorForTest(IAllocator* allocator);

 private:
  IAllocator& Current();

  CAllocator allocator_;
  bool initialized_ = false;
  Thread::CCriticalSection section_;
};

// Builds the manager and stores it in the process-wide pointer.
void CreateAllocatorManager();
// The manager, or null when there is none.
CAllocatorManager* GetAllocatorManager();
// Frees a block of the manager (through the runtime heap when there is no manager).
bool AllocatorManagerFree(void* block);

// Units that own static objects hold the manager alive until their exit-time clean-up.
void AddAllocatorStaticUser();
void ReleaseAllocatorStaticUser();
int GetAllocatorStaticUserCount();

class CAllocatorStaticUser {
 public:
  CAllocatorStaticUser() { AddAllocatorStaticUser(); }
  ~CAllocatorStaticUser() { ReleaseAllocatorStaticUser(); }
};

}  // namespace LumoGameSDK4th::Base::Allocator
