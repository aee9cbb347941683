// COM object creation of the platform interface: CoCreateInstance looks the class up in a
// registry that each component fills with its own classes (DirectDraw, DirectSound, ...).
#pragma once

#include <cstring>

#include "platform/kernel/win_types.h"

#define CLSCTX_INPROC_SERVER 0x1u
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object);

namespace platform {
// Makes a new object of one class for the interface asked; null and a failure otherwise.
using ComFactory = HRESULT (*)(REFIID iid, void** object);
// Called by the component that defines the class, from a static initialiser of the file that
// defines its class id (so the class is there whenever a caller can name it).
bool RegisterComClass(REFCLSID clsid, ComFactory factory);
}  // namespace platform
