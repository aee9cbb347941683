// The registry in which restorable surfaces enter themselves when they are created. Nothing
// walks it; it records which restorable surfaces exist, in the order they were added.
#pragma once

#include <cstddef>
#include <vector>

#include "core/critical_section.h"
#include "core/singleton.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class ISurface;

class CSurfaceManager {
 public:
  static CSurfaceManager* GetInstance();

  // Appends a registration.
  void Add(HWND owner, ISurface* surface);
  // Erases the first registration of the surface; an absent surface is ignored.
  void Remove(ISurface* surface);

  std::size_t GetCount();
  bool IsRegistered(ISurface* surface);

  virtual ~CSurfaceManager();

 private:
  template <class T>
  friend T* Thread::GetSingleton();
  CSurfaceManager() = default;
  CSurfaceManager(const CSurfaceManager&) = delete;
  CSurfaceManager& operator=(const CSurfaceManager&) = delete;

  struct Registration {
    HWND owner;
    ISurface* surface;
  };
  Thread::CCriticalSection lock_;
  std::vector<Registration> list_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
