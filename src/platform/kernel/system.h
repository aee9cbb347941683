// System queries of the kernel stand-in: the shell's application-data folder, the version
// of the system, and the processor's identification.
#pragma once

#include <cstdint>

#include "platform/kernel/win_types.h"

#define CSIDL_APPDATA 0x001A
#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using OSVERSIONINFOA = OSVERSIONINFOEXA;

// CSIDL_APPDATA: $XDG_DATA_HOME (default ~/.local/share) in the program's path form.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
// Reports the configured version (by default NT 10.0, no service pack).
BOOL GetVersionExA(OSVERSIONINFOEXA* info);

namespace platform {
// The processor queries: real on x86-64, empty elsewhere, both replaceable by tests.
bool HasCpuid();
void Cpuid(std::uint32_t leaf, std::uint32_t registers[4]);
std::uint64_t ReadTimeStampCounter();
// Test overrides: a function answering cpuid (null: the real instruction), the version.
void SetCpuidForTest(bool (*query)(std::uint32_t leaf, std::uint32_t registers[4]));
void SetVersionForTest(DWORD platform_id, DWORD major, DWORD minor, const char* service_pack, WORD service_pack_major);
void ResetVersionForTest();
// Replaces the application-data folder (empty: the real one; "!" makes the query fail).
void SetAppDataFolderForTest(const char* windows_path);
}  // namespace platform
