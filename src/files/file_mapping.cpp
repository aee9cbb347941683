/*
 * Releases a shared-memory block in a fixed order: the view first, then the lock, and on Close the
 * mapping handle last.
 */
#include "files/file_mapping.h"

namespace LumoGameSDK4th::Base::File {

CFileMapping::~CFileMapping() { Close(); }

void CFileMapping::Unmap() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
  view_ = nullptr;
  mutex_section_.Leave();
}

void CFileMapping::Close() {
  Unmap();
  if (mapping_ != nullptr) CloseHandle(mapping_);
  mapping_ = nullptr;
  name_.clear();
}

}  // namespace LumoGameSDK4th::Base::File
