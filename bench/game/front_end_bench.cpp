// The front end and the staff roll of the sample game at 1280 x 720, all cores, on whichever
// backend runs (headless, or the sdl window when a display is there):
// - cold start to the title's first presented frame, started at the title through the
//   TAMSEL_START_SCENE seam with a saved 1280 x 720 configuration; a normal start (the same
//   configuration) to the logo's first frame; against a bare device that loads, draws and
//   presents the logo's two background pictures;
// - every frame of the start-up screen (sizes hovered and picked), of the logo (its holds cut
//   by a key), of the title's prompt bounce and menu flips, and of the staff roll while its
//   fires burn (the opening's line of emitters, then the page with the most lines), each as a
//   histogram of frame times; beside each, its background pictures drawn straight and presented.
// The frame-rate wait is not measured: the game's own pacing is set to 1000 frames a second and
// restarted before each frame (so that a slow frame never makes the next one skip its draw), and
// the bench waits out the rest of each 60th of a second outside the measurement.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/game_window.h"
#include "game/app.h"
#include "game/game_main_scene.h"
#include "game/game_staff_roll_scene.h"
#include "game/logo_scene.h"
#include "game/scene_picture.h"
#include "game/start_up_scene.h"
#include "game/title_scene.h"
#include "gfx3d/direct3d_draw_frame.h"
#include "gfx3d/texture_text.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/system.h"
#include "platform/window/window_state.h"
#include "talk/config_data.h"
#include "game_bench_support.h"

namespace {

constexpr int kFrontWidth = 1280;
constexpr int kFrontHeight = 720;

// Waits until a 60th of a second after `begun`.
void FrontPaceFrame(double begun) {
  const double left = begun + 1000.0 / 60.0 - benchsupport::BenchNowMs();
  if (left > 0) usleep(static_cast<useconds_t>(left * 1000.0));
}

// The frame-time histogram with the window size the frames ran at.
void ReportFrontFrameTimes(benchmark::State& state, std::vector<double> times, int width, int height) {
  state.counters["width"] = width;
  state.counters["height"] = height;
  benchsupport::ReportFrameHistogram(state, std::move(times));
}

// The staff roll, telling the bench where it is.
class FrontBenchStaffRoll : public CGameStaffRollScene {
 public:
  explicit FrontBenchStaffRoll(FrontBenchStaffRoll** slot) : slot_(slot) { *slot_ = this; }
  ~FrontBenchStaffRoll() override { *slot_ = nullptr; }

 private:
  FrontBenchStaffRoll** slot_;
};

// A copy of the sample game folder made current, the settings store read from its
// "cfg\init.ini", the per-user files in the copy, and the game's 1280 x 720 window.
struct FrontEndStage {
  struct Host : GameSdk::AppFrame::CGameAppBase {};

