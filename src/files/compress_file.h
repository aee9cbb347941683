// Members of .pak archives, unpacked whole into memory at Load and read from there.
#pragma once

#include <cstdint>
#include <string>

#include "files/file.h"
#include "files/zip.h"

namespace LumoGameSDK4th::Base::File {

class CCompressFileBase : public IFile {
 public:
  ~CCompressFileBase() override;
  // Archives are read-only: both refuse with a debug line.
  bool Create(const char* path, bool truncate) override;
  uint32_t Write(const void* buffer, uint32_t size, uint32_t count) override;

  bool Load(const char* path) override;
  void Close() override;
  uint32_t Read(void* buffer, uint32_t size, uint32_t count) override;
  uint32_t GetSize() override;
  // The position is not clamped; reads use only bytes within the image.
  bool Seek(int32_t offset, int origin) override;
  uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

 protected:
  virtual bool _Load(const char* path) = 0;
  virtual void _Release();

  // Reads the packed block at offset from an open archive and unpacks it as the member's
  // image. who names the caller in the allocation-failure line.
  bool LoadPackedBlock(CNormalFile& archive, uint32_t offset, uint32_t length, const char* who, const char* path);

 private:
  uint8_t* start_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  CZip zip_;
};

// A member of the directory archive of one of the folders above the path.
class CZipArchiveFile : public CCompressFileBase {
 public:
  ~CZipArchiveFile() override;
  // The innermost existing archive above an absolute path and the member's name inside it.
  static bool FindArchive(const std::string& absolute_path, std::string* archive, std::string* inner_name);

 protected:
  bool _Load(const char* path) override;
};

// The one file packed alone beside where it would lie.
class CZipSingleFile : public CCompressFileBase {
 public:
  ~CZipSingleFile() override;
  // True when the one-file archive for the path exists, has its magic and names the file.
  static bool Exists(const char* path);
  // folder + "\" + base name + each extension byte as a signed decimal + ".pak".
  static std::string ArchiveName(const char* path);

 protected:
  bool _Load(const char* path) override;
};

}  // namespace LumoGameSDK4th::Base::File
