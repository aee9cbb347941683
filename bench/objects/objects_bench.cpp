// The task control walking 1,000 tasks that do nothing (update and draw of one frame) against a
// plain loop of the same virtual calls; the same with the task control with transitions, at
// rest and in the middle of a transition; and a 1280 x 720 frame of 500 motion sprites of 64 x 64
// (update, draw, present) against the same frame of 500 plain sprites.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_single.h"
#include "objects/motion_texture.h"
#include "objects/task_control.h"
#include "objects/task_control_with_trans.h"
#include "transitions/trans3d_factory.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/window/window.h"
#include "../bench_window.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
using namespace LumoGameSDK4th::GameBase;

class IdleTask : public ITask {
 public:
  void Init() override {}
  void Update() override { benchmark::ClobberMemory(); }
  void Draw() override { benchmark::ClobberMemory(); }
  void Restore() override {}
  void Suspend() override {}
  void Resume() override {}
  void Terminate() override {}
};

constexpr int kTasks = 1000;

void BM_TaskControlFrame(benchmark::State& state) {
  CTaskControl control;
  for (int i = 0; i < kTasks; ++i) control.AddTask(new IdleTask, i * 2, true);
  for (auto _ : state) {
    control.Update();
    control.Draw();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskControlFrame)->Unit(benchmark::kMicrosecond);

// The control with transitions: its own cost of a frame, without a device (the screen clears,
// the captures and the transition's drawing are the device's work, not the control's). In a
// transition every task is in the outgoing and the incoming list and both are walked.
void BM_TaskControlWithTransFrame(benchmark::State& state) {
  if (g3::CD3DDeviceReference::GetD3DDevice() != nullptr) {
    state.SkipWithError("a device is current");
    return;
  }
  g3::CTrans3DFactory transitions;
  CTaskControlWithTrans control;
  control.SetTransFactory(&transitions);
  for (int i = 0; i < kTasks; ++i) control.AddTask(new IdleTask, i * 2, true);
  if (state.range(0) != 0 && (!control.StartTransition(0, 1 << 30) || !control.IsInTransition())) {
    state.SkipWithError("no transition");
    return;
  }
  for (auto _ : state) {
    control.Update();
    control.Draw();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskControlWithTransFrame)->ArgName("inTransition")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reference: the same calls from a plain list, in the same two directions.
void BM_PlainTaskListFrame(benchmark::State& state) {
  std::vector<std::unique_ptr<ITask>> tasks;
  for (int i = 0; i < kTasks; ++i) tasks.push_back(std::make_unique<IdleTask>());
  for (auto _ : state) {
    for (auto& t : tasks) t->Update();
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) (*it)->Draw();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_PlainTaskListFrame)->Unit(benchmark::kMicrosecond);

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
constexpr int kSprites = 500;
constexpr int kSide = 64;

// A headless window of the screen's size with its device, and one 64 x 64 picture.
struct Stage {
  HWND window = nullptr;
  g3::CD3DDevice* device = nullptr;
  g3::CTextureSingle picture;

  Stage() {
    window = benchsupport::OpenBenchWindow("ObjectsBench", kScreenWidth, kScreenHeight);
    g3::CDirect3D8Manager::GetInstance()->Initialize(window);
    device = g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window)->GetDevice();
    picture.Create(kSide, kSide, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
    // Opaque in the middle, a soft edge of partly transparent texels around it.
    g3::CD3DTexture* tile = picture.GetTile(0, 0);
    if (tile->Lock()) {
      for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<DWORD*>(tile->GetBits() + y * tile->GetPitch());
        for (int x = 0; x < kSide; ++x) {
          const bool edge = x < 4 || y < 4 || x >= kSide - 4 || y >= kSide - 4;
          row[x] = (edge ? 0x80000000u : 0xFF000000u) | static_cast<DWORD>((x * 4) << 16 | (y * 4) << 8 | 0x40);
        }
      }
      tile->Unlock();
    }
  }
  ~Stage() {
    picture.Release();
    g3::CDirect3D8Manager::GetInstance()->Finalize(window);
    g3::SetCurrentWindowForTest(nullptr);
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

POINT SpritePlace(int i) {
  return POINT{(i * 97) % (kScreenWidth - kSide), (i * 53) % (kScreenHeight - kSide)};
}

// The argument is the rasteriser's thread count (0: all cores).
void BM_MotionSpritesFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  CMotionTextureFactory factory;
  std::vector<std::unique_ptr<CMotionTextureBase>> sprites;
  for (int i = 0; i < kSprites; ++i) {
    // Every moving kind in turn: fade, zooms, moves, rotations, with and without fades.
    sprites.emplace_back(factory.CreateMotionTexture(1 + i % 41));
    CMotionTextureBase* m = sprites.back().get();
    m->SetTexture(&stage.picture);
    const POINT p = SpritePlace(i);
    m->SetPosition(p.x, p.y);
    m->SetFrames(60);
    m->StartIn();
    for (int k = 0; k < i % 60; ++k) m->Update();
  }
  for (auto _ : state) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    for (auto& m : sprites) {
      m->Update();
      if (!m->IsMoving()) m->IsVisible() ? m->StartOut() : m->StartIn();
      m->Draw();
    }
    stage.device->EndScene();
    stage.device->Present();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MotionSpritesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same frame with 500 plain, unscaled sprites of the picture.
void BM_PlainSpritesFrame(benchmark::State& state) {
  Stage& stage = TheStage();
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    for (int i = 0; i < kSprites; ++i) {
      const POINT p = SpritePlace(i);
      stage.picture.Draw(static_cast<float>(p.x), static_cast<float>(p.y), 0xFFFFFFFFu);
    }
    stage.device->EndScene();
    stage.device->Present();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainSpritesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
