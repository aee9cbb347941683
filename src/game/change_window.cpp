/*
 * Keeps the shared list of window-change listeners and maps window-size modes to client sizes. The
 * three notifications go through Broadcast, which holds the section while it calls the listeners
 * in the order they were added.
 */
#include "game/change_window.h"
#include "game/unit_seed.h"

#include <algorithm>
#include <mutex>

void EmptyMethod() {}

IChangeWindow::~IChangeWindow() = default;

CChangeWindowManager* CChangeWindowManager::GetInstance() {
  static CChangeWindowManager instance;
  return &instance;
}

CChangeWindowManager::~CChangeWindowManager() = default;

void CChangeWindowManager::AddListener(IChangeWindow* listener) {
  GameSdk::Thread::CCriticalLock lock(section_);
  if (broadcasting_ || listener == nullptr) return;
  // A second add is dropped, and the listener keeps its first place in the order.
  if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(listener);
}

void CChangeWindowManager::RemoveListener(IChangeWindow* listener) {
  GameSdk::Thread::CCriticalLock lock(section_);
  if (broadcasting_) return;
  auto at = std::find(listeners_.begin(), listeners_.end(), listener);
  if (at != listeners_.end()) listeners_.erase(at);
}

void CChangeWindowManager::Broadcast(void (IChangeWindow::*call)()) {
  GameSdk::Thread::CCriticalLock lock(section_);
  // Covers a listener that adds or removes from its own callback: changing the vector there would
  // invalidate this loop's iterators. Other threads wait on the section instead.
  broadcasting_ = true;
  for (IChangeWindow* listener : listeners_) (listener->*call)();
  broadcasting_ = false;
}

void CChangeWindowManager::NotifyBeforeChange() { Broadcast(&IChangeWindow::OnBeforeChangeWindow); }
void CChangeWindowManager::NotifyAfterChange() { Broadcast(&IChangeWindow::OnAfterChangeWindow); }
void CChangeWindowManager::NotifyAfterChangeLate() { Broadcast(&IChangeWindow::OnAfterChangeWindowLate); }

std::size_t CChangeWindowManager::GetListenerCount() {
  GameSdk::Thread::CCriticalLock lock(section_);
  return listeners_.size();
}

bool IsScreenLargeEnough(int width, int index, int height) {
  if (index < 0 || index >= 6) return false;
  // Both sides must fit, and an exact fit counts: a 1280x800 screen holds size 0 but not size 3.
  return width >= kWindowSizes[index].width && height >= kWindowSizes[index].height;
}

// Mode 11, for example, gives index 4, 1024x768. On false, width and height are left untouched.
bool GetWindowModeSize(int mode, int& width, int& height) {
  int index = -1;
  switch (mode) {
    case 0: index = 0; break;
    case 1: index = 1; break;
    case 2: index = 2; break;
    case 10: index = 3; break;
    case 11: index = 4; break;
    case 12: index = 5; break;
    default: return false;
  }
  width = kWindowSizes[index].width;
  height = kWindowSizes[index].height;
  return true;
}

CChangeWindowType::CChangeWindowType() { config_.Load(); }
