/*
 * Changes the screen mode and puts it back, through either the Win32 display settings or
 * DirectDraw. The DirectDraw class decides at construction: without a window or an interface it
 * passes its work to a Win32 fallback for its whole life. In both classes a depth of 0 means going
 * back, and a flag set before each attempt records that there may be something to undo. The
 * destructors use that flag to restore the screen.
 */
#include "app/change_display.h"

#include <atomic>
#include <cstring>

#include "app/app_base.h"
#include "core/debug_print.h"
#include "platform/ddraw/ddraw.h"
#include "platform/gdi/gdi.h"

namespace LumoGameSDK4th::Base::AppFrame {

using Auxiliary::DebugPrint;

namespace {
std::atomic<DirectDrawLookup> g_lookup{nullptr};

IDirectDraw7* LookUp(HWND hwnd) {
  DirectDrawLookup lookup = g_lookup.load();
  return lookup != nullptr ? lookup(hwnd) : nullptr;
}

LONG RequestMode(int width, int height, int bits, int refresh, DWORD flags) {
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof(mode));
  mode.dmSize = sizeof(mode);
  // Only members named in dmFields count, so a refresh of 0 leaves the rate to the system.
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmBitsPerPel = static_cast<DWORD>(bits);
  if (refresh > 0) {
    mode.dmFields |= DM_DISPLAYFREQUENCY;
    mode.dmDisplayFrequency = static_cast<DWORD>(refresh);
  }
  return ChangeDisplaySettingsA(&mode, flags);
}
}  // namespace

void SetDirectDrawLookup(DirectDrawLookup lookup) { g_lookup = lookup; }

CChangeDisplayWin32API::~CChangeDisplayWin32API() {
  if (changed_ && ChangeDisplaySettingsA(nullptr, 0) != DISP_CHANGE_SUCCESSFUL)
    DebugPrint("CChangeDisplayWin32API::_Finalize() 後処理に失敗した");
}

bool CChangeDisplayWin32API::ChangeDisplay(int width, int height, int bits) {
  if (bits == 0) return Reset();
  Sleep(100);
  // Set before the attempts, so that Reset and the destructor restore the screen even after a
  // failed change.
  changed_ = true;
  // The NT family first asks at the desktop's current refresh rate.
  HDC screen = GetDC(nullptr);
  int refresh = screen != nullptr ? GetDeviceCaps(screen, VREFRESH) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // On a 75 Hz desktop the mode is first asked for at 75 Hz; if that is refused, the request below
  // repeats it without a rate.
  if (refresh > 0 && RequestMode(width, height, bits, refresh, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
    Sleep(200);
    return true;
  }
  if (RequestMode(width, height, bits, 0, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
    Sleep(200);
    return true;
  }
  return false;
}

bool CChangeDisplayWin32API::IsModeSupported(int width, int height, int bits) {
  if (bits == 0) return true;
  if (bits == 15) bits = 16;
  // CDS_TEST only asks whether the mode would work and leaves the screen as it is.
  return RequestMode(width, height, bits, 0, CDS_TEST) == DISP_CHANGE_SUCCESSFUL;
}

bool CChangeDisplayWin32API::Reset() {
  if (changed_) {
    // Null and 0 bring back the mode stored in the registry. On failure the flag stays set, so a
    // later Reset or the destructor tries again.
    if (ChangeDisplaySettingsA(nullptr, 0) != DISP_CHANGE_SUCCESSFUL) return false;
    changed_ = false;
  }
  return true;
}

// The window comes from the calling thread's entry, so this must be built on the application's
// thread or an attached one.
CChangeDisplayDDraw::CChangeDisplayDDraw() : hwnd_(GetCurrentWindowHandle()) {
  if (hwnd_ == nullptr) {
    DebugPrint("CChangeDisplayDDraw::CChangeDisplayDDraw() CAppManager::GetHWnd()に失敗.以後Win32APIを使用します");
    return;
  }
  ddraw_ = LookUp(hwnd_);
  if (ddraw_ == nullptr)
    DebugPrint("CChangeDisplayDDraw::CChangeDisplayDDraw() DirectDrawインターフェースを取得できません.以後Win32APIを使用します");
}

CChangeDisplayDDraw::~CChangeDisplayDDraw() {
  // When the fallback did the work, its own destructor restores the screen.
  if (changed_ && ddraw_ != nullptr) Reset();
}

bool CChangeDisplayDDraw::ChangeDisplay(int width, int height, int bits) {
  if (ddraw_ == nullptr) return fallback_.ChangeDisplay(width, height, bits);
  // Looked up again for each change instead of using the stored pointer, which only tells whether
  // DirectDraw was chosen. If the interface is gone the call fails without touching the mode.
  IDirectDraw7* ddraw = LookUp(hwnd_);
  if (ddraw == nullptr) return false;
  if (bits == 0) return Reset();
  Sleep(100);
  changed_ = true;
  // DirectDraw needs the exclusive full-screen level before it accepts a new display mode.
  if (FAILED(ddraw->SetCooperativeLevel(hwnd_, DDSCL_MULTITHREADED | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) {
    DebugPrint("CChangeDisplayDDraw::ChangeDisplay() SetCooperativeLevelに失敗");
    return false;
  }
  if (SUCCEEDED(ddraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                      static_cast<DWORD>(bits), 0, 0))) {
    Sleep(200);
    return true;
  }
  DebugPrint("CChangeDisplayDDraw::ChangeDisplay() SetDisplayModeに失敗");
  return false;
}

// Asks Win32 even when DirectDraw is in use, so the test needs no exclusive level.
bool CChangeDisplayDDraw::IsModeSupported(int width, int height, int bits) {
  return fallback_.IsModeSupported(width, height, bits);
}

bool CChangeDisplayDDraw::Reset() {
  if (ddraw_ == nullptr) return fallback_.Reset();
  if (!changed_) return true;
  IDirectDraw7* ddraw = LookUp(hwnd_);
  if (ddraw == nullptr) return false;
  Sleep(100);
  // Cleared before the calls, so a failed restore is not repeated by the destructor.
  changed_ = false;
  // Comes before the return to the normal level, because restoring the mode belongs to the
  // exclusive level.
  if (FAILED(ddraw->RestoreDisplayMode())) {
    DebugPrint("CChangeDisplayDDraw::Reset() RestoreDisplayModeに失敗");
    return false;
  }
  if (FAILED(ddraw->SetCooperativeLevel(hwnd_, DDSCL_MULTITHREADED | DDSCL_NORMAL))) {
    DebugPrint("CChangeDisplayDDraw::Reset() SetCooperativeLevelに失敗");
    return false;
  }
  Sleep(200);
  return true;
}

bool CChangeDisplayDDraw::IsChanged() { return ddraw_ != nullptr ? changed_ : fallback_.IsChanged(); }

}  // namespace LumoGameSDK4th::Base::AppFrame
