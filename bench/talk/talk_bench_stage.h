// The talk benchmarks' surroundings: a scratch game folder made current, the settings store
// read from its "cfg\init.ini", an application with its 1280 x 720 window, the window's
// Direct3D and DirectSound devices, and the configuration of that screen.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "audio/direct_sound.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "talk/config_data.h"

namespace benchsupport {

inline void WriteBenchFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct TalkBenchStage {
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  struct Host : LumoGameSDK4th::Base::AppFrame::CAppBase {};

  // `prepare` writes the game's files into the current folder; `ini` becomes its settings.
  TalkBenchStage(const std::string& ini, const std::function<void()>& prepare) {
    namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
    namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
    char tmpl[] = "/tmp/tamsel-bench-talk-XXXXXX";
    folder = mkdtemp(tmpl);
    std::filesystem::current_path(folder);
    prepare();
    WriteBenchFile("cfg/init.ini", ini);
    settings.Load("cfg\\init.ini");
    AppFrame::SetInitializerScriptForTest(&settings);
    host.CreateWindow();
    AppFrame::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    host.GetWindow()->Create(info);
    AppFrame::CAppManager::GetInstance()->RegisterApp(&host);
    // Measure the drawing, not the wait for the display's next refresh.
    platform::D3D8Config().vsync_pacing = false;
    g3::CDirect3D8Manager::GetInstance()->Initialize(host.GetWindowHandle());
    device = g3::CD3DDeviceReference::GetD3DDevice();
    LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(host.GetWindowHandle());
    config = std::make_unique<LumoGameSDK4th::GameLibrary::CConfigData>();
    config->SetScreenSize(kWidth, kHeight);
  }
  ~TalkBenchStage() {
    namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
    config.reset();
    LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Finalize(host.GetWindowHandle());
    LumoGameSDK4th::Base::Graphics::Graphics3D::CDirect3D8Manager::GetInstance()->Finalize(host.GetWindowHandle());
    AppFrame::CAppManager::GetInstance()->UnregisterApp(&host);
    host.DestroyWindow();
    AppFrame::SetInitializerScriptForTest(nullptr);
    std::filesystem::current_path("/");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // One presented frame of what `draw` draws over black.
  void Present(const std::function<void()>& draw) {
    device->ClearTarget(0xFF000000u);
    device->BeginScene();
    draw();
    device->EndScene();
    device->Present();
  }

  std::string folder;
  Host host;
  LumoGameSDK4th::Base::AppFrame::CInitializerScript settings;
  std::unique_ptr<LumoGameSDK4th::GameLibrary::CConfigData> config;
  LumoGameSDK4th::Base::Graphics::Graphics3D::CD3DDevice* device = nullptr;
};

}  // namespace benchsupport
