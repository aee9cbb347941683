/*
 * Turns values into a byte buffer and back, and keeps that buffer in packed files. One mode flag
 * decides whether a Transfer call appends or reads at the cursor, so the same sequence of calls
 * can serve both directions and must keep its order. The overloads here all end in TransferBytes,
 * which handles short data. Save packs the buffer and replaces the target through a temporary
 * file; LoadChecked reads, unpacks within a size limit and reports why it failed.
 */
#include "files/archive.h"

#include <cstring>
#include <string>

#include "files/file.h"
#include "files/path_parts.h"
#include "files/zip.h"
#include "platform/kernel/files.h"

// Numbers are copied in memory order, such as the four-byte length before a string, so the byte
// order of the machine is part of the format.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved records are little-endian");
static_assert(sizeof(GUID) == 16);

namespace LumoGameSDK4th::Base::File {

CArchive::CArchive(bool storing) {
  // Clear switches to storing, so the wanted mode has to be set after it.
  Clear();
  SetStoring(storing);
}

void CArchive::Clear() {
  buffer_.clear();
  cursor_ = 0;
  storing_ = true;
}

void CArchive::SetStoring(bool storing) {
  storing_ = storing;
  // Storing goes on at the end of the buffer; loading starts again from the first byte.
  cursor_ = storing ? static_cast<uint32_t>(buffer_.size()) : 0;
}

void CArchive::TransferBytes(void* buffer, uint32_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  if (storing_) {
    buffer_.insert(buffer_.end(), p, p + n);
    cursor_ = static_cast<uint32_t>(buffer_.size());
    return;
  }
  // Compared as "n fits in what is left", which cannot wrap.
  uint64_t left = buffer_.size() > cursor_ ? buffer_.size() - cursor_ : 0;
  if (n > left) {
    // A read that does not fit gives zeros and leaves the cursor alone. With 2 bytes left, a
    // 4-byte read yields 0, and a following 1-byte read still gets real data.
    if (n > 0) std::memset(p, 0, n);
    return;
  }
  // An empty buffer may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(p, buffer_.data() + cursor_, n);
  cursor_ += n;
}

void CArchive::Transfer(bool& value) {
  unsigned char b = (storing_ && value) ? 1 : 0;
  TransferBytes(&b, 1);
  // Any non-zero byte loads as true, so a stray value from a file never lands directly in a bool.
  if (!storing_) value = b != 0;
}

void CArchive::Transfer(std::string& value) {
  if (storing_) {
    // The length comes first and no terminator is stored: "ab" becomes 02 00 00 00 61 62.
    uint32_t n = static_cast<uint32_t>(value.size());
    TransferBytes(&n, 4);
    if (n > 0) TransferBytes(value.data(), n);
    return;
  }
  uint32_t n = 0;
  TransferBytes(&n, 4);
  uint64_t left = buffer_.size() > cursor_ ? buffer_.size() - cursor_ : 0;
  if (n > left) {  // never allocated: the cursor stays after the length
    value.clear();
    return;
  }
  std::string temp(n, '\0');
  TransferBytes(temp.data(), n);
  value.assign(temp.c_str());  // ends at the first NUL
}

// Nests another archive as a length and its raw bytes. It must be a different object, since
// storing reads its buffer while this one grows.
void CArchive::Transfer(IArchive& other) {
  if (storing_) {
    std::vector<uint8_t>& src = other.GetBuffer();
    unsigned int n = static_cast<unsigned int>(src.size());
    Transfer(n);
    for (uint8_t b : src) Transfer(b);
    return;
  }
  // Remembered because Clear resets the mode to storing.
  bool other_storing = other.IsStoring();
  other.Clear();
  other.SetStoring(other_storing);
  unsigned int n = 0;
  Transfer(n);
  // A length from the file is limited to the bytes actually left.
  uint32_t left = buffer_.size() > cursor_ ? static_cast<uint32_t>(buffer_.size() - cursor_) : 0;
  if (n > left) n = left;
  std::vector<uint8_t>& dst = other.GetBuffer();
  dst.resize(n);
  for (uint8_t& b : dst) Transfer(b);
  if (!other_storing) other.SetStoring(false);
}

void CArchive::Assign(const IArchive& other) {
  Clear();
  buffer_ = other.GetBuffer();
  SetStoring(other.IsStoring());
  // Copied last, because SetStoring moves the cursor.
  cursor_ = other.GetCursor();
}

// The largest 32-bit number as the limit leaves the unpacked size practically unbounded.
bool CArchive::Load(const char* path) { return LoadChecked(path, 0xFFFFFFFFu) == ArchiveLoadResult::kLoaded; }

const char* DescribeArchiveLoad(ArchiveLoadResult result) {
  switch (result) {
    case ArchiveLoadResult::kLoaded: return "loaded";
    case ArchiveLoadResult::kMissing: return "missing";
    case ArchiveLoadResult::kUnreadable: return "unreadable";
    case ArchiveLoadResult::kDamaged: return "damaged";
    case ArchiveLoadResult::kTooLarge: return "too large";
  }
  return "damaged";
}

// Keeps the archive's mode. The buffer is emptied first and filled at the very end, so any result
// other than kLoaded leaves it empty.
ArchiveLoadResult CArchive::LoadChecked(const char* path, uint32_t max_size) {
  bool storing = storing_;
  Clear();
  SetStoring(storing);
  if (path == nullptr) return ArchiveLoadResult::kMissing;
  // Asked before opening, so that a file that does not exist can be told from one that cannot be
  // read.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ArchiveLoadResult::kMissing
                                                                          : ArchiveLoadResult::kUnreadable;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ArchiveLoadResult::kUnreadable;
  CNormalFile file;
  if (!file.Load(path)) return ArchiveLoadResult::kUnreadable;
  const uint32_t size = file.GetSize();
  if (size == 0xFFFFFFFFu) return ArchiveLoadResult::kUnreadable;
  if (size == 0) return ArchiveLoadResult::kDamaged;
  // A packed block is never much larger than what it unpacks to.
  if (static_cast<uint64_t>(size) > static_cast<uint64_t>(max_size) + max_size / 8 + 4096) {
    // For a max_size of 8000 the bound is 8000 + 1000 + 4096 = 13096 bytes, tested before the
    // block is allocated. The sum is 64-bit, so the largest limit does not wrap.
    return ArchiveLoadResult::kTooLarge;
  }
  std::vector<uint8_t> block(size);
  if (file.Read(block.data(), 1, size) != size) return ArchiveLoadResult::kUnreadable;
  CZip zip;
  zip.SetCompressedData(block.data(), size);
  if (!zip.Uncompress(max_size)) return zip.IsTooLarge() ? ArchiveLoadResult::kTooLarge : ArchiveLoadResult::kDamaged;
  buffer_.assign(zip.GetData(), zip.GetData() + zip.GetSize());
  // Called again now that the buffer is full, so that a storing archive has its cursor at the new
  // end.
  SetStoring(storing);
  return ArchiveLoadResult::kLoaded;
}

bool CArchive::Save(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  std::string folder, name;
  detail::SplitDirectoryAndFileName(path, &folder, &name);
  // The result is not needed: if the folder is missing, creating the temporary file fails below.
  if (!folder.empty()) detail::CreateDirectoryTree(folder);

  // Pack first: nothing on disk changes unless there is a whole block to write.
  CZip zip;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!buffer_.empty()) {
    zip.SetData(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    if (!zip.Compress()) return false;
    data = zip.GetCompressedData();
    length = zip.GetCompressedSize();
  }
  // Kept beside the target, so the final move is a rename within the same folder.
  std::string temp = std::string(path) + ".tmp";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  uint32_t written = 0;
  while (ok && written < length) {
    DWORD done = 0;
    // A write may take fewer bytes than asked, so the loop goes on from there; a successful write
    // of zero bytes counts as failure, or it would never end.
    ok = WriteFile(h, data + written, length - written, &done, nullptr) && done > 0;
    written += done;
  }
  // The contents are forced to disk before the rename, so the target name does not come to point
  // at unwritten data.
  ok = ok && FlushFileBuffers(h);
  // The file was opened without sharing, so it must be closed before it can be moved.
  CloseHandle(h);
  ok = ok && MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // On failure the temporary file is removed and an earlier file at the path stays as it was.
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

}  // namespace LumoGameSDK4th::Base::File
