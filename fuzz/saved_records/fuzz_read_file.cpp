// "\save\read.sav" as the whole file (packed and scrambled, or anything else), read as the
// configuration reads it; what it read is saved and must read back alike.
#include <fstream>
#include <string>

#include "files/archive.h"
#include "fuzz_folder.h"
#include "fuzz_record.h"
#include "talk/script_read_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using LumoGameSDK4th::Base::File::ArchiveLoadResult;
  using LumoGameSDK4th::GameLibrary::CScriptReadChecker;
  static const bool made = [] {
    fuzz::FuzzFolder::Make("read", true);
    return true;
  }();
  (void)made;
  {
    std::ofstream out(fuzz::FuzzFolder::Host() + "/read.sav", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CScriptReadChecker first, second;
  bool unpacked = false;
  first.LoadChecked(fuzz::FuzzFolder::Windows() + "\\read.sav", &unpacked);
  if (!unpacked) return 0;
  const std::string again = fuzz::FuzzFolder::Windows() + "\\again.sav";
  if (!first.Save(again)) return 0;  // larger than a read.sav may be
  if (second.LoadChecked(again) != ArchiveLoadResult::kLoaded) __builtin_trap();
  if (StoreRecord(second) != StoreRecord(first)) __builtin_trap();
  return 0;
}
