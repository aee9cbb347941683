// What the menu benchmarks share: the made sample game folder as the current folder, a scratch
// per-user folder (seeded from one of the sample's save fixtures), the game's 1280 x 720 window
// and the game's application object on it, run frame by frame as the player's loop runs it
// (messages pumped, then CApp::RunFrame, whose frame ends with its Present).
//
// The clock advances only when something sleeps, so the frame-rate wait costs nothing and no
// frame is ever skipped for lateness: every measured frame is drawn and presented. Frame times
// are taken from the monotonic clock around the pump and the frame.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_base.h"
#include "app/app_initializer.h"
#include "app/game_window.h"
#include "core/utility.h"
#include "game/app.h"
#include "gfx3d/texture_text.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/path_translation.h"
#include "platform/kernel/system.h"
#include "platform/window/backend.h"
#include "game_bench_support.h"

namespace benchsupport {


// The frames of one measured sequence: each frame's time, and the frame that made the change
// (the first after which the sequence's condition held), or -1. The frame that does the work is
// the slowest of the sequence, whichever it is.
struct FrameSequence {
  std::vector<double> frames;
  int work = -1;
  bool all_drawn = true;
  double WorkMs() const { return work >= 0 ? frames[static_cast<size_t>(work)] : 0.0; }
  double SlowestMs() const { return frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()); }
};

class SampleGameStage {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  // `fixture` names a folder of the sample's save fixtures ("first_start", "complete").
  explicit SampleGameStage(const std::string& fixture) {
    platform::UseAutoAdvanceClock(1000);
    char tmpl[] = "/tmp/tamsel-bench-menus-XXXXXX";
    scratch_ = mkdtemp(tmpl);
    std::string data;
    if (platform::HostPathToWindows(scratch_ + "/data", &data)) platform::SetAppDataFolderForTest(data.c_str());
    // The per-user folder as the game names it.
    platform::TranslatePath(LumoGameSDK4th::Base::Auxiliary::GetUserDataDirectory() + "\\save", &save_folder_);
    std::filesystem::create_directories(save_folder_);
    for (const auto& f : std::filesystem::directory_iterator(std::string(TAMSEL_SAMPLE_FIXTURES) + "/" + fixture + "/save")) {
      std::filesystem::copy_file(f.path(), save_folder_ + "/" + f.path().filename().string());
    }
    std::filesystem::current_path(TAMSEL_SAMPLE_GAME);
    settings_.Load("cfg\\init.ini");
    GameSdk::AppFrame::SetInitializerScriptForTest(&settings_);
    // Measure the drawing, not the wait for the display's next refresh; the drawing threads
    // follow TAMSEL_RASTER_THREADS, else every processor the process may use.
    platform::D3D8Config().vsync_pacing = false;
    platform::SetD3D8RasterThreads(0);
  }
  ~SampleGameStage() {
    Stop();
    unsetenv("TAMSEL_START_SCENE");
    GameSdk::AppFrame::SetInitializerScriptForTest(nullptr);
    platform::SetAppDataFolderForTest(nullptr);
    std::filesystem::current_path("/");
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
    platform::UseRealClock();
  }
  SampleGameStage(const SampleGameStage&) = delete;
  SampleGameStage& operator=(const SampleGameStage&) = delete;

  // The window and a started game in scene `start_scene` (the start-scene seam), at 1280 x 720.
  void Start(const char* start_scene) {
    Stop();
    setenv("TAMSEL_START_SCENE", start_scene, 1);
    host_ = std::make_unique<Host>();
    host_->CreateWindow();
    GameSdk::AppFrame::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    host_->GetWindow()->Create(info);
    GameSdk::AppFrame::CAppManager::GetInstance()->RegisterApp(host_.get());
    ShowWindow(host_->GetWindowHandle(), SW_SHOW);
    app_ = std::make_unique<CApp>();
    app_->StartUp();
    app_->m_RequestedWindowMode = 0;
    Frames(3);
  }
  // Ends the game as the loop's end does.
  void Stop() {
    if (!app_) return;
    app_.reset();
    GameSdk::G3::CTextureTextPool::GetInstance()->Clear();
    GameSdk::AppFrame::CAppManager::GetInstance()->UnregisterApp(host_.get());
    host_->DestroyWindow();
    host_.reset();
  }

  CApp& App() { return *app_; }
  bool Running() const { return app_ != nullptr; }
  const std::string& SaveFolder() const { return save_folder_; }
  bool IsSize(int width, int height) {
    int w = 0, h = 0;
    app_->GetClientSize(w, h);
    return w == width && h == height;
  }

