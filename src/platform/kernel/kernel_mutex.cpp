#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel/clock_wait.h"
#include "platform/kernel/ipc_namespace.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"

namespace {

std::atomic<int> g_force_exists{0};

bool TakeForced() {
  int n = g_force_exists.load();
  while (n > 0 && !g_force_exists.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

// A folder only this user can reach: owned by us, no group or other access.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string FindRuntimeDirectory() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && *xdg == '/' && IsPrivateFolder(xdg)) return xdg;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  std::string dir = base + "/tamsel-" + std::to_string(getuid());
  mkdir(dir.c_str(), 0700);
  return IsPrivateFolder(dir) ? dir : std::string();
}

// Bytes that are safe in a file name stay; every other byte becomes %XX.
std::string EscapeName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (plain && !(c == '.' && out.empty())) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  if (out.size() > 200) {
    // Long names (a program path) keep a readable head and a hash of the whole.
    std::size_t hash = std::hash<std::string>{}(name);
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016zx", hash);
    out = out.substr(0, 180) + tail;
  }
  return out;
}

// A name made from a path on a drive given to a host folder names that folder, not the letter:
// the letters are given per process, so two programs in two such folders would share one.
std::string HostName(const std::string& name) {
  std::string root;
  if (name.size() < 3 || name[1] != ':' || (name[2] != '\\' && name[2] != '/') ||
      !platform::DriveHostRoot(name[0], &root)) {
    return name;
  }
  return "host:" + root + name.substr(2);
}

// Opens the lock file of a name, making it when there is none (`created` then set).
int OpenLockFile(const std::string& path, bool* created) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      *created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;  // else removed meanwhile: make it again
  }
  return -1;
}

struct ExitRemovals {
  std::mutex lock;
  std::set<std::string> paths;
};

ExitRemovals& Removals() {
  static ExitRemovals* removals = new ExitRemovals;  // used from an exit handler
  return *removals;
}

void RemoveAtExit(const std::string& path) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit([] {
      ExitRemovals& r = Removals();
      std::lock_guard<std::mutex> guard(r.lock);
      for (const std::string& p : r.paths) unlink(p.c_str());
    });
  });
  ExitRemovals& r = Removals();
  std::lock_guard<std::mutex> guard(r.lock);
  r.paths.insert(path);
}

class MutexObject : public platform::KernelObject {
 public:
  explicit MutexObject(int fd) : fd_(fd) {}
  ~MutexObject() override {
    if (fd_ >= 0) close(fd_);
  }
  bool IsWaitable() const override { return true; }

  DWORD Wait(DWORD milliseconds) override {
    DWORD me = GetCurrentThreadId();
    std::unique_lock<std::mutex> guard(lock_);
    if (owner_ == me) {
      ++count_;
      return WAIT_OBJECT_0;
    }
    if (!platform::WaitOnClock(guard, changed_, [&] { return owner_ == 0; }, milliseconds)) return WAIT_TIMEOUT;
    owner_ = me;  // claimed inside the process; now the other processes
    count_ = 1;
    if (fd_ >= 0 && !TakeFileLock(guard, milliseconds)) {
      owner_ = 0;
      count_ = 0;
      changed_.notify_one();
      return WAIT_TIMEOUT;
    }
    return WAIT_OBJECT_0;
  }

  // Creation with initial ownership: true when the lock was free.
  bool TryOwn() {
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
    owner_ = GetCurrentThreadId();
    count_ = 1;
    return true;
  }

  bool Release() {
    std::lock_guard<std::mutex> guard(lock_);
    if (owner_ != GetCurrentThreadId() || count_ == 0) return false;
    if (--count_ > 0) return true;
    if (fd_ >= 0) flock(fd_, LOCK_UN);
    owner_ = 0;
    changed_.notify_one();
    return true;
  }

 private:
  bool TakeFileLock(std::unique_lock<std::mutex>& guard, DWORD milliseconds) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (milliseconds == INFINITE) {
      // Only the owner thread reaches this; other threads of the process wait on owner_.
      guard.unlock();
      int rc = flock(fd_, LOCK_EX);
      guard.lock();
      return rc == 0;
    }
    // A timed wait across processes polls the lock in 1 ms steps of the clock.
    DWORD waited = 0;
    while (waited < milliseconds) {
      guard.unlock();
      Sleep(1);
      guard.lock();
      ++waited;
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    }
    return false;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  int fd_;
  DWORD owner_ = 0;
  DWORD count_ = 0;
};

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
  bool forced = TakeForced();
  int fd = -1;
  if (name != nullptr && *name != '\0') {
    std::string dir = platform::RuntimeDirectory();
    if (dir.empty()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    // "~" never appears in an escaped name, so a namespace cannot meet a plain name.
    std::string ns = platform::IpcNamespace();
    std::string path = dir + "/mutex-" + (ns.empty() ? "" : EscapeName(ns) + "~") + EscapeName(HostName(name));
    bool created = false;
    fd = OpenLockFile(path, &created);
    // A namespace's files go with the process that made them; the common ones stay, as
    // another process may be holding them.
    if (created && !ns.empty()) RemoveAtExit(path);
    if (fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  auto* mutex = new MutexObject(fd);
  bool exists = forced;
  if (!exists) {
    // A name whose lock another handle holds exists already; the new handle is not owned.
    if (initial_owner) {
      exists = !mutex->TryOwn();
    } else if (fd >= 0) {
      exists = flock(fd, LOCK_EX | LOCK_NB) != 0;
      if (!exists) flock(fd, LOCK_UN);
    }
  }
  HANDLE handle = platform::RegisterHandle(mutex);
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
  auto* mutex = platform::LookupHandleAs<MutexObject>(handle);
  if (mutex == nullptr || !mutex->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

namespace platform {
void ForceMutexAlreadyExists(int count) { g_force_exists = count; }

std::string RuntimeDirectory() {
  static const std::string dir = FindRuntimeDirectory();
  return dir;
}
}  // namespace platform
