// The game's application object on a 1280 x 720 window, all cores:
// - cold start: CApp built, started and its first frame presented, against a bare window
//   device's first presented frame;
// - a story frame of CApp's loop (paced at 1000 frames a second, so the wait is not measured) (background, two standing pictures, the message typing,
//   Present), with its frame times as a histogram, against the talk manager's frame alone;
// - saving a slot as the save screen will (talk state, both records, thumbnail, flushes),
//   against CGameData::Save alone; loading one to its first restored frame, against
//   CGameData::Load alone;
// - a window-size change from the request to the first frame (a figure only);
// - the story frame with 100 debug lines a second arriving and the debug window showing them,
//   against the same frames without the window.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adv_script_text.h"
#include "app/debug_window.h"
#include "core/debug_print.h"
#include "game/app.h"
#include "game/game_main_scene.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/system.h"
#include "platform/window/backend.h"
#include "talk/talk_message_manager.h"
#include "game_bench_support.h"
#include "picture_bench_stage.h"
#include "talk_bench_stage.h"

namespace {

using GameSdk::Talk::CTalkManager;
using LumoGameSDK4th::GameLibrary::CTalkCgImageManager;

// A picture of one colour; `standing` adds an alpha plane clear outside a centred oval.
void WriteGameBenchPicture(const std::string& base, int width, int height, uint32_t color, bool standing) {
  if (standing)
    benchsupport::WriteStandingBenchPicture(base, width, height, color);
  else
    benchsupport::WriteBenchPicture(base, width, height, color);
}

// Background and the two standing pictures, shown at once.
void PutGameBenchPictures(CTalkCgImageManager* pictures) {
  pictures->LoadImage(0, true, "bg\\room.bmp");
  pictures->LoadImage(10, true, "st\\a.bmp");
  pictures->LoadImage(11, true, "st\\b.bmp");
  pictures->SetPosition(10, 120, 20);
  pictures->SetPosition(11, 680, 20);
  for (int layer : {0, 10, 11}) pictures->FinishShow(layer);
}

// One talk frame as the talk scene runs it; a click whenever a message stands whole.
void GameBenchTalkStep(CTalkManager& talk) {
  GameSdk::Talk::CTalkMessageManager* m = talk.GetMessageManager();
  const bool standing = m->GetTextTask()->GetMessageText().IsVisible() && !m->IsTyping() && !m->IsErasing();
  talk.Input(standing, false, -1, -1);
  talk.Update();
}

// Stands in for the talk scene until it exists: runs the main talk system.
class GameBenchTalkTask : public IGameMainTask {
 public:
  void Init() override {}
  void Update() override { GameBenchTalkStep(*GetMediator()->GetMediator()->m_TalkManager); }
  void Draw() override { GetMediator()->GetMediator()->m_TalkManager->Draw(); }
  void DrawCapture() override { Draw(); }
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}
};

