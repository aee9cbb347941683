/*
 * Finds one member of a .pak archive, unpacks it whole into memory and serves reads from that
 * image. Load in the base closes the old member, lets the derived _Load locate the new one, then
 * rewinds. Both _Load versions check the archive's header, unmask the block's offset and length
 * with a key made from the stored name, and hand them to LoadPackedBlock. That fills zip_ and sets
 * start_ and size_ from it; the archive file is closed again when _Load returns.
 */
#include "files/compress_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/debug_print.h"
#include "files/pak_format.h"
#include "files/path_parts.h"

namespace LumoGameSDK4th::Base::File {

using Auxiliary::DebugPrint;

namespace {

// One line per damaged archive and run, naming the archive: every member read from it fails
// the same way, and the member's own failure line names only the member.
void ReportDamagedArchive(const std::string& archive, const char* member, const char* what) {
  static std::mutex lock;
  static std::set<std::string> reported;
  {
    // The lock covers the set alone; the debug line is printed after it is released.
    std::lock_guard<std::mutex> hold(lock);
    if (!reported.insert(archive).second) return;
  }
  DebugPrint("アーカイブが壊れています <%s> : %s [%s]", archive.c_str(), what, member != nullptr ? member : "");
}

}  // namespace

// Inside a base destructor the virtual _Release resolves to the base version, so an override in a
// derived class would not run here.
CCompressFileBase::~CCompressFileBase() { Close(); }

bool CCompressFileBase::Create(const char* path, bool truncate) {
  Close();
  DebugPrint("CCompressFileBase::Create() 圧縮ファイルの作成には対応していません。");
  return false;
}

uint32_t CCompressFileBase::Write(const void* buffer, uint32_t size, uint32_t count) {
  DebugPrint("CCompressFileBase::Write() 圧縮ファイル書き出しには対応していません。");
  return 0;
}

// The old image is dropped before the search, so a failed load leaves the object closed rather
// than showing the previous member.
bool CCompressFileBase::Load(const char* path) {
  Close();
  bool ok = _Load(path);
  Rewind();
  return ok;
}

void CCompressFileBase::Close() {
  _Release();
  start_ = nullptr;
  size_ = 0;
  position_ = 0;
}

void CCompressFileBase::_Release() { zip_.Clear(); }

uint32_t CCompressFileBase::Read(void* buffer, uint32_t size, uint32_t count) {
  // Seek may leave position_ beyond size_; this test also keeps the subtraction below from
  // wrapping.
  if (size == 0 || count == 0 || start_ == nullptr || position_ >= size_) return 0;
  uint64_t want = static_cast<uint64_t>(size) * count;  // no 32-bit wrap
  uint32_t left = size_ - position_;
  if (want <= left) {
    FastMemoryCopy(buffer, start_ + position_, static_cast<size_t>(want));
    position_ += static_cast<uint32_t>(want);
    return count;
  }
  // Short read: with a 10-byte image at position 4, two elements of 4 bytes want 8 but 6 are left,
  // so 6 are copied and 6 / 4 = 1 is returned.
  FastMemoryCopy(buffer, start_ + position_, left);
  position_ = size_;
  return left / size;
}

uint32_t CCompressFileBase::GetSize() { return size_; }

// Negative offsets rely on unsigned wrap-around: from position 10, origin 1 and offset -4 give 6.
// Landing before the start gives a huge position, which Read treats as past the end.
bool CCompressFileBase::Seek(int32_t offset, int origin) {
  if (start_ == nullptr) return false;
  switch (origin) {
    case 0: position_ = static_cast<uint32_t>(offset); break;
    case 1: position_ += static_cast<uint32_t>(offset); break;
    case 2: position_ = size_ + static_cast<uint32_t>(offset); break;
    default: return false;
  }
  return true;
}

uint32_t CCompressFileBase::Tell() { return position_; }

void CCompressFileBase::Rewind() { position_ = 0; }

bool CCompressFileBase::IsOpen() { return start_ != nullptr; }

bool CCompressFileBase::LoadPackedBlock(CNormalFile& archive, uint32_t offset, uint32_t length, const char* who,
                                        const char* path) {
  // Offsets and lengths come from the file: the block must lie wholly inside it.
  uint32_t file_size = archive.GetSize();
  // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap and pass.
  if (length < pak::kMinBlockSize || static_cast<uint64_t>(offset) + length > file_size) return false;
  // Seek takes a signed offset; anything above 0x7FFFFFFF would turn negative.
  if (offset > 0x7FFFFFFFu || !archive.Seek(static_cast<int32_t>(offset), 0)) return false;
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 8));
  if (block == nullptr) {
    DebugPrint("%s メモリ割り当てに失敗！[%s][src_size:%dbyte]", who, path, static_cast<int>(length));
    return false;
  }
  bool ok = archive.Read(block, 1, length) == length;
  if (ok) {
    zip_.SetCompressedData(block, length);
    ok = zip_.Uncompress();
  }
  std::free(block);
  if (!ok) {
    zip_.Clear();
    return false;
  }
  start_ = zip_.GetData();
  size_ = zip_.GetSize();
  position_ = 0;
  return true;
}

