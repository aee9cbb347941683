#include <cpuid.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/path_translation.h"
#include "platform/kernel/system.h"

namespace {

struct Version {
  DWORD platform_id = VER_PLATFORM_WIN32_NT;
  DWORD major = 10;
  DWORD minor = 0;
  std::string service_pack;
  WORD service_pack_major = 0;
};

std::mutex g_lock;
Version g_version;
std::string g_app_data_override;
std::atomic<bool (*)(std::uint32_t, std::uint32_t*)> g_cpuid_override{nullptr};

// The application-data folder always exists on the platform: the game makes folders below it but
// never it, which on a drive given to it would be the drive's root.
void MakeHostFolders(const std::string& host) {
  for (std::size_t at = host.find('/', 1); ; at = host.find('/', at + 1)) {
    mkdir(host.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) break;
  }
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (path == nullptr || folder != CSIDL_APPDATA) return E_INVALIDARG;
  std::string windows;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    windows = g_app_data_override;
  }
  if (windows == "!") return E_FAIL;
  if (windows.empty()) {
    std::string host;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && *xdg == '/') {
      host = xdg;
    } else if (home != nullptr && *home == '/') {
      host = std::string(home) + "/.local/share";
    } else {
      std::fprintf(stderr, "the application-data folder is unknown: neither XDG_DATA_HOME nor HOME names an absolute folder\n");
      return E_FAIL;
    }
    // Made where the host names it, ".." resolved by name as the game's paths resolve it. Made
    // before the game looks below it: a neighbour whose name differs only in letter case (a
    // folder "data" beside "Data") is another folder, which the game's lookup that ignores
    // letter case would otherwise take while this one does not exist.
    const std::string named = platform::NormalHostPath(host);
    if (!platform::HostFolderToWindows(named, &windows)) return E_FAIL;
    MakeHostFolders(named);
  }
  if (windows.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, windows.c_str(), windows.size() + 1);
  return S_OK;
}

BOOL GetVersionExA(OSVERSIONINFOEXA* info) {
  if (info == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(g_lock);
  DWORD size = info->dwOSVersionInfoSize;
  std::memset(info, 0, sizeof(*info));
  info->dwOSVersionInfoSize = size;
  info->dwPlatformId = g_version.platform_id;
  info->dwMajorVersion = g_version.major;
  info->dwMinorVersion = g_version.minor;
  std::snprintf(info->szCSDVersion, sizeof(info->szCSDVersion), "%s", g_version.service_pack.c_str());
  info->wServicePackMajor = g_version.service_pack_major;
  return TRUE;
}

namespace platform {

bool HasCpuid() {
  if (g_cpuid_override.load() != nullptr) return true;
#if defined(__x86_64__) || defined(__i386__)
  return true;
#else
  return false;
#endif
}

void Cpuid(std::uint32_t leaf, std::uint32_t r[4]) {
  r[0] = r[1] = r[2] = r[3] = 0;
  if (auto query = g_cpuid_override.load()) {
    query(leaf, r);
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  __cpuid(leaf, r[0], r[1], r[2], r[3]);
#endif
}

std::uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned lo = 0, hi = 0;
  __asm__ __volatile__("rdtsc" : "=a"(lo), "=d"(hi));
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
#else
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
#endif
}

void SetCpuidForTest(bool (*query)(std::uint32_t, std::uint32_t*)) { g_cpuid_override = query; }

void SetVersionForTest(DWORD platform_id, DWORD major, DWORD minor, const char* service_pack, WORD service_pack_major) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_version.platform_id = platform_id;
  g_version.major = major;
  g_version.minor = minor;
  g_version.service_pack = service_pack != nullptr ? service_pack : "";
  g_version.service_pack_major = service_pack_major;
}

void ResetVersionForTest() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_version = Version();
}

void SetAppDataFolderForTest(const char* windows_path) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_app_data_override = windows_path != nullptr ? windows_path : "";
}

}  // namespace platform
