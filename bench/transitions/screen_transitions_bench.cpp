// One frame of each screen-transition family at 1280 x 720 on the software device, as the task
// control draws it: both scenes (full-screen pictures) drawn through the transiter's captures,
// the transition at the middle level, the present. Each family is run on one raster thread and
// on all of them, and compared with the plain frame of one scene measured in the same run
// (x_plain: the transition frame's time over the plain frame's). The shader families are run
// on a device that takes their pixel-shader path and on one that takes their software path.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <memory>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx2d/generic_surface.h"
#include "gfx3d/texture_single.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/window.h"
#include "transitions/bitmap_fade_info.h"
#include "transitions/motion_blur_3d.h"
#include "transitions/trans3d_factory.h"
#include "transitions/transiter_3d.h"
#include "../bench_window.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// <chrono> cannot be compiled with the Shift-JIS execution character set; the monotonic clock.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// A full-screen picture: smooth colours with a fine pattern, opaque.
std::unique_ptr<g3::CTextureSingle> Scene(int seed) {
  auto picture = std::make_unique<g3::CTextureSingle>();
  picture->Create(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  g3::CD3DTexture* tile = picture->GetTile(0, 0);
  tile->Lock();
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<DWORD*>(tile->GetBits() + static_cast<std::size_t>(y) * tile->GetPitch());
    for (int x = 0; x < kWidth; ++x) {
      const DWORD r = static_cast<DWORD>(x * 255 / kWidth), g = static_cast<DWORD>(y * 255 / kHeight);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | static_cast<DWORD>(((x ^ y) * seed) & 255);
    }
  }
  tile->Unlock();
  return picture;
}

// The device figures a benchmark asks for.
struct Caps {
  DWORD pixel_shader = 0xFFFF0104u;
  DWORD blend_stages = 8;
  bool operator==(const Caps&) const = default;
};

struct Stage {
  HWND window = nullptr;
  g3::CD3DDevice* device = nullptr;
  std::unique_ptr<g3::CTextureSingle> from, to;
  g3::CTrans3DFactory factory;
  Caps caps;

  Stage() {
    window = benchsupport::OpenBenchWindow("TransitionBench", kWidth, kHeight);
    MakeDevice();
  }
  ~Stage() {
    from.reset();
    to.reset();
    g3::ReleaseBitmapFadeRule();
    g3::CDirect3D8Manager::GetInstance()->Finalize(window);
    g3::SetCurrentWindowForTest(nullptr);
  }

  // The device with the figures, its scenes and the rule picture of the rule fade (a diagonal
  // ramp, in the byte map and in the rule texture's alpha).
  void MakeDevice() {
    platform::D3D8Config().pixel_shader_version = caps.pixel_shader;
    platform::D3D8Config().max_blend_stages = caps.blend_stages;
    g3::CDirect3D8Manager::GetInstance()->Initialize(window);
    device = g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window)->GetDevice();
    from = Scene(3);
    to = Scene(5);
    const auto grey = [](int x, int y) { return static_cast<DWORD>((x + y) * 255 / (kWidth + kHeight)); };
    LumoGameSDK4th::Base::Graphics::Graphics2D::CSurface rule;
    rule.Create(kWidth, kHeight, false, false, D3DFMT_R8G8B8, false);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) rule.SetPixel(x, y, 0xFF000000u | grey(x, y) * 0x010101u);
    LumoGameSDK4th::Base::Graphics::Graphics2D::CBitmapFadeInfo::GetInstance()->Build(&rule, kWidth, kHeight);
    g3::CD3DTexture* texture = g3::GetBitmapFadeRuleTexture();
    texture->Create(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
    texture->Lock();
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<DWORD*>(texture->GetBits() + static_cast<std::size_t>(y) * texture->GetPitch());
      for (int x = 0; x < kWidth; ++x) row[x] = grey(x, y) * 0x01010101u;
    }
    texture->Unlock();
  }

  void UseCaps(const Caps& wanted) {
    if (wanted == caps) return;
    from.reset();
    to.reset();
    g3::CDirect3D8Manager::GetInstance()->Finalize(window);
    caps = wanted;
    MakeDevice();
  }

  void PlainFrame() {
    device->ClearTarget(0xFF000000u);
    device->BeginScene();
    device->ClearTarget(0xFF000000u);
    to->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    device->EndScene();
    device->Present();
  }

  void TransitionFrame(g3::ITransiter3D* transiter, int level) {
    device->ClearTarget(0xFF000000u);
    device->BeginScene();
    transiter->BeginFrom();
    device->ClearTarget(0xFF000000u);
    from->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    transiter->EndFrom();
    transiter->BeginTo();
    device->ClearTarget(0xFF000000u);
    to->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    transiter->EndTo();
    transiter->Draw(level);
    device->EndScene();
    device->Present();
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// Seconds a plain frame takes, measured afresh with the thread count in force.
double PlainFrameSeconds() {
  Stage& stage = TheStage();
  for (int i = 0; i < 3; ++i) stage.PlainFrame();
  const int frames = 20;
  const double start = Now();
  for (int i = 0; i < frames; ++i) stage.PlainFrame();
  return (Now() - start) / frames;
}

// Times `frame` once an iteration with the raster threads (0: all cores) and sets x_plain.
template <typename Frame>
void TimeFrames(benchmark::State& state, int threads, Frame&& frame) {
  platform::SetD3D8RasterThreads(threads);
  const double plain = PlainFrameSeconds();
  frame();
  double seconds = 0;
  for (auto _ : state) {
    const double start = Now();
    frame();
    const double elapsed = Now() - start;
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  platform::SetD3D8RasterThreads(0);
  state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / plain;
  state.counters["plain_ms"] = plain * 1000;
}

// Arguments: transition number, level, raster threads.
void BM_TransitionFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  g3::CTransiter3D transiter;
  transiter.SetFactory(&stage.factory);
  if (!transiter.Create(static_cast<int>(state.range(0)))) {
    state.SkipWithError("transition not made");
    return;
  }
  const int level = static_cast<int>(state.range(1));
  TimeFrames(state, static_cast<int>(state.range(2)), [&] { stage.TransitionFrame(&transiter, level); });
  transiter.Release();
}

// A plain frame with the motion blur's three layers and its copy; argument: raster threads.
void BM_MotionBlurFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  g3::CMotionBlur3D blur;
  blur.Start(200);
  TimeFrames(state, static_cast<int>(state.range(0)), [&] {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    stage.device->ClearTarget(0xFF000000u);
    stage.to->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    blur.Apply();
    stage.device->EndScene();
    stage.device->Present();
  });
  blur.Release();
}

