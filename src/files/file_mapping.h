// A named shared-memory block and the cross-process lock that guards it. Its owner (the
// script-tool link) creates the mapping, maps the view and enters the lock itself; this
// object releases all three.
#pragma once

#include <string>

#include "core/mutex.h"
#include "platform/kernel/shm.h"

namespace LumoGameSDK4th::Base::File {

class CFileMapping {
 public:
  CFileMapping() = default;
  ~CFileMapping();
  CFileMapping(const CFileMapping&) = delete;
  CFileMapping& operator=(const CFileMapping&) = delete;

  void SetMapping(const std::string& name, HANDLE mapping) {
    name_ = name;
    mapping_ = mapping;
  }
  void SetView(void* view) { view_ = view; }
  const std::string& GetName() const { return name_; }
  HANDLE GetMapping() const { return mapping_; }
  void* GetView() const { return view_; }
  Thread::CMutexSection& GetMutexSection() { return mutex_section_; }

  // Unmaps the view and leaves the lock (releasing and closing its mutex).
  void Unmap();
  // Unmaps, closes the mapping and forgets the name.
  void Close();

 private:
  std::string name_;
  HANDLE mapping_ = nullptr;
  void* view_ = nullptr;
  Thread::CMutexSection mutex_section_;
};

}  // namespace LumoGameSDK4th::Base::File
