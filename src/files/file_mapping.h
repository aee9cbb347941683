// A named shared-memory block. Its owner (the script-tool link) creates the mapping and maps
// the view itself and hands both over; this object releases them.
#pragma once

#include <string>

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

  // Unmaps the view.
  void Unmap();
  // Unmaps, closes the mapping and forgets the name.
  void Close();

 private:
  std::string name_;
  HANDLE mapping_ = nullptr;
  void* view_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::File
