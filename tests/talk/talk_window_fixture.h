// A talk scene's surroundings for the message, choice and sound tests: a fresh current folder
// with its own settings file, an application with its window on the headless backend
// (registered for the test thread, so sounds, fades and the device are found as in the
// player), the window's Direct3D and DirectSound devices, the mouse, the keyboard and the game
// keys read from the window's input script, and the configuration at its defaults.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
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
#include "../poll_until.h"

namespace talktest {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
namespace Input = LumoGameSDK4th::Base::Input;
namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using LumoGameSDK4th::GameLibrary::CConfigData;

enum GameKey : BYTE { kKeyOk = 0, kKeyNo = 1, kKeyPageUp = 2, kKeyPageDown = 3, kKeySkip = 4 };

// The pixels of a picture cut into equal columns, each of one colour (0x00RRGGBB), top row
// first.
inline std::vector<uint32_t> ColumnPixels(int width, int height, const std::vector<uint32_t>& cellColors) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  const int cells = static_cast<int>(cellColors.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = cellColors[static_cast<size_t>(static_cast<int>(i % width) * cells / width)];
  }
  return pixels;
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

  // A 24-bit picture, opaque as it has no ".alp" plane.
  void WritePicture(const std::string& path, int width, int height, const std::vector<uint32_t>& cellColors) {
    const std::filesystem::path host = std::filesystem::path(folder_.host()) / path;
    std::filesystem::create_directories(host.parent_path());
    ASSERT_TRUE(platform::WriteBmp24(host.string(), ColumnPixels(width, height, cellColors), width, height));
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
  static bool WaitFor(const std::function<bool()>& done) { return testpoll::PollUntil(done); }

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
