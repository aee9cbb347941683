// A talk frame of 8 full-screen 1280 x 720 picture layers (one faded, one moving) updated,
// drawn and presented by the picture manager, against the same frame of 8 plain pictures
// drawn straight; and the same manager frame while the loader thread builds a 1280 x 720
// picture with its alpha plane, to see how much a background load holds a frame up.
#include <benchmark/benchmark.h>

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
#include "talk_bench_stage.h"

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

struct Stage : benchsupport::TalkBenchStage {
  Stage() : TalkBenchStage("tamsel-picture-bench", "PictureBench") {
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

void Frame(Stage& stage, CTalkCgImageManager* manager) { stage.Frame(manager); }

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

// Every frame queues a preload of a 1280 x 720 picture with its alpha plane (taken and
// dropped again so that the loader always has one to build).
void BM_PictureLayersFrameWhileLoading(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(0);
  CTalkCgImageManager manager(&stage.config, &stage.pool);
  Fill(&manager);
  int n = 0;
  for (auto _ : state) {
    if (manager.GetBuiltPendingCount() > 0 || manager.GetPendingCount() == 0) {
      state.PauseTiming();
      manager.ClearPendingLoads();
      // The dropped build gave its picture back to the pool, so the next build reads the file.
      const std::string name = "layer" + std::to_string(kLayers) + ".bmp";
      manager.PreloadImage(name.c_str());
      ++n;
      state.ResumeTiming();
    }
    Frame(stage, &manager);
  }
  state.counters["loads"] = n;
}
BENCHMARK(BM_PictureLayersFrameWhileLoading)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
