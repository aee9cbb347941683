// Thin wrappers of the platform's file and search handles.
#pragma once

#include <cstdint>

#include "platform/kernel/files.h"

namespace LumoGameSDK4th::Base::File {

// A file handle; reads and writes retry up to 10 times.
class CFileWin32 {
 public:
  CFileWin32() = default;
  ~CFileWin32();
  CFileWin32(const CFileWin32&) = delete;
  CFileWin32& operator=(const CFileWin32&) = delete;

  // Opens for reading and writing; truncate creates anew, otherwise appends (creating when missing).
  bool Create(const char* path, bool truncate);
  // Opens an existing file for reading only (sequential scan).
  bool OpenForRead(const char* path);
  // True only when all n bytes were read (or written).
  bool Read(void* buffer, uint32_t n);
  bool Write(const void* buffer, uint32_t n);
  bool Seek(int32_t offset, DWORD method);
  uint32_t Tell();
  // 0xFFFFFFFF when closed or on failure.
  uint32_t GetSize();
  bool IsOpen() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Close();

 private:
  HANDLE handle_ = nullptr;
};

// Existence test of a file or folder.
class CFindFile {
 public:
  CFindFile() = default;
  ~CFindFile();
  CFindFile(const CFindFile&) = delete;
  CFindFile& operator=(const CFindFile&) = delete;

  bool Find(const char* path);
  void Close();

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::File
