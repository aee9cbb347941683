#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
