// Shared memory of the platform interface: named blocks backed by the page file.
// A named block is private to the current user (mode 0600); an existing object with another
// owner or wider access is refused.
#pragma once

#include <string>

#include "platform/kernel/files.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// Only page-file blocks (file == INVALID_HANDLE_VALUE). An existing block of the same name is
// opened instead, with ERROR_ALREADY_EXISTS as the last error.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD size_high,
                          DWORD size_low, LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// A view of the whole block from the offset (bytes 0 maps to the end).
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);

namespace platform {
// The host object name of a named block (for tests).
std::string SharedMemoryObjectName(const char* name);
}  // namespace platform
