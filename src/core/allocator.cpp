#include "core/allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace LumoGameSDK4th::Base::Allocator {

namespace {
std::atomic<CAllocatorManager*> g_manager{nullptr};
std::atomic<int> g_static_users{0};
std::atomic<bool> g_creating{false};
std::atomic<bool> g_destroying{false};
std::atomic<IAllocator*> g_test_allocator{nullptr};
// Calls that may be using the manager; it is destroyed only once none is (another thread may
// still free a block while the process's last static user goes).
std::atomic<int> g_in_flight{0};
thread_local int t_in_flight = 0;  // this thread's own share of them

// This unit's own static user: the manager lives from the first allocation until the
// exit-time clean-up of the last unit.
CAllocatorStaticUser g_self_user;

void DestroyManager() {
  CAllocatorManager* manager = g_manager.exchange(nullptr);
  if (manager == nullptr) return;
  // Calls that arrive now see no manager and use the runtime heap directly; those already
  // using it are waited for. One that does not leave (a thread held mid-call as the process
  // ends) keeps the manager alive rather than the exit waiting for ever.
  for (long spins = 0; g_in_flight.load() != t_in_flight; ++spins) {
    if (spins > 10000000) return;
    std::this_thread::yield();
  }
  g_destroying = true;
  manager->~CAllocatorManager();
  std::free(manager);
  g_destroying = false;
}
}  // namespace

void* CAllocator::Alloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

bool CAllocator::Free(void* block) {
  std::free(block);
  return true;
}

IAllocator& CAllocatorManager::Current() {
  IAllocator* test = g_test_allocator.load();
  return test != nullptr ? *test : allocator_;
}

void* CAllocatorManager::_Alloc(std::size_t size) {
  Thread::CCriticalLock lock(section_);
  if (!initialized_) {
    initialized_ = true;
    allocator_.Initialize();
  }
  return Current().Alloc(size);
}

bool CAllocatorManager::_Free(void* block) {
  Thread::CCriticalLock lock(section_);
  return Current().Free(block);
}

void CAllocatorManager::SetAllocatorForTest(IAllocator* allocator) { g_test_allocator = allocator; }

void CreateAllocatorManager() {
  // The manager's own memory comes from the runtime heap, not from a manager.
  void* memory = std::malloc(sizeof(CAllocatorManager));
  if (memory == nullptr) return;
  g_manager = new (memory) CAllocatorManager;
}

CAllocatorManager* GetAllocatorManager() { return g_manager.load(); }

bool AllocatorManagerFree(void* block) {
  CAllocatorManager* manager = g_manager.load();
  if (manager == nullptr) {
    std::free(block);
    return true;
  }
  return manager->_Free(block);
}

void AddAllocatorStaticUser() { ++g_static_users; }

void ReleaseAllocatorStaticUser() {
  --g_static_users;
  ::operator delete(nullptr);  // the last one deletes the manager
}

int GetAllocatorStaticUserCount() { return g_static_users.load(); }

namespace {
// Counts a call as using the manager for its scope.
struct InFlight {
  InFlight() {
    ++g_in_flight;
    ++t_in_flight;
  }
  ~InFlight() {
    --t_in_flight;
    --g_in_flight;
  }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

void* Allocate(std::size_t size) {
  if (g_creating.load()) return std::malloc(size == 0 ? 1 : size);
  InFlight using_manager;
  if (g_manager.load() == nullptr) {
    // One thread makes it; the others are served by the runtime heap meanwhile.
    if (g_creating.exchange(true)) return std::malloc(size == 0 ? 1 : size);
    if (g_manager.load() == nullptr) CreateAllocatorManager();
    g_creating = false;
  }
  // The last static user may have taken the manager away meanwhile: the runtime heap serves.
  CAllocatorManager* manager = g_manager.load();
  return manager != nullptr ? manager->_Alloc(size) : std::malloc(size == 0 ? 1 : size);
}

void Release(void* block) noexcept {
  {
    InFlight using_manager;
    if (g_destroying.load() || g_manager.load() == nullptr) {
      std::free(block);
      return;
    }
    AllocatorManagerFree(block);
  }
  if (g_static_users.load() != 0) return;
  DestroyManager();
}

void* AllocateOrThrow(std::size_t size) {
  // The standard library relies on a throwing new: null would be constructed into.
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
}  // namespace

}  // namespace LumoGameSDK4th::Base::Allocator

namespace alloc = LumoGameSDK4th::Base::Allocator;

void* operator new(std::size_t size) { return alloc::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return alloc::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return alloc::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return alloc::Allocate(size); }
void operator delete(void* block) noexcept { alloc::Release(block); }
void operator delete[](void* block) noexcept { alloc::Release(block); }
void operator delete(void* block, std::size_t) noexcept { alloc::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { alloc::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { alloc::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { alloc::Release(block); }
