// A save slot's three files as any bytes, read and drawn by the save screen: the input is cut
// into the record, the record of the last choice and the picture by its first four bytes (two
// little-endian lengths, each taken modulo what is left), then the screen reads its first page
// and draws it.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_base.h"
#include "core/utility.h"
#include "fuzz_folder.h"
#include "game/app.h"
#include "game/menus/data_scene.h"
#include "platform/kernel/path_translation.h"

namespace {

struct FuzzSaveHost : GameSdk::AppFrame::CGameAppBase {};

struct FuzzSave {
  FuzzSaveHost host;
  std::unique_ptr<CApp> app;
  std::unique_ptr<CDataScene> scene;
  std::string files[3];
  FuzzSave() {
    fuzz::FuzzFolder::Make("save", true);
    if (chdir(fuzz::FuzzFolder::Host().c_str()) != 0) std::abort();
    setenv("TAMSEL_BACKEND", "headless", 1);
    setenv("XDG_DATA_HOME", fuzz::FuzzFolder::Host().c_str(), 1);
    // A start-scene id that makes no scene: the screen below is the only one.
    setenv("TAMSEL_START_SCENE", "2", 1);
    host.CreateWindow();
    GameSdk::AppFrame::CWindowInfo info;
    info.width = 800;
    info.height = 600;
    if (!host.GetWindow()->Create(info)) std::abort();
    GameSdk::AppFrame::CAppManager::GetInstance()->RegisterApp(&host);
    app = std::make_unique<CApp>();
    app->StartUp();
    GameSdk::Aux::CreateDirectoryTree(GameSdk::Aux::GetUserDataDirectory() + "\\save");
    for (int kind = 0; kind < 3; ++kind) {
      if (!platform::TranslatePath(DataSlotFileName(1, kind), &files[kind])) std::abort();
    }
    scene = std::make_unique<CDataScene>(false);
    scene->SetMediator(app.get());
    scene->Init();
  }
};

FuzzSave* g_save = nullptr;

// Before the device and sound layers' own statics go, as the frame loop's end would.
void TearDownFuzzSave() {
  g_save->scene.reset();
  g_save->app->ShutDown();
  g_save->app.reset();
  GameSdk::AppFrame::CAppManager::GetInstance()->UnregisterApp(&g_save->host);
  g_save->host.DestroyWindow();
  delete g_save;
  g_save = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_save = new FuzzSave;
  std::atexit(TearDownFuzzSave);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSave* save = g_save;
  if (size < 4) return 0;
  size_t left = size - 4;
  const size_t record = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % (left + 1);
  left -= record;
  const size_t choice = (static_cast<size_t>(data[2]) | static_cast<size_t>(data[3]) << 8) % (left + 1);
  const uint8_t* at = data + 4;
  fuzz::WriteHostFile(save->files[0], at, record);
  fuzz::WriteHostFile(save->files[1], at + record, choice);
  fuzz::WriteHostFile(save->files[2], at + record + choice, left - choice);
  save->scene->_SetPage(0);
  save->scene->Draw();
  return 0;
}
