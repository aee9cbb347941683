// A thread that calls registered callbacks after a delay and then periodically.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "core/event.h"
#include "core/function_callback.h"
#include "core/thread.h"

namespace LumoGameSDK4th::Base::Timer {

class IIntervalTimer {
 public:
  // count: calls after which the entry removes itself (0: no limit). 0 without a callback.
  virtual DWORD Add(const Template::function_callback_obj<>& callback, DWORD delay, DWORD period, DWORD count) = 0;
  virtual void Remove(DWORD id) = 0;
  virtual void RemoveAll() = 0;
  virtual void Pause(DWORD id) = 0;
  virtual void Resume(DWORD id) = 0;
  // Returns once no entry with that id is left, so its callback will not run again. Never
  // from inside that entry's own callback.
  virtual void WaitRemoved(DWORD id) = 0;
  virtual ~IIntervalTimer() = default;
};

class CIntervalTimer : public IIntervalTimer, public Thread::CThread {
 public:
  static constexpr DWORD kIdlePass = 50;

  CIntervalTimer();
  ~CIntervalTimer() override;

  DWORD Add(const Template::function_callback_obj<>& callback, DWORD delay, DWORD period, DWORD count) override;
  // Takes ownership of the callable; null adds nothing.
  DWORD Add(Template::function_callback* callable, DWORD delay, DWORD period, DWORD count);
  void Remove(DWORD id) override;
  void RemoveAll() override;
  void Pause(DWORD id) override;
  void Resume(DWORD id) override;
  void WaitRemoved(DWORD id) override;
  // Entries not yet deleted, alive or not, in both lists.
  std::size_t GetEntryCount();

  void ThreadProc() override;
  // Wakes the thread from its wait so a stop takes effect at once (and on a manual clock).
  void OnStop() override { wake_.Set(); }
  // Hidden by IIntervalTimer's Pause and Resume otherwise.
  using Thread::CThread::Start;
  using Thread::CThread::Stop;

 private:
  struct Entry {
    bool alive = true;
    DWORD id = 0;
    Template::function_callback_obj<> callback;
    DWORD delay = 0;
    DWORD period = 0;
    DWORD count = 0;
    DWORD last = 0;
    DWORD fired = 0;
    bool paused = false;
    DWORD pause_start = 0;
  };
  void Merge();

  std::vector<Entry*> active_;
  std::vector<Entry*> pending_;
  DWORD last_id_ = 1;
  Thread::CEvent wake_;
  Thread::CCriticalSection section_;
};

}  // namespace LumoGameSDK4th::Base::Timer
