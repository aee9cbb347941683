#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel/clock_wait.h"

#include "platform/kernel/kernel.h"

namespace {
struct ManualClock {
  std::mutex lock;
  std::condition_variable advanced;
  bool active = false;
  bool auto_advance = false;  // Sleep moves the clock itself (single-threaded fixed-step runs)
  // The thread whose frames advance the clock (fixed-step runs): nobody else would move it, so
  // its own Sleep moves the clock rather than wait for itself.
  DWORD driver = 0;
  std::uint64_t now = 0;  // kept wide so waits across the 32-bit wrap still compare
  // Threads blocked on the manual clock (by thread id), with the clock value each last looked
  // at: a test advances the clock only once the waiters it cares for have seen the current
  // value (settled).
  std::map<DWORD, std::uint64_t> waiters;
};

// Registers a blocked thread with the manual clock for the scope of its wait.
struct ClockWaiter {
  explicit ClockWaiter(ManualClock& c) : clock(c), key(GetCurrentThreadId()) {}
  ~ClockWaiter() {
    std::lock_guard<std::mutex> guard(clock.lock);
    clock.waiters.erase(key);
  }
  ManualClock& clock;
  DWORD key;
};

// The driver as above, readable without the clock: a thread waiting for a lock looks here
// first, and only the driver goes on to the clock (which a first use would allocate).
std::atomic<DWORD> g_driver{0};

ManualClock& Clock() {
  static ManualClock* clock = new ManualClock;
  return *clock;
}

DWORD RealMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}
}  // namespace

DWORD timeGetTime() {
  ManualClock& c = Clock();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.active) return static_cast<DWORD>(c.now);
  }
  return RealMilliseconds();
}

