// The private temporary folder of one fuzzing process: made at start-up in the temporary
// directory (or in /dev/shm, which keeps the many small writes in memory), removed again when
// the process ends normally (its time or run limit reached). A crash keeps it for a look.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/path_translation.h"

namespace fuzz {

class FuzzFolder {
 public:
  // Makes the folder; aborts when there is none to be had (the target cannot run).
  static void Make(const char* tag, bool in_memory) {
    std::string made;
    if (in_memory) made = Try("/dev/shm", tag);
    if (made.empty()) made = Try(std::filesystem::temp_directory_path().string(), tag);
    if (made.empty() || !platform::HostPathToWindows(made, &Windows())) std::abort();
    Host() = made;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Host(), ec);
    });
  }
  static std::string& Host() {
    static std::string host;
    return host;
  }
  static std::string& Windows() {
    static std::string windows;
    return windows;
  }

 private:
  static std::string Try(const std::string& parent, const char* tag) {
    std::string pattern = parent + "/tamsel-fuzz-" + tag + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
};

// Writes the input as a host file; aborts when it cannot (the run would test nothing).
inline void WriteHostFile(const std::string& host, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(host.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzz
