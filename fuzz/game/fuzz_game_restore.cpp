// The main game scene restored from any bytes as a record, then a few of its frames (the
// director included, and the choice scene when system 100 is 3). The first 32 bytes set the
// values the story reads (system 6, 100, 101, 130, 131, 140, 141 and the points) in a cleared
// record, the next byte picks the choice picture (system string 100), and the talk part is the
// rest of the input; a first byte of 0 reads the rest as the whole record instead. Both
// play-state records get the same bytes, so that the restore of the choice snapshot runs too.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app_base.h"
#include "fuzz_folder.h"
#include "fuzz_record.h"
#include "game/app.h"
#include "game/game_main_scene.h"
#include "platform/window/backend.h"

namespace {

using LumoGameSDK4th::GameLibrary::CGameData;

struct FuzzGameHost : GameSdk::AppFrame::CGameAppBase {};

struct FuzzGame {
  FuzzGameHost host;
  std::unique_ptr<CApp> app;
  std::vector<uint8_t> cleared;
  FuzzGame() {
    fuzz::FuzzFolder::Make("game", true);
    if (chdir(fuzz::FuzzFolder::Host().c_str()) != 0) std::abort();
    setenv("TAMSEL_BACKEND", "headless", 1);
    setenv("TAMSEL_START_SCENE", "2", 1);
    host.CreateWindow();
    GameSdk::AppFrame::CWindowInfo info;
    info.width = 800;
    info.height = 600;
    if (!host.GetWindow()->Create(info)) std::abort();
    GameSdk::AppFrame::CAppManager::GetInstance()->RegisterApp(&host);
    app = std::make_unique<CApp>();
    app->StartUp();
    CGameData empty;
    std::vector<uint8_t> all = StoreRecord(empty);
    cleared.assign(all.begin(), all.begin() + kGameDataBlocksSize);
  }
};

constexpr size_t kFuzzSystemInts = 1 + 4 + 4 * (CGameData::kScenarioStringCount + CGameData::kSystemStringCount) +
                                   4 * CGameData::kScenarioIntCount;
constexpr size_t kFuzzScenarioInts = 1 + 4 + 4 * (CGameData::kScenarioStringCount + CGameData::kSystemStringCount);

void RunFuzzScene(FuzzGame& game, const GameMainSceneFlags& flags) {
  auto* scene = new CGameMainScene(flags);
  scene->SetMediator(game.app.get());
  scene->Init();
  for (int i = 0; i < 3; ++i) {
    scene->Update();
    scene->Draw();
    game.app->m_SceneControl->ClearQueuedCommands();
  }
  delete scene;
}

FuzzGame* g_game = nullptr;

// Run at exit before the device and sound layers' own statics go: the application is shut down
// as the frame loop would, so no device outlives the manager that destroys it.
void TearDownFuzzGame() {
  g_game->app->ShutDown();
  g_game->app.reset();
  GameSdk::AppFrame::CAppManager::GetInstance()->UnregisterApp(&g_game->host);
  g_game->host.DestroyWindow();
  delete g_game;
  g_game = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_game = new FuzzGame;
  std::atexit(TearDownFuzzGame);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzGame* game = g_game;
  if (size == 0) return 0;
  std::vector<uint8_t> record;
  if (data[0] == 0) {
    record.assign(data + 1, data + size);
  } else {
    record = game->cleared;
    const int system_index[7] = {6, 100, 101, 130, 131, 140, 141};
    for (int i = 0; i < 8 && 1 + 4 * i + 4 <= size; ++i) {
      const size_t at = i < 7 ? kFuzzSystemInts + 4 * system_index[i] : kFuzzScenarioInts + 4 * kScenarioPoints;
      std::memcpy(record.data() + at, data + 1 + 4 * i, 4);
    }
    if (size > 34) record.insert(record.end(), data + 34, data + size);
  }
  LoadRecord(game->app->m_GameData, record.data(), record.size());
  LoadRecord(game->app->m_SelectionGameData, record.data(), record.size());
  if (data[0] != 0 && size > 33) {
    static const char* const kFuzzChoicePictures[] = {"obj\\l000_000.bmp", "", "obj\\none.bmp", "obj\\a003_001.bmp"};
    const char* picture = kFuzzChoicePictures[data[33] % 4];
    game->app->m_GameData.SetSystemString(kSystemStringChoicePicture, picture);
    game->app->m_SelectionGameData.SetSystemString(kSystemStringChoicePicture, picture);
  }
  GameMainSceneFlags restore;
  restore.restore = true;
  RunFuzzScene(*game, restore);
  GameMainSceneFlags selection;
  selection.restoreSelection = true;
  RunFuzzScene(*game, selection);
  return 0;
}
