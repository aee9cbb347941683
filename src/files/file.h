// The file facade: every reader and writer of a file goes through CFile. Loading hides where
// the bytes come from (a loose file, a one-file .pak, a member of a directory .pak); creating
// always writes a loose file.
#pragma once

#include <cstdint>

#include "files/file_win32.h"

namespace LumoGameSDK4th::Base::File {

class IFile {
 public:
  virtual bool Create(const char* path, bool truncate) = 0;
  virtual bool Load(const char* path) = 0;
  virtual void Close() = 0;
  // The number of whole elements read; a partial last element is copied but not counted.
  virtual uint32_t Read(void* buffer, uint32_t size, uint32_t count) = 0;
  // All count elements or 0.
  virtual uint32_t Write(const void* buffer, uint32_t size, uint32_t count) = 0;
  virtual uint32_t GetSize() = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end.
  virtual bool Seek(int32_t offset, int origin) = 0;
  virtual uint32_t Tell() = 0;
  virtual void Rewind() = 0;
  virtual bool IsOpen() = 0;
  virtual ~IFile() = default;
};

// A loose file on disk.
class CNormalFile : public IFile {
 public:
  bool Create(const char* path, bool truncate) override;
  bool Load(const char* path) override;
  void Close() override;
  uint32_t Read(void* buffer, uint32_t size, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t size, uint32_t count) override;
  uint32_t GetSize() override;
  bool Seek(int32_t offset, int origin) override;
  uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

 private:
  CFileWin32 file_;
};

// Holds the implementation chosen for the current file.
class CFileImpl : public IFile {
 public:
  ~CFileImpl() override;
  bool Create(const char* path, bool truncate) override;
  bool Load(const char* path) override;
  void Close() override;
  uint32_t Read(void* buffer, uint32_t size, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t size, uint32_t count) override;
  uint32_t GetSize() override;
  bool Seek(int32_t offset, int origin) override;
  uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

 private:
  void _SelectImplementation(const char* absolute_path);

  IFile* inner_ = nullptr;
};

class CFile : public IFile {
 public:
  CFile() = default;
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  bool Create(const char* path, bool truncate) override;
  // Loose file, else the one-file .pak, else a directory .pak above it.
  bool Load(const char* path) override;
  void Close() override;
  uint32_t Read(void* buffer, uint32_t size, uint32_t count) override;
  uint32_t Write(const void* buffer, uint32_t size, uint32_t count) override;
  uint32_t GetSize() override;
  bool Seek(int32_t offset, int origin) override;
  uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

 private:
  CFileImpl* impl_ = nullptr;
};

}  // namespace LumoGameSDK4th::Base::File
