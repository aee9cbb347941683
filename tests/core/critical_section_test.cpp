#include "core/critical_section.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/kernel/kernel.h"

using namespace LumoGameSDK4th::Base::Thread;

namespace {
bool LastOutputContains(const char* text) {
  auto lines = platform::DebugOutputLines();
  return !lines.empty() && lines.back().find(text) != std::string::npos;
}
}  // namespace

TEST(CriticalSection, IsRecursiveAndCounted) {
  CCriticalSection section;
  {
    CCriticalLock outer(section);
    CCriticalLock inner(&section);
    EXPECT_EQ(section.GetEnterCount(), 2);
  }
  EXPECT_EQ(section.GetEnterCount(), 0);
}

TEST(CriticalSection, UnmatchedLeaveIsReportedAndHarmless) {
  CCriticalSection section;
  platform::ClearDebugOutputLines();
  section.Leave();
  EXPECT_TRUE(LastOutputContains("CCriticalSection::Leave()"));
  EXPECT_EQ(section.GetEnterCount(), 0);
}

TEST(CriticalSection, NullSectionLockIsReportedAndCounts) {
  platform::ClearDebugOutputLines();
  CCriticalLock lock(nullptr);
  EXPECT_TRUE(LastOutputContains("CCriticalLock::CCriticalLock()"));
  lock.Leave();
  lock.Leave();
  EXPECT_TRUE(LastOutputContains("CCriticalLock::Leave()"));
}

TEST(CriticalSection, ReleasedForABlockingWaitAndRetaken) {
  CCriticalSection section;
  int shared = 0;
  CCriticalLock lock(section);
  lock.Leave();
  std::thread other([&] {
    CCriticalLock l(section);
    shared = 1;
  });
  other.join();
  lock.Enter();
  EXPECT_EQ(shared, 1);
}

// Sections taken in both orders, one order after the other on one thread, are a deadlock waiting
// for two threads: the thread sanitizer tells so only when the sections lock as plain locks.
// Without the thread sanitizer there is nothing to look at.
TEST(CriticalSection, OppositeOrdersAreReportedByTheThreadSanitizer) {
#if defined(__SANITIZE_THREAD__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto both_orders = [] {
    CCriticalSection a, b;
    {
      CCriticalLock first(a);
      CCriticalLock second(b);
    }
    {
      CCriticalLock first(b);
      CCriticalLock second(a);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(both_orders(), [](int) { return true; }, "lock-order-inversion");
#else
  GTEST_SKIP() << "a thread-sanitizer build's test";
#endif
}
