/*
 * Wraps a Win32 file handle with whole-or-nothing reads and writes, and a search handle used to
 * test whether a path exists. A transfer notes its start, makes up to ten attempts and goes back
 * to that start when they run out. INVALID_HANDLE_VALUE is turned into false and not stored, so a
 * null handle_ means closed.
 */
#include "files/file_win32.h"

namespace LumoGameSDK4th::Base::File {

namespace {
constexpr int kAttempts = 10;
}

CFileWin32::~CFileWin32() { Close(); }

bool CFileWin32::Create(const char* path, bool truncate) {
  Close();
  // Share mode 0 keeps others from opening the file while it is held. Without truncate an existing
  // file is kept and writing starts at its end.
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, truncate ? CREATE_ALWAYS : OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  SetFilePointer(handle_, 0, nullptr, truncate ? FILE_BEGIN : FILE_END);
  return true;
}

bool CFileWin32::OpenForRead(const char* path) {
  Close();
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool CFileWin32::Read(void* buffer, uint32_t n) {
  if (!IsOpen()) return false;
  if (n == 0) return true;
  uint32_t start = Tell();
  auto* out = static_cast<uint8_t*>(buffer);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    uint32_t got = 0;
    for (;;) {
      DWORD done = 0;
      if (!ReadFile(handle_, out + got, n - got, &done, nullptr)) {
        Seek(static_cast<int32_t>(start), FILE_BEGIN);
        break;  // next attempt from the start
      }
      got += done;
      if (got == n) return true;
      if (done == 0) return false;
      // Short read at the end: the position is restored because CNormalFile::Read computes the
      // remaining bytes from it.
      if (Tell() >= GetSize()) {
        Seek(static_cast<int32_t>(start), FILE_BEGIN);
        return false;
      }
    }
    got = 0;
  }
  Seek(static_cast<int32_t>(start), FILE_BEGIN);
  return false;
}

bool CFileWin32::Write(const void* buffer, uint32_t n) {
  if (!IsOpen()) return false;
  if (n == 0) return true;
  uint32_t start = Tell();
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    uint32_t put = 0;
    for (;;) {
      DWORD done = 0;
      // Zero bytes written counts as a failure, or the inner loop might not end. Going back
      // restores the position, not bytes already overwritten.
      if (!WriteFile(handle_, in + put, n - put, &done, nullptr) || done == 0) {
        Seek(static_cast<int32_t>(start), FILE_BEGIN);
        break;
      }
      put += done;
      if (put == n) return true;
    }
  }
  Seek(static_cast<int32_t>(start), FILE_BEGIN);
  return false;
}

bool CFileWin32::Seek(int32_t offset, DWORD method) {
  if (!IsOpen()) return false;
  // 0xFFFFFFFF can also be a real position, so the last error has to tell the two apart; it is
  // cleared first so that an old error is not taken for a new one.
  SetLastError(ERROR_SUCCESS);
  DWORD r = SetFilePointer(handle_, offset, nullptr, method);
  return !(r == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

uint32_t CFileWin32::Tell() {
  if (!IsOpen()) return 0;
  DWORD r = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
  return r == INVALID_SET_FILE_POINTER ? 0 : r;
}

uint32_t CFileWin32::GetSize() {
  // The same value GetFileSize gives on failure, so callers have one value to test.
  if (!IsOpen()) return 0xFFFFFFFFu;
  return GetFileSize(handle_, nullptr);
}

void CFileWin32::Close() {
  if (IsOpen()) CloseHandle(handle_);
  handle_ = nullptr;
}

CFindFile::~CFindFile() { Close(); }

// The answer is whether a match was found; the data is dropped, and the handle stays open until
// Close or the next Find.
bool CFindFile::Find(const char* path) {
  Close();
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(path, &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

void CFindFile::Close() {
  if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  handle_ = nullptr;
}

}  // namespace LumoGameSDK4th::Base::File
