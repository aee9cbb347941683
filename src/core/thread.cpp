#include "core/thread.h"

#include "core/thread_manager.h"

namespace LumoGameSDK4th::Base::Thread {

namespace {
// The thread object whose body runs on this thread. Stop forgets the id before it waits, so
// the id cannot tell a body that asks WaitStop after a stop request from another thread.
thread_local const CThread* t_running_body = nullptr;
}  // namespace

bool CThread::Start(int priority) {
  CCriticalLock lock(section_);
  Stop();
  started_.Reset();
  stop_.Reset();
  running_ = true;
  // The run keeps its own reference to the body: replacing the body while it runs must not
  // delete the callable under it.
  body_ = callback_;
  DWORD id = 0;
  // Always through the start gate: the id is stored before the body can ask for it.
  HANDLE handle = CreateThread(nullptr, kStackSize, &CThread::Entry, this, CREATE_SUSPENDED, &id);
  if (handle == nullptr) {
    thread_id_ = 0;
    running_ = false;  // no thread runs; the owner may start it again
    return false;
  }
  handle_ = handle;
  thread_id_ = id;
  if (priority != 0) SetPriority(priority);
  ResumeThread(handle_);
  started_.Wait(INFINITE);
  return true;
}

void CThread::Stop() {
  CCriticalLock lock(section_);
  RequestStop();
  if (handle_ == nullptr || ::GetCurrentThreadId() == thread_id_.load()) return;
  HANDLE handle = handle_;
  handle_ = nullptr;
  thread_id_ = kNoThread;
  lock.Leave();
  WaitForSingleObject(handle, INFINITE);
  lock.Enter();
  CloseHandle(handle);
}

void CThread::RequestStop() {
  running_ = false;
  stop_.Set();
  OnStop();
}

DWORD CThread::Suspend() {
  CCriticalLock lock(section_);
  return handle_ != nullptr ? SuspendThread(handle_) : 0;
}

DWORD CThread::Resume() {
  CCriticalLock lock(section_);
  return handle_ != nullptr ? ResumeThread(handle_) : 0;
}

int CThread::GetPriority() {
  CCriticalLock lock(section_);
  return handle_ != nullptr ? GetThreadPriority(handle_) : 0;
}

bool CThread::SetPriority(int priority) {
  CCriticalLock lock(section_);
  return handle_ != nullptr && SetThreadPriority(handle_, priority) != FALSE;
}

DWORD CThread::WaitStop(DWORD milliseconds) {
  if (milliseconds == 0 || t_running_body != this) return WAIT_TIMEOUT;
  return stop_.Wait(milliseconds);
}

bool CThread::StartCallback(Template::function_callback* callable, int priority) {
  CCriticalLock lock(section_);
  callback_ = Template::function_callback_obj<>(callable);
  return Start(priority);
}

void CThread::SetCallback(Template::function_callback* callable) {
  CCriticalLock lock(section_);
  callback_ = Template::function_callback_obj<>(callable);
}

DWORD CThread::Entry(LPVOID raw) {
  auto* self = static_cast<CThread*>(raw);
  IThreadManager* manager = CThreadManager::GetInstance();
  manager->Add(self);
  t_running_body = self;
  self->started_.Set();
  if (!self->body_.empty()) {
    self->body_();
  } else {
    self->ThreadProc();
  }
  t_running_body = nullptr;
  self->RequestStop();
  manager->Remove(self);
  return 0;
}

}  // namespace LumoGameSDK4th::Base::Thread
