// The worker-thread base of every SDK thread: 1 MB stack, a start handshake, a stop event
// the body sleeps on, and registration with the thread manager while it runs.
#pragma once

#include <atomic>

#include "core/critical_section.h"
#include "core/event.h"
#include "core/function_callback.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Thread {

class IThread {
 public:
  virtual void ThreadProc() = 0;
  // priority 0: none. True once the new thread has started.
  virtual bool Start(int priority) = 0;
  virtual void Stop() = 0;
  virtual void RequestStop() = 0;
  virtual DWORD Suspend() = 0;
  virtual DWORD Resume() = 0;
  virtual bool IsRunning() = 0;
  virtual int GetPriority() = 0;
  virtual bool SetPriority(int priority) = 0;
  virtual DWORD GetThreadId() = 0;
  virtual DWORD WaitStop(DWORD milliseconds) = 0;
  virtual ~IThread() = default;
};

class CThread : public IThread {
 public:
  static constexpr SIZE_T kStackSize = 1048576;
  static constexpr DWORD kNoThread = 0xFFFFFFFFu;

  CThread() = default;
  // Does not stop the thread: owners call Stop first.
  ~CThread() override = default;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  void ThreadProc() override {}
  bool Start(int priority = 0) override;
  void Stop() override;
  void RequestStop() override;
  DWORD Suspend() override;
  DWORD Resume() override;
  bool IsRunning() override { return running_.load(); }
  int GetPriority() override;
  bool SetPriority(int priority) override;
  DWORD GetThreadId() override { return thread_id_.load(); }
  // The body's sleep: waits on the stop event only when called by the thread itself.
  DWORD WaitStop(DWORD milliseconds) override;

  virtual void OnStop() {}
  // Makes the callable (owned from here on) the body and starts.
  virtual bool StartCallback(Template::function_callback* callable, int priority = 0);
  virtual void SetCallback(Template::function_callback* callable);

 private:
  static DWORD Entry(LPVOID self);

  HANDLE handle_ = nullptr;
  std::atomic<DWORD> thread_id_{kNoThread};
  std::atomic<bool> running_{false};
  CEvent started_;
  CEventManual stop_;
  Template::function_callback_obj<> callback_;
  Template::function_callback_obj<> body_;  // the body of the current run
  CCriticalSection section_;
};

}  // namespace LumoGameSDK4th::Base::Thread
