// Helpers of the talk tests: scripts from their text form, expected bytes written field by
// field, and a per-user data folder inside a fresh current folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../files/temp_folder.h"
#include "adv_script_text.h"
#include "files/archive.h"
#include "platform/kernel/system.h"

// A source written as u8"..." (UTF-8 whatever the narrow literals are compiled to).
inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The bytes of a saved record, unpacked as the record's reader sees them.
inline std::vector<uint8_t> Unpacked(const std::string& path) {
  LumoGameSDK4th::Base::File::CArchive archive(false);
  EXPECT_TRUE(archive.Load(path.c_str())) << path;
  return archive.GetBuffer();
}

inline std::vector<uint8_t> CompileScript(const std::string& source) {
  std::vector<uint8_t> out;
  std::string errors;
  EXPECT_TRUE(advtext::Compile(source, "test.adv", &out, &errors)) << errors;
  return out;
}

// Little-endian fields, appended in the order a layout gives them.
class ByteWriter {
 public:
  ByteWriter& U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteWriter& I32(int64_t v) { return Raw(static_cast<uint32_t>(v), 4); }
  ByteWriter& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return Raw(v, 4);
  }
  ByteWriter& F64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return Raw(v, 8);
  }
  ByteWriter& Str(const std::string& s) {
    I32(static_cast<int64_t>(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& Repeat(int n, int64_t v) {
    for (int i = 0; i < n; ++i) I32(v);
    return *this;
  }
  ByteWriter& EmptyStrings(int n) { return Repeat(n, 0); }
  ByteWriter& Bytes(const std::vector<uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  ByteWriter& Raw(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// A fresh current folder whose "data" folder stands in for the application-data folder, so
// the per-user files go to data/Tamsel/save/.
class UserDataFolder : public TempFolder {
 public:
  UserDataFolder() { platform::SetAppDataFolderForTest(Win("data").c_str()); }
  ~UserDataFolder() { platform::SetAppDataFolderForTest(nullptr); }
  std::string SaveFile(const std::string& name) const { return "data/Tamsel/save/" + name; }
};
