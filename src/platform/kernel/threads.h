// Threads, events and named mutexes of the kernel stand-in.
#pragma once

#include <string>

#include "platform/kernel/handle.h"
#include "platform/kernel/win_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define ERROR_SUCCESS 0u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_NOT_OWNER 288u

// A thread with exactly the given stack (0: 1 MB). CREATE_SUSPENDED holds it at a start
// gate before its procedure until ResumeThread. The handle is signalled when it ends.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE procedure,
                    LPVOID argument, DWORD flags, LPDWORD thread_id);
// Opens the start gate: 1 for a suspended thread, 0 for a running one, (DWORD)-1 on error.
DWORD ResumeThread(HANDLE thread);
// Suspending a running thread is not offered: (DWORD)-1.
DWORD SuspendThread(HANDLE thread);
// The stored priority; applied best-effort (lowering works, raising only where allowed).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
// A stable id, never 0 and never 0xFFFFFFFF.
DWORD GetCurrentThreadId();

DWORD GetLastError();
void SetLastError(DWORD error);

// Events: unnamed only.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Named mutexes work across processes of the same user; an empty or null name is a new,
// unnamed mutex. An existing name gives a handle that is not owned and ERROR_ALREADY_EXISTS.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

namespace platform {
// Failure injection: the next `count` CreateThread calls fail.
void FailNextCreateThread(int count);
// Forces the next `count` CreateMutexA calls to report an existing mutex (a second instance).
void ForceMutexAlreadyExists(int count);
// The folder that holds the lock files of named mutexes ($XDG_RUNTIME_DIR, else a private
// 0700 folder in the temporary directory); empty when none can be had.
std::string RuntimeDirectory();
}  // namespace platform