struct GameBenchStage : benchsupport::TalkBenchStage {
  GameBenchStage()
      : benchsupport::TalkBenchStage(
            "FPS 1000\nWindowWidth 1280\nWindowHeight 720\nMsgWinFilename sys\\msgwin.bmp\nMsgWinPosY 520\n"
            "MsgWinShowType 0\nMsgStringPosX 80\nMsgStringPosY 584\nMsgFontSize 30\nMsgColorR 255\nMsgColorG 255\n"
            "MsgColorB 255\nMsgMaxCharNum 80\nMsgMaxLineNum 3\nMsgWinButtonPlateDisable 1\n",
            [] {
              WriteGameBenchPicture("sys/msgwin", 1280, 200, 0x203060, false);
              WriteGameBenchPicture("bg/room", 1280, 720, 0x405060, false);
              WriteGameBenchPicture("st/a", 480, 700, 0xC08080, true);
              WriteGameBenchPicture("st/b", 480, 700, 0x80C080, true);
              const std::string story =
                  benchsupport::BenchUtf8(u8"ShowMsgWindow\nloop: ShowMsg text=\"今日はとてもいい天気ですね。少し歩いてから"
                                u8"帰ろうか。\"\nShowMsg text=\"もう一度。\" @next=loop\n");
              std::vector<uint8_t> bytes;
              std::string errors;
              advtext::Compile(story, "story", &bytes, &errors);
              benchsupport::WriteBenchFile("scr/ep_00_00_00.txt", std::string(bytes.begin(), bytes.end()));
            }) {
    // The per-user files go to the scratch folder.
    std::string data;
    if (platform::HostPathToWindows(folder + "/data", &data)) platform::SetAppDataFolderForTest(data.c_str());
    // The stage's own device goes: the game makes its own on the same window.
    LumoGameSDK4th::Base::Graphics::Graphics3D::CDirect3D8Manager::GetInstance()->Finalize(host.GetWindowHandle());
    LumoGameSDK4th::Base::Sound::CDirectSoundManager::GetInstance()->Finalize(host.GetWindowHandle());
    setenv("TAMSEL_START_SCENE", "14", 1);
    platform::SetD3D8RasterThreads(0);
    CGameMainSceneFactory::SetTaskMaker([](int id) -> IGameMainTask* {
      return id == GameMainTaskId_Talk ? new GameBenchTalkTask : nullptr;
    });
  }
  // A started game at 1280 x 720 with the story's pictures up.
  std::unique_ptr<CApp> StartGame() {
    auto app = std::make_unique<CApp>();
    app->StartUp();
    app->m_RequestedWindowMode = 0;
    for (int i = 0; i < 4; ++i) app->RunFrame();
    PutGameBenchPictures(app->m_TalkManager->GetPictureManager());
    return app;
  }
};

GameBenchStage& TheGameStage() {
  static GameBenchStage stage;
  return stage;
}

