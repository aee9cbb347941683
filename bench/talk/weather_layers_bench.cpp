// A talk-scene frame (a 1280 x 720 background and two character pictures) updated, drawn and
// presented by the picture manager with one effect layer over it: full-screen rain, the burst,
// sand, noise, a scrolling strip or an aura; against the same frame without the effect.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "objects/texture_pool.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/backend.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "../bench_window.h"
#include "picture_bench_stage.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using namespace LumoGameSDK4th::GameLibrary;

// Measures what one effect layer adds to a talk scene's frame. Each run builds a new picture
// manager on the shared Stage's config and texture pool, Scene puts up the three pictures, and
// AddEffect places the chosen effect on layer 300. The timed loop then updates, draws and
// presents; the kNone run gives the figure to subtract.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void WritePicture(const std::string& path, int width, int height, uint32_t color) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  platform::WriteBmp24(path, std::vector<uint32_t>(static_cast<size_t>(width) * height, color), width, height);
}

struct Stage : benchsupport::PictureBenchStage {
  Stage() : PictureBenchStage("tamsel-weather-bench", "WeatherBench") {
    WritePicture("bg/bg.bmp", kWidth, kHeight, 0x304050u);
    WritePicture("chara/a.bmp", 480, 680, 0xC09080u);
    WritePicture("chara/b.bmp", 480, 680, 0x8090C0u);
    // AddEffect names only bg/cloud.bmp and chara/aura.bmp. The other effect files appear in no
    // call here, so check what the effects open before renaming or removing one.
    WritePicture("sys/rain.bmp", 404, 20, 0xFFFFFFu);
    WritePicture("sys/noise2_small.bmp", 640, 360, 0x202020u);
    WritePicture("bg/cloud.bmp", 1280, 256, 0x606060u);
    for (int i = 0; i < 3; ++i) WritePicture("parts/0_000_00" + std::to_string(i) + ".bmp", 64, 64, 0xC0B080u);
    WritePicture("chara/aura.bmp", 480, 680, 0x9080C0u);
    WritePicture("chara/aura_ol.bmp", 480, 680, 0x404040u);
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // benchmark loads the aura.
    std::ofstream("chara/aura.txt") << "aura\n#aura_pos\n200 40 140\n240 160 320\n200 340 440\n";
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void Scene(CTalkCgImageManager* manager) {
  Stage::Show(manager, {{100, "bg\\bg.bmp", 0}, {200, "chara\\a.bmp", 120}, {201, "chara\\b.bmp", 680}}, 40);
}

// The values double as benchmark arguments and appear as numbers in the report, from 0 for kNone
// to 6 for kAura. Inserting one in the middle shifts the labels after it.
enum Effect { kNone, kRain, kRainEx, kSand, kNoise, kScroll, kAura };

void AddEffect(CTalkCgImageManager* manager, int effect) {
  // kNone takes the default branch and returns before FinishShow, as nothing was put on layer 300.
  // The other effects have their showing finished, so a fade-in does not colour the first frames.
  switch (effect) {
    case kRain:
      manager->BeginRain(300, true, 400, 0, 2000);
      break;
    case kRainEx:
      manager->BeginRainEx(300, true, 300, 0, 1000, 400, 300);
      break;
    case kSand:
      manager->BeginSand(300, true, 48, 0, 600);
      break;
    case kNoise:
      manager->BeginNoise(300, true, 0, 0);
      break;
    case kScroll:
      manager->LoadScrollX(300, true, "bg\\cloud.bmp", 1.5f);
      manager->SetBright(300, 255);
      break;
    case kAura:
      manager->LoadAura(300, true, "chara\\aura.bmp", 0);
      manager->SetPosition(300, 400, 40);
      break;
    default:
      return;
  }
  manager->FinishShow(300);
}

// The argument is the effect; the frame uses every core of the rasteriser.
void BM_TalkSceneWithEffect(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(0);
  // The library may call this function several times while it settles the iteration count. A new
  // manager each time starts the effect afresh, outside the timed loop.
  CTalkCgImageManager manager(&stage.config, &stage.pool);
  Scene(&manager);
  AddEffect(&manager, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    manager.Update();
    manager.Draw();
    stage.device->EndScene();
    stage.device->Present();
  }
}
// Wall-clock time is used because drawing is spread over raster threads, whose work the calling
// thread's CPU time would miss.
BENCHMARK(BM_TalkSceneWithEffect)
    ->ArgName("effect")
    ->Arg(kNone)
    ->Arg(kRain)
    ->Arg(kRainEx)
    ->Arg(kSand)
    ->Arg(kNoise)
    ->Arg(kScroll)
    ->Arg(kAura)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
