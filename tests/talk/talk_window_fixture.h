// A talk scene's surroundings for the message, choice and sound tests: a fresh current folder
// with its own settings file, an application with its window on the headless backend
// (registered for the test thread, so sounds, fades and the device are found as in the
// player), the window's Direct3D and DirectSound devices, the mouse, the keyboard and the game
// keys read from the window's input script, and the configuration at its defaults.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/input.h"
#include "audio/direct_sound.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_text.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/dsound/dsound.h"
#include "platform/window/backend.h"
#include "soundgen.h"
#include "talk/config_data.h"
#include "talk_test_support.h"

namespace talktest {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
namespace Input = LumoGameSDK4th::Base::Input;
namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using LumoGameSDK4th::GameLibrary::CConfigData;

enum GameKey : BYTE { kKeyOk = 0, kKeyNo = 1, kKeyPageUp = 2, kKeyPageDown = 3, kKeySkip = 4 };

// A 24-bit picture cut into equal columns, each of one colour (0x00RRGGBB); opaque, as it has
// no ".alp" plane.
inline std::vector<uint8_t> SolidBmp(int width, int height, const std::vector<uint32_t>& cellColors) {
  const int pitch = (width * 3 + 3) & ~3;
  std::vector<uint8_t> out(54 + static_cast<size_t>(pitch) * height, 0);
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  out[26] = 1;
  out[28] = 24;
  const int cells = static_cast<int>(cellColors.size());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = out.data() + 54 + static_cast<size_t>(height - 1 - y) * pitch;
    for (int x = 0; x < width; ++x) {
      const uint32_t c = cellColors[static_cast<size_t>(x * cells / width)];
      row[3 * x] = static_cast<uint8_t>(c);
      row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return out;
}

class TalkWindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 360;
  struct Host : AppFrame::CAppBase {};

  void SetUp() override {
    platform::UseRealClock();
    platform::ClearDebugOutputLines();
    platform::ResetWindowSystemForTest();
    platform::ResetD3D8Config();
    platform::ResetDirectSoundForTest();
    host_.CreateWindow();
    AppFrame::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    ASSERT_TRUE(host_.GetWindow()->Create(info));
    AppFrame::CAppManager::GetInstance()->RegisterApp(&host_);
    ASSERT_TRUE(G3::CDirect3D8Manager::GetInstance()->Initialize(host_.GetWindowHandle()));
    device_ = G3::CD3DDeviceReference::GetD3DDevice();
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(host_.GetWindowHandle()));
    mouse_.Create();
    keyboard_.Create();
    keys_.AddKey(kKeyOk, &keyboard_, VK_RETURN);
    keys_.AddKey(kKeyPageUp, &keyboard_, VK_UP);
    keys_.AddKey(kKeyPageDown, &keyboard_, VK_DOWN);
    UseSettings("");
    Frame();
  }
  void TearDown() override {
    config_.reset();
    AppFrame::SetInitializerScriptForTest(nullptr);
    G3::CTextureTextPool::GetInstance()->Clear();
    keyboard_.Release();
    mouse_.Release();
    LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Finalize(host_.GetWindowHandle());
    G3::CDirect3D8Manager::GetInstance()->Finalize(host_.GetWindowHandle());
    AppFrame::CAppManager::GetInstance()->UnregisterApp(&host_);
    host_.DestroyWindow();
    platform::ResetDirectSoundForTest();
    platform::ResetD3D8Config();
    platform::ResetWindowSystemForTest();
  }

  // "cfg\init.ini" holds these lines and is the settings store from now on.
  void UseSettings(const std::string& lines) {
    folder_.Write("cfg/init.ini", lines);
    ASSERT_TRUE(script_.Load("cfg\\init.ini"));
    AppFrame::SetInitializerScriptForTest(&script_);
  }
  // The configuration at its defaults, made on first use (so that list files written before
  // are read), for a screen of the given size.
  CConfigData& Config(int width = kWidth, int height = kHeight) {
    if (!config_) {
      config_ = std::make_unique<CConfigData>();
      config_->Load();
      config_->SetScreenSize(width, height);
    }
    return *config_;
  }

  void WritePicture(const std::string& path, int width, int height, const std::vector<uint32_t>& cellColors) {
    folder_.Write(path, SolidBmp(width, height, cellColors));
  }
  // A 1 kHz tone of the given length.
  void WriteSound(const std::string& path, double seconds) {
    soundgen::Signal s;
    s.frequency = 1000;
    folder_.Write(path, soundgen::MakeWave(soundgen::MakeSamples(s, 2, 44100, static_cast<size_t>(seconds * 44100)), 2,
                                           44100));
  }

  // One frame of input: the input-script lines for it, the window's messages, and the mouse
  // and keyboard sampled.
  void Frame(const std::string& script = "") {
    if (!script.empty()) platform::QueueInputScript(script);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    mouse_.Update();
    keyboard_.Update();
  }
  // A key pressed in one frame and let go in the next; `each` runs after each of the two.
  void PressKey(const char* name, const std::function<void()>& each) {
    Frame(std::string("0 key_down ") + name + "\n");
    each();
    Frame(std::string("0 key_up ") + name + "\n");
    each();
  }
  POINT MousePosition() {
    POINT p{0, 0};
    mouse_.GetPosition(p);
    return p;
  }

  // Draws one frame of `draw` over the clear colour and keeps what was presented.
  void Present(DWORD clear, const std::function<void()>& draw) {
    ASSERT_TRUE(device_->ClearTarget(clear));
    ASSERT_TRUE(device_->BeginScene());
    draw();
    ASSERT_TRUE(device_->EndScene());
    ASSERT_TRUE(device_->Present());
    ASSERT_TRUE(platform::GetLastPresentedFrame(&frame_));
  }
  // 0x00RRGGBB of the last presented frame.
  DWORD Pixel(int x, int y) const { return frame_.pixels[static_cast<size_t>(y) * frame_.width + x] & 0x00FFFFFFu; }

  bool HasDebugLine(const std::string& part) {
    for (const std::string& line : platform::DebugOutputLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // Polls (real time, bounded) until the condition holds.
  static bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms && !done(); ++i) Sleep(1);
    return done();
  }

  UserDataFolder folder_;
  Host host_;
  G3::CD3DDevice* device_ = nullptr;
  Input::CMouse mouse_;
  Input::CKeyboard keyboard_;
  Input::CVirtualKey keys_;
  AppFrame::CInitializerScript script_;
  std::unique_ptr<CConfigData> config_;
  platform::PresentedFrame frame_;
};

}  // namespace talktest