// One member of every family at the middle of its levels (the fading flash at its full alpha).
void Families(benchmark::internal::Benchmark* b) {
  const int members[][2] = {
      {1, 512},    // fade
      {-1, 512},   // flash
      {56, 255},   // fading flash
      {18, 512},   // zoom
      {53, 512},   // zoom of both pictures
      {22, 512},   // rotate-zoom
      {26, 768},   // tumbling rotate-zoom
      {6, 511},    // mosaic
      {7, 512},    // mosaic cross-fade
      {12, 512},   // wave
      {14, 512},   // wave of both pictures
      {30, 512},   // triangle break, radial
      {34, 512},   // triangle break, random directions
      {41, 512},   // blind
      {45, 512},   // cascading blind
  };
  for (int threads : {1, 0}) {
    for (const auto& m : members) b->Args({m[0], m[1], threads});
  }
}

// Arguments: transition number, level, raster threads, path (0: pixel shader, 1: software).
// The software path is had on a device without what the shader path needs: two blend stages
// for the blur (38 to 40), ps.1.2 for the noise smears (54, 55); the rule fade (2) takes its
// mask path at a vagueness below 255. The dither transitions (3 to 5) have only the software path.
void BM_ShaderTransitionFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  const int number = static_cast<int>(state.range(0));
  const bool software = state.range(3) != 0;
  Caps caps;
  if (software && number >= 38 && number <= 40) caps.blend_stages = 2;
  if (software && number >= 54) caps.pixel_shader = 0xFFFF0102u;
  stage.UseCaps(caps);
  auto* info = LumoGameSDK4th::Base::Graphics::Graphics2D::CBitmapFadeInfo::GetInstance();
  info->SetVagueness(software ? 254 : 255);
  g3::CTransiter3D transiter;
  transiter.SetFactory(&stage.factory);
  if (!transiter.Create(number)) {
    state.SkipWithError("transition not made");
    return;
  }
  const int level = static_cast<int>(state.range(1));
  TimeFrames(state, static_cast<int>(state.range(2)), [&] { stage.TransitionFrame(&transiter, level); });
  transiter.Release();
  info->SetVagueness(255);
  stage.UseCaps(Caps{});
}

void ShaderFamilies(benchmark::internal::Benchmark* b) {
  const int members[][3] = {
      {2, 512, 0},  {2, 512, 1},    // rule fade
      {3, 512, 1},  {4, 512, 1},  {5, 512, 1},  // dither, spiral, random blocks
      {38, 512, 0}, {38, 512, 1},  // blur along x
      {39, 512, 0}, {39, 512, 1},  // blur along y
      {40, 512, 0}, {40, 512, 1},  // blur along both
      {54, 511, 0}, {54, 511, 1},  // noise smear of rows
      {55, 511, 0}, {55, 511, 1},  // noise smear of columns
  };
  for (int threads : {1, 0}) {
    for (const auto& m : members) b->Args({m[0], m[1], threads, m[2]});
  }
}

BENCHMARK(BM_TransitionFrame)->Apply(Families)->ArgNames({"number", "level", "threads"})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ShaderTransitionFrame)
    ->Apply(ShaderFamilies)
    ->ArgNames({"number", "level", "threads", "software"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_MotionBlurFrame)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // No window on screen: the frames are presented into memory.
  setenv("TAMSEL_BACKEND", "headless", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
