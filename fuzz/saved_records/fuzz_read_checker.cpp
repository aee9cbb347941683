/*
 * Round-trips arbitrary bytes through the script read checker, with new objects each time.
 */
#include "fuzz_record.h"
#include "talk/script_read_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LumoGameSDK4th::GameLibrary::CScriptReadChecker first, second;
  CheckRecord(first, second, data, size);
  return 0;
}
