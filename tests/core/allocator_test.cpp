#include "core/allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

using namespace LumoGameSDK4th::Base::Allocator;

namespace {
// Counts the blocks of one marker size and can refuse them; watches for overlapping calls.
class TestAllocator : public IAllocator {
 public:
  static constexpr std::size_t kMarker = 12345;
  void Initialize() override {}
  void* Alloc(std::size_t size) override {
    int inside = ++inside_;
    if (inside > max_inside_) max_inside_ = inside;
    if (size == kMarker) ++allocs_;
    std::this_thread::yield();
    void* block = (fail_ && size == kMarker) ? nullptr : std::malloc(size);
    --inside_;
    return block;
  }
  bool Free(void* block) override {
    ++frees_;
    std::free(block);
    return true;
  }
  std::atomic<int> allocs_{0}, frees_{0}, inside_{0}, max_inside_{0};
  bool fail_ = false;
};

// Installs the test allocator for the scope of a test.
class AllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { CAllocatorManager::SetAllocatorForTest(&allocator_); }
  void TearDown() override { CAllocatorManager::SetAllocatorForTest(nullptr); }
  TestAllocator allocator_;
};
}  // namespace

TEST_F(AllocatorTest, NewAndDeleteGoThroughTheManager) {
  ASSERT_NE(GetAllocatorManager(), nullptr);  // made by the first allocation of the process
  EXPECT_GE(GetAllocatorStaticUserCount(), 1);
  // Held through a volatile pointer: an optimiser may drop an unused new/delete pair.
  char* volatile block = new char[TestAllocator::kMarker];
  EXPECT_EQ(allocator_.allocs_.load(), 1);
  int frees = allocator_.frees_.load();
  delete[] block;
  EXPECT_GE(allocator_.frees_.load(), frees + 1);
}

TEST_F(AllocatorTest, TheLastStaticUserDeletesTheManagerAndANewAllocationMakesAnother) {
  int users = GetAllocatorStaticUserCount();
  for (int i = 0; i < users; ++i) ReleaseAllocatorStaticUser();
  // The last release deleted the manager; a delete without manager uses the runtime heap.
  EXPECT_EQ(GetAllocatorManager(), nullptr);
  int frees = allocator_.frees_.load();
  void* raw = std::malloc(16);
  AllocatorManagerFree(raw);  // what the global delete does without a manager
  EXPECT_EQ(allocator_.frees_.load(), frees);
  for (int i = 0; i < users; ++i) AddAllocatorStaticUser();
  void* block = ::operator new(TestAllocator::kMarker);
  EXPECT_NE(GetAllocatorManager(), nullptr);
  EXPECT_EQ(allocator_.allocs_.load(), 1);  // the manager itself did not come from a manager
  ::operator delete(block);
}

TEST_F(AllocatorTest, FailureGivesNullToRawCallersAndThrowsFromNew) {
  allocator_.fail_ = true;
  EXPECT_EQ(GetAllocatorManager()->_Alloc(TestAllocator::kMarker), nullptr);
  EXPECT_EQ(::operator new(TestAllocator::kMarker, std::nothrow), nullptr);
  EXPECT_THROW(
      {
        char* volatile block = new char[TestAllocator::kMarker];
        delete[] block;
      },
      std::bad_alloc);
  allocator_.fail_ = false;
  void* block = GetAllocatorManager()->_Alloc(TestAllocator::kMarker);
  EXPECT_NE(block, nullptr);
  EXPECT_TRUE(AllocatorManagerFree(block));
}

TEST_F(AllocatorTest, ThreadsAreServedOneAfterTheOther) {
  std::thread threads[4];
  for (auto& t : threads) {
    t = std::thread([] {
      for (int i = 0; i < 2000; ++i) {
        int* volatile block = new int(i);
        delete block;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(allocator_.max_inside_.load(), 1);
}

// Threads that allocate and free while the last static user goes (as at a process's exit): the
// manager is destroyed only once no call is using it, so no free reaches a destroyed manager
// (the address sanitizer reports one as a use after free).
TEST(AllocatorRace, TheLastStaticUserGoesWhileOtherThreadsAllocate) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&stop] {
      while (!stop) {
        char* volatile block = new char[64];
        delete[] block;
      }
    });
  const int users = GetAllocatorStaticUserCount();
  for (int round = 0; round < 20000; ++round) {
    for (int i = 0; i < users; ++i) ReleaseAllocatorStaticUser();
    for (int i = 0; i < users; ++i) AddAllocatorStaticUser();
  }
  stop = true;
  for (std::thread& t : threads) t.join();
  char* volatile block = new char[16];
  EXPECT_NE(GetAllocatorManager(), nullptr);
  delete[] block;
}
