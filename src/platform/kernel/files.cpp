/*
 * Carries out the Windows file calls with POSIX ones. A path is first turned into a host path by
 * Translate, the system call runs on that, and a failure is mapped from errno to a Windows error
 * code. Open files and searches are kernel objects behind handles, which later calls look up
 * again. The position of a file is held by its descriptor, so reads, writes, seeks and
 * SetEndOfFile on one handle all share it. A wildcard search reads its folder once at the start,
 * and FindNextFileA then walks the stored list.
 */
#include "platform/kernel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/path_translation.h"
#include "platform/kernel/text_encoding.h"

namespace {

// Atomic, so that a test can switch it while another thread is writing.
std::atomic<bool> g_write_failure{false};
std::atomic<UINT> g_error_mode{0};

// Owns the descriptor: it is closed with the object, so nothing else may close it, and a copied
// fd() must not outlive the object.
class FileObject : public platform::KernelObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  ~FileObject() override { close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One match as it was when the search began; later changes to the file do not show.
struct FoundEntry {
  std::string name;  // Shift-JIS
  DWORD attributes;
  ULONGLONG size;
};

// The list is filled before the handle is registered and then stays fixed. The index names the
// entry to hand out next, and equals the list size once the search is used up.
class FindObject : public platform::KernelObject {
 public:
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// Errors without a case of their own are reported as access denied. ENOENT means a missing file
// here; CreateDirectoryA handles it separately because there it means a missing parent.
DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Call it straight after the failing system call, before anything else can change errno. The FALSE
// lets BOOL functions return it directly; the others call it for the error code and return their
// own failure value.
BOOL FailErrno() {
  SetLastError(ErrorFromErrno(errno));
  return FALSE;
}

// Sets the last error itself, so callers just return their failure value.
bool Translate(LPCSTR path, std::string* host) {
  if (path == nullptr || !platform::TranslatePath(path, host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

FileObject* LookupFile(HANDLE h) {
  FileObject* f = platform::LookupHandleAs<FileObject>(h);
  if (f == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

DWORD AttributesOf(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Judged by the owner's write bit alone: mode 0444 is read-only, whoever runs the program. A
  // folder with mode 0555 gives 0x11, both flags together.
  if ((st.st_mode & S_IWUSR) == 0) a |= FILE_ATTRIBUTE_READONLY;
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

// A plain byte search is enough for Shift-JIS, because trail bytes start at 0x40 and both
// wildcards lie below that.
bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Splits a program path into its folder part (with the separator) and its last component.
void SplitLast(std::string_view path, std::string* folder, std::string* last) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    // A trail byte can have the value 0x5C, the same as a backslash, as in 0x95 0x5C. Skipping
    // both bytes keeps such a character from splitting the name.
    if (platform::IsSjisLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) cut = i + 1;
  }
  *folder = std::string(path.substr(0, cut));
  *last = std::string(path.substr(cut));
}

void FillFindData(const FoundEntry& e, LPWIN32_FIND_DATAA data) {
  // Clears the fields not set below, so the file times read as zero.
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = e.attributes;
  // A size of 0x100000005 is split into high 1 and low 5.
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size);
  std::snprintf(data->cFileName, sizeof(data->cFileName), "%s", e.name.c_str());
}

}  // namespace

namespace platform {
void SetFileWriteFailure(bool fail) { g_write_failure = fail; }
}  // namespace platform

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE template_file) {
  std::string host;
  if (!Translate(path, &host)) return INVALID_HANDLE_VALUE;
  int oflags = O_CLOEXEC;
  bool rd = (access & GENERIC_READ) != 0;
  bool wr = (access & GENERIC_WRITE) != 0;
  // With neither access bit set the file is opened for reading, as POSIX has no mode without
  // access.
  oflags |= wr ? (rd ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  struct stat before;
  // Must be asked before open, which may create the file; afterwards a new file could not be told
  // from an old one.
  bool existed = stat(host.c_str(), &before) == 0;
  // Checked here because POSIX would open a folder for reading without complaint.
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // folders are not files
    return INVALID_HANDLE_VALUE;
  }
  int fd;
  // A signal can interrupt the open before it has done anything, so it is tried again.
  do {
    fd = open(host.c_str(), oflags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailErrno();
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Asks the descriptor itself, since the path may have come to name something else after the
  // first stat.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = platform::RegisterHandle(new FileObject(fd));
  // A successful open sets the last error too: it tells the caller that the file was there before,
  // even when CREATE_ALWAYS has just emptied it.
  SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS))
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read, LPOVERLAPPED overlapped) {
  // Cleared first, so each failure below leaves a count of 0.
  if (bytes_read != nullptr) *bytes_read = 0;
  FileObject* f = LookupFile(file);
  if (f == nullptr) return FALSE;
  if (bytes_to_read > 0 && buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ssize_t n;
  do {
    n = read(f->fd(), buffer, bytes_to_read);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno();
  // At the end of the file this is 0 and the call still succeeds, so callers detect the end by the
  // count.
  if (bytes_read != nullptr) *bytes_read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write, LPDWORD bytes_written,
               LPOVERLAPPED overlapped) {
  if (bytes_written != nullptr) *bytes_written = 0;
  FileObject* f = LookupFile(file);
  if (f == nullptr) return FALSE;
  // Tested after the handle lookup, so a bad handle still reports its own error while the hook is
  // on.
  if (g_write_failure) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (bytes_to_write > 0 && buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ssize_t n;
  do {
    n = write(f->fd(), buffer, bytes_to_write);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FailErrno();
  if (bytes_written != nullptr) *bytes_written = static_cast<DWORD>(n);
  return TRUE;
}

namespace {
// The common seek of both SetFilePointer calls; on failure the position argument is left
// untouched.
bool Seek64(HANDLE file, LONGLONG distance, DWORD method, LONGLONG* position) {
  FileObject* f = LookupFile(file);
  if (f == nullptr) return false;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  // A position past the end is accepted and does not change the file size by itself.
  off_t r = lseek(f->fd(), static_cast<off_t>(distance), whence);
  if (r < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a negative position
    return false;
  }
  *position = r;
  return true;
}
}  // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method) {
  // With a high part, both halves form one signed 64-bit distance: high -1 and low 0xFFFFFFF6 give
  // -10. The low half goes through DWORD so that its sign does not spread over the high half.
  // Without a high part the 32-bit distance keeps its own sign.
  LONGLONG d = distance_high != nullptr
                   ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distance_high)) << 32) |
                                           static_cast<DWORD>(distance))
                   : static_cast<LONGLONG>(distance);
  FileObject* f = LookupFile(file);
  if (f == nullptr) return INVALID_SET_FILE_POINTER;
  // Remembered so that a seek whose result can't be reported can be undone.
  off_t before = lseek(f->fd(), 0, SEEK_CUR);
  LONGLONG pos = 0;
  if (!Seek64(file, d, method, &pos)) return INVALID_SET_FILE_POINTER;
  // The limit itself is refused as well, because 0xFFFFFFFF is the failure value and the caller
  // could not tell them apart.
  if (distance_high == nullptr && pos >= static_cast<LONGLONG>(INVALID_SET_FILE_POINTER)) {
    lseek(f->fd(), before, SEEK_SET);  // not expressible in 32 bits
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high != nullptr) *distance_high = static_cast<LONG>(pos >> 32);
  // With a high part, a low half of 0xFFFFFFFF can be a real result; the cleared error tells it
  // from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method) {
  LONGLONG pos = 0;
  if (!Seek64(file, distance.QuadPart, method, &pos)) return FALSE;
  if (new_position != nullptr) new_position->QuadPart = pos;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  FileObject* f = LookupFile(file);
  if (f == nullptr) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) {
    FailErrno();
    return INVALID_FILE_SIZE;
  }
  ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
  // With a high part any size can be reported; without one, 0xFFFFFFFF bytes or more would look
  // like the failure value or lose its upper bits.
  if (size_high != nullptr) {
    *size_high = static_cast<DWORD>(size >> 32);
  } else if (size >= INVALID_FILE_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);  // too large to report in 32 bits
    return INVALID_FILE_SIZE;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  FileObject* f = LookupFile(file);
  if (f == nullptr || size == nullptr) return FALSE;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) return FailErrno();
  size->QuadPart = st.st_size;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = LookupFile(file);
  if (f == nullptr) return FALSE;
  // The current position becomes the size, so callers seek first. Moving the end outwards fills
  // the gap with zeros.
  off_t pos = lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd(), pos) != 0) return FailErrno();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = LookupFile(file);
  if (f == nullptr) return FALSE;
  // EINVAL means that the descriptor can't be synchronised at all, which is taken as nothing to
  // flush.
  if (fsync(f->fd()) != 0 && errno != EINVAL) return FailErrno();
  return TRUE;
}

