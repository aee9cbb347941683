/*
 * Ends the process, reports memory figures from sysinfo and the address-space limit, and describes
 * one fixed display. The parts are independent of each other; the sole shared state is an atomic
 * flag that makes the display query fail on demand.
 */
#include "platform/kernel/system_status.h"

#include <sys/sysinfo.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<bool> g_display_query_fails{false};
}  // namespace

void ExitProcess(UINT code) {
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(code));
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  std::memset(status, 0, sizeof(*status));
  status->dwLength = sizeof(*status);
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    // The counts from sysinfo are in units of mem_unit bytes; 0 is taken as 1.
    const SIZE_T unit = info.mem_unit != 0 ? info.mem_unit : 1;
    status->dwTotalPhys = static_cast<SIZE_T>(info.totalram) * unit;
    status->dwAvailPhys = static_cast<SIZE_T>(info.freeram + info.bufferram) * unit;
    status->dwTotalPageFile = static_cast<SIZE_T>(info.totalram + info.totalswap) * unit;
    status->dwAvailPageFile = static_cast<SIZE_T>(info.freeram + info.freeswap) * unit;
    // With 8000 bytes in total and 2000 available, the load is 100 - 25 = 75; the check avoids
    // dividing by zero.
    if (status->dwTotalPhys != 0)
      status->dwMemoryLoad = static_cast<DWORD>(100 - (status->dwAvailPhys * 100) / status->dwTotalPhys);
  }
  // The address space: the process's limit when it has one, else the 47-bit user space.
  struct rlimit limit {};
  SIZE_T space = SIZE_T{1} << 47;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) space = limit.rlim_cur;
  status->dwTotalVirtual = space;
  status->dwAvailVirtual = space;
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD) {
  if (info == nullptr || device != nullptr || index != 0 || g_display_query_fails.load()) return FALSE;
  // The caller's cb is saved across the memset; the rest of the record starts as zero, so DeviceID
  // and DeviceKey come back empty.
  DWORD cb = info->cb;
  std::memset(info, 0, sizeof(*info));
  info->cb = cb;
  std::snprintf(info->DeviceName, sizeof(info->DeviceName), "%s", "\\\\.\\DISPLAY1");
  std::snprintf(info->DeviceString, sizeof(info->DeviceString), "%s", "Tamsel Software Display");
  info->StateFlags = DISPLAY_DEVICE_PRIMARY_DEVICE;
  return TRUE;
}

namespace platform {
void SetDisplayDeviceQueryFailsForTest(bool fails) { g_display_query_fails = fails; }
}  // namespace platform
