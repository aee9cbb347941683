// The picture gallery's list ("cfg\cg_view.ini") as the configuration reads it.
#include "fuzz_config_lists.h"

// Called by libFuzzer once per input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteConfigList("cg-list", "cg_view.ini", data, size);
  LumoGameSDK4th::GameLibrary::CConfigData config;
  const int groups = config.GetCgGroupNum();
  // Runs from -1 up to the group count itself, so the lookups also get one index on either side of
  // the range: with 2 groups, g is -1, 0, 1 and 2.
  for (int g = -1; g <= groups; ++g) {
    const int n = config.GetCgCountInGroup(g);
    for (int i = -1; i <= n; ++i) {
      const auto* set = config.GetCgEntry(g, i);
      if (set == nullptr) continue;
      for (const auto& picture : set->pictures) {
        config.SetCgSeen(picture.file2);
        (void)config.GetCgSeenMark(picture.key);
      }
    }
  }
  return 0;
}
