// Timed waits of kernel objects on the injectable clock.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/kernel/win_types.h"

namespace platform {
// Waits on cv (lock held) until ready() holds or the milliseconds have passed on the
// program's clock (INFINITE: no limit). Returns ready() at the end.
bool WaitOnClock(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 const std::function<bool()>& ready, DWORD milliseconds);
// The thread that advances the manual clock (the fixed-step frame loop): a Sleep on it would
// wait for itself, so it moves the clock by its length at once instead. 0: none.
void SetManualClockDriver(DWORD thread_id);
}  // namespace platform
