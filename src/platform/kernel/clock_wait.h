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

// The thread that advances the manual clock by its frames (0: none): its own Sleep moves the
// clock by the time asked instead of waiting for an advance only it could make. A new clock
// forgets it.
void SetManualClockDriverThread(DWORD thread_id);

// Whether the calling thread is that driver; reads no clock, so any lock may ask it.
bool IsManualClockDriverThread();

// Called by a thread waiting to enter a lock held by `holder`: when the caller drives the
// manual clock and the holder waits on that clock, moves the clock by 1 ms (as real time would
// while the caller waits) and returns true; otherwise changes nothing.
bool MoveClockForHolder(DWORD holder);
}  // namespace platform
