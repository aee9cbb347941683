// A talk-scene frame (a 1280 x 720 background and two standing pictures) updated, drawn and
// presented by the picture manager, alone and with one effect layer over it: full-screen
// drifting particles, a particle burst stream, a slash effect (restarted when it ends), an
// eye-blink character and a playing movie. The plain frame is the reference of the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/direct_show.h"
#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "moviegen.h"
#include "objects/texture_pool.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/kernel/path_translation.h"
#include "platform/window/window.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/talk_cg_image_particle1.h"
#include "picture_bench_stage.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using namespace LumoGameSDK4th::GameLibrary;

constexpr int kEffectLayer = 50;
// About a thousand 32 x 32 sparks on screen at once in the drift (rate x 0.6 live particles).
constexpr int kParticleRate = 2000;

// Opaque in an ellipse filling the picture, clear outside it.
void WritePicture(const std::string& base, int w, int h, uint32_t rgb) {
  benchsupport::WriteBenchPicture(base, w, h, rgb, [w, h](int x, int y) {
    const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
    return static_cast<unsigned char>(dx * dx + dy * dy <= 1.0 ? 255 : 0);
  });
}

struct Stage : benchsupport::PictureBenchStage {
  std::string movie;

  Stage() : PictureBenchStage("tamsel-effect-bench", "EffectBench") {
    benchsupport::WriteBenchPicture("bg", kWidth, kHeight, 0x304050u);
    WritePicture("chara_a", 480, 700, 0xC08060u);
    WritePicture("chara_b", 480, 700, 0x6080C0u);
    WritePicture("spark", 32, 32, 0xFFE0A0u);
    benchsupport::WriteBenchPicture("eyes", 64, 16, 0x202020u);
    for (const char* n : {"zan/zan000-002", "zan/zan000-003", "zan/zan000-004", "zanobj/zan005-000",
                          "zanobj/zan005-001", "zanobj/zan005-002", "zanobj/zan007-000", "zanobj/zan003-000"}) {
      WritePicture(n, 800, 600, 0xE0E0FFu);
    }
    WritePicture("zanobj/zan006-000", 128, 128, 0xFFFFC0u);
    WritePicture("zanobj/zan006-001", 96, 96, 0xFFC0C0u);
    std::FILE* f = std::fopen("eye.txt", "wb");
    std::fputs("#eye_anime_sc\n#base chara_a.bmp\n#eye eyes.bmp 4 1 200 150\n#blank 10 20\n#anime\n1 0 1\n"
               "2 0 1\n3 0 1\n0 0 1\n##\n",
               f);
    std::fclose(f);
    moviegen::Options o;
    o.width = 800;
    o.height = 600;
    o.fps = 30;
    o.frames = 600;
    o.audio = false;
    std::string error;
    const std::string host = (folder / "movie.avi").string();
    if (moviegen::WriteMovie(host, o, &error)) platform::HostPathToWindows(host, &movie);
    LumoGameSDK4th::Base::Multimedia::CDirectShowManager::GetInstance()->Initialize(nullptr);
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// The talk scene: background, two characters left and right.
void Scene(CTalkCgImageManager* manager) {
  Stage::Show(manager, {{100, "bg.bmp", 0}, {10, "chara_a.bmp", 80}, {11, "chara_b.bmp", 720}}, 20);
}

ParticleInitializeInfo Particles(int rate, float speed) {
  ParticleInitializeInfo info;
  info.pictureNames[0] = "spark.bmp";
  info.time1 = speed;
  info.time2 = 1.0f;
  info.value1 = 100;  // down and to the right
  info.value2 = 512;
  info.value3 = rate;
  info.value4 = 640.0f;
  info.value5 = 360.0f;
  return info;
}

enum Effect { kNone = 0, kDrift = 1, kBurst = 2, kSlash = 3, kEye = 4, kMovie = 5 };

bool Begin(Stage& stage, CTalkCgImageManager* manager, int effect) {
  switch (effect) {
    case kDrift: return manager->BeginParticle1(kEffectLayer, true, 5, Particles(kParticleRate, 1.0f));
    case kBurst: return manager->BeginParticle1(kEffectLayer, true, 2, Particles(kParticleRate, 1.0f));
    case kSlash:
      if (!manager->LoadZangeki(2, 0, 0)) return false;
      manager->StartTransition(0, 0);
      return true;
    case kEye: {
      if (!manager->LoadEye(kEffectLayer, "eye.txt")) return false;
      manager->SetPosition(kEffectLayer, 400, 20);
      return true;
    }
    case kMovie: return !stage.movie.empty() && manager->BeginMovie(kEffectLayer, true, stage.movie.c_str());
    default: return true;
  }
}

// The argument is the effect; every frame uses all cores.
void BM_TalkSceneEffectFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(0);
  const int effect = static_cast<int>(state.range(0));
  CTalkCgImageManager manager(&stage.config, &stage.pool);
  Scene(&manager);
  if (!Begin(stage, &manager, effect)) {
    state.SkipWithError("the effect did not start");
    return;
  }
  std::size_t particles = 0;
  for (auto _ : state) {
    stage.Frame(&manager);
    ITalkCgImageTaskBase* slash = manager.FindLayer(CTalkCgImageManager::kZangekiLayer);
    if (effect == kSlash && slash != nullptr && slash->IsEffectFinished()) {
      state.PauseTiming();
      Begin(stage, &manager, effect);
      state.ResumeTiming();
    }
  }
  if (auto* layer = dynamic_cast<CTalkCgImageParticle1*>(manager.FindLayer(kEffectLayer))) {
    particles = layer->GetEmitter()->GetParticles().size();
  }
  state.counters["particles"] = static_cast<double>(particles);
}
BENCHMARK(BM_TalkSceneEffectFrame)
    ->ArgName("effect")
    ->Arg(kNone)
    ->Arg(kDrift)
    ->Arg(kBurst)
    ->Arg(kSlash)
    ->Arg(kEye)
    ->Arg(kMovie)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