void BM_GameColdStartToFirstFrame(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  for (auto _ : state) {
    auto app = std::make_unique<CApp>();
    app->StartUp();
    const int64_t drawn = app->GetDrawnFrames();
    while (app->GetDrawnFrames() == drawn) app->RunFrame();
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  (void)stage;
}
BENCHMARK(BM_GameColdStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ReferenceBareDeviceFirstFrame(benchmark::State& state) {
  TheGameStage();
  for (auto _ : state) {
    GameSdk::G3::CDirect3DDrawFrame frame;
    frame.Initialize();
    frame.BeginScene();
    frame.Clear(0xFF000000u);
    frame.EndScene();
    frame.Present();
  }
}
BENCHMARK(BM_ReferenceBareDeviceFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_GameStoryFrame(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  std::vector<double> times;
  for (auto _ : state) {
    const double begun = benchsupport::BenchNowMs();
    app->RunFrame();
    times.push_back(benchsupport::BenchNowMs() - begun);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["max_ms"] = times.back();
  // The histogram: frames under 4, 8, 12 and 16.7 ms, and over.
  const double edges[] = {4, 8, 12, 16.7};
  std::size_t below = 0;
  for (double edge : edges) {
    const std::size_t n = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), edge) - times.begin());
    state.counters["frames_under_" + std::to_string(static_cast<int>(edge)) + "ms"] = static_cast<double>(n - below);
    below = n;
  }
  state.counters["frames_over_16.7ms"] = static_cast<double>(times.size() - below);
}
BENCHMARK(BM_GameStoryFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

void BM_ReferenceTalkManagerFrame(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  CTalkManager& talk = *app->m_TalkManager;
  for (auto _ : state) {
    GameBenchTalkStep(talk);
    app->m_DrawFrame.BeginScene();
    app->m_DrawFrame.Clear(0xFF000000u);
    talk.Draw();
    app->m_DrawFrame.EndScene();
    app->m_DrawFrame.Present();
  }
}
BENCHMARK(BM_ReferenceTalkManagerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

void BM_GameSaveSlot(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  CGameMainScene* scene = app->m_CurrentGameMainScene;
  const std::string record = CGameMainScene::GetWorkingFilePath("save001.sav");
  const std::string choice = CGameMainScene::GetWorkingFilePath("save001s.sav");
  const std::string picture = CGameMainScene::GetWorkingFilePath("save001.bmp");
  for (auto _ : state) {
    scene->StoreTalkState();
    app->m_GameData.Save(record.c_str(), true);
    app->m_SelectionGameData.Save(choice.c_str(), true);
    scene->WriteThumbnail(picture.c_str());
  }
}
BENCHMARK(BM_GameSaveSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ReferenceGameDataSave(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  const std::string record = CGameMainScene::GetWorkingFilePath("save002.sav");
  for (auto _ : state) app->m_GameData.Save(record.c_str(), true);
}
BENCHMARK(BM_ReferenceGameDataSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_GameLoadSlotToFirstRestoredFrame(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  const std::string record = CGameMainScene::GetWorkingFilePath("save003.sav");
  const std::string choice = CGameMainScene::GetWorkingFilePath("save003s.sav");
  app->m_CurrentGameMainScene->StoreTalkState();
  app->m_GameData.Save(record.c_str(), true);
  app->m_SelectionGameData.Save(choice.c_str(), true);
  for (auto _ : state) {
    app->m_GameData.Load(record.c_str());
    app->m_SelectionGameData.Load(choice.c_str());
    app->JumpScene(SceneId_GameMainRestore, 0, 0);
    const int64_t drawn = app->GetDrawnFrames();
    while (app->GetDrawnFrames() < drawn + 2) app->RunFrame();
  }
}
BENCHMARK(BM_GameLoadSlotToFirstRestoredFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ReferenceGameDataLoad(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  const std::string record = CGameMainScene::GetWorkingFilePath("save004.sav");
  app->m_GameData.Save(record.c_str(), true);
  for (auto _ : state) app->m_GameData.Load(record.c_str());
}
BENCHMARK(BM_ReferenceGameDataLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_GameWindowSizeChange(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  int mode = 11;
  for (auto _ : state) {
    app->m_RequestedWindowMode = mode;
    const int64_t drawn = app->GetDrawnFrames();
    while (app->GetDrawnFrames() == drawn) app->RunFrame();
    mode = mode == 11 ? 0 : 11;
  }
}
BENCHMARK(BM_GameWindowSizeChange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The story frame with 100 debug lines a second arriving on the game's thread (each counted in
// the frame it came in): first without the debug window, then with it showing, drawing the
// lines on its own thread. The second reports how much slower its mean frame is.
double g_lines_reference_mean_ms = 0;

double RunStoryFrameWithDebugLines(benchmark::State& state) {
  GameBenchStage& stage = TheGameStage();
  std::unique_ptr<CApp> app = stage.StartGame();
  double next_line = benchsupport::BenchNowMs();
  int line = 0;
  double sum = 0;
  for (auto _ : state) {
    const double begun = benchsupport::BenchNowMs();
    for (; next_line <= begun; next_line += 10.0) GameSdk::Aux::DebugPrint("bench line %d: a script's trace", line++);
    app->RunFrame();
    sum += benchsupport::BenchNowMs() - begun;
  }
  state.counters["lines"] = line;
  const double mean = sum / static_cast<double>(state.iterations());
  state.counters["mean_ms"] = mean;
  return mean;
}

void BM_ReferenceStoryFrameWithDebugLines(benchmark::State& state) {
  g_lines_reference_mean_ms = RunStoryFrameWithDebugLines(state);
}
BENCHMARK(BM_ReferenceStoryFrameWithDebugLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1200);

void BM_GameStoryFrameWithDebugWindow(benchmark::State& state) {
  // Once shown, the window stays for the rest of the run: this comes last.
  GameSdk::Aux::EnableDebugWindow();
  const double mean = RunStoryFrameWithDebugLines(state);
  if (g_lines_reference_mean_ms > 0) state.counters["slower_pct"] = (mean / g_lines_reference_mean_ms - 1.0) * 100.0;
}
BENCHMARK(BM_GameStoryFrameWithDebugWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1200);

}  // namespace

BENCHMARK_MAIN();
