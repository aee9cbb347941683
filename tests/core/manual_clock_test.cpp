#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/kernel.h"
#include "../poll_until.h"

TEST(ManualClock, SleepWaitsForAdvanceAcrossTheWrap) {
  platform::UseManualClock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  std::atomic<bool> woke{false};
  std::atomic<DWORD> slept{0}, sleeper_id{0};
  std::thread sleeper([&] {
    sleeper_id = GetCurrentThreadId();
    DWORD start = timeGetTime();
    Sleep(32);
    slept = timeGetTime() - start;
    woke = true;
  });
  while (sleeper_id.load() == 0) std::this_thread::yield();
  // Each step waits until the sleeper has seen the clock, so it wakes on the 32nd and no earlier.
  const bool waited = platform::SettleManualClockThread(sleeper_id.load());
  EXPECT_TRUE(waited) << "the sleeper was not seen waiting on the clock";
  platform::AdvanceManualClockSettledThread(31, sleeper_id.load());
  EXPECT_FALSE(woke.load()) << "woke after 31 of 32 ms";
  platform::AdvanceManualClock(1);
  // Had the sleeper not been seen waiting, it may wait for a later clock: move on to let it end.
  while (!waited && !woke.load()) {
    platform::AdvanceManualClock(1);
    std::this_thread::yield();
  }
  sleeper.join();
  EXPECT_TRUE(woke.load());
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
  std::atomic<DWORD> other_id{0};
  std::thread other([&] {
    other_id = GetCurrentThreadId();
    Sleep(20);
    woke = true;
  });
  while (other_id.load() == 0) std::this_thread::yield();
  const bool other_waited = platform::SettleManualClockThread(other_id.load());
  EXPECT_TRUE(other_waited) << "the other thread was not seen waiting on the clock";
  Sleep(10);
  EXPECT_EQ(timeGetTime(), 1015u);
  EXPECT_FALSE(woke.load());
  Sleep(10);
  while (!other_waited && !woke.load()) {
    platform::AdvanceManualClock(1);
    std::this_thread::yield();
  }
  other.join();
  EXPECT_TRUE(woke.load());
  // A new clock forgets the driver.
  platform::UseManualClock(0);
  const DWORD self = GetCurrentThreadId();
  std::atomic<bool> settled{false}, returned{false};
  std::thread advancer([&] {
    // Advances only once this thread waits on the clock: an earlier advance would make it
    // wait for 6. Had it not been seen waiting, the clock moves on until it returns.
    settled = platform::SettleManualClockThread(self);
    platform::AdvanceManualClock(3);
    while (!settled.load() && !returned.load()) {
      platform::AdvanceManualClock(1);
      std::this_thread::yield();
    }
  });
  Sleep(3);
  returned = true;
  advancer.join();
  EXPECT_TRUE(settled.load()) << "the driver's Sleep did not wait on the new clock";
  EXPECT_EQ(timeGetTime(), 3u);
  platform::UseRealClock();
}

// The driving thread may have to wait for a lock whose holder waits on the clock (a sound's
// volume ramp sleeps under the sound's lock): the clock then moves while it waits, as real time
// would, and neither thread waits for ever. A holder that does not wait on the clock leaves the
// clock where it was.
TEST(ManualClock, TheDriverWaitingForALockMovesTheClockOnlyForAHolderThatWaitsOnIt) {
  for (const bool holder_sleeps : {true, false}) {
    SCOPED_TRACE(holder_sleeps ? "the holder sleeps on the clock" : "the holder waits in real time");
    platform::UseManualClock(1000);
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    std::atomic<DWORD> holder_id{0};
    std::atomic<bool> release{false}, entered{false};
    std::thread holder([&] {
      EnterCriticalSection(&section);
      holder_id = GetCurrentThreadId();
      if (holder_sleeps) {
        Sleep(20);
      } else {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      LeaveCriticalSection(&section);
    });
    ASSERT_TRUE(testpoll::PollUntil([&] { return holder_id.load() != 0; })) << "the holder never took the lock";
    if (holder_sleeps) {
      ASSERT_TRUE(platform::SettleManualClockThread(holder_id.load())) << "the holder never slept";
    }
    std::thread driver([&] {
      platform::SetManualClockDriverThread(GetCurrentThreadId());
      EnterCriticalSection(&section);
      entered = true;
      LeaveCriticalSection(&section);
    });
    if (!holder_sleeps) {
      // Long enough for the driver to be waiting, in real time; the clock must not have moved.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_EQ(timeGetTime(), 1000u);
      EXPECT_FALSE(entered.load());
      release = true;
    }
    const bool done = testpoll::PollUntil([&] { return entered.load(); }, std::chrono::seconds(30));
    // Left stuck, the two threads are let go so that the test ends.
    while (!entered.load()) {
      platform::AdvanceManualClock(1);
      std::this_thread::yield();
    }
    driver.join();
    holder.join();
    EXPECT_TRUE(done) << "the driver waited for ever for a holder sleeping on the clock";
    if (holder_sleeps) {
      EXPECT_GE(timeGetTime(), 1020u);
    } else {
      EXPECT_EQ(timeGetTime(), 1000u);
    }
    DeleteCriticalSection(&section);
  }
  platform::UseRealClock();
}
