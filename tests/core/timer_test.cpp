#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "app/debug_window.h"
#include "core/fps_timer.h"
#include "core/interval_timer.h"
#include "core/timer.h"
#include "platform/kernel/kernel.h"
#include "../poll_until.h"

using namespace LumoGameSDK4th::Base;
using namespace LumoGameSDK4th::Base::Timer;
using Template::make_function_callback;

namespace {
// Every test here runs on the manual clock and leaves the real one behind it. The debug
// window, which the first debug line of a process brings up, keeps an interval timer of its
// own waiting on the clock; it is brought up here so the interval tests always share the clock
// with it, and they settle on their own timer's thread alone.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { Auxiliary::CDebugWindow::GetInstance(); }
  void TearDown() override { platform::UseRealClock(); }
};
}  // namespace

TEST_F(TimerTest, StopwatchAccumulatesRunningStretchesAcrossTheWrap) {
  platform::UseAutoAdvanceClock(0xFFFFFF00u);
  CTimer timer;
  EXPECT_TRUE(CTimerInitializer::GetInstance()->IsRaised());
  timer.Start();
  Sleep(200);  // crosses 2^32
  EXPECT_EQ(timer.GetTime(), 200u);
  EXPECT_EQ(timer.GetTime(), 200u);  // GetTime keeps it running without losing time
  timer.Pause();
  Sleep(1000);
  timer.Resume();
  Sleep(50);
  EXPECT_EQ(timer.GetTime(), 250u);
  timer.SetTime(10);
  Sleep(5);
  EXPECT_EQ(timer.GetTime(), 15u);
  timer.Start();
  EXPECT_EQ(timer.GetTime(), 0u);

  CTickTimer tick;
  tick.Start();
  Sleep(30);
  EXPECT_EQ(tick.GetTime(), 30u);
}

TEST_F(TimerTest, SixtyFramesTakeOneSecond) {
  platform::UseAutoAdvanceClock(5000);
  CFPSTimer fps;
  EXPECT_EQ(fps.GetFPS(), 60u);
  EXPECT_EQ(fps.GetFrameLength(), 1092266u);
  DWORD start = timeGetTime();
  std::vector<DWORD> lengths;
  for (int i = 0; i < 60; ++i) {
    DWORD before = timeGetTime();
    fps.Wait();
    lengths.push_back(timeGetTime() - before);
    EXPECT_FALSE(fps.IsSkipFrame());
  }
  DWORD total = timeGetTime() - start;
  EXPECT_GE(total, 999u);
  EXPECT_LE(total, 1001u);
  for (DWORD l : lengths) EXPECT_TRUE(l == 16 || l == 17) << l;
}

TEST_F(TimerTest, LateFramesSkipOnlyWhenThreeFramesBehindAndLongStallsAreForgiven) {
  struct Case {
    DWORD late;
    bool skip;
    DWORD catch_up;  // how much earlier than "now" the schedule continues
  } cases[] = {{30, false, 30}, {60, true, 60}, {250, true, 250}, {300, false, 0}};
  for (const Case& c : cases) {
    platform::UseManualClock(10000);
    CFPSTimer fps;
    // First frame: 16 ms (the fraction carries), then late by c.late.
    platform::AdvanceManualClock(16 + c.late);
    fps.Wait();
    EXPECT_EQ(fps.IsSkipFrame(), c.skip) << c.late;
    // The next frame is due one frame after (now - catch_up).
    platform::AdvanceManualClock(0);
    DWORD now = timeGetTime();
    platform::UseAutoAdvanceClock(now);
    fps.Wait();
    DWORD slept = timeGetTime() - now;
    DWORD expected = c.catch_up >= 17 ? 0 : 17 - c.catch_up;
    EXPECT_EQ(slept, expected) << c.late;
  }
}

TEST_F(TimerTest, SetFPSResetsAndZeroKeepsTheFrameLength) {
  platform::UseAutoAdvanceClock(0);
  CFPSTimer fps;
  fps.SetFPS(30);
  EXPECT_EQ(fps.GetFrameLength(), 65536000u / 30);
  fps.SetFPS(0);
  EXPECT_EQ(fps.GetFPS(), 0u);
  EXPECT_EQ(fps.GetFrameLength(), 65536000u / 30);
  DWORD before = timeGetTime();
  fps.Wait();
  EXPECT_EQ(timeGetTime() - before, 33u);
}

TEST_F(TimerTest, CheckStallResetsAfterTwoFrames) {
  platform::UseManualClock(0);
  CFPSTimer fps;
  platform::AdvanceManualClock(20);
  EXPECT_EQ(fps.CheckStall(), 20u);
  platform::AdvanceManualClock(12);  // 32 = 2 x 16
  EXPECT_EQ(fps.CheckStall(), 0u);
  EXPECT_EQ(fps.CheckStall(), 0u);  // restarted from now
  platform::AdvanceManualClock(5);
  fps.RestartStopwatch();
  platform::AdvanceManualClock(3);
  EXPECT_EQ(fps.CheckStall(), 3u);
}