CZipArchiveFile::~CZipArchiveFile() = default;

// Climbs from the innermost folder outwards. For C:\g\data\img\a.png it tries C:\g\data\img.pak,
// then C:\g\data.pak; a hit on the latter gives the inner name img\a.png. Gives up once the
// directory part equals the path it was taken from.
bool CZipArchiveFile::FindArchive(const std::string& absolute_path, std::string* archive,
                                  std::string* inner_name) {
  std::string candidate = absolute_path;
  for (;;) {
    std::string dir = detail::GetDirectoryPart(candidate);
    if (dir == candidate) return false;
    std::string name = dir + ".pak";
    CFindFile find;
    if (find.Find(name.c_str())) {
      *archive = name;
      // The path relative to the archive's folder, without the separating "\".
      size_t skip = name.size() - 3;
      *inner_name = absolute_path.size() > skip ? absolute_path.substr(skip) : std::string();
      return true;
    }
    candidate = name;
  }
}

bool CZipArchiveFile::_Load(const char* path) {
  std::string archive_name, inner;
  // Finding no archive is an ordinary miss, not damage. The nearest archive is also the last one
  // tried: when it lacks the member, outer archives are not searched.
  if (!FindArchive(path, &archive_name, &inner)) return false;
  CNormalFile archive;
  if (!archive.Load(archive_name.c_str())) return false;

  std::string wanted = detail::ToLowerAscii(detail::RemoveDoubleBackslash(detail::SlashToBackslash(inner)));
  // Stored names are lower-cased for the comparison but keep their separators, so both forms are
  // needed.
  std::string wanted_slash = detail::BackslashToSlash(wanted);

  auto damaged = [&](const char* what) {
    ReportDamagedArchive(archive_name, path, what);
    return false;
  };
  uint8_t header[pak::kHeaderSize];
  if (archive.Read(header, 1, sizeof(header)) != sizeof(header)) return damaged("ヘッダが短い");
  if (std::memcmp(header, pak::kDirectoryMagic, pak::kMagicSize) != 0) return damaged("識別子が違う");
  uint32_t dir_size = pak::ReadU32(header + pak::kMagicSize);
  uint32_t file_size = archive.GetSize();
  // Subtracting avoids a sum that could wrap, and the check comes before the allocation, so a
  // corrupt size cannot ask for more than the file holds.
  if (file_size < pak::kHeaderSize || dir_size > file_size - pak::kHeaderSize) return damaged("目録の大きさが違う");
  std::vector<uint8_t> directory(dir_size);
  if (dir_size > 0 && archive.Read(directory.data(), 1, dir_size) != dir_size) return damaged("目録が読めない");

  // Walk the entries without ever reading past the directory's S bytes.
  size_t pos = 0;
  bool found = false;
  uint32_t offset = 0, length = 0;
  // An entry is a 4-byte name length n, n name bytes, a 4-byte offset and a 4-byte length. With n
  // = 9 the offset lies at pos + 13, the length at pos + 17 and the next entry at pos + 21.
  while (pos + 4 <= directory.size()) {
    uint32_t n = pak::ReadU32(&directory[pos]);
    if (n == 0) break;
    if (n > pak::kMaxNameSize || pos + 4 + n + 8 > directory.size()) return damaged("目録の項目が壊れている");
    const char* stored = reinterpret_cast<const char*>(&directory[pos + 4]);
    // The name ends at its first NUL or after n bytes, whichever comes first.
    size_t stored_length = strnlen(stored, n);
    std::string lower = detail::ToLowerAscii(std::string_view(stored, stored_length));
    if (lower == wanted || lower == wanted_slash) {
      // The key comes from the name as stored, before lower-casing, and masks both fields.
      uint32_t key = pak::MaskKey(stored, stored_length);
      offset = pak::ReadU32(&directory[pos + 4 + n]) ^ key;
      length = pak::ReadU32(&directory[pos + 8 + n]) ^ key;
      found = true;
      break;
    }
    pos += 4 + n + 8;
  }
  if (!found) return false;
  bool ok = LoadPackedBlock(archive, offset, length, "CZipArchiveFile::_Load()", path);
  if (!ok) {
    Close();
    return damaged("中身が展開できない");
  }
  return ok;
}

