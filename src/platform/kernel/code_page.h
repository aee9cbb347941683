// Code-page conversion of the platform interface: the program's narrow text (the ANSI code
// page is 932, Shift-JIS) to UTF-16 wide text, as the movie calls take their file names.
#pragma once

#include "platform/kernel/win_types.h"

#define CP_ACP 0u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x00000008u

// Converts `bytes` bytes of `text` (-1: up to and including its terminator) from the code
// page (CP_ACP or 932: Shift-JIS; CP_UTF8) into at most `wide_chars` UTF-16 units. Returns the
// units written, or the units needed when `wide_chars` is 0; 0 on failure, with the last
// error ERROR_INSUFFICIENT_BUFFER when the result does not fit (nothing useful is written
// then) or ERROR_INVALID_PARAMETER for an unknown code page. Bytes that do not convert
// become '?'.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wide_chars);
