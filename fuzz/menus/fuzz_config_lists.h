// The configuration's list readers on any text: the input becomes one list file of a private
// folder, a fresh configuration reads it, and every entry is walked through the accessors the
// screens use.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_folder.h"
#include "talk/config_data.h"

namespace fuzz {

// Makes the folder once and writes the input as "cfg/<file>" in it.
inline void WriteConfigList(const char* tag, const char* file, const uint8_t* data, size_t size) {
  static const bool made = [tag] {
    FuzzFolder::Make(tag, true);
    if (chdir(FuzzFolder::Host().c_str()) != 0) std::abort();
    std::filesystem::create_directories("cfg");
    return true;
  }();
  (void)made;
  WriteHostFile(std::string("cfg/") + file, data, size);
}

}  // namespace fuzz
