// - A native that finds its sprite among 500 live objects (GetSpritePosX) against a plain script
//   function with the same argument and result, both called from the same script loop.
// - A 1280 x 720 frame of a script scene: a background, 200 sprites of 64 x 64 (half of them
//   scaled and turned) moved by the script every frame, 20 buttons and a particle emitter at
//   count 20; update, draw and present. Reference: the same draws made straight to the device.
// - LoadParticleSprite at count 50 (its 1000 start-up steps included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../bench_window.h"
#include "script_bench_scene.h"
#include "gfx3d/matrix.h"
#include "objects/divide_texture.h"
#include "platform/window/backend.h"
#include "scriptscenes/game_frame_with_script.h"
#include "scriptscenes/game_script.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
namespace SS = LumoGameSDK4th::GameFrameWithScript;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSprites = 200;
constexpr int kButtons = 20;

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The window, its device, the pictures and a script object with the scene's objects.
struct Scene {
  benchsupport::BenchStage stage{"tamsel_bench_scriptscenes", "ScriptScenesBench", kWidth, kHeight};
  LumoGameSDK4th::GameBase::CTexturePool pool;
  LumoGameSDK4th::GameLibrary::CConfigData config;
  SS::CGameScript script;

  Scene() {
    platform::WriteBmp24("bg.bmp", benchsupport::ScriptBenchGradient(kWidth, kHeight), kWidth, kHeight);
    platform::WriteBmp24("s.bmp", benchsupport::ScriptBenchGradient(64, 64), 64, 64);
    platform::WriteBmp24("b.bmp", benchsupport::ScriptBenchGradient(400, 40), 400, 40);
    platform::WriteBmp24("p.bmp", benchsupport::ScriptBenchGradient(16, 16), 16, 16);
    config.SetScreenSize(kWidth, kHeight);
    WriteText("scene.nut", benchsupport::kScriptBenchScene);
    script.SetInputs(nullptr, nullptr, nullptr, &config, &pool);
  }
  // Starts one function of the file.
  void Start(const char* function) { script.Start("scene.nut", function); }
  // Calls a function of the root table with one integer; its integer result.
  int Call(const char* function, int argument) {
    HSQUIRRELVM vm = script.Squirrel().GetVM();
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, function, -1);
    sq_get(vm, -2);
    sq_pushroottable(vm);
    sq_pushinteger(vm, argument);
    sq_call(vm, 2, SQTrue, SQTrue);
    SQInteger result = 0;
    sq_getinteger(vm, -1, &result);
    sq_settop(vm, top);
    return result;
  }
  void Present(const std::function<void()>& draw) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    draw();
    stage.device->EndScene();
    stage.device->Present();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

constexpr int kCalls = 10000;

