// Live object counts of the process, as the debug overlay shows them.
#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/window/window_state.h"

DWORD GetGuiResources(HANDLE process, DWORD flags) {
  // Only our own process exists here; its pseudo-handle is -1.
  if (process != reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1))) return 0;
  if (flags == GR_GDIOBJECTS) return static_cast<DWORD>(platform::gdi::LiveGdiObjectCount());
  if (flags == GR_USEROBJECTS) {
    platform::detail::WindowSystem& system = platform::detail::System();
    std::lock_guard lock(system.lock);
    return static_cast<DWORD>(system.windows.size());
  }
  return 0;
}
