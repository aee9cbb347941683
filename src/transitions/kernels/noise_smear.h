// The run rule that both noise smears lay along a line (a row for the horizontal smear, a
// column for the vertical one). The spread w = 1024 - level: the first run starts up to w/2
// before the rectangle's first pixel of the line, runs of 2 .. max(2, w - 1) pixels follow end
// to end until one starts at or past extent + w, and every pixel of a run takes the source
// pixel at the run's middle. With w = 0 nothing is drawn from the generator and the runs are all
// two pixels long from the first pixel on.
#pragma once

#include <algorithm>
#include <cstdint>

#include "transitions/kernels/kernel_chain.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

constexpr int NoiseSmearSpread(int clampedLevel) { return kTransitionLevelMax - clampedLevel; }

// Lays the runs of one line: writeRun(start, length) for each, positions counted from the
// rectangle's first pixel of the line (start may be negative or beyond the rectangle). One draw
// for the start and one per run, in order, when w > 0.
template <class Random, class WriteRun>
void WalkNoiseSmearLine(Random& random, int w, int extent, WriteRun&& writeRun) {
  const auto n = static_cast<std::uint32_t>(w);
  int c = static_cast<int>(random.GetRandom(n)) - w / 2;
  const int end = extent + w;
  while (c < end) {
    int run = static_cast<int>(random.GetRandom(n));
    if (run / 2 < 1) run = 2;
    writeRun(c, run);
    c += run;
  }
}

// The part of the span [start, start + length) inside [low, high): [*first, *last).
inline void ClipNoiseSmearSpan(int start, int length, int low, int high, int* first, int* last) {
  *first = std::max(start, low);
  *last = std::min(start + length, high);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
