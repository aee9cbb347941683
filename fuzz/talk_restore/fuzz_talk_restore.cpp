// Arbitrary bytes read as the talk part of a save slot and handed to a live talk manager
// (`CTalkManager::SetData`, as loading a save does), then three frames played and drawn on the
// headless device. Every count, budget, motion and wait of the record comes from the bytes, so
// this reaches the layers, the sound channels, the message log and the choices of a running
// game. The settings at the start are the ones a game ships; the pictures the effects load by
// fixed names are there, so their drawing runs too. The process works in its own temporary
// folder (the game's files are read from the current folder), so give the corpus and seed
// folders as absolute paths, as the fuzz target of the build does.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/input.h"
#include "audio/direct_sound.h"
#include "files/file_pool.h"
#include "fuzz_folder.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_text.h"
#include "objects/texture_pool.h"
#include "platform/window/backend.h"
#include "talk/config_data.h"
#include "talk/talk_manager.h"
#include "talk/talk_manager_data.h"

namespace {

namespace AppFrame = LumoGameSDK4th::Base::AppFrame;
namespace Input = LumoGameSDK4th::Base::Input;
namespace G3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
namespace GL = LumoGameSDK4th::GameLibrary;

struct Host : AppFrame::CAppBase {};

struct Stage {
  Host host;
  Input::CMouse mouse;
  Input::CKeyboard keyboard;
  Input::CVirtualKey keys;
  AppFrame::CInitializerScript settings;
  std::unique_ptr<GL::CConfigData> config;
  LumoGameSDK4th::GameBase::CTexturePool pool;
  std::unique_ptr<GL::CTalkManager> manager;
  G3::CD3DDevice* device = nullptr;
};

Stage* g_stage = nullptr;

// Run at exit before the device layer's own statics go: the talk manager and the devices are
// taken down in the order a scene and the application would.
void TearDown() {
  Stage& s = *g_stage;
  s.manager.reset();
  s.pool.Clear();
  s.config.reset();
  G3::CTextureTextPool::GetInstance()->Clear();
  s.keyboard.Release();
  s.mouse.Release();
  LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Finalize(s.host.GetWindowHandle());
  G3::CDirect3D8Manager::GetInstance()->Finalize(s.host.GetWindowHandle());
  AppFrame::CAppManager::GetInstance()->UnregisterApp(&s.host);
  s.host.DestroyWindow();
  AppFrame::SetInitializerScriptForTest(nullptr);
  delete g_stage;
  g_stage = nullptr;
}

void Picture(const std::string& relative, int width, int height) {
  const std::filesystem::path host = std::filesystem::path(fuzz::FuzzFolder::Host()) / relative;
  std::filesystem::create_directories(host.parent_path());
  if (!platform::WriteBmp24(host.string(), std::vector<uint32_t>(static_cast<size_t>(width) * height, 0x808080u),
                            width, height))
    abort();
}

void Text(const std::string& relative, const std::string& text) {
  const std::filesystem::path host = std::filesystem::path(fuzz::FuzzFolder::Host()) / relative;
  std::filesystem::create_directories(host.parent_path());
  fuzz::WriteHostFile(host.string(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

// The font library keeps allocations for the life of the process (as tests/lsan.supp says for
// the test programs).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libX11.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TAMSEL_BACKEND", "headless", 0);
  fuzz::FuzzFolder::Make("talk", true);
  std::filesystem::current_path(fuzz::FuzzFolder::Host());
  Text("cfg/init.ini",
       "FPS 60\nMsgWinFilename sys\\msgwin.bmp\nMsgWinPosX 0\nMsgWinPosY 440\nMsgWinShowType 0\n"
       "MsgStringPosX 80\nMsgStringPosY 520\nMsgFontSize 24\nMsgMaxCharNum 40\nMsgMaxLineNum 3\n"
       "MsgWinButtonPlateDisable 1\n");
  Picture("sys/msgwin.bmp", 320, 70);
  Picture("sys/rain.bmp", 404, 20);
  Picture("sys/noise2_small.bmp", 32, 16);
  for (int i = 0; i < 3; ++i) Picture("parts/0_000_00" + std::to_string(i) + ".bmp", 16, 16);
  Picture("bg.bmp", 64, 36);

  g_stage = new Stage;
  Stage& s = *g_stage;
  if (!s.settings.Load("cfg\\init.ini")) abort();
  AppFrame::SetInitializerScriptForTest(&s.settings);
  s.host.CreateWindow();
  AppFrame::CWindowInfo info;
  info.width = 640;
  info.height = 360;
  if (!s.host.GetWindow()->Create(info)) abort();
  AppFrame::CAppManager::GetInstance()->RegisterApp(&s.host);
  if (!G3::CDirect3D8Manager::GetInstance()->Initialize(s.host.GetWindowHandle())) abort();
  s.device = G3::CD3DDeviceReference::GetD3DDevice();
  if (s.device == nullptr) abort();
  LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(s.host.GetWindowHandle());
  s.mouse.Create();
  s.keyboard.Create();
  s.keys.AddKey(0, &s.keyboard, VK_RETURN);
  s.keys.AddKey(1, &s.keyboard, VK_ESCAPE);
  s.config = std::make_unique<GL::CConfigData>();
  s.config->Reset();
  s.config->SetScreenSize(640, 360);
  s.manager = std::make_unique<GL::CTalkManager>(s.config.get(), &s.pool, &s.keys, &s.mouse, false);
  // Singletons made on first use must outlive the tear-down, which runs before the destructors of
  // everything made before it is registered.
  LumoGameSDK4th::Base::File::CFilePool::GetInstance();
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::atexit(TearDown);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Stage& s = *g_stage;
  GL::TalkManagerData record;
  LumoGameSDK4th::Base::File::CArchive archive(false);
  if (size > 0) archive.GetBuffer().assign(data, data + size);
  archive.SetStoring(false);
  record.Serialize(archive);
  s.manager->SetData(record);
  for (int frame = 0; frame < 3; ++frame) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    s.mouse.Update();
    s.keyboard.Update();
    s.manager->Input(frame == 1, false, -1, -1);
    s.manager->UpdateMsgButtons();
    s.manager->Update();
    if (!s.device->ClearTarget(0xFF000000u) || !s.device->BeginScene()) continue;
    s.manager->Draw();
    s.device->EndScene();
    s.device->Present();
  }
  return 0;
}
