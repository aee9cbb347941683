// The window every frame benchmark draws into.
#pragma once

#include "gfx3d/app_link.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/window.h"

namespace benchsupport {

inline LRESULT BenchWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A shown popup window of the given size, current for the graphics layer. Presents do not
// wait for the display's next refresh, so a benchmark measures the drawing.
inline HWND OpenBenchWindow(const char* className, int width, int height) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BenchWindowProc;
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  HWND window =
      CreateWindowExA(0, className, "bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  platform::D3D8Config().vsync_pacing = false;
  LumoGameSDK4th::Base::Graphics::Graphics3D::SetCurrentWindowForTest(window, true);
  return window;
}

}  // namespace benchsupport
