#include "fuzz_record.h"
#include "talk/talk_manager_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LumoGameSDK4th::GameLibrary::TalkManagerData first, second;
  CheckRecord(first, second, data, size);
  // AddLog keeps within any capacity a file gives.
  first.messages.AddLog(first.messages.current);
  if (first.messages.logCapacity <= 0 && !first.messages.log.empty()) __builtin_trap();
  return 0;
}
