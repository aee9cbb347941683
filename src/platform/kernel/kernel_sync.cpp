#include "platform/kernel/kernel.h"

#include <errno.h>
#include <time.h>

#include "platform/kernel/clock_wait.h"

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  section->owner = 0;
  section->depth = 0;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }

namespace {
void Entered(LPCRITICAL_SECTION section) {
  if (section->depth++ == 0) section->owner = GetCurrentThreadId();
}
}  // namespace

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  // Every thread but a fixed-step clock's driver blocks: the thread sanitizer sees the lock
  // order only through blocking locks (it counts timed and try locks as tries).
  if (!platform::IsManualClockDriverThread()) {
    pthread_mutex_lock(&section->mutex);
    Entered(section);
    return;
  }
  if (pthread_mutex_trylock(&section->mutex) != 0) {
    // The driver may wait here for a holder that itself waits on the clock (a sound's volume
    // ramp under the sound's lock): only the driver moves it, so while both wait the clock runs
    // on as real time would. Waits for any other holder leave the clock alone.
    for (;;) {
      timespec until{};
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_nsec += 1000000;
      if (until.tv_nsec >= 1000000000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000;
      }
      const int result = pthread_mutex_timedlock(&section->mutex, &until);
      if (result == 0) break;
      if (result != ETIMEDOUT) {
        pthread_mutex_lock(&section->mutex);
        break;
      }
      platform::MoveClockForHolder(section->owner.load());
    }
  }
  Entered(section);
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // A leave by a thread that does not own the lock changes nothing (the unlock fails).
  if (section->owner.load() == GetCurrentThreadId() && --section->depth == 0) section->owner = 0;
  pthread_mutex_unlock(&section->mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (pthread_mutex_trylock(&section->mutex) != 0) return FALSE;
  Entered(section);
  return TRUE;
}