void BM_NativeFindsHandleAmong500(benchmark::State& state) {
  Scene& s = TheScene();
  s.script.ReleaseAll();
  s.script.Update();
  s.Start("finder");
  if (s.script.Sprites().LiveCount() != 500) {
    state.SkipWithError("the 500 sprites did not load");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(s.Call("native_loop", kCalls));
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_NativeFindsHandleAmong500)->Unit(benchmark::kMicrosecond);

// Where the time goes: a native with the same argument and result that finds nothing.
void BM_NativeWithoutLookup(benchmark::State& state) {
  Scene& s = TheScene();
  s.Start("finder");
  for (auto _ : state) benchmark::DoNotOptimize(s.Call("bare_loop", kCalls));
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_NativeWithoutLookup)->Unit(benchmark::kMicrosecond);

// Reference: a script function with the same argument and result.
void BM_PlainScriptFunction(benchmark::State& state) {
  Scene& s = TheScene();
  s.Start("finder");
  for (auto _ : state) benchmark::DoNotOptimize(s.Call("plain_loop", kCalls));
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PlainScriptFunction)->Unit(benchmark::kMicrosecond);

// The argument is the rasteriser's thread count (0: all cores).
void BM_ScriptSceneFrame(benchmark::State& state) {
  Scene& s = TheScene();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  s.script.ReleaseAll();
  s.script.Update();
  s.Start("scene");
  if (s.script.Sprites().LiveCount() != kSprites + 1 || s.script.Buttons().LiveCount() != kButtons) {
    static std::string why;
    why = "the scene did not load: " + std::to_string(s.script.Sprites().LiveCount()) + " sprites, " +
          std::to_string(s.script.Buttons().LiveCount()) + " buttons";
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    s.script.Update();
    s.Present([&] { s.script.Draw(); });
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same pictures drawn straight to the device with the same matrices, filters
// and colours, the buttons' cells and an emitter of its own stepped and drawn.
void BM_DirectSceneFrame(benchmark::State& state) {
  Scene& s = TheScene();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  s.script.Close();
  s.script.ReleaseAll();
  s.script.Update();
  g3::ITexture* background = s.pool.GetTexture("bg.bmp", true);
  g3::ITexture* sprite = s.pool.GetTexture("s.bmp", true);
  g3::ITexture* sheet = s.pool.GetTexture("b.bmp", true);
  LumoGameSDK4th::GameBase::CDivideTexture cells;
  cells.Set(sheet, 5, 1);
  SS::CGameScript_ParticleSpriteTask emitter(&s.pool, kWidth, kHeight);
  const char* const files[5] = {"p.bmp", "p.bmp", "p.bmp", "p.bmp", "p.bmp"};
  emitter.Load(files, 270, 4, 20);
  std::vector<SS::ScriptSpriteTransform> forms(kSprites);
  for (int i = 0; i < kSprites; ++i) {
    forms[i].Reset(32, 32);
    if (i % 2 == 1) {
      forms[i].scale_x = 1.5f;
      forms[i].scale_y = 0.75f;
      forms[i].rotate_z = i * 5;
    }
  }
  int frame = 0;
  for (auto _ : state) {
    emitter.Step();
    s.Present([&] {
      background->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
      emitter.DrawParticles();
      for (int i = 0; i < kButtons; ++i) {
        cells.DrawCell(0, 0, static_cast<float>(40 + (i % 5) * 240), static_cast<float>(500 + (i / 5) * 50),
                       0xFFFFFFFFu);
      }
      for (int i = 0; i < kSprites; ++i) {
        const float x = static_cast<float>((i * 97 + frame) % 1216), y = static_cast<float>((i * 53 + frame) % 656);
        const D3DXMATRIX m = forms[i].Matrix(x, y);
        SS::CScriptLinearFilterScope filter(i % 2 == 1);
        sprite->DrawTransform(&m, 0.0f, 0.0f, 0xFFFFFFFFu);
      }
    });
    ++frame;
  }
  s.pool.ReleaseTexture(background);
  s.pool.ReleaseTexture(sprite);
  s.pool.ReleaseTexture(sheet);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadParticleSpriteCount50(benchmark::State& state) {
  Scene& s = TheScene();
  s.Start("finder");
  for (auto _ : state) {
    s.Call("load_emitter", 0);
    s.script.Particles().Reap();
  }
}
BENCHMARK(BM_LoadParticleSpriteCount50)->Unit(benchmark::kMicrosecond);

// Starting a script scene as the frame's scene does: a fresh machine, the script object's and
// the frame's natives (150), a 1,000-line script loaded and its function "scene" called.
void BM_StartScriptScene1000Lines(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 998; ++i) text += "function f" + std::to_string(i) + "(a) { return a + " + std::to_string(i) + "; }\n";
  text += "function scene() { ::started <- f1(1); }\n";
  WriteText("start.nut", text);
  LumoGameSDK4th::GameLibrary::CConfigData config;
  LumoGameSDK4th::GameBase::CTexturePool pool;
  SS::CGameFrameWithScript frame;
  for (auto _ : state) {
    SS::CGameScript script;
    script.SetInputs(nullptr, nullptr, nullptr, &config, &pool);
    script.Start("start.nut", "scene", [&frame](LumoGameSDK4th::GameBase::CSquirrel& sq) { frame.RegisterNatives(sq); });
    benchmark::DoNotOptimize(script.Squirrel().GetBindingCount());
  }
}
BENCHMARK(BM_StartScriptScene1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