CZipSingleFile::~CZipSingleFile() = default;

// Needs a path with a folder, such as the absolute one CFileImpl passes; without one the result
// would start with a bare backslash.
std::string CZipSingleFile::ArchiveName(const char* path) {
  detail::PathSplit s = detail::SplitPath(path);
  std::string folder = s.drive + s.directory;
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  std::string extension = s.extension.empty() ? std::string() : s.extension.substr(1);
  return detail::RemoveDoubleBackslash(folder + "\\" + pak::SingleArchiveFileName(s.name, extension));
}

namespace {
std::string FileNameOf(const char* path) {
  detail::PathSplit s = detail::SplitPath(path);
  return s.name + s.extension;
}

// Opens the one-file archive of path and reads its header and name; false for anything that
// is not a well-formed one, with `damage` saying why when the archive opened (null when it did
// not).
bool ReadSingleHeader(const char* path, CNormalFile* archive, std::vector<char>* record,
                      const char** damage = nullptr) {
  std::string name = CZipSingleFile::ArchiveName(path);
  if (!archive->Load(name.c_str())) return false;
  auto damaged = [&](const char* what) {
    if (damage != nullptr) *damage = what;
    return false;
  };
  uint8_t header[pak::kHeaderSize];
  if (archive->Read(header, 1, sizeof(header)) != sizeof(header)) return damaged("ヘッダが短い");
  if (std::memcmp(header, pak::kSingleMagic, pak::kMagicSize) != 0) return damaged("識別子が違う");
  uint32_t n = pak::ReadU32(header + pak::kMagicSize);
  if (n == 0 || n > pak::kMaxNameSize) return damaged("名前の長さが違う");
  // Room for the name, the two masked 4-byte fields and a closing NUL: n = 5 gives 14 bytes, and
  // callers get n back as size - 9.
  record->assign(n + 8 + 1, '\0');
  if (archive->Read(record->data(), 1, n + 8) != n + 8) return damaged("名前が読めない");
  return true;
}
}  // namespace

bool CZipSingleFile::Exists(const char* path) {
  CFindFile find;
  if (!find.Find(ArchiveName(path).c_str())) return false;
  CNormalFile archive;
  std::vector<char> record;
  const char* damage = nullptr;
  if (!ReadSingleHeader(path, &archive, &record, &damage)) {
    if (damage != nullptr) ReportDamagedArchive(ArchiveName(path), path, damage);
    return false;
  }
  std::string stored(record.data(), strnlen(record.data(), record.size() - 9));
  return detail::ToLowerAscii(stored) == detail::ToLowerAscii(FileNameOf(path));
}

bool CZipSingleFile::_Load(const char* path) {
  CNormalFile archive;
  std::vector<char> record;
  const char* damage = nullptr;
  if (!ReadSingleHeader(path, &archive, &record, &damage)) {
    if (damage != nullptr) ReportDamagedArchive(ArchiveName(path), path, damage);
    return false;
  }
  uint32_t n = static_cast<uint32_t>(record.size() - 9);
  std::string stored(record.data(), strnlen(record.data(), n));
  // The name is checked here too, so loading does not depend on an earlier Exists call.
  if (detail::ToLowerAscii(stored) != detail::ToLowerAscii(FileNameOf(path))) return false;
  uint32_t key = pak::MaskKey(stored.data(), stored.size());
  // With n = 5 the masked offset is in bytes 5 to 8 of the record and the length in 9 to 12.
  uint32_t offset = pak::ReadU32(record.data() + n) ^ key;
  uint32_t length = pak::ReadU32(record.data() + n + 4) ^ key;
  bool ok = LoadPackedBlock(archive, offset, length, "CZipSingleFile::_Load()", path);
  if (!ok) {
    Close();
    ReportDamagedArchive(ArchiveName(path), path, "中身が展開できない");
  }
  return ok;
}

}  // namespace LumoGameSDK4th::Base::File
