// An application with its window on the headless backend, registered for the calling thread
// (so hooks, the input-method holder and the device are found as in the player), with its
// Direct3D device and a frame that can be drawn and read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/app_base.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_text.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/text_encoding.h"
#include "platform/window/backend.h"

namespace objectstest {

class AppWindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 120;
  struct Host : LumoGameSDK4th::Base::AppFrame::CAppBase {};

  void SetUp() override {
    platform::ResetWindowSystemForTest();
    platform::ResetD3D8Config();
    host_.CreateWindow();
    LumoGameSDK4th::Base::AppFrame::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    ASSERT_TRUE(host_.GetWindow()->Create(info));
    LumoGameSDK4th::Base::AppFrame::CAppManager::GetInstance()->RegisterApp(&host_);
    ASSERT_TRUE(Direct3D()->Initialize(host_.GetWindowHandle()));
    device_ = LumoGameSDK4th::Base::Graphics::Graphics3D::CD3DDeviceReference::GetD3DDevice();
    ASSERT_NE(device_, nullptr);
    Pump();
  }
  void TearDown() override {
    // Text textures of this device must not outlive it in the shared pool.
    LumoGameSDK4th::Base::Graphics::Graphics3D::CTextureTextPool::GetInstance()->Clear();
    Direct3D()->Finalize(host_.GetWindowHandle());
    LumoGameSDK4th::Base::AppFrame::CAppManager::GetInstance()->UnregisterApp(&host_);
    host_.DestroyWindow();
    platform::ResetD3D8Config();
    platform::ResetWindowSystemForTest();
  }
  static LumoGameSDK4th::Base::Graphics::Graphics3D::CDirect3D8Manager* Direct3D() {
    return LumoGameSDK4th::Base::Graphics::Graphics3D::CDirect3D8Manager::GetInstance();
  }

  // One pump of the window's messages, with the input-script lines given for this frame.
  void Pump(const std::string& script = "") {
    if (!script.empty()) platform::QueueInputScript(script);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  void BeginFrame(DWORD clear) {
    ASSERT_TRUE(device_->ClearTarget(clear));
    ASSERT_TRUE(device_->BeginScene());
  }
  void EndFrame() {
    ASSERT_TRUE(device_->EndScene());
    ASSERT_TRUE(device_->Present());
    ASSERT_TRUE(platform::GetLastPresentedFrame(&frame_));
  }
  // 0x00RRGGBB of the last presented frame.
  DWORD Pixel(int x, int y) const {
    return frame_.pixels[static_cast<std::size_t>(y) * frame_.width + x] & 0x00FFFFFFu;
  }

  Host host_;
  LumoGameSDK4th::Base::Graphics::Graphics3D::CD3DDevice* device_ = nullptr;
  platform::PresentedFrame frame_;
};

// The input script is UTF-8, the program's literals Shift-JIS.
inline std::string Utf8(const char* sjis) { return platform::SjisToUtf8(sjis); }

}  // namespace objectstest
