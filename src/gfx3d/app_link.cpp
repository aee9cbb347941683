#include "gfx3d/app_link.h"

#include <atomic>

#if __has_include("app/app_base.h")
#include "app/app_base.h"
#define TAMSEL_HAS_APP_FRAME 1
#endif
#if __has_include("core/utility.h")
#include "core/utility.h"
#define TAMSEL_HAS_UTILITY 1
#endif
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {
std::atomic<HWND> g_test_window{nullptr};
std::atomic<bool> g_test_can_reset{true};
}  // namespace

void SetCurrentWindowForTest(HWND window, bool canReset) {
  g_test_can_reset = canReset;
  g_test_window = window;
}

#ifdef TAMSEL_HAS_APP_FRAME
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
#else
HWND CurrentWindowKey() { return g_test_window.load(); }
bool CurrentWindowCanReset() { return g_test_window.load() != nullptr && g_test_can_reset.load(); }
#endif

#ifdef TAMSEL_HAS_UTILITY
int WindowsVersionCode() { return Auxiliary::GetWindowsVersion(); }
#else
int WindowsVersionCode() { return 13; }
#endif

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
