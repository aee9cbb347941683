// Lists inside saved records: a 32-bit count, then the entries. Counts come from files, so a
// loading list ends as soon as the next entry could not fit in the bytes left: a corrupt count
// gives the whole entries there are, never millions of empty ones.
#pragma once

#include <cstdint>
#include <vector>

#include "files/archive.h"

namespace LumoGameSDK4th::GameLibrary {

using Base::File::IArchive;
using Base::File::ISerialize;

inline uint64_t ArchiveBytesLeft(const IArchive& archive) {
  uint64_t size = archive.GetBuffer().size();
  return size > archive.GetCursor() ? size - archive.GetCursor() : 0;
}

enum class CountForm { kUnsigned, kSigned };  // signed: a count of 0 or less is an empty list

// `transfer` moves one entry either way; min_size is the fewest bytes an entry is stored in.
template <class T, class Transfer>
void TransferList(IArchive& archive, std::vector<T>& list, uint32_t min_size, CountForm form, Transfer transfer) {
  if (archive.IsStoring()) {
    unsigned int count = static_cast<unsigned int>(list.size());
    archive.Transfer(count);
    for (T& entry : list) transfer(entry);
    return;
  }
  list.clear();
  unsigned int count = 0;
  archive.Transfer(count);
  if (form == CountForm::kSigned && static_cast<int32_t>(count) <= 0) return;
  for (unsigned int i = 0; i < count && ArchiveBytesLeft(archive) >= min_size; ++i) {
    list.emplace_back();
    transfer(list.back());
  }
}

// Fixed blocks of values, stored back to back.
template <class T, size_t N>
void TransferArray(IArchive& archive, T (&values)[N]) {
  for (T& v : values) archive.Transfer(v);
}

// Blocks of a record reached by index, as the script natives do: outside the block a read
// gives the empty value and a write does nothing (false).
template <class T>
T ReadBlock(const std::vector<T>& block, int index) {
  return index >= 0 && static_cast<size_t>(index) < block.size() ? block[index] : T();
}

template <class T>
bool WriteBlock(std::vector<T>& block, int index, const T& value) {
  if (index < 0 || static_cast<size_t>(index) >= block.size()) return false;
  block[index] = value;
  return true;
}

}  // namespace LumoGameSDK4th::GameLibrary
