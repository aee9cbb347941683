// Present through the sdl backend: what the X server shows in the real window equals the back
// buffer, pixel for pixel. Needs a display (the test run's virtual one); skipped without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"
#include "x11_screenshot.h"

namespace {

// The window, the texture, the quad and the screenshot share this size, so one texel lands on one
// pixel and the pictures can be compared index by index.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Given to CreateWindowExA and again to the screenshot helper, so both calls must use the same
// text.
constexpr const char* kTitle = "d3d8 screenshot";

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Drains the queue without blocking: PeekMessageA returns zero once no message waits, which ends
// the loop.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

TEST(SdlPresent, ScreenshotOfTheWindowEqualsTheBackBuffer) {
  const char* display_name = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset. The skip returns from the test, so it stands before anything
  // that would need releasing.
  if (display_name == nullptr || *display_name == '\0') GTEST_SKIP() << "no display";
  platform::SetBackendKindForTest(platform::BackendKind::kSdl);
  WNDCLASSEXA wc{};
  wc.cbSize = 48;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "D3DScreenshot";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND h = CreateWindowExA(0, "D3DScreenshot", kTitle, WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(platform::GetRealWindow(), h);
  ShowWindow(h, SW_SHOW);
  Pump();

  IDirect3D8* object = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(object, nullptr);
  // Zero width and height take the back buffer's size from the window, which the size check after
  // ReadD3D8Surface confirms. The COPY swap effect keeps the back buffer's contents across
  // Present, so it can be read and presented again afterwards.
  D3DPRESENT_PARAMETERS pp{0, 0, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(object->CreateDevice(0, D3DDEVTYPE_HAL, h, 0x44, &pp, &device), D3D_OK);

  // Every pixel different: a texture of varied colours drawn one texel a pixel, a cleared band
  // across it.
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  std::uint32_t seed = 7;
  for (int y = 0; y < kHeight; ++y) {
    // Pitch counts bytes and may exceed kWidth * 4, so each row is addressed from the byte pointer
    // before the cast to pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch);
    for (int x = 0; x < kWidth; ++x) {
      // Unsigned arithmetic wraps, so the sequence is the same on each run. The shift leaves 24
      // bits: the first step gives 7 * 1664525 + 1013904223 = 1025555898, stored as 0x003D20BD.
      seed = seed * 1664525u + 1013904223u;
      row[x] = seed >> 8;
    }
  }
  texture->UnlockRect(0);
  // The field order must match vertex format 0x144 set below: transformed position, diffuse
  // colour, one coordinate pair. Pixel centres lie on whole coordinates, so the corners at -0.5
  // put pixel 0 at u = 0.5 / 64, the centre of texel 0.
  struct V {
    float x, y, z, rhw;
    DWORD c;
    float u, v;
  } quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
               {kWidth - 0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0},
               {-0.5f, kHeight - 0.5f, 0, 1, 0xFFFFFFFFu, 0, 1},
               {kWidth - 0.5f, kHeight - 0.5f, 0, 1, 0xFFFFFFFFu, 1, 1}};
  device->SetTexture(0, texture);
  // Selecting the texture argument alone keeps the white vertex colour out of the result.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(0x144);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  // The lower edge is exclusive, so rows 20 to 27 are filled. The clear follows the draw, since
  // the quad would otherwise cover the band.
  D3DRECT band{0, 20, kWidth, 28};
  device->Clear(1, &band, D3DCLEAR_TARGET, 0xFF10E070u, 0, 0);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  std::vector<std::uint32_t> expected = platform::ReadD3D8Surface(back);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kWidth) * kHeight);
  // The top byte of an X8R8G8B8 pixel carries no colour, so only the low 24 bits are compared.
  for (auto& p : expected) p &= 0xFFFFFF;

  // The server may take a moment to receive the rendered picture; wait for it, within a
  // generous bound of real time (a loaded machine delays the server too).
  std::vector<std::uint32_t> shot;
  std::string error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Leaves on the first match or at the deadline; a mismatch that lasts is reported by the search
  // below. After every tenth failed try, at least 200 ms of sleeping, the same back buffer is
  // presented again.
  for (int attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt) {
    ASSERT_TRUE(d3d8test::ScreenshotSdlWindow(kTitle, kWidth, kHeight, &shot, &error)) << error;
    if (shot == expected) break;
    if (attempt % 10 == 9) {
      ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int first_difference = -1;
  for (std::size_t i = 0; i < shot.size(); ++i) {
    if (shot[i] != expected[i]) {
      first_difference = static_cast<int>(i);
      break;
    }
  }
  EXPECT_EQ(first_difference, -1) << "after a minute of presents, " << std::hex << "shown 0x" << shot[first_difference < 0 ? 0 : first_difference]
                                  << " back buffer 0x" << expected[first_difference < 0 ? 0 : first_difference];

  back->Release();
  // A bound texture is also referenced by the device, so it is unbound before the test drops its
  // own reference; the window goes last, after the device that draws into it.
  device->SetTexture(0, nullptr);
  texture->Release();
  device->Release();
  object->Release();
  EXPECT_TRUE(DestroyWindow(h));
}

}  // namespace
