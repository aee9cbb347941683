// Loads files ahead of need on a low-priority thread, one per pass, and keeps them until the
// requests are dropped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/critical_section.h"
#include "core/event.h"
#include "core/thread.h"
#include "files/file.h"

namespace LumoGameSDK4th::Base::File {

class CFilePool : public Thread::CThread {
 public:
  struct Request {
    std::string name;
    bool loaded = false;
    std::unique_ptr<CFileImpl> file;
  };

  CFilePool();
  ~CFilePool() override;
  static CFilePool* GetInstance();

  // False for an empty name; true otherwise, also when the name is queued already.
  bool AddRequest(const char* name);
  void DropRequests();

  // For tests: the requests (name, loaded, open) in order.
  struct RequestState {
    std::string name;
    bool loaded;
    bool open;
  };
  std::vector<RequestState> GetRequests();
  // For tests: called by the pool thread after it decided nothing is pending and before it
  // resets its wake-up event.
  static void SetBeforeResetHookForTest(void (*hook)());

 protected:
  void ThreadProc() override;
  void OnStop() override;

 private:
  std::vector<Request> requests_;
  Thread::CCriticalSection section_;
  Thread::CEventManual wake_;
  DWORD creator_thread_;
};

CFilePool* GetFilePool();

}  // namespace LumoGameSDK4th::Base::File
