// One frame of each software transition on a 1280 x 720 X8R8G8B8 pair, as the screen
// transitions draw them (point (0, 0), whole surfaces, no planes, no key). Reports frames per
// second at levels inside the range each transition passes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "transitions/kernels/transition_kernels.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPitch = kWidth * 4;

using DispatchFn = bool (*)(BYTE*, const BYTE*, D3DFORMAT, D3DFORMAT, BYTE*, const BYTE*, bool,
                            DWORD, int, int, int, int, int, int, int, int, int, int, int,
                            const RECT&, const RECT&);

void RunFrames(benchmark::State& state, DispatchFn dispatch) {
  std::vector<BYTE> source(static_cast<size_t>(kPitch) * kHeight);
  std::vector<BYTE> dest(source.size(), 0);
  std::mt19937 rng(1);
  for (BYTE& b : source) b = static_cast<BYTE>(rng());
  const RECT all{0, 0, kWidth, kHeight};
  const int level = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const bool drawn = dispatch(dest.data(), source.data(), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                nullptr, nullptr, false, 0, kPitch, kPitch, 0, 0, level, kWidth,
                                kHeight, kWidth, kHeight, 0, 0, all, all);
    benchmark::DoNotOptimize(drawn);
    benchmark::ClobberMemory();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OrderedDither(benchmark::State& state) { RunFrames(state, &Bit1Dispatch); }
void BM_Spiral(benchmark::State& state) { RunFrames(state, &Bit2Dispatch); }
void BM_RandomBlocks(benchmark::State& state) { RunFrames(state, &Bit3Dispatch); }
void BM_HorizontalSmear(benchmark::State& state) { RunFrames(state, &ZyamiZyami1Dispatch); }
void BM_VerticalSmear(benchmark::State& state) { RunFrames(state, &ZyamiZyami2Dispatch); }

// The reveals pass 1024 minus the progress: half way and nearly all shown.
BENCHMARK(BM_OrderedDither)->Arg(512)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spiral)->Arg(512)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomBlocks)->Arg(512)->Arg(1000)->Unit(benchmark::kMillisecond);
// The smears pass 768..1024: widest, middle and narrowest spread.
BENCHMARK(BM_HorizontalSmear)->Arg(768)->Arg(896)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerticalSmear)->Arg(768)->Arg(896)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
