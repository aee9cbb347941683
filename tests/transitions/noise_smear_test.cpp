#include <gtest/gtest.h>

#include <utility>

#include "kernel_test_support.h"

namespace transitions_test {
namespace {

constexpr D3DFORMAT kX8 = D3DFMT_X8R8G8B8;

// One line of a smear, stated along the line so that it holds for a row of the horizontal smear
// and, transposed, for a column of the vertical one.
struct LineCase {
  const char* name;
  int level;
  std::vector<std::uint32_t> script;
  int destLength, sourceLength;
  int at;           // destination point along the line
  int left, right;  // source rectangle along the line
  std::pair<int, int> clip;  // clip rectangle along the line
  std::vector<std::pair<int, int>> takes;  // (destination, source) positions along the line
  std::size_t draws;
};

void RunLine(Loop loop, const LineCase& c) {
  const bool rows = loop == Loop::kRows;
  // The line is row 1 (column 1) of surfaces three pixels across it.
  MemorySurface src(kX8, rows ? c.sourceLength : 3, rows ? 3 : c.sourceLength);
  MemorySurface dest(kX8, rows ? c.destLength : 3, rows ? 3 : c.destLength);
  Number(src);
  ScriptedRandom random{c.script};
  int built = 0;
  const Geometry g =
      rows ? Geometry{c.level, c.at, 1, RECT{c.left, 1, c.right, 2}, RECT{c.clip.first, 0, c.clip.second, 3}}
           : Geometry{c.level, 1, c.at, RECT{1, c.left, 2, c.right}, RECT{0, c.clip.first, 3, c.clip.second}};
  ASSERT_TRUE((RunLoop<kX8, kX8>(loop, random, &built, dest, src, g))) << c.name;
  EXPECT_EQ(random.next, c.draws) << LoopName(loop) << ": " << c.name;
  const int clamped = c.level < 0 ? 0 : c.level > 1023 ? 1024 : c.level;
  for (std::uint32_t n : random.bounds) EXPECT_EQ(n, static_cast<std::uint32_t>(1024 - clamped));
  for (int d = 0; d < c.destLength; ++d) {
    for (int across = 0; across < 3; ++across) {
      DWORD want = 0;
      if (across == 1) {
        for (const auto& [td, ts] : c.takes)
          if (td == d) want = rows ? src.Word(ts, 1) : src.Word(1, ts);
      }
      const DWORD got = rows ? dest.Word(d, across) : dest.Word(across, d);
      ASSERT_EQ(got, want) << LoopName(loop) << ": " << c.name << " at " << d << " across " << across;
    }
  }
}

const LineCase kLineCases[] = {
    // w = 4, half 2: the start draw 3 gives c = 1; runs 2 (draw 1 raised), 3, 2 (draw 0 raised)
    // and 2 take the middles 12, 14, 17, 19; the walk stops at c = 10, not below 9.
    {"worked example", 1020, {3, 1, 3, 0, 2}, 40, 30, 20, 10, 15, {0, 40},
     {{21, 12}, {22, 12}, {23, 14}, {24, 14}, {25, 14}, {26, 17}, {27, 17}, {28, 19}, {29, 19}}, 5},
    // w = 0: no draws, runs of two from the first pixel, each from its right-hand middle. The
    // last run of an odd length takes the pixel past the rectangle: skipped when that lies
    // outside the source, written (past the rectangle too) when inside.
    {"1024, last middle outside the source", 1024, {}, 8, 5, 0, 0, 5, {0, 8},
     {{0, 1}, {1, 1}, {2, 3}, {3, 3}}, 0},
    {"5000, last middle inside the source", 5000, {}, 8, 6, 0, 0, 5, {0, 8},
     {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 5}, {5, 5}}, 0},
    // w = 1: every draw is 0 and every run 2, but each still draws; an even length gets one more
    // run past the rectangle (c < 4 + 1).
    {"1023", 1023, {7, 9, 11, 13}, 8, 6, 0, 0, 4, {0, 8},
     {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 5}, {5, 5}}, 4},
    // w = 3: a run drawn as 2 stays 2 (2 / 2 is not below 1); start 2 - 1 leaves pixel 0 alone.
    {"1021", 1021, {2, 2, 5, 1}, 6, 6, 0, 0, 4, {0, 6},
     {{1, 2}, {2, 2}, {3, 4}, {4, 4}}, 4},
    // w = 1024: start 510 - 512 = -2; a run of 7 from -2 takes pixel 1 for 0..4; a run of 1000
    // whose middle lies outside the source writes nothing; a run of 1023 ends the walk past 1034.
    {"0", 0, {510, 7, 1000, 1023}, 10, 10, 0, 0, 10, {0, 10},
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, 4},
    {"below 0", -9, {510, 7, 1000, 1023}, 10, 10, 0, 0, 10, {0, 10},
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, 4},
    // Runs reach outside the rectangle [4, 8) as far as the clip [3, 12) lets them and read
    // source pixels outside it; destination 2 is left of the clip.
    {"runs past the rectangle, cut by the clip", 1020, {0, 3, 1, 3, 2}, 12, 12, 4, 4, 8, {3, 12},
     {{3, 3}, {4, 3}, {5, 6}, {6, 6}, {7, 8}, {8, 8}, {9, 8}, {10, 11}, {11, 11}}, 5},
    // The clip also cuts the rectangle itself: [0, 10) clipped to [3, 7) starts the runs at 3.
    {"clip inside the rectangle", 1024, {}, 10, 10, 0, 0, 10, {3, 7},
     {{3, 4}, {4, 4}, {5, 6}, {6, 6}}, 0},
    // A run that starts left of the destination is cut at 0; a run's middle may lie past the
    // rectangle [0, 2) inside the source.
    {"runs left of the destination", 1020, {1, 3, 3, 2}, 6, 6, 0, 0, 2, {0, 6},
     {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {4, 3}}, 4},
};

