// Blend, copy and conversion throughput of the pixel layer on a 1280 x 720 picture, with
// pixman's composite on the same buffers as the yardstick. Prints megapixels per second and,
// at the end, the ratio of our blend to pixman's OVER.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gfx2d/surface_blit.h"
#include "gfx2d/surface_copy.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

// Blends and copies of the game's pixel layer are timed on generated pictures, most of them beside
// a pixman run on buffers of the same size and content. The generators use fixed seeds, so both
// sides and repeated runs see the same pixels. Each benchmark ends in Report, which stores its
// rate under one counter name; RatioReporter picks that counter up as results arrive, and main
// prints the blend ratios once all runs are over. The counter name and the blend benchmarks' names
// therefore tie these parts together.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Owns its pixels: copying a Picture copies the whole buffer, and a pointer into it holds only
// while the vector keeps its storage.
struct Picture {
  D3DFORMAT format;
  int pitch;
  std::vector<uint32_t> words;  // 32-bit aligned storage for pixman
  Picture(D3DFORMAT f) : format(f) {
    // The pitch is in bytes, rounded up to whole 32-bit words, so pitch / 4 is the row length in
    // words. Two bytes a pixel give 2560 bytes, or 640 words.
    pitch = (kWidth * PixelFormatBytes(f) + 3) & ~3;
    words.assign(static_cast<size_t>(pitch / 4) * kHeight, 0);
  }
  BYTE* bits() { return reinterpret_cast<BYTE*>(words.data()); }
};

// A picture as the game draws them: soft-edged shapes over transparency, so that opaque,
// transparent and partial pixels all occur ("mixed"), or every alpha partial ("partial").
Picture MakeSource(bool allPartial) {
  Picture p(D3DFMT_A8R8G8B8);
  std::mt19937 rng(1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t a;
      if (allPartial) {
        // The remainder is 0 to 253, so alpha runs from 1 to 254 and is neither clear nor opaque.
        a = 1 + rng() % 254;
      } else {
        // The picture repeats in cells of 320 x 360, four across and two down, each with a disc at
        // its centre.
        const double dx = (x % 320) - 160.0, dy = (y % 360) - 180.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        // Opaque inside radius 100, clear beyond 140, and a linear ramp between: r = 120 gives 255
        // * 20 / 40 = 127.5, cut to 127.
        a = r < 100 ? 255 : r > 140 ? 0 : static_cast<uint32_t>(255 * (140 - r) / 40);
      }
      const uint32_t rgb = rng() & 0xFFFFFF;
      // pixman takes premultiplied colour; the bytes only matter for the timing.
      p.words[static_cast<size_t>(y) * (p.pitch / 4) + x] = (a << 24) | rgb;
    }
  }
  return p;
}

// The generator restarts from the same seed on each call, so two pictures of one format begin with
// equal contents. The random words fill every byte, including alpha or unused bits.
Picture MakeFilled(D3DFORMAT f) {
  Picture p(f);
  std::mt19937 rng(2);
  for (auto& w : p.words) w = rng();
  return p;
}

