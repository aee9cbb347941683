/*
 * Backs the mapping calls with POSIX shared memory for named blocks and memfd for unnamed ones.
 * CreateFileMappingA and OpenFileMappingA wrap a descriptor and its size in a MappingObject behind
 * a handle; MapViewOfFile looks that up and maps a range of it. Each view's length goes into a
 * shared registry, because munmap needs it and UnmapViewOfFile receives just the address. The
 * registry also lists the names to unlink at exit.
 */
#include "platform/kernel/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel/ipc_namespace.h"

namespace {

// Owns the descriptor. Closing it leaves existing views usable, since mmap keeps its own reference
// to the memory.
class MappingObject : public platform::KernelObject {
 public:
  MappingObject(int fd, size_t size) : fd_(fd), size_(size) {}
  ~MappingObject() override { close(fd_); }
  int fd() const { return fd_; }
  size_t size() const { return size_; }

 private:
  int fd_;
  size_t size_;
};

struct Registry {
  std::mutex lock;
  std::map<const void*, size_t> views;  // base address -> mapped length
  std::set<std::string> created;        // names this process made: unlinked at exit
};

Registry& Reg() {
  static Registry* r = new Registry;  // used from exit handlers
  return *r;
}

void UnlinkCreated() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  // Unlinking removes the name alone; processes that still have the block open or mapped keep it.
  for (const std::string& n : r.created) shm_unlink(n.c_str());
  r.created.clear();
}

// Owner-only and owned by us: anything else may be a squatter's block.
bool IsPrivate(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

size_t BlockSize(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

}  // namespace

namespace platform {
// For uid 1000, no namespace and the name "a/b c", the result is "/tamsel-1000-a%2Fb%20c"; the
// escape keeps any further slash out of the object name.
std::string SharedMemoryObjectName(const char* name) {
  auto escape = [](const std::string& text, std::string& out) {
    for (unsigned char c : text) {
      if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-' ||
          c == '.') {
        out += static_cast<char>(c);
      } else {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%%%02X", c);
        out += hex;
      }
    }
  };
  std::string out = "/tamsel-" + std::to_string(getuid()) + "-";
  // "~" never appears in an escaped name, so a namespace cannot meet a plain name.
  std::string ns = IpcNamespace();
  if (!ns.empty()) {
    escape(ns, out);
    out += '~';
  }
  escape(name, out);
  return out.substr(0, 250);
}
}  // namespace platform

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name) {
  // Widened before the shift, so high 1 and low 0 give 4 GiB.
  size_t size = (static_cast<size_t>(size_high) << 32) | size_low;
  if (file != INVALID_HANDLE_VALUE || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = -1;
  bool existed = false;
  if (name == nullptr || *name == '\0') {
    fd = memfd_create("tamsel-mapping", MFD_CLOEXEC);
  } else {
    std::string obj = platform::SharedMemoryObjectName(name);
    // O_EXCL lets a single process create the name; the others get EEXIST and take the branch
    // below.
    fd = shm_open(obj.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      static std::once_flag once;
      std::call_once(once, [] { std::atexit(UnlinkCreated); });
      Registry& r = Reg();
      std::lock_guard<std::mutex> g(r.lock);
      r.created.insert(obj);
    } else if (errno == EEXIST) {
      existed = true;
      fd = shm_open(obj.c_str(), O_RDWR, 0600);
      if (fd >= 0 && (!IsPrivate(fd) || BlockSize(fd) < size)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
  }
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // A new object has length 0 and must be sized before its memory can be used; an existing one
  // keeps its size.
  if (!existed && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Asking for 4096 bytes of an existing 8192-byte block gives a handle that covers all 8192.
  HANDLE h = platform::RegisterHandle(new MappingObject(fd, existed ? BlockSize(fd) : size));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = shm_open(platform::SharedMemoryObjectName(name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!IsPrivate(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return platform::RegisterHandle(new MappingObject(fd, BlockSize(fd)));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
  auto* m = platform::LookupHandleAs<MappingObject>(mapping);
  size_t offset = (static_cast<size_t>(offset_high) << 32) | offset_low;
  // An offset below the size keeps the subtraction further down from wrapping, and mmap accepts
  // only multiples of the page size.
  if (m == nullptr || offset >= m->size() || offset % static_cast<size_t>(sysconf(_SC_PAGESIZE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t length = bytes == 0 ? m->size() - offset : bytes;
  // Comparing with the remainder avoids a sum that could wrap: in an 8192-byte block, offset 4096
  // allows at most 4096 bytes.
  if (length > m->size() - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int prot = PROT_READ | ((access & FILE_MAP_WRITE) != 0 ? PROT_WRITE : 0);
  void* p = mmap(nullptr, length, prot, MAP_SHARED, m->fd(), static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.views[p] = length;
  return p;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  Registry& r = Reg();
  size_t length = 0;
  {
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.views.find(address);
    if (it == r.views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    length = it->second;
    // Erased before munmap: once the range is free, another thread's mmap may get the same
    // address, and a later erase would drop that new view's record.
    r.views.erase(it);
  }
  munmap(const_cast<void*>(address), length);
  return TRUE;
}
