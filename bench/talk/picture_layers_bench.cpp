// A talk frame of 8 full-screen 1280 x 720 picture layers (one faded, one moving) updated,
// drawn and presented by the picture manager, against the same frame of 8 plain pictures
// drawn straight; and the same manager frame while the loader thread builds a 1280 x 720
// picture with its alpha plane, against that frame with the loader idle, to see how much a
// background load holds a frame up; and a frame of one picture blurred at the largest value,
// its blur's draws summed in one go against the same draws drawn one by one.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "objects/texture_pool.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/window.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "../bench_window.h"
#include "picture_bench_stage.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using namespace LumoGameSDK4th::GameLibrary;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 8;

// A 1280 x 720 picture, half transparent in its lower half.
void WritePicture(const std::string& base, uint32_t rgb) {
  benchsupport::WriteBenchPicture(base, kWidth, kHeight, rgb,
                                  [](int, int y) { return static_cast<unsigned char>(y < kHeight / 2 ? 255 : 128); });
}

struct Stage : benchsupport::PictureBenchStage {
  Stage() : PictureBenchStage("tamsel-picture-bench", "PictureBench") {
    for (int i = 0; i <= kLayers; ++i)
      WritePicture("layer" + std::to_string(i), 0x102030u * static_cast<uint32_t>(i + 1));
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void Fill(CTalkCgImageManager* manager) {
  for (int i = 0; i < kLayers; ++i) {
    const std::string name = "layer" + std::to_string(i) + ".bmp";
    manager->LoadImage(i, true, name.c_str());
    manager->FinishShow(i);
  }
  manager->SetBright(3, 128);
  manager->SetMotionText(5, "pos_x - 200 0 60\npos_x - 0 60 60\n");
  manager->StartMotion(5, true);
}

void Frame(Stage& stage, CTalkCgImageManager* manager) {
  stage.device->ClearTarget(0xFF000000u);
  stage.device->BeginScene();
  manager->Update();
  manager->Draw();
  stage.device->EndScene();
  stage.device->Present();
}

// The argument is the rasteriser's thread count (0: all cores).
void BM_PictureLayersFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  CTalkCgImageManager manager(&stage.config, &stage.pool);
  Fill(&manager);
  for (auto _ : state) Frame(stage, &manager);
}
BENCHMARK(BM_PictureLayersFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same pictures drawn straight, one faded, without the manager and layers.
void BM_PlainPicturesFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  std::vector<g3::CTextureMulti*> pictures;
  for (int i = 0; i < kLayers; ++i) {
    pictures.push_back(stage.pool.GetTexture(("layer" + std::to_string(i) + ".bmp").c_str(), false));
  }
  for (auto _ : state) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    for (int i = 0; i < kLayers; ++i)
      pictures[static_cast<std::size_t>(i)]->Draw(0.0f, 0.0f, i == 3 ? 0x80FFFFFFu : 0xFFFFFFFFu);
    stage.device->EndScene();
    stage.device->Present();
  }
  for (g3::CTextureMulti* p : pictures) stage.pool.ReleaseTexture(p);
}
BENCHMARK(BM_PlainPicturesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A talk frame of one full-screen picture layer blurred at the largest value (255), from
// the manager's update to the end of the present. Arguments: raster threads (0: all cores) and
// whether the blur's draws are summed in one go (1) or drawn one by one (0, the reference).
void BM_LargestBlurFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  platform::SetD3D8TapSumsFused(state.range(1) != 0);
  CTalkCgImageManager manager(&stage.config, &stage.pool);
  manager.LoadImage(0, true, "layer1.bmp");
  manager.FinishShow(0);
  manager.SetBlur(0, 255);
  for (auto _ : state) Frame(stage, &manager);
  platform::SetD3D8TapSumsFused(true);
  platform::SetD3D8RasterThreads(0);
}
BENCHMARK(BM_LargestBlurFrame)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->ArgNames({"threads", "summed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// A talk frame whose script runs a picture command: what the update thread does besides
// drawing takes the manager's lock, as the look-ahead's preloads and every command do.
void CommandFrame(Stage& stage, CTalkCgImageManager* manager) {
  manager->SetBright(3, 128);
  Frame(stage, manager);
}

// Frames while the loader thread builds a 1280 x 720 picture with its alpha plane, against
// the same frame with the loader idle, in turns in the same run; each frame runs a picture
// command. A turn draws one frame with the loader idle, queues the preload, waits (untimed)
// until the build is under way and then draws frames, each from its start to the end of its
// present, for as long as the build lasts (a turn whose build ended unseen is run again).
// The time is the mean of an iteration's frames with the build in flight; held_ms is the
// median frame with a build in flight less the median frame without.
void BM_PictureLayersFrameWhileLoading(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(0);
  CTalkCgImageManager manager(&stage.config, &stage.pool);
  if (!manager.HasLoaderThread()) {
    state.SkipWithError("no loader thread");
    return;
  }
  Fill(&manager);
  const std::string name = "layer" + std::to_string(kLayers) + ".bmp";
  std::vector<double> idle, loading, build;
  for (auto _ : state) {
    double sum = 0.0;
    int frames = 0;
    for (int turn = 0; turn < 100 && frames == 0; ++turn) {
      // The loader idle, and the last build dropped, so that the next one reads the file again.
      while (manager.IsLoaderBuilding()) sched_yield();
      manager.ClearPendingLoads();
      double t = NowMs();
      CommandFrame(stage, &manager);
      idle.push_back(NowMs() - t);

      const double queued = NowMs();
      manager.PreloadImage(name.c_str());
      while (!manager.IsLoaderBuilding() && manager.GetBuiltPendingCount() == 0) sched_yield();
      while (manager.IsLoaderBuilding()) {
        t = NowMs();
        CommandFrame(stage, &manager);
        const double ms = NowMs() - t;
        loading.push_back(ms);
        sum += ms;
        ++frames;
      }
      if (frames > 0) build.push_back(NowMs() - queued);
    }
    state.SetIterationTime(frames > 0 ? sum / frames / 1e3 : 0.0);
  }
  const double idle_ms = Median(idle);
  const double loading_ms = Median(loading);
  state.counters["idle_ms"] = idle_ms;
  state.counters["loading_ms"] = loading_ms;
  state.counters["held_ms"] = loading_ms - idle_ms;
  state.counters["builds"] = static_cast<double>(build.size());
  // Roughly how long a build lasts (queued to handed over, to the end of the frame it ends in).
  state.counters["build_ms"] = Median(build);
}
BENCHMARK(BM_PictureLayersFrameWhileLoading)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
