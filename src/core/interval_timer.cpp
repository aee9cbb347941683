/*
 * Runs registered callbacks on one worker thread, started by the constructor. The public
 * operations only append to pending_ or mark entries under section_, then set wake_; while the
 * thread runs, it alone merges the lists and deletes dead entries. Each pass calls what is due
 * with the lock released, then sleeps on wake_ for 50 ms, or 1 ms when a call is near.
 */
#include "core/interval_timer.h"

namespace LumoGameSDK4th::Base::Timer {

using Thread::CCriticalLock;

CIntervalTimer::CIntervalTimer() {
  // The members are already built here, so the thread may use them at once. SetPriority needs the
  // handle that Start stores.
  Start(0);
  SetPriority(THREAD_PRIORITY_HIGHEST);
}

CIntervalTimer::~CIntervalTimer() {
  RemoveAll();
  // The thread may be inside a callback with the lock released and counts the call on its
  // entry when it returns: the entries go only once the thread has ended.
  Stop();
  for (Entry* e : active_) delete e;
  for (Entry* e : pending_) delete e;
}

DWORD CIntervalTimer::Add(Template::function_callback* callable, DWORD delay, DWORD period, DWORD count) {
  if (callable == nullptr) return 0;
  return Add(Template::function_callback_obj<>(callable), delay, period, count);
}

DWORD CIntervalTimer::Add(const Template::function_callback_obj<>& callback, DWORD delay, DWORD period, DWORD count) {
  if (callback.empty()) return 0;
  CCriticalLock lock(section_);
  ++last_id_;
  // The counter starts at 1, so the first entry gets id 2.
  if (last_id_ == 0xFFFFFFFEu) last_id_ = 1;  // ids are never 0
  auto* e = new Entry;
  e->id = last_id_;
  e->callback = callback;
  e->delay = delay;
  e->period = period;
  e->count = count;
  e->last = timeGetTime();
  pending_.push_back(e);
  wake_.Set();
  return e->id;
}

// Only marks the entry, since the thread may be inside its callback with the lock released. A call
// in progress is not waited for; WaitRemoved does that.
void CIntervalTimer::Remove(DWORD id) {
  CCriticalLock lock(section_);
  for (auto* list : {&active_, &pending_}) {
    for (Entry* e : *list) {
      if (e->id == id) {
        e->alive = false;
        break;
      }
    }
  }
  wake_.Set();
}

void CIntervalTimer::RemoveAll() {
  CCriticalLock lock(section_);
  for (Entry* e : active_) e->alive = false;
  for (Entry* e : pending_) e->alive = false;
  wake_.Set();
}

void CIntervalTimer::Pause(DWORD id) {
  CCriticalLock lock(section_);
  DWORD now = timeGetTime();
  for (auto* list : {&active_, &pending_}) {
    for (Entry* e : *list) {
      if (e->id == id && !e->paused) {
        e->paused = true;
        e->pause_start = now;
        break;
      }
    }
  }
  wake_.Set();
}

void CIntervalTimer::Resume(DWORD id) {
  CCriticalLock lock(section_);
  DWORD now = timeGetTime();
  for (auto* list : {&active_, &pending_}) {
    for (Entry* e : *list) {
      if (e->id == id && e->paused) {
        e->paused = false;
        // With last = 1000, a pause at 1030 and a resume at 1500, last becomes 1470: the 30 ms
        // already elapsed still count.
        e->last += now - e->pause_start;  // the next call keeps its distance from the last
      }
    }
  }
  wake_.Set();
}

void CIntervalTimer::WaitRemoved(DWORD id) {
  CCriticalLock lock(section_);
  auto present = [&] {
    for (auto* list : {&active_, &pending_}) {
      for (Entry* e : *list) {
        if (e->id == id) return true;
      }
    }
    return false;
  };
  while (present()) {
    // The thread needs section_ to merge the entry away, so the lock is given up around the sleep.
    lock.Leave();
    Sleep(0);
    lock.Enter();
  }
}

std::size_t CIntervalTimer::GetEntryCount() {
  CCriticalLock lock(section_);
  return active_.size() + pending_.size();
}

// Runs on the timer thread with section_ held. Live pending entries go behind the active ones,
// which keeps registration order.
void CIntervalTimer::Merge() {
  std::vector<Entry*> kept;
  for (Entry* e : active_) {
    if (e->alive) {
      kept.push_back(e);
    } else {
      delete e;
    }
  }
  for (Entry* e : pending_) {
    if (e->alive) {
      kept.push_back(e);
    } else {
      delete e;
    }
  }
  active_.swap(kept);
  pending_.clear();
}

void CIntervalTimer::ThreadProc() {
  while (IsRunning()) {
    DWORD wait = kIdlePass;
    CCriticalLock lock(section_);
    Merge();
    // Entries are only appended to the pending list or marked during the pass, so the
    // active list stays as it is while callbacks run without the lock.
    for (std::size_t i = 0; i < active_.size(); ++i) {
      Entry* e = active_[i];
      if (e->paused || !e->alive) continue;
      DWORD now = timeGetTime();
      // Unsigned subtraction gives the right distance even when the millisecond clock wraps to 0.
      DWORD elapsed = now - e->last;
      DWORD due = e->fired == 0 ? e->delay : e->period;
      if (elapsed < due) {
        // With wait at 50, a call due in 30 ms shortens it to 1; one due in 80 ms leaves it.
        if (due - elapsed <= wait) wait = 1;
        continue;
      }
      // Set before the call, so a period is measured from start to start and includes the
      // callback's own time.
      e->last = now;
      Template::function_callback_obj<> callback = e->callback;
      lock.Leave();
      callback();
      lock.Enter();
      ++e->fired;
      if (e->count != 0 && e->fired == e->count) {
        Remove(e->id);
      } else {
        // Signed, because a slow callback makes it negative: period 100 with 130 ms spent gives
        // -30, so wait becomes 1.
        long long next = static_cast<long long>(e->period) - static_cast<long long>(static_cast<DWORD>(timeGetTime() - e->last));
        if (next <= static_cast<long long>(wait)) wait = 1;
      }
    }
    Merge();
    lock.Leave();
    // A Set made after the unlock stays signalled until this wait takes it, so no change is slept
    // through.
    wake_.Wait(wait);
  }
}

}  // namespace LumoGameSDK4th::Base::Timer