DWORD GetTickCount() { return timeGetTime(); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = 1;
  caps->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) { return period >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT timeEndPeriod(UINT period) { return period >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

void Sleep(DWORD milliseconds) {
  ManualClock& c = Clock();
  {
    std::unique_lock<std::mutex> guard(c.lock);
    if (c.active) {
      if (milliseconds == 0) {
        guard.unlock();
        std::this_thread::yield();
        return;
      }
      std::uint64_t until = c.now + milliseconds;
      if (c.auto_advance || (c.driver != 0 && c.driver == GetCurrentThreadId())) {
        c.now = until;
        c.advanced.notify_all();
        return;
      }
      const DWORD key = GetCurrentThreadId();
      while (c.active && c.now < until) {
        c.waiters[key] = c.now;
        c.advanced.wait(guard);
      }
      c.waiters.erase(key);
      if (c.active) return;
    }
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform {
void UseManualClock(DWORD start_ms) {
  ManualClock& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  c.active = true;
  c.auto_advance = false;
  c.driver = 0;
  g_driver = 0;
  c.now = start_ms;
  c.advanced.notify_all();
}

void UseAutoAdvanceClock(DWORD start_ms) {
  ManualClock& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  c.active = true;
  c.auto_advance = true;
  c.driver = 0;
  g_driver = 0;
  c.now = start_ms;
  c.advanced.notify_all();
}

void AdvanceManualClock(DWORD milliseconds) {
  ManualClock& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  c.now += milliseconds;
  c.advanced.notify_all();
}

void SetManualClockDriverThread(DWORD thread_id) {
  ManualClock& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  c.driver = thread_id;
  g_driver = thread_id;
}

bool IsManualClockDriverThread() {
  const DWORD driver = g_driver.load();
  return driver != 0 && driver == GetCurrentThreadId();
}

bool MoveClockForHolder(DWORD holder) {
  if (!IsManualClockDriverThread()) return false;
  ManualClock& c = Clock();
  // Never waits for the clock's lock: its holder may free memory under it, which enters the
  // allocator's lock, perhaps the very lock the caller waits for. A busy clock is looked at
  // again on the caller's next try.
  std::unique_lock<std::mutex> guard(c.lock, std::try_to_lock);
  if (!guard.owns_lock()) return false;
  if (!c.active || c.driver == 0 || c.driver != GetCurrentThreadId() || c.waiters.count(holder) == 0) return false;
  c.now += 1;
  c.advanced.notify_all();
  return true;
}

void UseRealClock() {
  ManualClock& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  c.active = false;
  c.auto_advance = false;
  c.driver = 0;
  g_driver = 0;
  c.advanced.notify_all();
}

bool IsManualClock() {
  ManualClock& c = Clock();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.active;
}

DWORD ReadWorkClock() {
  ManualClock& c = Clock();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    // A fixed-step run's clock is driven by the game window's frames.
    if (c.active && c.driver == 0) return static_cast<DWORD>(c.now);
  }
  return RealMilliseconds();
}

bool WaitOnClock(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 const std::function<bool()>& ready, DWORD milliseconds) {
  if (ready()) return true;
  if (milliseconds == 0) return false;
  if (milliseconds == INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  ManualClock& c = Clock();
  std::uint64_t deadline = 0;
  bool manual = false;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    manual = c.active;
    deadline = c.now + milliseconds;
  }
  if (!manual) return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
  // On the manual clock the deadline moves only when a test advances it: look at the
  // clock between short real-time waits on the object.
  ClockWaiter waiter(c);
  for (;;) {
    if (ready()) return true;
    {
      std::lock_guard<std::mutex> guard(c.lock);
      if (!c.active) break;
      if (c.now >= deadline) return ready();
      c.waiters[waiter.key] = c.now;
    }
    cv.wait_for(lock, std::chrono::milliseconds(1));
  }
  // The clock went back to real time while waiting: finish on the real clock.
  return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

namespace {
// Polls (real time, about five seconds at most) until `settled` holds under the clock's lock.
bool WaitSettled(const std::function<bool(const ManualClock&)>& settled) {
  ManualClock& c = Clock();
  for (int i = 0; i < 20000; ++i) {
    {
      std::lock_guard<std::mutex> guard(c.lock);
      if (settled(c)) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return false;
}
}  // namespace

bool SettleManualClock(int waiters) {
  return WaitSettled([waiters](const ManualClock& c) {
    int settled = 0;
    for (const auto& w : c.waiters) {
      if (w.second == c.now) ++settled;
    }
    return settled >= waiters;
  });
}

bool SettleManualClockThread(DWORD thread_id) {
  return WaitSettled([thread_id](const ManualClock& c) {
    auto it = c.waiters.find(thread_id);
    return it != c.waiters.end() && it->second == c.now;
  });
}

void AdvanceManualClockSettled(DWORD milliseconds, int waiters) {
  for (DWORD i = 0; i < milliseconds; ++i) {
    AdvanceManualClock(1);
    SettleManualClock(waiters);
  }
}

void AdvanceManualClockSettledThread(DWORD milliseconds, DWORD thread_id) {
  for (DWORD i = 0; i < milliseconds; ++i) {
    AdvanceManualClock(1);
    SettleManualClockThread(thread_id);
  }
}

namespace {
BackendKind g_forced_kind;
bool g_forced = false;

// The kind TAMSEL_BACKEND names, or none.
std::optional<BackendKind> AskedKind() {
  static const std::optional<BackendKind> asked = []() -> std::optional<BackendKind> {
    const char* env = std::getenv("TAMSEL_BACKEND");
    if (env != nullptr && std::string(env) == "headless") return BackendKind::kHeadless;
    if (env != nullptr && std::string(env) == "sdl") return BackendKind::kSdl;
    return std::nullopt;
  }();
  return asked;
}
}  // namespace

BackendKind GetBackendKind() {
  if (g_forced) return g_forced_kind;
  static const BackendKind chosen = [] {
    if (std::optional<BackendKind> asked = AskedKind()) return *asked;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool has_display = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
    return has_display ? BackendKind::kSdl : BackendKind::kHeadless;
  }();
  return chosen;
}

bool IsBackendKindAsked() { return g_forced || AskedKind().has_value(); }

void SetBackendKindForTest(BackendKind kind) {
  g_forced_kind = kind;
  g_forced = true;
}
}  // namespace platform
