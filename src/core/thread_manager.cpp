/*
 * Tracks threads in one locked list and lets a caller stop them or wait for them to go. Add and
 * Remove signal both events after changing the list; StopAll and WaitAll each sleep on their own
 * event and then look at the list again.
 */
#include "core/thread_manager.h"

#include <algorithm>

namespace LumoGameSDK4th::Base::Thread {

CThreadManager::CThreadManager() {
  stop_all_changed_.Reset();
  wait_all_changed_.Reset();
}

// Never destroyed: a thread may end while the process's statics are being destroyed (the
// interval timer of a singleton application), and it reports its end here.
CThreadManager* CThreadManager::GetInstance() {
  static CThreadManager* const instance = new CThreadManager;
  return instance;
}

void CThreadManager::Add(IThread* thread) {
  CCriticalLock lock(list_section_);
  threads_.push_back(thread);
  stop_all_changed_.Set();
  wait_all_changed_.Set();
}

void CThreadManager::Remove(IThread* thread) {
  CCriticalLock lock(list_section_);
  auto it = std::find(threads_.begin(), threads_.end(), thread);
  if (it != threads_.end()) threads_.erase(it);
  stop_all_changed_.Set();
  wait_all_changed_.Set();
}

bool CThreadManager::StopAll() {
  {
    CCriticalLock flag(flag_section_);
    if (stop_all_started_) return false;
    stop_all_started_ = true;
  }
  CCriticalLock lock(list_section_);
  for (;;) {
    if (threads_.empty()) break;
    // A registered caller cannot wait for its own end, so being the last one left counts as done.
    if (threads_.size() == 1 && threads_.front()->GetThreadId() == GetCurrentThreadId()) break;
    // Repeated on each pass, so a thread added during the wait is asked too.
    for (IThread* thread : threads_) thread->RequestStop();
    // Remove needs this lock, so waiting while holding it would never end.
    lock.Leave();
    stop_all_changed_.Wait(INFINITE);
    lock.Enter();
  }
  return true;
}

void CThreadManager::WaitAll() {
  CCriticalLock lock(list_section_);
  // The caller is not exempt as it is in StopAll: a registered thread calling this would wait for
  // itself.
  while (!threads_.empty()) {
    lock.Leave();
    wait_all_changed_.Wait(INFINITE);
    lock.Enter();
  }
}

std::size_t CThreadManager::GetCount() {
  CCriticalLock lock(list_section_);
  return threads_.size();
}

}  // namespace LumoGameSDK4th::Base::Thread
