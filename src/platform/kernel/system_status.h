// Process end, memory figures and the display device, as the system report and the device's
// 24-bit refusal use them.
#pragma once

#include <string>

#include "platform/kernel/win_types.h"

// Ends the process at once with the code: stdio is flushed, static destructors do not run.
[[noreturn]] void ExitProcess(UINT code);

// Byte counts; the fields are 64-bit in this build.
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
// The host's physical memory (sysinfo) and the process's address-space figures.
void GlobalMemoryStatus(MEMORYSTATUS* status);

struct DISPLAY_DEVICEA {
  DWORD cb;
  CHAR DeviceName[32];
  CHAR DeviceString[128];
  DWORD StateFlags;
  CHAR DeviceID[128];
  CHAR DeviceKey[128];
};
#define DISPLAY_DEVICE_PRIMARY_DEVICE 0x00000004u
// Device 0 is the one display of the window backend; any other index fails.
BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* info, DWORD flags);

namespace platform {
// Makes EnumDisplayDevicesA fail (tests).
void SetDisplayDeviceQueryFailsForTest(bool fails);
}  // namespace platform
