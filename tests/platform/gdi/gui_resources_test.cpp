// The live object counts that GetGuiResources reports for our own process.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/kernel/process.h"
#include "platform/window/window.h"

namespace {

// Hands every message to the default handling, so the window made below owns nothing beyond
// itself.
LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Both counts are read first and later ones compared with them, because the process may already
// hold objects.
TEST(GuiResourcesTest, CountsLiveGdiObjectsAndWindows) {
  HANDLE self = GetCurrentProcess();
  const DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(self, GR_USEROBJECTS);
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(0x123456);
  // The device context and the brush add one each; nothing made along with them may be counted.
  EXPECT_EQ(GetGuiResources(self, GR_GDIOBJECTS), gdi + 2);
  DeleteObject(brush);
  DeleteDC(dc);
  EXPECT_EQ(GetGuiResources(self, GR_GDIOBJECTS), gdi);

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "GuiResourcesTest";
  RegisterClassExA(&wc);
  HWND window = CreateWindowExA(0, "GuiResourcesTest", "t", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The earlier count predates the class too, so registering one must add nothing.
  EXPECT_EQ(GetGuiResources(self, GR_USEROBJECTS), user + 1);
  DestroyWindow(window);
  EXPECT_EQ(GetGuiResources(self, GR_USEROBJECTS), user);

  EXPECT_EQ(GetGuiResources(reinterpret_cast<HANDLE>(0x1234), GR_GDIOBJECTS), 0u);
  // An unknown flag gives 0, as a bad process handle does.
  EXPECT_EQ(GetGuiResources(self, 7), 0u);
}

}  // namespace
