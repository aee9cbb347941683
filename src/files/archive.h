// Serialisation of records: a record writes its fields into a byte archive in a fixed order,
// and reads them back in the same order through the same Serialize. The archive is saved as
// one packed block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::File {

class IArchive;

class ISerialize {
 public:
  virtual void Serialize(IArchive& archive) = 0;
  virtual ~ISerialize() = default;
};

// Every fixed-width value is stored as its little-endian bytes. Reading past the end gives
// zeros (strings: empty) and consumes nothing.
class IArchive {
 public:
  virtual void Clear() = 0;
  virtual bool Load(const char* path) = 0;
  virtual bool Save(const char* path) = 0;
  virtual void SetStoring(bool storing) = 0;
  virtual bool IsStoring() const = 0;
  virtual bool IsLoading() const = 0;
  // 4-byte length, then the bytes without terminator; a loaded string ends at its first NUL.
  virtual void Transfer(std::string& value) = 0;
  virtual void Transfer(GUID& value) = 0;
  virtual void Transfer(double& value) = 0;
  virtual void Transfer(long long& value) = 0;
  virtual void Transfer(unsigned long long& value) = 0;
  virtual void Transfer(long& value) = 0;
  virtual void Transfer(bool& value) = 0;
  virtual void Transfer(unsigned int& value) = 0;
  virtual void Transfer(char& value) = 0;
  virtual void Transfer(short& value) = 0;
  virtual void Transfer(int& value) = 0;
  virtual void Transfer(unsigned long& value) = 0;
  virtual void Transfer(float& value) = 0;
  virtual void Transfer(wchar_t& value) = 0;
  virtual void Transfer(char32_t& value) = 0;
  virtual void Transfer(unsigned short& value) = 0;
  virtual void Transfer(unsigned char& value) = 0;
  virtual void Transfer(signed char& value) = 0;
  virtual void Transfer(char16_t& value) = 0;
  virtual void Transfer(ISerialize& object) = 0;
  // 4-byte length, then the other archive's buffer.
  virtual void Transfer(IArchive& other) = 0;
  virtual void TransferBytes(void* buffer, uint32_t n) = 0;
  virtual void Assign(const IArchive& other) = 0;
  virtual std::vector<uint8_t>& GetBuffer() = 0;
  virtual const std::vector<uint8_t>& GetBuffer() const = 0;
  virtual uint32_t GetCursor() const = 0;
  virtual ~IArchive() = default;
};

// Why a load of a record's file ended as it did.
enum class ArchiveLoadResult {
  kLoaded,
  kMissing,     // no such file: a first start or a slot never saved
  kUnreadable,  // there, but it could not be read (no permission, a folder, an I/O error)
  kDamaged,     // read, but it does not unpack
  kTooLarge,    // it would unpack past the largest size its record can have
};
const char* DescribeArchiveLoad(ArchiveLoadResult result);

class CArchive : public IArchive {
 public:
  explicit CArchive(bool storing);

  void Clear() override;
  // Reads a loose file (never an archive member) and unpacks it; false leaves it empty.
  bool Load(const char* path) override;
  // The same with the largest unpacked size the record can have, checked before anything is
  // unpacked, and the reason of a failure.
  ArchiveLoadResult LoadChecked(const char* path, uint32_t max_size);
  // Packs and writes the file through a temporary file renamed into place, so a failed save
  // leaves the previous file as it was.
  bool Save(const char* path) override;
  void SetStoring(bool storing) override;
  bool IsStoring() const override { return storing_; }
  bool IsLoading() const override { return !storing_; }

  void Transfer(std::string& value) override;
  void Transfer(GUID& value) override { Fixed(value); }
  void Transfer(double& value) override { Fixed(value); }
  void Transfer(long long& value) override { Fixed(value); }
  void Transfer(unsigned long long& value) override { Fixed(value); }
  void Transfer(long& value) override { Fixed(value); }
  void Transfer(bool& value) override;
  void Transfer(unsigned int& value) override { Fixed(value); }
  void Transfer(char& value) override { Fixed(value); }
  void Transfer(short& value) override { Fixed(value); }
  void Transfer(int& value) override { Fixed(value); }
  void Transfer(unsigned long& value) override { Fixed(value); }
  void Transfer(float& value) override { Fixed(value); }
  void Transfer(wchar_t& value) override { Fixed(value); }
  void Transfer(char32_t& value) override { Fixed(value); }
  void Transfer(unsigned short& value) override { Fixed(value); }
  void Transfer(unsigned char& value) override { Fixed(value); }
  void Transfer(signed char& value) override { Fixed(value); }
  void Transfer(char16_t& value) override { Fixed(value); }
  void Transfer(ISerialize& object) override { object.Serialize(*this); }
  void Transfer(IArchive& other) override;
  void TransferBytes(void* buffer, uint32_t n) override;
  void Assign(const IArchive& other) override;
  std::vector<uint8_t>& GetBuffer() override { return buffer_; }
  const std::vector<uint8_t>& GetBuffer() const override { return buffer_; }
  uint32_t GetCursor() const override { return cursor_; }

 private:
  template <class T>
  void Fixed(T& value) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8 || sizeof(T) == 16);
    TransferBytes(&value, sizeof(T));  // the host is little-endian, as the files are
  }

  bool storing_ = true;
  std::vector<uint8_t> buffer_;
  uint32_t cursor_ = 0;
};

}  // namespace LumoGameSDK4th::Base::File
