/*
 * Routes file access through layers: CFile owns a CFileImpl, which owns the one IFile that does
 * the work. A load makes the path absolute, probes for a source, creates the matching reader and
 * asks it to load; a creation goes straight to CNormalFile. Later calls are forwarded down, and
 * with nothing open the forwarders answer 0 or false. CNormalFile adds element counts and short
 * reads at the end of the file to CFileWin32's all-or-nothing transfers.
 */
#include "files/file.h"

#include <string>

#include "core/debug_print.h"
#include "files/compress_file.h"
#include "files/path_parts.h"

namespace LumoGameSDK4th::Base::File {

// --- CNormalFile ---

bool CNormalFile::Create(const char* path, bool truncate) { return file_.Create(path, truncate); }

bool CNormalFile::Load(const char* path) { return file_.OpenForRead(path); }

void CNormalFile::Close() { file_.Close(); }

uint32_t CNormalFile::Read(void* buffer, uint32_t size, uint32_t count) {
  if (size == 0 || count == 0) return 0;
  uint64_t want = static_cast<uint64_t>(size) * count;  // no 32-bit wrap
  // The whole request is tried first; CFileWin32 puts the position back when it runs into the end,
  // so the tail can be worked out below.
  if (want <= 0xFFFFFFFFu && file_.Read(buffer, static_cast<uint32_t>(want))) return count;
  uint32_t file_size = file_.GetSize();
  uint32_t position = file_.Tell();
  // Tells an I/O error from the end of the file: an unknown size, or a request that would have
  // fitted, means the read itself failed.
  if (file_size == 0xFFFFFFFFu || static_cast<uint64_t>(position) + want <= file_size) return 0;
  // A 10-byte file at position 4, asked for two 4-byte elements: 6 bytes remain, are read, and 6 /
  // 4 = 1 is returned.
  uint32_t remaining = file_size > position ? file_size - position : 0;
  if (!file_.Read(buffer, remaining)) return 0;
  return remaining / size;
}

uint32_t CNormalFile::Write(const void* buffer, uint32_t size, uint32_t count) {
  if (size == 0 || count == 0) return 0;
  uint64_t n = static_cast<uint64_t>(size) * count;
  if (n > 0xFFFFFFFFu) return 0;
  return file_.Write(buffer, static_cast<uint32_t>(n)) ? count : 0;
}

uint32_t CNormalFile::GetSize() { return file_.GetSize(); }

bool CNormalFile::Seek(int32_t offset, int origin) {
  switch (origin) {
    case 0: return file_.Seek(offset, FILE_BEGIN);
    case 1: return file_.Seek(offset, FILE_CURRENT);
    case 2: return file_.Seek(offset, FILE_END);
    default: return false;
  }
}

uint32_t CNormalFile::Tell() { return file_.Tell(); }

void CNormalFile::Rewind() {
  if (file_.IsOpen()) file_.Seek(0, FILE_BEGIN);
}

bool CNormalFile::IsOpen() { return file_.IsOpen(); }

// --- CFileImpl ---

namespace {
// Keeps the system from asking about unready drives while a load probes paths.
class NonErrMes {
 public:
  // The error mode belongs to the whole process, so the old one is kept and put back on every
  // return from the load.
  NonErrMes() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~NonErrMes() { SetErrorMode(previous_); }
  NonErrMes(const NonErrMes&) = delete;
  NonErrMes& operator=(const NonErrMes&) = delete;

