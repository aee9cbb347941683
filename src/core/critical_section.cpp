/*
 * A recursive critical section that counts its entries, and a scoped lock over it. The lock enters
 * on construction and keeps its own count, so callers can Leave and Enter by hand and the
 * destructor gives back only what is still held.
 */
#include "core/critical_section.h"

#include "core/debug_print.h"

namespace LumoGameSDK4th::Base::Thread {

using Auxiliary::DebugPrint;

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&section_); }

CCriticalSection::~CCriticalSection() {
  if (enter_count_ > 0) {
    DebugPrint("CCriticalSection::~CCriticalSection() Leave()されていないまま解放されようとしている。");
    while (enter_count_ > 0) {
      --enter_count_;
      LeaveCriticalSection(&section_);
    }
  }
  DeleteCriticalSection(&section_);
}

void CCriticalSection::Enter() {
  EnterCriticalSection(&section_);
  ++enter_count_;
}

void CCriticalSection::Leave() {
  // The count is read outside the section: a Leave without Enter must not unlock a
  // section another thread holds.
  if (enter_count_ == 0) {
    DebugPrint("CCriticalSection::Leave() Enter()されていないのにLeave()が呼び出された。");
    return;
  }
  // Counted down before unlocking, because afterwards another thread may already be changing the
  // count in Enter.
  --enter_count_;
  LeaveCriticalSection(&section_);
}

CCriticalLock::CCriticalLock(ICriticalSection* section) : section_(section) {
  if (section_ == nullptr) DebugPrint("CCriticalLock::CCriticalLock() 無効なクリティカルセクションが渡された。");
  Enter();
}

// Entries are counted even for a null section, so Enter and Leave still pair up while locking
// nothing.
void CCriticalLock::Enter() {
  if (section_ != nullptr) section_->Enter();
  ++enter_count_;
}

void CCriticalLock::Leave() {
  if (enter_count_ == 0) {
    DebugPrint("CCriticalLock::Leave() Enter()されていないのにLeaveが呼び出された。");
    return;
  }
  --enter_count_;
  if (section_ != nullptr) section_->Leave();
}

CCriticalLock::~CCriticalLock() {
  while (enter_count_ > 0) Leave();
}

}  // namespace LumoGameSDK4th::Base::Thread