// Each iteration counts as one full picture, 0.9216 megapixels, and kIsRate divides the sum by the
// measured time. RatioReporter looks the counter up by this exact name.
void Report(benchmark::State& state) {
  state.counters["Mpix/s"] = benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// Both rectangles span the full 1280 x 720, which is what lets Report count a whole picture for
// each call.
bool OurBlend(Picture& d, Picture& s, int opacity) {
  return DispatchBlendRect(d.bits(), s.bits(), d.format, s.format, nullptr, nullptr, false, 0,
                           d.pitch, s.pitch, 0, 0, opacity, kWidth, kHeight, kWidth, kHeight, 0, 0,
                           RECT{0, 0, kWidth, kHeight}, RECT{0, 0, kWidth, kHeight});
}

void BM_BlendOver_Ours(benchmark::State& state) {
  Picture s = MakeSource(state.range(0) != 0);
  Picture d = MakeFilled(D3DFMT_X8R8G8B8);
  const Picture d0 = d;
  for (auto _ : state) {
    state.PauseTiming();
    // Blending changes the destination, so it is put back before each pass; otherwise later
    // iterations would blend onto earlier results. The pause keeps this copy out of the measured
    // time.
    d.words = d0.words;
    state.ResumeTiming();
    OurBlend(d, s, 255);
    benchmark::DoNotOptimize(d.words.data());
  }
  Report(state);
}

void BM_BlendOver_Pixman(benchmark::State& state) {
  Picture s = MakeSource(state.range(0) != 0);
  Picture d = MakeFilled(D3DFMT_X8R8G8B8);
  const Picture d0 = d;
  // pixman uses the caller's buffer without copying it and needs a stride in bytes that is a
  // multiple of four. The pictures must therefore outlive the images made on them.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, s.words.data(), s.pitch);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, d.words.data(), d.pitch);
  for (auto _ : state) {
    state.PauseTiming();
    // The sizes are equal, so the assignment reuses the vector's storage and the pointer held by
    // dst stays valid.
    d.words = d0.words;
    state.ResumeTiming();
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(d.words.data());
  }
  // This frees the image objects only; the pixels still belong to the Picture vectors.
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Report(state);
}

// Same-format blend at a partial opacity (the fast loops).
void BM_BlendOpacity128(benchmark::State& state, D3DFORMAT f) {
  Picture s = MakeFilled(f), d = MakeFilled(f);
  for (auto _ : state) {
    // There is no restore between iterations here: each blend goes onto the result of the one
    // before.
    OurBlend(d, s, 128);
    benchmark::DoNotOptimize(d.words.data());
  }
  Report(state);
}

void BM_Copy_Ours(benchmark::State& state, D3DFORMAT df, D3DFORMAT sf) {
  // The destination starts at zero and needs no reset, since a copy overwrites it instead of
  // building on it.
  Picture s = MakeFilled(sf), d(df);
  for (auto _ : state) {
    ConvertSurfaceRect(d.bits(), s.bits(), df, sf, nullptr, nullptr, false, d.pitch, s.pitch, 0, 0,
                       kWidth, kHeight, kWidth, kHeight, 0, 0, RECT{0, 0, kWidth, kHeight},
                       RECT{0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(d.words.data());
  }
  Report(state);
}

// Formats without a case of their own are taken as x1r5g5b5, so a new format needs a case here
// before it is registered for a pixman run.
pixman_format_code_t PixmanFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_R8G8B8: return PIXMAN_r8g8b8;
    case D3DFMT_A8R8G8B8: return PIXMAN_a8r8g8b8;
    case D3DFMT_X8R8G8B8: return PIXMAN_x8r8g8b8;
    case D3DFMT_R5G6B5: return PIXMAN_r5g6b5;
    case D3DFMT_A4R4G4B4: return PIXMAN_a4r4g4b4;
    default: return PIXMAN_x1r5g5b5;
  }
}

void BM_Copy_Pixman(benchmark::State& state, D3DFORMAT df, D3DFORMAT sf) {
  Picture s = MakeFilled(sf), d(df);
  pixman_image_t* src = pixman_image_create_bits(PixmanFormat(sf), kWidth, kHeight, s.words.data(), s.pitch);
  pixman_image_t* dst = pixman_image_create_bits(PixmanFormat(df), kWidth, kHeight, d.words.data(), d.pitch);
  for (auto _ : state) {
    // SRC replaces the destination without blending, which makes it the counterpart of a plain
    // copy.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(d.words.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Report(state);
}

// Seconds on the monotonic clock, which setting the system time does not move; only differences
// between two readings have a meaning.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Our copy and pixman's of the same picture, timed by turns in the same iterations so that both
// see the same load; x_pixman is pixman's time over ours (above 1: ours is faster).
void BM_Copy_Matched(benchmark::State& state, D3DFORMAT df, D3DFORMAT sf) {
  // One source but two destinations, so neither copy writes into the buffer of the other.
  Picture s = MakeFilled(sf), d(df), e(df);
  pixman_image_t* src = pixman_image_create_bits(PixmanFormat(sf), kWidth, kHeight, s.words.data(), s.pitch);
  pixman_image_t* dst = pixman_image_create_bits(PixmanFormat(df), kWidth, kHeight, e.words.data(), e.pitch);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double t0 = Now();
    ConvertSurfaceRect(d.bits(), s.bits(), df, sf, nullptr, nullptr, false, d.pitch, s.pitch, 0, 0, kWidth, kHeight,
                       kWidth, kHeight, 0, 0, RECT{0, 0, kWidth, kHeight}, RECT{0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(d.words.data());
    double t1 = Now();
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(e.words.data());
    double t2 = Now();
    // Only our copy's time is reported, so the Mpix/s of this benchmark is our rate; pixman's time
    // shows up in x_pixman alone.
    state.SetIterationTime(t1 - t0);
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Report(state);
  // The ratio of the summed times, not a mean of ratios: 0.3 s for pixman against 0.2 s for ours
  // gives 1.5.
  state.counters["x_pixman"] = theirs / ours;
}

// Remembers each run's rate so that the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Rates arrive here already divided by time. A later run of the same name replaces the earlier
  // value, and the base class still has to be called to print the table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("Mpix/s");
      if (it != r.counters.end()) rates_[r.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    // The strings are the argument suffixes that Arg(0) and Arg(1) add to the names. Options such
    // as UseRealTime or Iterations add a suffix too, and the lookup would then find nothing.
    for (const char* data : {"0", "1"}) {
      const std::string ours = std::string("BM_BlendOver_Ours/") + data;
      const std::string theirs = std::string("BM_BlendOver_Pixman/") + data;
      auto a = rates_.find(ours), b = rates_.find(theirs);
      // A benchmark filter can leave out either side; that pair is then passed over without a
      // line.
      if (a == rates_.end() || b == rates_.end()) continue;
      std::printf("A8R8G8B8 over X8R8G8B8 1280x720 (%s alphas): ours %.1f Mpix/s, pixman OVER %.1f Mpix/s, ratio %.2f\n",
                  data[0] == '0' ? "mixed" : "all partial", a->second, b->second,
                  a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

BENCHMARK(BM_BlendOver_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendOver_Pixman)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendOpacity128, X8R8G8B8, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendOpacity128, R5G6B5, D3DFMT_R5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendOpacity128, R8G8B8, D3DFMT_R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Ours, X8_from_X8, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Pixman, X8_from_X8, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Ours, X8_from_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Pixman, X8_from_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Ours, A8_from_X8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Pixman, A8_from_X8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Ours, R5G6B5_from_X8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Pixman, R5G6B5_from_X8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8)->Unit(benchmark::kMillisecond);
// UseManualTime is needed here, since the loop also runs pixman's copy: it makes the library take
// the time from SetIterationTime.
BENCHMARK_CAPTURE(BM_Copy_Matched, R5G6B5_from_X8, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Copy_Ours, X8_from_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Pixman, X8_from_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Ours, A8_from_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Copy_Pixman, A8_from_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4)->Unit(benchmark::kMillisecond);

// Written out in place of BENCHMARK_MAIN so that the reporter can be passed in and asked for its
// ratios afterwards; before the run its map is empty.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
