// A fresh folder that is the current folder for one test, and helpers to fill it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/path_translation.h"

// The current folder belongs to the whole process, so objects must end in the reverse order of
// their creation: each destructor goes back to the folder its constructor found.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique name over the six X characters, so this has to be a writable
    // array, not a pointer to a literal.
    char tmpl[] = "/tmp/tamsel-files-XXXXXX";
    const char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr);
    host_ = made != nullptr ? made : "/tmp";
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(host_);
  }
  ~TempFolder() {
    // The process leaves the folder before deleting it. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(host_, ec);
  }
  // A copy would delete the same folder a second time.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& host() const { return host_; }
  // The program's absolute form of a path below the folder ("a/b" or "a\\b" -> "C:\tmp\...\a\b").
  std::string Win(const std::string& relative) const {
    std::string out;
    EXPECT_TRUE(platform::HostFolderToWindows(host_, &out));
    out += '\\';
    for (char c : relative) out += c == '/' ? '\\' : c;
    return out;
  }
  // Takes "/" as separator, because a backslash is an ordinary name character for the host. Parent
  // folders are made as needed, and an existing file is replaced.
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path p = std::filesystem::path(host_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const std::string& relative, const std::string& text) const {
    Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A missing file gives an empty vector, just like an empty file; Exists tells them apart.
  std::vector<uint8_t> ReadBytes(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(host_) / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(host_) / relative);
  }

 private:
  std::string host_;
  std::filesystem::path old_;
};

// Copies by the string's length, so NUL bytes inside a std::string survive, while a literal ends
// at its first NUL.
inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
