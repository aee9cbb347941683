/*
 * Checks that a configuration read from arbitrary bytes survives storing and reloading.
 */
#include "fuzz_record.h"
#include "talk/config_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LumoGameSDK4th::GameLibrary::CConfigData first, second;
  CheckRecord(first, second, data, size);
  return 0;
}
