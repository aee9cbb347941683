// The device on a real window of the sdl backend (under the virtual display in CI): a cleared
// frame reaches the window's client image. Its own program: the backend is chosen once per
// process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(SdlWindowTest, DrawFramePresentsTheClearColourIntoTheWindow) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  platform::SetDebugOutputEcho(false);
  // One raster thread: the leak checker's stop of every thread at exit (sanitizer builds)
  // crashes at times in a process holding both the X11 client's threads and raster workers.
  // The drawing itself is checked on every thread count by the device's own tests.
  platform::SetD3D8RasterThreads(1);

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "Gfx3DSdlTest";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND window = CreateWindowExA(0, "Gfx3DSdlTest", "gfx3d", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  Pump();
  g3::SetCurrentWindowForTest(window, true);
  {
    g3::CDirect3DDrawFrame frame;
    ASSERT_TRUE(frame.Initialize());
    for (int i = 0; i < 3; ++i) {
      frame.Clear(0xFF336699u);
      ASSERT_TRUE(frame.BeginScene());
      frame.EndScene();
      ASSERT_TRUE(frame.Present());
      Pump();
    }
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::GetPresentedFrame(window, pixels, width, height));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels.front() & 0xFFFFFFu, 0x336699u);
    EXPECT_EQ(pixels[pixels.size() / 2] & 0xFFFFFFu, 0x336699u);
    EXPECT_EQ(pixels.back() & 0xFFFFFFu, 0x336699u);
  }
  g3::SetCurrentWindowForTest(nullptr);
  DestroyWindow(window);
  Pump();
}

}  // namespace
