/*
 * Implements events as waitable kernel objects owned by the handle table. Setting one raises a
 * flag under the event's mutex and wakes waiters; a wait sleeps until the flag is up or its time
 * on the platform clock runs out. The flag stays up when nobody is waiting, so a set that comes
 * before the wait is not lost.
 */
#include <condition_variable>
#include <mutex>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/threads.h"

namespace {

class EventObject : public platform::KernelObject {
 public:
  EventObject(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}
  bool IsWaitable() const override { return true; }
  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> guard(lock_);
    if (!platform::WaitOnClock(guard, changed_, [&] { return signalled_; }, milliseconds)) return WAIT_TIMEOUT;
    if (!manual_) signalled_ = false;  // an auto-reset event releases exactly one wait
    return WAIT_OBJECT_0;
  }
  void Set() {
    std::lock_guard<std::mutex> guard(lock_);
    // A flag, not a count: two sets before a wait let one auto-reset wait through.
    signalled_ = true;
    if (manual_) {
      changed_.notify_all();
    } else {
      changed_.notify_one();
    }
  }
  void Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    signalled_ = false;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool manual_;
  bool signalled_;
};

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR) {
  return platform::RegisterHandle(new EventObject(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE handle) {
  auto* event = platform::LookupHandleAs<EventObject>(handle);
  if (event == nullptr) return FALSE;
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto* event = platform::LookupHandleAs<EventObject>(handle);
  if (event == nullptr) return FALSE;
  event->Reset();
  return TRUE;
}
