// A saved record read from arbitrary bytes (the unpacked content of its file), stored, read
// back and stored again: the second store must give the bytes of the first.
#pragma once

#include <cstdint>
#include <vector>

#include "files/archive.h"
#include "talk/game_data.h"

template <class Record>
std::vector<uint8_t> StoreRecord(Record& record) {
  LumoGameSDK4th::Base::File::CArchive archive(true);
  record.Serialize(archive);
  return archive.GetBuffer();
}

template <class Record>
void LoadRecord(Record& record, const uint8_t* data, size_t size) {
  LumoGameSDK4th::Base::File::CArchive archive(false);
  archive.GetBuffer().assign(data, data + size);
  archive.SetStoring(false);
  record.Serialize(archive);
}

// `first` and `second` are reused between inputs: a load replaces every field.
template <class Record>
void CheckRecord(Record& first, Record& second, const uint8_t* data, size_t size) {
  LoadRecord(first, data, size);
  std::vector<uint8_t> stored = StoreRecord(first);
  LoadRecord(second, stored.data(), stored.size());
  if (StoreRecord(second) != stored) __builtin_trap();
}

// The bytes a cleared save slot stores before its talk part: the saved mark, the caption and
// the four blocks of script strings and integers, each empty string or integer four bytes.
constexpr size_t kGameDataBlocksSize =
    1 + 4 +
    4 * (LumoGameSDK4th::GameLibrary::CGameData::kScenarioStringCount +
         LumoGameSDK4th::GameLibrary::CGameData::kSystemStringCount) +
    4 * (LumoGameSDK4th::GameLibrary::CGameData::kScenarioIntCount +
         LumoGameSDK4th::GameLibrary::CGameData::kSystemIntCount);
