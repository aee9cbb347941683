// A run of tap draws (TapDraw) drawn in one pass: every pixel sums the draws' rounded tap sums
// in registers rather than each draw going over the whole target in turn. The pixels are
// those of drawing the run's draws one after another: the same texels, the same float products
// and sums in the same order, the same rounding to 8 bits, the same saturating additions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d8/rasterizer.h"

namespace platform::d3d8 {

// What the pass reads of a draw of the run, packed.
struct TapSumDraw {
  alignas(32) float weight[4][8] = {};  // per tap, r, g, b, a twice
  const int* lines[4] = {};
  int taps = 0;
};

class TapSumRun {
 public:
  // Whether `next` may join a run that `head` starts: the same target, viewport, source, lanes
  // and number of taps, and it adds to what is there.
  static bool Joins(const TapDraw& head, const TapDraw& next);

  // Starts a run of the given draws (valid, each joining the first); the draws stay alive
  // until the run is drawn.
  void Start(const TapDraw* const* draws, int count);
  // The source lines the draws read, as unit floats a channel (the sampler's n / 255), in
  // `pieces` parts; piece(i) may run on any thread, every piece before DrawRows.
  int pieces() const { return pieces_; }
  void BuildPiece(int piece);
  // Draws the target rows first..last (inclusive) of the run.
  void DrawRows(int first, int last) const;

 private:
  void Block(int position, int lane, std::uint32_t* out, const std::uint32_t* before) const;

  std::vector<TapSumDraw> draws_;
  const TapDraw* head_ = nullptr;
  int line_count_ = 0;
  int lane_count_ = 0;
  bool clamp_low_ = false;  // some weight is below 0 (or not a number)
  // A line is its lanes one after another, each r, g, b, a; in groups of eight lanes.
  std::size_t line_size_ = 0;
  int pieces_ = 0;
  std::vector<float> lines_;
  float* aligned_ = nullptr;  // the first line in lines_
};

// For tests: runs drawn in one pass since the process began.
int TapSumRunsDrawn();

}  // namespace platform::d3d8
