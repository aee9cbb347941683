// Events: CEvent resets itself when a wait takes the signal; CEventManual stays signalled.
#pragma once

#include "core/critical_section.h"
#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Thread {

class IEvent {
 public:
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // milliseconds: INFINITE (-1) for no limit. The WaitForSingleObject result.
  virtual DWORD Wait(DWORD milliseconds) = 0;
  virtual bool IsSet() = 0;
  virtual ~IEvent() = default;
  virtual HANDLE GetHandle() = 0;
};

class CEvent : public IEvent {
 public:
  CEvent() : CEvent(false) {}
  ~CEvent() override;
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set() override;
  void Reset() override;
  DWORD Wait(DWORD milliseconds) override;
  // Whether Set was the last of Set and Reset (a wait that takes the signal leaves it).
  bool IsSet() override;
  HANDLE GetHandle() override { return handle_; }
  virtual bool Create();
  virtual void Close();

 protected:
  explicit CEvent(bool manual);
  bool CreateKind(bool manual);

 private:
  HANDLE handle_ = nullptr;
  bool set_ = false;
  CCriticalSection section_;
};

class CEventManual : public CEvent {
 public:
  CEventManual() : CEvent(true) {}
  bool Create() override;
};

}  // namespace LumoGameSDK4th::Base::Thread
