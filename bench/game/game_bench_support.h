// What the game's frame benchmarks share: the clock, UTF-8 text, the standing pictures and the
// frame-time histogram.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "picture_bench_stage.h"

namespace benchsupport {

// Milliseconds of the monotonic clock (<chrono> does not build with the Shift-JIS literals).
inline double BenchNowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline std::string BenchUtf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A standing picture: one colour with an alpha plane clear outside a centred oval.
inline void WriteStandingBenchPicture(const std::string& base, int width, int height, std::uint32_t color) {
  WriteBenchPicture(base, width, height, color, [width, height](int x, int y) {
    const double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
    return static_cast<unsigned char>(dx * dx + dy * dy < 1.0 ? 255 : 0);
  });
}

// Frame times as counters: frames under 2, 4, 8 and 16.7 ms and at or over 16.7, with the
// median, the mean, the slowest and which frame that was (1 = the first measured, to tell a
// scene's loading frame apart).
inline void ReportFrameHistogram(benchmark::State& state, std::vector<double> times) {
  if (times.empty()) {
    state.SkipWithError("no frame was measured");
    return;
  }
  state.counters["slowest_frame_no"] =
      static_cast<double>(std::max_element(times.begin(), times.end()) - times.begin() + 1);
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["frames"] = static_cast<double>(times.size());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["mean_ms"] = sum / static_cast<double>(times.size());
  state.counters["max_ms"] = times.back();
  const struct {
    double edge;
    const char* name;
  } buckets[] = {{2, "under_2ms"}, {4, "under_4ms"}, {8, "under_8ms"}, {16.7, "under_16.7ms"}};
  std::size_t below = 0;
  for (const auto& b : buckets) {
    const auto n = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), b.edge) - times.begin());
    state.counters[b.name] = static_cast<double>(n - below);
    below = n;
  }
  state.counters["at_or_over_16.7ms"] = static_cast<double>(times.size() - below);
}

}  // namespace benchsupport
