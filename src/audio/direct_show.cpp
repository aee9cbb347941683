/*
 * Keeps one entry per window, each holding a counted COM initialisation that its destructor gives
 * back if it was obtained. The manager owns the entries until it is destroyed, and its lock covers
 * both lookup and insertion, so two threads cannot register one window twice.
 */
#include "audio/direct_show.h"

#include "core/com_initialize.h"
#include "core/singleton.h"

namespace LumoGameSDK4th::Base::Multimedia {

CDirectShow::CDirectShow(HWND window) : window_(window), com_initialised_(Thread::CountedCoInitialize()) {}

CDirectShow::~CDirectShow() {
  if (com_initialised_) Thread::CountedCoUninitialize();
}

CDirectShowManager* CDirectShowManager::GetInstance() { return Thread::GetSingleton<CDirectShowManager>(); }

CDirectShowManager::~CDirectShowManager() {
  for (CDirectShow* entry : entries_) delete entry;
  entries_.clear();
}

bool CDirectShowManager::Initialize(HWND window) {
  Thread::CCriticalLock lock(lock_);
  for (CDirectShow* entry : entries_)
    if (entry->GetWindow() == window) return true;
  entries_.push_back(new CDirectShow(window));
  return true;
}

CDirectShow* CDirectShowManager::Find(HWND window) {
  Thread::CCriticalLock lock(lock_);
  for (CDirectShow* entry : entries_)
    if (entry->GetWindow() == window) return entry;
  return nullptr;
}

}  // namespace LumoGameSDK4th::Base::Multimedia
