// Which command ids of each compiled script the player has already seen, kept as ranges per
// script file and stored game-wide beside the configuration.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "talk/archive_list.h"

namespace LumoGameSDK4th::GameLibrary {

class CScriptReadChecker {
 public:
  // The largest read.sav unpacks to; a larger one is refused before it is unpacked.
  static constexpr uint32_t kMaxFileSize = 16u << 20;
  struct Range {
    uint32_t from = 0;  // inclusive, from <= to
    uint32_t to = 0;
  };
  struct FileRecord {
    std::string name;  // as first given
    std::string key;   // the name with "/" for "\", which is how names are matched
    std::vector<Range> ranges;  // in order of creation
  };

  CScriptReadChecker() = default;
  virtual ~CScriptReadChecker() = default;

  void Add(const std::string& file, uint32_t id);
  bool IsRead(uint32_t id, const std::string& file) const;
  void Clear() { files_.clear(); }
  // Clear, then read; false when the file cannot be opened (the record stays empty).
  bool Load(const std::string& path);
  // The same, with why it failed; a record cut short keeps its whole entries and is damaged
  // (`unpacked` then true, as for a whole one).
  Base::File::ArchiveLoadResult LoadChecked(const std::string& path, bool* unpacked = nullptr);
  // False, with nothing written, also when the record would exceed kMaxFileSize.
  bool Save(const std::string& path);
  void Serialize(IArchive& archive);

  const std::vector<FileRecord>& GetFiles() const { return files_; }

 private:
  FileRecord* Find(const std::string& key);
  const FileRecord* Find(const std::string& key) const;

  std::vector<FileRecord> files_;  // in order of first use
};

}  // namespace LumoGameSDK4th::GameLibrary
