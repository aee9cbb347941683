// The device on a real window object: the back buffer takes the client size, presents reach
// the window's client image, and a minimised window loses the device.
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace {

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class WindowPresentTest : public ::testing::Test {
 protected:
  // gtest runs TearDown even when an ASSERT here stops the set-up halfway, which is why the
  // members start null and are tested before release.
  void SetUp() override {
    platform::ResetD3D8Config();
    WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "D3DTest";
    RegisterClassExA(&wc);
    window_ = CreateWindowExA(0, "D3DTest", "d3d", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    object_ = Direct3DCreate8(D3D_SDK_VERSION);
    // Zero width and height in windowed mode leave the size to the window. A WS_POPUP window
    // without border styles has no frame, so the client area is the full 40 x 30.
    D3DPRESENT_PARAMETERS pp{0, 0, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
    ASSERT_EQ(object_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x44, &pp, &device_), D3D_OK);
  }
  void TearDown() override {
    // The device goes first, then the object that made it, and the window system is reset last
    // because the device was created on window_.
    if (device_) device_->Release();
    if (object_) object_->Release();
    platform::ResetWindowSystemForTest();
  }
  HWND window_ = nullptr;
  IDirect3D8* object_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};

TEST_F(WindowPresentTest, PresentReachesTheClientImage) {
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC d{};
  bb->GetDesc(&d);
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(static_cast<LONG>(d.Width), client.right);
  EXPECT_EQ(static_cast<LONG>(d.Height), client.bottom);
  D3DRECT half{0, 0, client.right / 2, client.bottom};
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 0, 0);
  // Clears columns 0 to 19 of 40 to orange over the blue, so a present that shifts or mirrors the
  // picture sideways cannot match.
  device_->Clear(1, &half, D3DCLEAR_TARGET, 0xFFFF8000u, 0, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<std::uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::GetPresentedFrame(window_, shown, w, h));
  ASSERT_EQ(w, client.right);
  ASSERT_EQ(h, client.bottom);
  // D3DSWAPEFFECT_COPY leaves the back buffer unchanged by Present, so it can still be read
  // afterwards and compared with the window.
  auto back = platform::ReadD3D8Surface(bb);
  // The top byte of X8R8G8B8 carries no colour, so the comparison masks it off.
  for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(shown[i] & 0xFFFFFF, back[i] & 0xFFFFFF) << i;
  bb->Release();
}

TEST_F(WindowPresentTest, MinimisedWindowLosesTheDeviceUntilReset) {
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window_));
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ShowWindow(window_, SW_RESTORE);
  // Restoring the window does not revive the device; the status moves from lost to not reset, and
  // the device works again once Reset succeeds.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp{0, 0, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
  EXPECT_EQ(device_->Reset(&pp), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

}  // namespace
