// COM initialisation of the kernel stand-in: per thread and counted.
#pragma once

#include "platform/kernel/win_types.h"

#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))

// The first call on a thread gives S_OK, later ones S_FALSE; each is balanced by CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

namespace platform {
// Whether the calling thread has initialised COM (object creation needs it).
bool IsComInitialized();
// Failure injection: the next `count` CoInitialize calls fail with E_FAIL.
void FailNextCoInitialize(int count);
// CoInitialize calls of the calling thread not yet balanced by CoUninitialize.
int ComInitializeDepth();
}  // namespace platform
