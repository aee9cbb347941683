/*
 * Runs a background loop over a request list. AddRequest appends under section_ and sets wake_;
 * the thread loads one pending file per pass under the same section and waits on wake_ when
 * nothing is left. The event stays set while work is pending.
 */
#include "files/file_pool.h"

#include <atomic>

#include "app/app_base.h"
#include "core/singleton.h"
#include "platform/kernel/threads.h"

namespace LumoGameSDK4th::Base::File {

using Thread::CCriticalLock;

namespace {
std::atomic<void (*)()> g_before_reset{nullptr};
}  // namespace

CFilePool::CFilePool() : creator_thread_(GetCurrentThreadId()) {
  wake_.Reset();
  Start(THREAD_PRIORITY_LOWEST);
}

CFilePool::~CFilePool() {
  {
    CCriticalLock lock(section_);
    // ThreadProc tests IsRunning and resets wake_ under this section, so the stop request cannot
    // fall between the two.
    RequestStop();
  }
  DropRequests();
  Stop();
}

CFilePool* CFilePool::GetInstance() { return Thread::GetSingleton<CFilePool>(); }

CFilePool* GetFilePool() { return CFilePool::GetInstance(); }

void CFilePool::SetBeforeResetHookForTest(void (*hook)()) { g_before_reset = hook; }

bool CFilePool::AddRequest(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  CCriticalLock lock(section_);
  for (const Request& r : requests_)
    if (r.name == name) return true;
  Request r;
  r.name = name;
  r.file = std::make_unique<CFileImpl>();
  requests_.push_back(std::move(r));
  // Set while the section is held, so the thread's reset cannot wipe out the signal for a request
  // it has not seen.
  wake_.Set();
  return true;
}

void CFilePool::DropRequests() {
  // A load runs inside the section, so this waits for the current one to finish.
  CCriticalLock lock(section_);
  for (Request& r : requests_) r.file->Close();
  requests_.clear();
}

std::vector<CFilePool::RequestState> CFilePool::GetRequests() {
  CCriticalLock lock(section_);
  std::vector<RequestState> out;
  for (Request& r : requests_) out.push_back(RequestState{r.name, r.loaded, r.file->IsOpen()});
  return out;
}

void CFilePool::OnStop() { wake_.Set(); }

void CFilePool::ThreadProc() {
  AppFrame::AttachCurrentThreadToApp(creator_thread_);
  while (IsRunning()) {
    {
      CCriticalLock lock(section_);
      for (Request& r : requests_) {
        if (r.loaded) continue;
        r.file->Load(r.name.c_str());  // a file that cannot be loaded is not retried
        r.loaded = true;
        break;
      }
      bool pending = false;
      for (const Request& r : requests_) pending |= !r.loaded;
      if (!pending && IsRunning()) {
        if (auto hook = g_before_reset.load()) hook();
        wake_.Reset();
      }
    }
    // A stop that came between the test above and the reset would be lost in the wait.
    if (!IsRunning()) break;
    // Returns at once while requests are pending, since the event is manual and is reset only when
    // none are.
    wake_.Wait(INFINITE);
    if (!IsRunning()) break;
    Sleep(5);
  }
}

}  // namespace LumoGameSDK4th::Base::File
