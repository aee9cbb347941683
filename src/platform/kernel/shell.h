// Opening a document through the desktop, and the local wall time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

// Only the verb "open" with an http or https address is carried out (the desktop's opener is
// started with the address as its one argument, never through a shell). The result is above
// 32 when the opener was started, else 32 or below.
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show);

using __time64_t = std::int64_t;
// Seconds since 1970; in tests, a set base plus the injectable clock's seconds since it was set.
__time64_t _time64(__time64_t* out);
// The local time of `t` (per-thread result), or null when it cannot be converted.
struct tm* _localtime64(const __time64_t* t);

namespace platform {
struct ShellCall {
  std::string verb;
  std::string file;
};
// Records ShellExecuteA calls instead of starting anything; each returns `result`.
void RecordShellCallsForTest(INT_PTR result);
void StopRecordingShellCalls();
std::vector<ShellCall> RecordedShellCalls();
// True for an address the opener may be given: http or https, a host, no spaces or controls.
bool IsOpenableWebAddress(const std::string& address);
// Makes _time64 count from `seconds` at the clock's current value; a negative value restores
// the real time.
void SetWallTimeForTest(__time64_t seconds);
}  // namespace platform
