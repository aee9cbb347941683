// COM kept initialised for each window that plays movies: one entry per window, made on
// the thread that builds the window's movie layer.
#pragma once

#include <vector>

#include "core/critical_section.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Multimedia {

class CDirectShow {
 public:
  // Initialises COM on the calling thread (counted).
  explicit CDirectShow(HWND window);
  virtual ~CDirectShow();
  CDirectShow(const CDirectShow&) = delete;
  CDirectShow& operator=(const CDirectShow&) = delete;

  HWND GetWindow() const { return window_; }

 private:
  HWND window_;
  bool com_initialised_;
};

class CDirectShowManager {
 public:
  static CDirectShowManager* GetInstance();

  CDirectShowManager() = default;
  ~CDirectShowManager();
  CDirectShowManager(const CDirectShowManager&) = delete;
  CDirectShowManager& operator=(const CDirectShowManager&) = delete;

  // Registers the window once (initialising COM for the calling thread); always true.
  bool Initialize(HWND window);
  CDirectShow* Find(HWND window);

 private:
  Thread::CCriticalSection lock_;
  std::vector<CDirectShow*> entries_;
};

}  // namespace LumoGameSDK4th::Base::Multimedia