  // One frame: the input-script lines for it, the window's messages, the frame. Its time in ms.
  double Frame(const std::string& input = "") {
    if (!input.empty()) platform::QueueInputScript(input);
    const double begun = benchsupport::BenchNowMs();
    host_->PumpMessages();
    app_->RunFrame();
    return benchsupport::BenchNowMs() - begun;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Frames until `done` holds; false after `limit`.
  bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
    for (int n = 0; n < limit; ++n) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  bool Settled() { return !app_->IsSceneTransition() && !app_->m_SceneControl->IsChangingScene(); }
  bool SettledIn(int scene) { return app_->m_SceneControl->GetCurrentScene() == scene && Settled(); }
  template <class T>
  T* Task(int scene) {
    return dynamic_cast<T*>(app_->m_SceneControl->GetTaskControl()->GetTask(scene));
  }

  // The frames from now until `done` holds and every input was given (at most `limit`), frame n
  // given inputs[n]; the work frame is the first after which `worked` holds.
  FrameSequence Measure(const std::vector<std::string>& inputs, const std::function<bool()>& worked,
                        const std::function<bool()>& done, int limit = 300) {
    FrameSequence s;
    for (int n = 0; n < limit; ++n) {
      const int64_t drawn = app_->GetDrawnFrames();
      s.frames.push_back(Frame(static_cast<size_t>(n) < inputs.size() ? inputs[static_cast<size_t>(n)] : std::string()));
      s.all_drawn = s.all_drawn && app_->GetDrawnFrames() == drawn + 1;
      if (s.work < 0 && worked()) s.work = n;
      // Every input is given (a press is always released).
      if (done() && static_cast<size_t>(n) + 1 >= inputs.size()) break;
    }
    return s;
  }
  // `n` more frames of the sequence, without input.
  void Extend(FrameSequence& s, int n) {
    for (int i = 0; i < n; ++i) {
      const int64_t drawn = app_->GetDrawnFrames();
      s.frames.push_back(Frame());
      s.all_drawn = s.all_drawn && app_->GetDrawnFrames() == drawn + 1;
    }
  }
  // A left click at (x, y): down in one frame, up in the next.
  static std::string DownAt(int x, int y) {
    return "0 move " + std::to_string(x) + " " + std::to_string(y) + "\n0 down left\n";
  }

 private:
  struct Host : GameSdk::AppFrame::CGameAppBase {};

  std::string scratch_;
  std::string save_folder_;
  GameSdk::AppFrame::CInitializerScript settings_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<CApp> app_;
};

// What a benchmark of measured sequences reports beside its manual time (the slowest frame of
// each sequence, the frame the player would see dropped): the median and largest of those, the
// sequences where it was over 16.7 ms, where in its sequence it fell, the time of the frame that
// made the change (the first after which the sequence's condition held), and faults (sequences
// whose change was not seen or where a frame was not drawn).
class SequenceCounters {
 public:
  void Add(const FrameSequence& s) {
    if (s.work < 0 || !s.all_drawn) ++faults_;
    const double slowest = s.SlowestMs();
    if (slowest > 16.7) ++over_;
    slowest_.push_back(slowest);
    work_.push_back(s.WorkMs());
    at_.push_back(static_cast<double>(std::max_element(s.frames.begin(), s.frames.end()) - s.frames.begin()));
  }
  template <class State>
  void Report(State& state) const {
    if (slowest_.empty()) return;
    state.counters["slowest_median_ms"] = Median(slowest_);
    state.counters["slowest_max_ms"] = *std::max_element(slowest_.begin(), slowest_.end());
    state.counters["slowest_at_frame"] = Median(at_);
    state.counters["change_frame_median_ms"] = Median(work_);
    state.counters["over_16.7ms"] = over_;
    state.counters["faults"] = faults_;
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  std::vector<double> slowest_;
  std::vector<double> work_;
  std::vector<double> at_;
  double over_ = 0.0;
  double faults_ = 0.0;
};

// The loop of a benchmark of one step done again and again: `step` does it and returns its
// measured sequence (anything it does beside the sequence is not timed), `ok` says whether it
// did what it should (else the benchmark stops with `error`), `after` runs after each.
template <class State>
void MeasureSteps(State& state, const std::function<FrameSequence()>& step, const std::function<bool()>& ok,
                  const char* error, const std::function<void()>& after = nullptr) {
  SequenceCounters counters;
  for (auto _ : state) {
    const FrameSequence s = step();
    state.SetIterationTime(s.SlowestMs() / 1000.0);
    counters.Add(s);
    if (!ok()) {
      state.SkipWithError(error);
      break;
    }
    if (after) after();
  }
  counters.Report(state);
}

// Ordinary frames of what stands now, each the benchmark's time.
template <class State>
void MeasureOrdinaryFrames(State& state, SampleGameStage& stage) {
  for (auto _ : state) state.SetIterationTime(stage.Frame() / 1000.0);
}

// The program's one stage, made by the first benchmark that needs it.
inline std::unique_ptr<SampleGameStage>& SampleGameStageHolder() {
  static std::unique_ptr<SampleGameStage> stage;
  return stage;
}

// The benchmarks' main: the game ends before the device and sound managers do.
inline int RunSampleGameBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SampleGameStageHolder().reset();
  return 0;
}

}  // namespace benchsupport