  FrontEndStage() {
    char tmpl[] = "/tmp/tamsel-bench-front-XXXXXX";
    folder = mkdtemp(tmpl);
    std::filesystem::copy(TAMSEL_GAME_DIR, folder, std::filesystem::copy_options::recursive);
    std::filesystem::current_path(folder);
    settings.Load("cfg\\init.ini");
    GameSdk::AppFrame::SetInitializerScriptForTest(&settings);
    std::string data;
    if (platform::HostPathToWindows(folder + "/data", &data)) platform::SetAppDataFolderForTest(data.c_str());
    host.CreateWindow();
    GameSdk::AppFrame::CWindowInfo info;
    info.width = kFrontWidth;
    info.height = kFrontHeight;
    host.GetWindow()->Create(info);
    GameSdk::AppFrame::CAppManager::GetInstance()->RegisterApp(&host);
    ShowWindow(host.GetWindowHandle(), SW_SHOW);
    // Measure the drawing, not the wait for the display's next refresh; raster on every core.
    platform::D3D8Config().vsync_pacing = false;
    platform::SetD3D8RasterThreads(0);
    benchmark::AddCustomContext("backend", platform::GetBackendKind() == platform::BackendKind::kSdl ? "sdl window"
                                                                                                   : "headless");
    CGameMainSceneFactory::SetTaskMaker([this](int id) -> IGameMainTask* {
      return id == GameMainTaskId_StaffRoll ? new FrontBenchStaffRoll(&roll) : nullptr;
    });
  }
  ~FrontEndStage() {
    CGameMainSceneFactory::SetTaskMaker({});
    GameSdk::AppFrame::CAppManager::GetInstance()->UnregisterApp(&host);
    host.DestroyWindow();
    GameSdk::AppFrame::SetInitializerScriptForTest(nullptr);
    platform::SetAppDataFolderForTest(nullptr);
    std::filesystem::current_path("/");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  FrontEndStage(const FrontEndStage&) = delete;
  FrontEndStage& operator=(const FrontEndStage&) = delete;

  // A saved configuration of a player who chose 1280 x 720 in a window and left the start-up
  // screen's box unticked (later starts begin with the logo).
  bool SaveConfiguration() {
    LumoGameSDK4th::GameLibrary::CConfigData config;
    config.SetDefault();
    config.SetSetting(0, 0);
    config.SetSetting(30, 1);
    for (int index : {50, 51, 52, 53}) config.SetSetting(index, 0);
    config.SetGlobalData(4, 1);
    return config.Save();
  }

  // The game started on a freshly saved configuration (see above); null, with the benchmark
  // failed, when it could not be saved.
  std::unique_ptr<CApp> StartSaved(benchmark::State& state, const char* seam) {
    if (!SaveConfiguration()) {
      state.SkipWithError("the configuration was not saved");
      return nullptr;
    }
    return Start(seam);
  }
  // The game as the entry brings it up; `seam` is the TAMSEL_START_SCENE value (null: none).
  std::unique_ptr<CApp> Start(const char* seam) {
    if (seam != nullptr) {
      setenv("TAMSEL_START_SCENE", seam, 1);
    } else {
      unsetenv("TAMSEL_START_SCENE");
    }
    auto app = std::make_unique<CApp>();
    app->m_FpsTimer.SetFPS(1000);
    app->StartUp();
    return app;
  }
  // Ends the game as the loop's end does (scenes go, the configuration is saved).
  static void Stop(std::unique_ptr<CApp>& app) {
    app.reset();
    GameSdk::G3::CTextureTextPool::GetInstance()->Clear();
  }

  // One frame of the loop as the entry runs it: the window's messages, then the frame.
  void Frame(CApp& app) {
    host.PumpMessages();
    app.m_FpsTimer.Reset();
    app.RunFrame();
  }
  // One frame, timed; frames whose draw was skipped are not counted. The frame then waits out
  // the rest of its 60th of a second unmeasured, so that sounds, music and the raster threads
  // see the time pass as in play (a click's sound has ended before the next click).
  void TimedFrame(CApp& app, std::vector<double>& times) {
    const int64_t drawn = app.GetDrawnFrames();
    const double begun = benchsupport::BenchNowMs();
    Frame(app);
    const double took = benchsupport::BenchNowMs() - begun;
    if (app.GetDrawnFrames() != drawn) times.push_back(took);
    app.GetClientSize(width, height);
    FrontPaceFrame(begun);
  }

  // Input as the backend delivers it from the desktop.
  static void Deliver(platform::detail::EventType type, int value, int x = 0, int y = 0) {
    platform::detail::Event e;
    e.type = type;
    e.value = value;
    e.x = x;
    e.y = y;
    platform::detail::DeliverEvents({e});
  }
  static void KeyDown(int vk) { Deliver(platform::detail::EventType::kKeyDown, vk); }
  static void KeyUp(int vk) { Deliver(platform::detail::EventType::kKeyUp, vk); }
  static void MoveTo(int x, int y) { Deliver(platform::detail::EventType::kMove, 0, x, y); }
  static void LeftButton(bool down) {
    platform::detail::Event e;
    e.type = down ? platform::detail::EventType::kButtonDown : platform::detail::EventType::kButtonUp;
    e.button = 0;
    platform::detail::DeliverEvents({e});
  }

  std::string folder;
  GameSdk::AppFrame::CInitializerScript settings;
  Host host;
  FrontBenchStaffRoll* roll = nullptr;
  // The window's size at the last timed frame.
  int width = 0;
  int height = 0;
};

FrontEndStage& TheFrontStage() {
  static FrontEndStage stage;
  return stage;
}

template <class Scene>
Scene* FrontScene(CApp& app, int id) {
  return app.m_SceneControl != nullptr ? dynamic_cast<Scene*>(app.m_SceneControl->GetTaskControl()->GetTask(id))
                                       : nullptr;
}

// ---- Cold starts --------------------------------------------------------------------------

// From nothing of the game to its first presented frame, which must show `scene`.
void RunFrontColdStart(benchmark::State& state, const char* seam, int scene) {
  FrontEndStage& stage = TheFrontStage();
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!stage.SaveConfiguration()) {
      state.SkipWithError("the configuration was not saved");
      break;
    }
    state.ResumeTiming();
    std::unique_ptr<CApp> app = stage.Start(seam);
    frames = 0;
    const int64_t drawn = app->GetDrawnFrames();
    while (app->GetDrawnFrames() == drawn && frames < 10) {
      stage.Frame(*app);
      ++frames;
    }
    state.PauseTiming();
    int width = 0, height = 0;
    app->GetClientSize(width, height);
    const bool shown = app->m_SceneControl->GetTaskControl()->GetTask(scene) != nullptr;
    FrontEndStage::Stop(app);
    if (!shown || width != kFrontWidth || height != kFrontHeight) {
      state.SkipWithError("the first frame was not the expected scene at 1280 x 720");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["frames_run"] = frames;
}

void BM_ColdStartAtTitleToFirstFrame(benchmark::State& state) { RunFrontColdStart(state, "6", SceneId_Title); }
BENCHMARK(BM_ColdStartAtTitleToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_NormalStartToLogoFirstFrame(benchmark::State& state) { RunFrontColdStart(state, nullptr, SceneId_Logo); }
BENCHMARK(BM_NormalStartToLogoFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The background pictures of a scene, each drawn at its place over the window.
struct FrontPlainPicture {
  const char* name;
  float x;
  float y;
};

// Reference: a bare device on the same window loads the logo's background pictures and
// presents them, with nothing of the game.
void BM_ReferenceBareDeviceFirstFrame(benchmark::State& state) {
  TheFrontStage();
  for (auto _ : state) {
    GameSdk::G3::CDirect3DDrawFrame frame;
    frame.Initialize();
    GameSdk::G3::CTextureMulti back;
    GameSdk::G3::CTextureMulti overlay;
    LoadScenePicture(back, "obj\\a002_000.bmp");
    LoadScenePicture(overlay, "obj\\a002_001.bmp");
    frame.BeginScene();
    frame.Clear(0xFF000000u);
    back.Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    overlay.Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    frame.EndScene();
    frame.Present();
    state.PauseTiming();
    back.Release();
    overlay.Release();
    frame.Finalize();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReferenceBareDeviceFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// ---- Frames -------------------------------------------------------------------------------

// Reference for a scene's frames: its background pictures drawn straight on the game's own
// device and presented, `count` frames, as a histogram.
void RunFrontPlainFrames(benchmark::State& state, std::initializer_list<FrontPlainPicture> pictures, int count) {
  FrontEndStage& stage = TheFrontStage();
  std::unique_ptr<CApp> app = stage.StartSaved(state, "6");
  if (!app) return;
  stage.Frame(*app);
  app->GetClientSize(stage.width, stage.height);
  std::vector<std::unique_ptr<GameSdk::G3::CTextureMulti>> textures;
  for (const FrontPlainPicture& p : pictures) {
    textures.push_back(std::make_unique<GameSdk::G3::CTextureMulti>());
    if (!LoadScenePicture(*textures.back(), p.name)) state.SkipWithError("a background picture did not load");
  }
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const double begun = benchsupport::BenchNowMs();
      app->m_DrawFrame.BeginScene();
      app->m_DrawFrame.Clear(0xFF000000u);
      std::size_t k = 0;
      for (const FrontPlainPicture& p : pictures) textures[k++]->Draw(p.x, p.y, 0xFFFFFFFFu);
      app->m_DrawFrame.EndScene();
      app->m_DrawFrame.Present();
      times.push_back(benchsupport::BenchNowMs() - begun);
      FrontPaceFrame(begun);
    }
  }
  textures.clear();
  FrontEndStage::Stop(app);
  ReportFrontFrameTimes(state, times, stage.width, stage.height);
}

// The start-up screen through the seam in the saved 1280 x 720 window (a first start shows it
// at 800 x 600, the cheaper case): the mouse goes from size to size (the preview fades
// in and follows it) and picks one now and then (the OK button's pulse runs).
void BM_StartUpFrames(benchmark::State& state) {
  FrontEndStage& stage = TheFrontStage();
  std::unique_ptr<CApp> app = stage.StartSaved(state, "4");
  if (!app) return;
  std::vector<double> times;
  int pulses = 0;
  for (auto _ : state) {
    for (int f = 0; f < 600; ++f) {
      CStartUpScene* scene = FrontScene<CStartUpScene>(*app, SceneId_StartUp);
      if (scene != nullptr && f % 20 == 0) {
        const RECT r = scene->GetSizeButton((f / 20) % 3)->GetHitRect();
        FrontEndStage::MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      }
      if (f % 60 == 45) FrontEndStage::LeftButton(true);
      if (f % 60 == 46) FrontEndStage::LeftButton(false);
      stage.TimedFrame(*app, times);
      if (scene != nullptr && scene->IsPulsing()) ++pulses;
    }
  }
  CStartUpScene* scene = FrontScene<CStartUpScene>(*app, SceneId_StartUp);
  const bool chose = scene != nullptr && scene->GetPhase() == 0 && scene->GetChoice() >= 0;
  FrontEndStage::Stop(app);
  if (!chose || pulses == 0) {
    state.SkipWithError("the start-up screen did not take the sizes");
    return;
  }
  state.counters["pulse_frames"] = pulses;
  ReportFrontFrameTimes(state, times, stage.width, stage.height);
}
BENCHMARK(BM_StartUpFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReferenceStartUpPictures(benchmark::State& state) {
  RunFrontPlainFrames(state, {{"obj\\a000_000.bmp", 0, 0}, {"obj\\a001_000.bmp", 97, 32}}, 300);
}
BENCHMARK(BM_ReferenceStartUpPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The logo from its first frame to the title's request; each hold is cut by the decide key
// after 60 frames (the held frames are those before).
void BM_LogoFrames(benchmark::State& state) {
  FrontEndStage& stage = TheFrontStage();
  std::unique_ptr<CApp> app = stage.StartSaved(state, nullptr);
  if (!app) return;
  std::vector<double> times;
  int last_step = -1;
  for (auto _ : state) {
    stage.TimedFrame(*app, times);  // the first frame makes the scene
    int held = 0;
    bool key_down = false;
    for (int f = 0; f < 2000; ++f) {
      CLogoScene* logo = FrontScene<CLogoScene>(*app, SceneId_Logo);
      if (logo == nullptr) break;  // gone to the title
      last_step = logo->GetStep();
      if (last_step == 51) break;
      held = (last_step == 20 || last_step == 40) ? held + 1 : 0;
      if (key_down) {
        FrontEndStage::KeyUp(VK_SPACE);
        key_down = false;
      } else if (held == 60) {
        FrontEndStage::KeyDown(VK_SPACE);
        key_down = true;
      }
      stage.TimedFrame(*app, times);
    }
  }
  FrontEndStage::Stop(app);
  if (last_step < 50) {
    state.SkipWithError("the logo did not run to its end");
    return;
  }
  ReportFrontFrameTimes(state, times, stage.width, stage.height);
}
BENCHMARK(BM_LogoFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReferenceLogoPictures(benchmark::State& state) {
  RunFrontPlainFrames(state, {{"obj\\a002_000.bmp", 0, 0}, {"obj\\a002_001.bmp", 0, 0}}, 300);
}
BENCHMARK(BM_ReferenceLogoPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The title from its fade-in: the prompt bounces when the mouse comes onto it, a click flips
// the main menu in, then the extras menu in and out, and the cancel key flips the main menu
// away to the prompt again; three rounds.
void BM_TitleFlipsAndBounceFrames(benchmark::State& state) {
  FrontEndStage& stage = TheFrontStage();
  std::unique_ptr<CApp> app = stage.StartSaved(state, "6");
  if (!app) return;
  std::vector<double> times;
  int rounds = 0, flip_frames = 0, bounce_frames = 0;
  for (auto _ : state) {
    int key = 0;         // a key to let go of in the next frame
    int in_state = 0;    // frames since the title came to rest in this state
    int last_state = -1;
    bool extras_seen = false;
    stage.TimedFrame(*app, times);  // the first frame makes the scene
    for (int f = 0; f < 3000 && rounds < 3; ++f) {
      CTitleScene* title = FrontScene<CTitleScene>(*app, SceneId_Title);
      if (title == nullptr) break;
      const bool still = title->GetTransitionPhase() == -1;
      const int now = title->GetState();
      in_state = (now == last_state && still) ? in_state + 1 : 0;
      last_state = now;
      if (!still) ++flip_frames;
      if (title->GetBounce().running != 0) ++bounce_frames;
      if (key != 0) {
        FrontEndStage::KeyUp(key);
        key = 0;
      } else if (still && now == 4) {
        // Off the prompt, onto it (the bounce starts), and after a while the click.
        if (in_state == 1) FrontEndStage::MoveTo(100, 100);
        if (in_state == 3) FrontEndStage::MoveTo(640, 440);
        if (in_state == 150) {
          FrontEndStage::KeyDown(VK_SPACE);
          key = VK_SPACE;
          extras_seen = false;
        }
      } else if (still && now == 11 && in_state == 20) {
        if (!extras_seen) {
          const RECT r = title->GetMainButton(2).GetHitRect();
          FrontEndStage::MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          FrontEndStage::LeftButton(true);
          key = -1;
        } else {
          FrontEndStage::KeyDown(VK_ESCAPE);
          key = VK_ESCAPE;
          ++rounds;
        }
      } else if (still && now == 35 && in_state == 20) {
        extras_seen = true;
        FrontEndStage::KeyDown(VK_ESCAPE);
        key = VK_ESCAPE;
      }
      stage.TimedFrame(*app, times);
      if (key == -1) {
        FrontEndStage::LeftButton(false);
        key = 0;
      }
    }
  }
  FrontEndStage::Stop(app);
  if (rounds < 3 || flip_frames == 0 || bounce_frames == 0) {
    state.SkipWithError("the title did not flip its menus and bounce its prompt");
    return;
  }
  state.counters["flip_frames"] = flip_frames;
  state.counters["bounce_frames"] = bounce_frames;
  ReportFrontFrameTimes(state, times, stage.width, stage.height);
}
BENCHMARK(BM_TitleFlipsAndBounceFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReferenceTitlePictures(benchmark::State& state) {
  RunFrontPlainFrames(state, {{"obj\\d000_000.bmp", 0, 0}, {"obj\\a002_001.bmp", 0, 0}}, 300);
}
BENCHMARK(BM_ReferenceTitlePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The staff roll's frames while its fires burn; what comes before is run by updates alone.
// `page` 0: the opening, from the lighting of its line of 20 emitters until its last particle
// is out; otherwise that page from its set-up to its last line.
void RunStaffRollFireFrames(benchmark::State& state, int page) {
  FrontEndStage& stage = TheFrontStage();
  std::unique_ptr<CApp> app = stage.StartSaved(state, "14:4");
  if (!app) return;
  for (int i = 0; i < 30 && (stage.roll == nullptr || stage.roll->GetFrameCounter() == 0); ++i) stage.Frame(*app);
  FrontBenchStaffRoll* roll = stage.roll;
  if (roll == nullptr) {
    FrontEndStage::Stop(app);
    state.SkipWithError("the staff roll did not start");
    return;
  }
  std::vector<double> times;
  int most_burning = 0;
  int guard = 0;
  auto burning = [&] {
    int n = 0;
    for (int i = 0; roll->GetFire(i) != nullptr; ++i) n += roll->GetFire(i)->IsActive() ? 1 : 0;
    most_burning = std::max(most_burning, n);
  };
  for (auto _ : state) {
    if (page == 0) {
      while (roll->GetOpeningSubStep() < 2 && ++guard < 20000) roll->Update();
      while (roll->GetStage() == 0 && roll->GetOpeningSubStep() < 8 && ++guard < 20000) {
        stage.TimedFrame(*app, times);
        burning();
      }
    } else {
      while (roll->GetStage() < page && ++guard < 20000) roll->Update();
      while (roll->GetStage() == page && ++guard < 20000) {
        stage.TimedFrame(*app, times);
        burning();
      }
    }
  }
  const bool ran = stage.roll != nullptr && roll->GetStage() == (page == 0 ? 0 : page + 1);
  FrontEndStage::Stop(app);
  if (!ran) {
    state.SkipWithError("the staff roll did not run through the part measured");
    return;
  }
  state.counters["most_fires_burning"] = most_burning;
  ReportFrontFrameTimes(state, times, stage.width, stage.height);
}

void BM_StaffRollOpeningFireFrames(benchmark::State& state) { RunStaffRollFireFrames(state, 0); }
BENCHMARK(BM_StaffRollOpeningFireFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The page with the most lines (eight), four of whose fires burn at once.
void BM_StaffRollPageFireFrames(benchmark::State& state) { RunStaffRollFireFrames(state, 2); }
BENCHMARK(BM_StaffRollPageFireFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ReferenceStaffRollPictures(benchmark::State& state) {
  RunFrontPlainFrames(state, {{"obj\\n002_000.bmp", 627, 0}, {"obj\\n000_000.bmp", 0, 0}}, 300);
}
BENCHMARK(BM_ReferenceStaffRollPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace


BENCHMARK_MAIN();
