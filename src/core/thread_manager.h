// The registry of every running SDK thread: the program ends by stopping and waiting for
// all of them.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "core/event.h"
#include "core/thread.h"

namespace LumoGameSDK4th::Base::Thread {

class IThreadManager {
 public:
  // Asks every thread to stop and waits until none is left but the caller. Once per run:
  // a second call returns false at once.
  virtual bool StopAll() = 0;
  virtual void WaitAll() = 0;
  virtual void Add(IThread* thread) = 0;
  virtual void Remove(IThread* thread) = 0;
  virtual ~IThreadManager() = default;
};

class CThreadManager : public IThreadManager {
 public:
  CThreadManager();
  static CThreadManager* GetInstance();

  bool StopAll() override;
  void WaitAll() override;
  void Add(IThread* thread) override;
  void Remove(IThread* thread) override;
  std::size_t GetCount();

 private:
  std::vector<IThread*> threads_;
  CEvent stop_all_changed_;
  CEvent wait_all_changed_;
  CCriticalSection list_section_;
  bool stop_all_started_ = false;
  CCriticalSection flag_section_;
};

}  // namespace LumoGameSDK4th::Base::Thread
