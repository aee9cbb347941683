#include "talk/script_read_checker.h"

#include "core/utility.h"

namespace LumoGameSDK4th::GameLibrary {

namespace {
// A file record is stored in 8 bytes at the least (an empty name, no ranges); a range in 8.
constexpr uint32_t kMinFileRecordSize = 8;
constexpr uint32_t kRangeSize = 8;

std::string KeyOf(const std::string& file) { return Base::Auxiliary::BackslashToSlash(file); }
}  // namespace

CScriptReadChecker::FileRecord* CScriptReadChecker::Find(const std::string& key) {
  for (FileRecord& f : files_)
    if (f.key == key) return &f;
  return nullptr;
}

const CScriptReadChecker::FileRecord* CScriptReadChecker::Find(const std::string& key) const {
  return const_cast<CScriptReadChecker*>(this)->Find(key);
}

void CScriptReadChecker::Add(const std::string& file, uint32_t id) {
  std::string key = KeyOf(file);
  FileRecord* record = Find(key);
  if (record == nullptr) {
    files_.push_back(FileRecord{file, key, {}});
    record = &files_.back();
  }
  std::vector<Range>& ranges = record->ranges;
  // Only the first range that holds or touches the id counts, and at most one merge follows.
  // Sums are taken in 64 bits so that the ends of the id space do not wrap.
  for (size_t r = 0; r < ranges.size(); ++r) {
    Range& grown = ranges[r];
    if (grown.from <= id && id <= grown.to) return;
    bool down = static_cast<uint64_t>(id) + 1 == grown.from;
    bool up = static_cast<uint64_t>(grown.to) + 1 == id;
    if (!down && !up) continue;
    if (down) {
      grown.from = id;
    } else {
      grown.to = id;
    }
    for (size_t x = 0; x < ranges.size(); ++x) {
      if (x == r) continue;
      Range& other = ranges[x];
      if (down && (other.to == grown.from || static_cast<uint64_t>(other.to) + 1 == grown.from)) {
        other.to = grown.to;
      } else if (up && (other.from == grown.to || static_cast<uint64_t>(grown.to) + 1 == other.from)) {
        other.from = grown.from;
      } else {
        continue;
      }
      ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(r));
      return;
    }
    return;
  }
  ranges.push_back(Range{id, id});
}

bool CScriptReadChecker::IsRead(uint32_t id, const std::string& file) const {
  const FileRecord* record = Find(KeyOf(file));
  if (record == nullptr) return false;
  for (const Range& r : record->ranges)
    if (r.from <= id && id <= r.to) return true;
  return false;
}

void CScriptReadChecker::Serialize(IArchive& archive) {
  TransferList(archive, files_, kMinFileRecordSize, CountForm::kUnsigned, [&archive](FileRecord& record) {
    archive.Transfer(record.name);
    if (archive.IsLoading()) record.key = KeyOf(record.name);
    TransferList(archive, record.ranges, kRangeSize, CountForm::kUnsigned, [&archive](Range& range) {
      archive.Transfer(range.from);
      archive.Transfer(range.to);
    });
  });
}

bool CScriptReadChecker::Load(const std::string& path) {
  bool unpacked = false;
  LoadChecked(path, &unpacked);
  return unpacked;
}

Base::File::ArchiveLoadResult CScriptReadChecker::LoadChecked(const std::string& path, bool* unpacked) {
  Clear();
  if (unpacked != nullptr) *unpacked = false;
  Base::File::CArchive archive(false);
  const Base::File::ArchiveLoadResult result = archive.LoadChecked(path.c_str(), kMaxFileSize);
  if (result != Base::File::ArchiveLoadResult::kLoaded) return result;
  if (unpacked != nullptr) *unpacked = true;
  Serialize(archive);
  // Lists end where the bytes do: what stores longer or shorter than the file was cut or padded.
  Base::File::CArchive measure(true);
  Serialize(measure);
  if (measure.GetBuffer().size() != archive.GetBuffer().size()) return Base::File::ArchiveLoadResult::kDamaged;
  return result;
}

bool CScriptReadChecker::Save(const std::string& path) {
  Base::File::CArchive archive(true);
  Serialize(archive);
  if (archive.GetBuffer().size() > kMaxFileSize) return false;
  return archive.Save(path.c_str());
}

}  // namespace LumoGameSDK4th::GameLibrary
