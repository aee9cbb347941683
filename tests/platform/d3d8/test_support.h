// Shared fixture: an object, a device with a small back buffer, and helpers to draw quads
// and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"

namespace d3d8test {

struct ColoredVertex {
  float x, y, z, rhw;
  DWORD diffuse;
};

// Field order and size are what the device reads: DrawQuad passes sizeof(TexturedVertex) as the
// stride.
struct TexturedVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};

// Holds one reference each to the object and the device, taken in SetUp and dropped in TearDown.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetD3D8Config();
    platform::ClearD3D8Failures();
    object_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(object_, nullptr);
    MakeDevice(16, 16, D3DFMT_X8R8G8B8);
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (object_) object_->Release();
    platform::ResetD3D8Config();
    platform::ClearD3D8Failures();
    // SetUp does not restore this switch, so a test that turned it off relies on this line to keep
    // later tests unaffected.
    platform::SetD3D8FastPathEnabled(true);
  }

  // Can be called again mid-test to change size or format. The old device is released first, and
  // the pointer is cleared so a failed creation does not leave TearDown releasing it twice.
  void MakeDevice(UINT w, UINT h, D3DFORMAT format) {
    if (device_) device_->Release();
    device_ = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = w;
    pp.BackBufferHeight = h;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    ASSERT_EQ(object_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device_), D3D_OK);
  }

  // A managed texture filled from 0xAARRGGBB values (row-major).
  IDirect3DTexture8* MakeTexture(int w, int h, D3DFORMAT format, const std::vector<std::uint32_t>& argb,
                                 D3DPOOL pool = D3DPOOL_MANAGED);

  std::vector<std::uint32_t> Target() {
    IDirect3DSurface8* rt = nullptr;
    device_->GetRenderTarget(&rt);
    auto pixels = platform::ReadD3D8Surface(rt);
    rt->Release();
    return pixels;
  }
  // Reads back the entire target on each call, so fetch Target() once when checking many pixels.
  // On the 16-wide default target, Pixel(3, 2) is index 35.
  std::uint32_t Pixel(int x, int y) { return Target()[static_cast<std::size_t>(y) * Width() + x]; }
  int Width() {
    IDirect3DSurface8* rt = nullptr;
    device_->GetRenderTarget(&rt);
    D3DSURFACE_DESC d{};
    rt->GetDesc(&d);
    rt->Release();
    return static_cast<int>(d.Width);
  }

  // A -0.5-shifted screen quad from (x0, y0) to (x1, y1) with texel coordinates (u0, v0)-(u1, v1).
  void DrawQuad(float x0, float y0, float x1, float y1, DWORD diffuse, float u0 = 0, float v0 = 0, float u1 = 1,
                float v1 = 1) {
    // Direct3D 8 puts pixel centres at whole coordinates, so the shift makes edges fall between
    // pixels: 0 to 16 becomes -0.5 to 15.5 and covers pixels 0 through 15. The corners run
    // top-left, top-right, bottom-left, bottom-right, as a two-triangle strip needs.
    TexturedVertex q[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, diffuse, u0, v0},
                           {x1 - 0.5f, y0 - 0.5f, 0, 1, diffuse, u1, v0},
                           {x0 - 0.5f, y1 - 0.5f, 0, 1, diffuse, u0, v1},
                           {x1 - 0.5f, y1 - 0.5f, 0, 1, diffuse, u1, v1}};
    // This vertex format code must stay in step with TexturedVertex.
    ASSERT_EQ(device_->SetVertexShader(0x144), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexturedVertex)), D3D_OK);
  }

  // Multiplies texture by diffuse for both colour and alpha, since at stage 0 the current colour
  // is the diffuse one.
  void UseTextureStage0Modulate() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }

  // The factors are stored even when blending is off.
  void SetBlend(bool on, DWORD src, DWORD dst) {
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, on);
    device_->SetRenderState(D3DRS_SRCBLEND, src);
    device_->SetRenderState(D3DRS_DESTBLEND, dst);
  }

  IDirect3D8* object_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};

}  // namespace d3d8test