HANDLE FindFirstFileA(LPCSTR path, LPWIN32_FIND_DATAA data) {
  if (path == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto* find = new FindObject;
  std::string folder, last;
  SplitLast(path, &folder, &last);
  if (HasWildcard(last)) {
    std::string host_dir;
    // A pattern without a folder part, such as *.dat, searches the current folder.
    if (!Translate(folder.empty() ? "." : folder.c_str(), &host_dir)) {
      delete find;
      return INVALID_HANDLE_VALUE;
    }
    // Host names are compared in UTF-8. In Shift-JIS a trail byte could equal a bracket or
    // backslash, which fnmatch treats as special.
    std::string pattern = platform::SjisToUtf8(last);
    if (DIR* d = opendir(host_dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        std::string sjis = platform::Utf8ToSjis(name);
        // A name that does not survive the way there and back could not be opened by the program
        // later, so it is left out.
        if (platform::SjisToUtf8(sjis) != name) continue;  // no Shift-JIS form
        struct stat st;
        if (stat((host_dir + "/" + name).c_str(), &st) != 0) continue;
        find->entries.push_back({sjis, AttributesOf(st), static_cast<ULONGLONG>(st.st_size)});
      }
      closedir(d);
    }
    // readdir promises no order; sorting by the Shift-JIS bytes makes the sequence repeatable.
    std::sort(find->entries.begin(), find->entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  } else {
    std::string host;
    struct stat st;
    if (!last.empty() && Translate(path, &host) && stat(host.c_str(), &st) == 0) {
      // Without wildcards there is at most one entry, and its name comes from the translated host
      // path, not from the caller's text.
      std::string name = host.substr(host.find_last_of('/') + 1);
      find->entries.push_back({platform::Utf8ToSjis(name), AttributesOf(st), static_cast<ULONGLONG>(st.st_size)});
    }
  }
  // Covers an empty match, a folder that can't be opened and a path ending in a separator. The
  // object has no handle yet, so it is deleted directly.
  if (find->entries.empty()) {
    delete find;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  FillFindData(find->entries[0], data);
  // Entry 0 has just been handed out, so FindNextFileA goes on with entry 1.
  find->next = 1;
  return platform::RegisterHandle(find);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  FindObject* find = platform::LookupHandleAs<FindObject>(handle);
  if (find == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  FillFindData(find->entries[find->next++], data);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // Looked up as a search first, so that a handle which is not one is refused before CloseHandle
  // sees it.
  if (platform::LookupHandleAs<FindObject>(handle) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(handle);
}

DWORD GetFileAttributesA(LPCSTR path) {
  std::string host;
  if (!Translate(path, &host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    FailErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
  std::string host;
  if (!Translate(path, &host)) return FALSE;
  if (mkdir(host.c_str(), 0755) != 0) {
    // For mkdir this means that the parent folder is missing, hence the path error in place of the
    // file error.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    return FailErrno();
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  std::string host;
  if (!Translate(path, &host)) return FALSE;
  if (rmdir(host.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  std::string host;
  if (!Translate(path, &host)) return FALSE;
  if (unlink(host.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string src, dst;
  if (!Translate(from, &src) || !Translate(to, &dst)) return FALSE;
  if ((flags & MOVEFILE_REPLACE_EXISTING) != 0) {
    if (rename(src.c_str(), dst.c_str()) != 0) return FailErrno();
  } else {
    // The kernel checks for the target and renames in one step, so an existing target is never
    // overwritten here.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
      // These two mean that the file system or kernel does not support the flag, and the target is
      // then looked for separately. Other errors, including an existing target, are final.
      if (errno != EINVAL && errno != ENOSYS) return FailErrno();
      struct stat st;
      // lstat does not follow links, so even a link that points nowhere counts as an existing
      // target.
      if (lstat(dst.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
      }
      if (rename(src.c_str(), dst.c_str()) != 0) return FailErrno();
    }
  }
  // The rename is a change to the folder, so the target's folder is what gets synchronised: /a/b
  // gives /a/. A failure here is not reported, since the move itself is done.
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
    std::string dir = dst.substr(0, dst.find_last_of('/') + 1);
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
  return TRUE;
}

namespace {
// Copies a result into a caller's buffer as the platform does: the length without the NUL on
// success, the needed size with the NUL when the buffer is too small.
DWORD CopyOut(const std::string& text, DWORD buffer_size, LPSTR buffer) {
  if (buffer == nullptr || text.size() + 1 > buffer_size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}
}  // namespace

DWORD GetCurrentDirectoryA(DWORD buffer_size, LPSTR buffer) {
  std::string win;
  if (!platform::FullWindowsPath(".", &win)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyOut(win, buffer_size, buffer);
}

// The host's current folder is the state that is changed, so it applies to the whole process and
// all its threads.
BOOL SetCurrentDirectoryA(LPCSTR path) {
  std::string host;
  if (!Translate(path, &host)) return FALSE;
  if (chdir(host.c_str()) != 0) return FailErrno();
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD buffer_size, LPSTR buffer, LPSTR* file_part) {
  std::string full;
  if (path == nullptr || !platform::FullWindowsPath(path, &full)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || full.size() + 1 > buffer_size) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);  // a result that does not fit fails outright
    return 0;
  }
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  // The buffer holds the same text as the full path, so the folder's length is also the offset of
  // the name. A path ending in a separator has no name and gives null.
  if (file_part != nullptr) {
    std::string folder, last;
    SplitLast(full, &folder, &last);
    *file_part = last.empty() ? nullptr : buffer + folder.size();
  }
  return static_cast<DWORD>(full.size());
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD buffer_size) {
  char exe[4096];
  // readlink adds no terminator, so one byte is kept free for the one written below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  std::string win;
  if (n <= 0 || buffer == nullptr || buffer_size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  exe[n] = '\0';
  if (!platform::HostPathToWindows(exe, &win)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // With a buffer of 10, nine bytes and a NUL are stored and 10 is returned; a result equal to the
  // buffer size marks a cut path.
  if (win.size() + 1 > buffer_size) {  // cut, as the platform does
    std::memcpy(buffer, win.data(), buffer_size - 1);
    buffer[buffer_size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return buffer_size;
  }
  std::memcpy(buffer, win.c_str(), win.size() + 1);
  return static_cast<DWORD>(win.size());
}

// Exchanged in one step, so the caller gets exactly the mode it replaced and can restore it later.
UINT SetErrorMode(UINT mode) { return g_error_mode.exchange(mode); }
