// The music room's list ("cfg\sound_view.ini") as the configuration reads it.
#include "fuzz_config_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteConfigList("sound-list", "sound_view.ini", data, size);
  LumoGameSDK4th::GameLibrary::CConfigData config;
  const int n = static_cast<int>(config.GetSoundEntries().size());
  // With n entries, i runs from -1 to n, so the lookups also get the index before the first entry
  // and the one after the last.
  for (int i = -1; i <= n; ++i) {
    const std::string file = config.GetSoundFileName(i);
    (void)config.GetSoundCaption(i);
    config.SetSoundHeard(file);
  }
  (void)config.IsNoSoundHeard();
  return 0;
}
