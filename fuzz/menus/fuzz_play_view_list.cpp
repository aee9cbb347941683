// The replay list's reader on any text.
#include <cstddef>
#include <cstdint>

#include "game/menus/play_view_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPlayViewList list;
  list.Parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  for (int g = -1; g <= CPlayViewList::kGroups; ++g) {
    const int n = list.GetCount(g);
    for (int i = 0; i < n; ++i) {
      // Each index below the count that GetCount gives must have an entry, and this holds for the
      // groups -1 and kGroups too.
      if (list.GetEntry(g, i) == nullptr) __builtin_trap();
    }
  }
  return 0;
}
