#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/threads.h"

namespace {

constexpr SIZE_T kDefaultStack = 1048576;

std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id = 0;
thread_local DWORD t_last_error = 0;
std::atomic<int> g_fail_create{0};

DWORD NewThreadId() {
  for (;;) {
    DWORD id = g_next_thread_id.fetch_add(1);
    if (id != 0 && id != 0xFFFFFFFFu) return id;
  }
}

struct ThreadState {
  std::mutex lock;
  std::condition_variable changed;
  bool gate_open = false;
  bool finished = false;
  DWORD exit_code = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  pid_t tid = 0;  // the kernel's id, once the thread runs
  DWORD id = 0;
  LPTHREAD_START_ROUTINE procedure = nullptr;
  LPVOID argument = nullptr;
};

void ApplyPriority(pid_t tid, int priority) {
  // Only a lowering is asked of the OS; a raise needs privileges the game does not have.
  if (tid == 0 || priority >= THREAD_PRIORITY_NORMAL) return;
  int nice_value = priority <= THREAD_PRIORITY_IDLE ? 19 : -priority * 5;
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_value);
}

// A wait on a thread returns once the system thread has gone, not only its procedure: a
// program that goes on to exit must not still have the thread tearing itself down (the leak
// checker at exit stops every thread, and one half torn down crashes it).
class ThreadObject : public platform::KernelObject {
 public:
  ThreadObject(std::shared_ptr<ThreadState> state, pthread_t thread) : state_(std::move(state)), thread_(thread) {}
  // The last handle has gone, so no wait runs now. A thread that still runs ends on its own.
  ~ThreadObject() override {
    if (joined_) return;
    std::unique_lock<std::mutex> guard(state_->lock);
    const bool finished = state_->finished;
    guard.unlock();
    if (finished) {
      pthread_join(thread_, nullptr);
    } else {
      pthread_detach(thread_);
    }
  }
  bool IsWaitable() const override { return true; }
  DWORD Wait(DWORD milliseconds) override {
    {
      std::unique_lock<std::mutex> guard(state_->lock);
      if (!platform::WaitOnClock(guard, state_->changed, [&] { return state_->finished; }, milliseconds)) {
        return WAIT_TIMEOUT;
      }
    }
    // Past its procedure the thread only releases its state and leaves: a short wait.
    std::lock_guard<std::mutex> guard(join_lock_);
    if (!joined_) {
      pthread_join(thread_, nullptr);
      joined_ = true;
    }
    return WAIT_OBJECT_0;
  }
  ThreadState& State() { return *state_; }

 private:
  std::shared_ptr<ThreadState> state_;
  pthread_t thread_;
  std::mutex join_lock_;
  bool joined_ = false;
};

void* ThreadEntry(void* raw) {
  // The thread owns one reference to its state until it has signalled its end.
  std::shared_ptr<ThreadState> state(*static_cast<std::shared_ptr<ThreadState>*>(raw));
  delete static_cast<std::shared_ptr<ThreadState>*>(raw);
  t_thread_id = state->id;
  {
    std::unique_lock<std::mutex> guard(state->lock);
    state->tid = static_cast<pid_t>(syscall(SYS_gettid));
    ApplyPriority(state->tid, state->priority);
    state->changed.wait(guard, [&] { return state->gate_open; });
  }
  DWORD code = state->procedure(state->argument);
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->exit_code = code;
    state->finished = true;
    state->changed.notify_all();
  }
  return nullptr;
}

ThreadObject* LookupThread(HANDLE handle) { return platform::LookupHandleAs<ThreadObject>(handle); }

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE procedure, LPVOID argument,
                    DWORD flags, LPDWORD thread_id) {
  int fail = g_fail_create.load();
  while (fail > 0 && !g_fail_create.compare_exchange_weak(fail, fail - 1)) {
  }
  if (fail > 0 || procedure == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto state = std::make_shared<ThreadState>();
  state->procedure = procedure;
  state->argument = argument;
  state->gate_open = (flags & CREATE_SUSPENDED) == 0;
  state->id = NewThreadId();

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_size == 0 ? kDefaultStack : stack_size);
  auto* handoff = new std::shared_ptr<ThreadState>(state);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, ThreadEntry, handoff);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete handoff;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = state->id;
  return platform::RegisterHandle(new ThreadObject(state, thread));
}

DWORD ResumeThread(HANDLE handle) {
  ThreadObject* thread = LookupThread(handle);
  if (thread == nullptr) return static_cast<DWORD>(-1);
  ThreadState& s = thread->State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.gate_open) return 0;
  s.gate_open = true;
  s.changed.notify_all();
  return 1;
}

DWORD SuspendThread(HANDLE) { return static_cast<DWORD>(-1); }

BOOL SetThreadPriority(HANDLE handle, int priority) {
  ThreadObject* thread = LookupThread(handle);
  if (thread == nullptr) return FALSE;
  ThreadState& s = thread->State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.priority = priority;
  if (!s.finished) ApplyPriority(s.tid, priority);
  return TRUE;
}

int GetThreadPriority(HANDLE handle) {
  ThreadObject* thread = LookupThread(handle);
  if (thread == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
  ThreadState& s = thread->State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.priority;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exit_code) {
  ThreadObject* thread = LookupThread(handle);
  if (thread == nullptr || exit_code == nullptr) return FALSE;
  ThreadState& s = thread->State();
  std::lock_guard<std::mutex> guard(s.lock);
  *exit_code = s.finished ? s.exit_code : 259u;  // STILL_ACTIVE
  return TRUE;
}

DWORD GetCurrentThreadId() {
  if (t_thread_id == 0) t_thread_id = NewThreadId();
  return t_thread_id;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

namespace platform {
void FailNextCreateThread(int count) { g_fail_create = count; }
}  // namespace platform