TEST(NoiseSmearLoops, RowsAndColumnsFollowTheRunRule) {
  for (Loop loop : {Loop::kRows, Loop::kColumns})
    for (const LineCase& c : kLineCases) RunLine(loop, c);
}

// Each row (column) starts its own walk: the draws go line by line, and a line whose start is
// positive leaves its first pixels alone. Lines outside the rectangle are never written.
TEST(NoiseSmearLoops, EachLineDrawsItsOwnStartAndRuns) {
  for (Loop loop : {Loop::kRows, Loop::kColumns}) {
    const bool rows = loop == Loop::kRows;
    MemorySurface src(kX8, 4, 4), dest(kX8, 4, 4);
    Number(src);
    // w = 4: line 0 starts at 1 (3 - 2) with runs 2, 3, 3; line 1 at -2 with five runs of 2.
    ScriptedRandom random{{3, 2, 3, 3, 0, 2, 2, 2, 2, 2}};
    int built = 0;
    const RECT rect = rows ? RECT{0, 1, 4, 3} : RECT{1, 0, 3, 4};
    ASSERT_TRUE((RunLoop<kX8, kX8>(loop, random, &built, dest, src,
                                  {1020, rect.left, rect.top, rect})));
    EXPECT_EQ(random.next, 10u);
    // Along line 0: 1, 2 <- 2, then middles 4 and 7 past the source. Line 1: -2, -1 <- -1
    // (skipped), 0, 1 <- 1, 2, 3 <- 3, then middles 5 and 7.
    const int line0[4] = {-1, 2, 2, -1}, line1[4] = {1, 1, 3, 3};
    for (int d = 0; d < 4; ++d) {
      for (int across = 0; across < 4; ++across) {
        const int line = across - 1;
        const int s = line == 0 ? line0[d] : line == 1 ? line1[d] : -1;
        const DWORD want = s < 0 ? 0 : rows ? src.Word(s, across) : src.Word(across, s);
        ASSERT_EQ(rows ? dest.Word(d, across) : dest.Word(across, d), want)
            << LoopName(loop) << " at " << d << " across " << across;
      }
    }
  }
}

}  // namespace
}  // namespace transitions_test
