// A first byte of 0 reads the input as a whole save slot; any other puts the strings and
// integers of a cleared slot before it, so that the input reaches the talk part and the scene
// stack.
#include <vector>

#include "fuzz_record.h"
#include "talk/game_data.h"

using LumoGameSDK4th::GameLibrary::CGameData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGameData first, second;
  static const std::vector<uint8_t> prefix = [] {
    CGameData cleared;
    std::vector<uint8_t> all = StoreRecord(cleared);
    return std::vector<uint8_t>(all.begin(), all.begin() + kGameDataBlocksSize);
  }();
  if (size == 0) return 0;
  if (data[0] == 0) {
    CheckRecord(first, second, data + 1, size - 1);
    return 0;
  }
  std::vector<uint8_t> input = prefix;
  input.insert(input.end(), data + 1, data + size);
  CheckRecord(first, second, input.data(), input.size());
  return 0;
}
