/*
 * Tells which window the calling thread's application has and whether its device may be reset now.
 * A test window, once set, replaces both answers for all threads.
 */
#include "gfx3d/app_link.h"

#include <atomic>

#include "app/app_base.h"
#include "core/utility.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {
std::atomic<HWND> g_test_window{nullptr};
std::atomic<bool> g_test_can_reset{true};
}  // namespace

void SetCurrentWindowForTest(HWND window, bool canReset) {
  // Stored before the window: a reader tests the window first, so one that sees the new window
  // cannot pick up the earlier flag.
  g_test_can_reset = canReset;
  g_test_window = window;
}

HWND CurrentWindowKey() {
  if (HWND w = g_test_window.load()) return w;
  return AppFrame::GetCurrentWindowHandle();
}

bool CurrentWindowCanReset() {
  if (g_test_window.load() != nullptr) return g_test_can_reset.load();
  AppFrame::IAppBase* app = AppFrame::GetCurrentApp();
  if (app == nullptr) return false;
  AppFrame::IWindow* window = app->GetWindow();
  HWND hwnd = app->GetWindowHandle();
  if (window == nullptr || hwnd == nullptr) return false;
  if (!window->IsActive() || window->IsIconic()) return false;
  return !IsIconic(hwnd);
}

int WindowsVersionCode() { return Auxiliary::GetWindowsVersion(); }

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