 private:
  UINT previous_;
};
}  // namespace

CFileImpl::~CFileImpl() { Close(); }

bool CFileImpl::Create(const char* path, bool truncate) {
  Close();
  inner_ = new CNormalFile;
  std::string full = detail::GetFullPath(path != nullptr ? path : "");
  if (full.empty() || !inner_->Create(full.c_str(), truncate)) {
    Auxiliary::DebugPrint("error：ファイルの作成に失敗しました。<%s> [CFileImpl::Create()]", path != nullptr ? path : "");
    Close();
    return false;
  }
  return true;
}

bool CFileImpl::Load(const char* path) {
  Close();
  if (path == nullptr || *path == '\0') return false;
  NonErrMes guard;
  // The archive search climbs the folders of the path, so it needs an absolute one.
  std::string full = detail::GetFullPath(path);
  if (full.empty()) return false;
  _SelectImplementation(full.c_str());
  // The choice is final: a loose file that exists but cannot be opened does not fall back to an
  // archive.
  if (!inner_->Load(full.c_str())) {
    Close();
    return false;
  }
  return true;
}

// A loose file hides a packed one of the same path. The directory archive is taken without a
// probe, so a path that exists nowhere fails later, in its Load.
void CFileImpl::_SelectImplementation(const char* absolute_path) {
  delete inner_;
  inner_ = nullptr;
  CFindFile find;
  if (find.Find(absolute_path)) {
    inner_ = new CNormalFile;
  } else if (CZipSingleFile::Exists(absolute_path)) {
    inner_ = new CZipSingleFile;
  } else {
    inner_ = new CZipArchiveFile;
  }
}

void CFileImpl::Close() {
  if (inner_ != nullptr) {
    inner_->Close();
    delete inner_;
    inner_ = nullptr;
  }
}

uint32_t CFileImpl::Read(void* buffer, uint32_t size, uint32_t count) {
  return inner_ != nullptr ? inner_->Read(buffer, size, count) : 0;
}
uint32_t CFileImpl::Write(const void* buffer, uint32_t size, uint32_t count) {
  return inner_ != nullptr ? inner_->Write(buffer, size, count) : 0;
}
// Gives 0 when nothing is open, while CFileWin32 answers 0xFFFFFFFF for a closed file.
uint32_t CFileImpl::GetSize() { return inner_ != nullptr ? inner_->GetSize() : 0; }
bool CFileImpl::Seek(int32_t offset, int origin) { return inner_ != nullptr && inner_->Seek(offset, origin); }
uint32_t CFileImpl::Tell() { return inner_ != nullptr ? inner_->Tell() : 0; }
void CFileImpl::Rewind() {
  if (inner_ != nullptr) inner_->Rewind();
}
bool CFileImpl::IsOpen() { return inner_ != nullptr && inner_->IsOpen(); }

// --- CFile ---

CFile::~CFile() { Close(); }

bool CFile::Create(const char* path, bool truncate) {
  Close();
  impl_ = new CFileImpl;
  // On failure impl_ stays but holds no file, so IsOpen is false and reads give 0.
  return impl_->Create(path, truncate);
}

bool CFile::Load(const char* path) {
  Close();
  impl_ = new CFileImpl;
  if (!impl_->Load(path)) {
    Close();
    return false;
  }
  return true;
}

void CFile::Close() {
  // CFileImpl's destructor closes the file; a repeated call deletes null, which does nothing.
  delete impl_;
  impl_ = nullptr;
}

uint32_t CFile::Read(void* buffer, uint32_t size, uint32_t count) {
  return impl_ != nullptr ? impl_->Read(buffer, size, count) : 0;
}
uint32_t CFile::Write(const void* buffer, uint32_t size, uint32_t count) {
  return impl_ != nullptr ? impl_->Write(buffer, size, count) : 0;
}
uint32_t CFile::GetSize() { return impl_ != nullptr ? impl_->GetSize() : 0; }
bool CFile::Seek(int32_t offset, int origin) { return impl_ != nullptr && impl_->Seek(offset, origin); }
uint32_t CFile::Tell() { return impl_ != nullptr ? impl_->Tell() : 0; }
void CFile::Rewind() {
  if (impl_ != nullptr) impl_->Rewind();
}
bool CFile::IsOpen() { return impl_ != nullptr && impl_->IsOpen(); }

}  // namespace LumoGameSDK4th::Base::File