namespace {
// Records the clock at each call of a callback.
struct CallLog {
  std::mutex lock;
  std::vector<DWORD> times;
  void Hit() {
    std::lock_guard<std::mutex> guard(lock);
    times.push_back(timeGetTime());
  }
  std::vector<DWORD> Get() {
    std::lock_guard<std::mutex> guard(lock);
    return times;
  }
};
}  // namespace

TEST_F(TimerTest, IntervalEntryRunsAfterItsDelayThenPeriodicallyUntilItsCount) {
  platform::UseManualClock(1000);
  CIntervalTimer timer;
  EXPECT_EQ(timer.GetPriority(), THREAD_PRIORITY_HIGHEST);
  platform::SettleManualClockThread(timer.GetThreadId());
  CallLog log;
  DWORD id = timer.Add(make_function_callback([&] { log.Hit(); }), 100, 50, 3);
  EXPECT_EQ(id, 2u);  // the first id
  platform::AdvanceManualClockSettledThread(300, timer.GetThreadId());
  EXPECT_EQ(log.Get(), (std::vector<DWORD>{1100, 1150, 1200}));
  EXPECT_EQ(timer.GetEntryCount(), 0u);  // removed itself after three calls
  timer.Stop();
}

TEST_F(TimerTest, IntervalEntryWithoutCountRunsUntilRemovedAndPauseShiftsIt) {
  platform::UseManualClock(0);
  CIntervalTimer timer;
  platform::SettleManualClockThread(timer.GetThreadId());
  CallLog log;
  DWORD id = timer.Add(make_function_callback([&] { log.Hit(); }), 10, 10, 0);
  platform::AdvanceManualClockSettledThread(35, timer.GetThreadId());
  EXPECT_EQ(log.Get(), (std::vector<DWORD>{10, 20, 30}));
  timer.Pause(id);
  platform::SettleManualClockThread(timer.GetThreadId());
  platform::AdvanceManualClock(1000);  // a one-second pause
  platform::SettleManualClockThread(timer.GetThreadId());
  timer.Resume(id);
  platform::AdvanceManualClockSettledThread(10, timer.GetThreadId());
  EXPECT_EQ(log.Get(), (std::vector<DWORD>{10, 20, 30, 1040}));
  timer.Remove(id);
  timer.WaitRemoved(id);
  EXPECT_EQ(timer.GetEntryCount(), 0u);
  platform::AdvanceManualClockSettledThread(50, timer.GetThreadId());
  EXPECT_EQ(log.Get().size(), 4u);
}

TEST_F(TimerTest, IntervalCallbacksMayAddAndRemoveAndAddWithoutCallbackFails) {
  platform::UseManualClock(0);
  CIntervalTimer timer;
  platform::SettleManualClockThread(timer.GetThreadId());
  EXPECT_EQ(timer.Add(static_cast<Template::function_callback*>(nullptr), 1, 1, 0), 0u);
  CallLog inner;
  std::atomic<DWORD> self{0};
  self = timer.Add(make_function_callback([&] {
                     timer.Remove(self.load());
                     timer.Add(make_function_callback([&] { inner.Hit(); }), 5, 5, 1);
                   }),
                   10, 10, 0);
  platform::AdvanceManualClockSettledThread(30, timer.GetThreadId());
  EXPECT_EQ(inner.Get(), (std::vector<DWORD>{15}));
  EXPECT_EQ(timer.GetEntryCount(), 0u);
}

TEST_F(TimerTest, DestroyingTheIntervalTimerStopsItsThread) {
  platform::UseManualClock(0);
  std::atomic<int> calls{0};
  {
    CIntervalTimer timer;
    timer.Add(make_function_callback([&] { ++calls; }), 100, 100, 0);
  }  // returns without the clock moving
  EXPECT_EQ(calls.load(), 0);
}

// The thread counts a call on its entry once the callback returns: the entries must outlive a
// callback that is still running when the timer goes.
TEST_F(TimerTest, DestroyingTheIntervalTimerWaitsForARunningCallback) {
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  std::atomic<bool> returned{false};
  auto* timer = new CIntervalTimer;
  timer->Add(make_function_callback([&] {
               entered = true;
               testpoll::PollUntil([&] { return released.load(); });
               returned = true;
             }),
             0, 1000000, 0);
  ASSERT_TRUE(testpoll::PollUntil([&] { return entered.load(); }));
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    delete timer;
    destroyed = true;
  });
  // The destructor has asked the thread to stop and waits for it, the callback still running.
  EXPECT_TRUE(testpoll::PollUntil([&] { return !timer->Thread::CThread::IsRunning(); }));
  EXPECT_FALSE(destroyed.load());
  released = true;
  destroyer.join();
  EXPECT_TRUE(returned.load());
}
