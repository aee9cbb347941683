#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/kernel.h"

TEST(ManualClock, SleepWaitsForAdvanceAcrossTheWrap) {
  platform::UseManualClock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  std::atomic<bool> woke{false};
  std::atomic<DWORD> slept{0};
  std::thread sleeper([&] {
    DWORD start = timeGetTime();
    Sleep(32);
    slept = timeGetTime() - start;
    woke = true;
  });
  while (!woke.load()) {
    platform::AdvanceManualClock(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  sleeper.join();
  EXPECT_GE(slept.load(), 32u);
  EXPECT_LT(timeGetTime(), 0x1000u);  // wrapped at 32 bits
  platform::UseRealClock();
}

// The thread that drives a fixed-step run moves the clock by its own short waits; any other
// thread still waits for the clock.
TEST(ManualClock, TheDrivingThreadsSleepMovesTheClock) {
  platform::UseManualClock(1000);
  platform::SetManualClockDriverThread(GetCurrentThreadId());
  Sleep(5);
  EXPECT_EQ(timeGetTime(), 1005u);
  std::atomic<bool> woke{false};
  std::thread other([&] {
    Sleep(20);
    woke = true;
  });
  ASSERT_TRUE(platform::SettleManualClock(1));
  Sleep(10);
  EXPECT_EQ(timeGetTime(), 1015u);
  EXPECT_FALSE(woke.load());
  Sleep(10);
  other.join();
  EXPECT_TRUE(woke.load());
  // A new clock forgets the driver.
  platform::UseManualClock(0);
  std::thread advancer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::AdvanceManualClock(3);
  });
  Sleep(3);
  advancer.join();
  EXPECT_EQ(timeGetTime(), 3u);
  platform::UseRealClock();
}
