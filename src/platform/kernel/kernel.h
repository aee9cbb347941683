// Kernel services of the platform interface: critical sections and debugger output.
// (Threads, events, mutexes, time, files, shared memory and system queries join here.)
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

// A recursive lock: the owning thread may enter again.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  // The owning thread (0: none) and its depth, kept under the mutex; the owner is read without
  // it by a thread waiting to enter.
  std::atomic<DWORD> owner{0};
  int depth = 0;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);

// printf-style formatting that writes at most 1,024 characters plus the terminator.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);

// The debugger output: echoed to stderr in UTF-8 and kept for tests.
void OutputDebugStringA(LPCSTR text);

namespace platform {
// Lines sent to OutputDebugStringA since the last clear, as given (Shift-JIS, line ends kept).
std::vector<std::string> DebugOutputLines();
void ClearDebugOutputLines();
// Turns the stderr echo off or on (tests that provoke many failures keep their output short).
void SetDebugOutputEcho(bool echo);
}  // namespace platform

// Time: a millisecond clock that wraps at 32 bits.
DWORD timeGetTime();
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace platform {
// A manual clock for tests and fixed-step runs: timeGetTime and GetTickCount return its value,
// and Sleep blocks until another thread has advanced it far enough (Sleep(0) only yields).
void UseManualClock(DWORD start_ms);
void AdvanceManualClock(DWORD milliseconds);
// Auto-advance: like the manual clock, but Sleep moves the clock by its length at once.
void UseAutoAdvanceClock(DWORD start_ms);
void UseRealClock();
bool IsManualClock();
// Milliseconds for bounding work within a frame: the manual clock while a test moves it, else
// the real monotonic clock, also under a fixed-step run, whose clock stands still within a frame.
DWORD ReadWorkClock();
// Blocks (real time, bounded) until at least `waiters` threads wait on the manual clock and
// each has seen its current value, so a test knows timed threads have done their passes.
// Every waiting thread counts, also those of objects that outlive a test (the debug window's
// interval timer): a test that knows its thread settles on that one alone.
bool SettleManualClock(int waiters);
bool SettleManualClockThread(DWORD thread_id);
// Advances 1 ms at a time, settling after each step.
void AdvanceManualClockSettled(DWORD milliseconds, int waiters);
void AdvanceManualClockSettledThread(DWORD milliseconds, DWORD thread_id);

// Which backend presents, plays and takes input: chosen once from TAMSEL_BACKEND
// ("sdl" or "headless"); without it, sdl when a display is available, else headless.
enum class BackendKind { kSdl, kHeadless };
BackendKind GetBackendKind();
// True when TAMSEL_BACKEND named the kind (or a test set it), false when it was guessed.
bool IsBackendKindAsked();
void SetBackendKindForTest(BackendKind kind);
}  // namespace platform

#include "platform/kernel/com.h"
#include "platform/kernel/mmtime.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/files.h"
