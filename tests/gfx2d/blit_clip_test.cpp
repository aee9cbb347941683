/*
 * Checks the arithmetic that trims a blit to the destination surface, the clip rectangle and the
 * source surface, for plain copies and for scaled ones. Position and rectangles are passed in as
 * variables and trimmed in place, so a test reads its result from the same variables it handed
 * over. A table pins exact results, a sweep over many small geometries checks the bounds that hold
 * for any accepted blit, and a last test covers scaling, where source and destination sizes
 * differ.
 */
#include "gfx2d/blit_clip.h"

#include <gtest/gtest.h>

#include <climits>

#include "memory_surface.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;
using gfx2d_test::SameRect;

// One row of the table: dw and dh are the destination size, sw and sh the source surface size.
// When ok is false the two want fields are ignored, so refused rows leave them empty.
struct ClipCase {
  const char* name;
  POINT at;
  RECT source;
  RECT clip;
  int dw, dh, sw, sh;
  bool ok;
  POINT wantAt;
  RECT wantSource;
};

TEST(ClipBlitRects, Table) {
  // Right and bottom edges are exclusive. In "left overhang" the blit starts at x = -10, so ten
  // source columns are dropped: x becomes 0, source.left 10, and the 64 columns that fit give
  // source.right 74. Vertically, 64 - 20 leaves 44 rows. The extreme rows hold edges whose
  // difference, INT_MAX - INT_MIN, does not fit in an int.
  const ClipCase cases[] = {
      {"left overhang", {-10, 20}, {0, 0, 100, 50}, {0, 0, 64, 64}, 64, 64, 100, 50, true, {0, 20}, {10, 0, 74, 44}},
      {"negative source", {0, 0}, {-5, -5, 20, 20}, {0, 0, 64, 64}, 64, 64, 10, 10, true, {5, 5}, {0, 0, 10, 10}},
      {"one pixel at corner", {63, 63}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, true, {63, 63}, {0, 0, 1, 1}},
      {"right of destination", {64, 0}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"below destination", {0, 64}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"left of destination", {-10, 0}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"above destination", {0, -10}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"clip inside", {0, 0}, {0, 0, 64, 64}, {10, 10, 20, 20}, 64, 64, 64, 64, true, {10, 10}, {10, 10, 20, 20}},
      {"clip left of destination", {0, 0}, {0, 0, 10, 10}, {-20, 0, 0, 64}, 64, 64, 10, 10, false, {}, {}},
      {"clip wider than destination", {-3, -3}, {0, 0, 10, 10}, {-100, -100, 100, 100}, 5, 5, 10, 10, true, {0, 0}, {3, 3, 8, 8}},
      {"empty clip", {0, 0}, {0, 0, 10, 10}, {5, 5, 5, 9}, 64, 64, 10, 10, false, {}, {}},
      {"empty source", {0, 0}, {3, 0, 3, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"inverted source", {0, 0}, {8, 8, 2, 2}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"source right of source surface", {0, 0}, {10, 0, 20, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"bottom right overhang", {60, 62}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 10, true, {60, 62}, {0, 0, 4, 2}},
      {"zero destination", {0, 0}, {0, 0, 10, 10}, {0, 0, 64, 64}, 0, 64, 10, 10, false, {}, {}},
      {"zero source", {0, 0}, {0, 0, 10, 10}, {0, 0, 64, 64}, 64, 64, 10, 0, false, {}, {}},
      {"extreme values", {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
      {"extreme source", {0, 0}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 64, 64}, 64, 64, 10, 10, false, {}, {}},
  };
  for (const ClipCase& c : cases) {
    POINT at = c.at;
    RECT source = c.source;
    EXPECT_EQ(ClipBlitRects(at, source, c.clip, c.dw, c.dh, c.sw, c.sh), c.ok) << c.name;
    // A refused blit must leave the caller's position and source as they were, so the expected
    // values fall back to the inputs.
    const POINT wantAt = c.ok ? c.wantAt : c.at;
    const RECT wantSource = c.ok ? c.wantSource : c.source;
    EXPECT_TRUE(at.x == wantAt.x && at.y == wantAt.y) << c.name << ": " << at.x << "," << at.y;
    EXPECT_TRUE(SameRect(source, wantSource))
        << c.name << ": " << source.left << "," << source.top << "," << source.right << ","
        << source.bottom;
  }
}

// Whatever the input, an accepted clip keeps every read in the source and every write in the
// destination and clip rectangle, with equal sizes on both sides.
TEST(ClipBlitRects, AcceptedResultsStayInside) {
  // Refused geometries are skipped below, so without this count the test would pass even if
  // nothing were accepted.
  int accepted = 0;
  for (int x = -12; x <= 12; x += 3) {
    for (int l = -6; l <= 12; l += 3) {
      for (int r = -3; r <= 15; r += 3) {
        for (int cl = -2; cl <= 8; cl += 5) {
          POINT at{x, x / 2};
          // The loops also give r <= l, so empty and inverted sources are part of the sweep. Top
          // and bottom are shifted by one against left and right, so that mixing up the axes
          // shows.
          RECT source{l, l - 1, r, r + 1};
          const RECT clip{cl, cl - 1, cl + 6, cl + 4};
          const RECT before = source;
          if (!ClipBlitRects(at, source, clip, 8, 7, 10, 9)) continue;
          ++accepted;
          const int w = source.right - source.left, h = source.bottom - source.top;
          ASSERT_GT(w, 0);
          ASSERT_GT(h, 0);
          ASSERT_GE(source.left, std::max<LONG>(0, before.left));
          ASSERT_LE(source.right, std::min<LONG>(10, before.right));
          ASSERT_GE(source.top, 0);
          ASSERT_LE(source.bottom, 9);
          ASSERT_GE(at.x, std::max<LONG>(0, clip.left));
          ASSERT_GE(at.y, std::max<LONG>(0, clip.top));
          ASSERT_LE(at.x + w, std::min<LONG>(8, clip.right));
          ASSERT_LE(at.y + h, std::min<LONG>(7, clip.bottom));
          // The pixel mapping is a translation of the caller's.
          ASSERT_EQ(at.x - source.left, x - before.left);
          ASSERT_EQ(at.y - source.top, x / 2 - before.top);
        }
      }
    }
  }
  EXPECT_GT(accepted, 50);
}

TEST(ClipScaledBlitRects, Cases) {
  RECT d{-10, 0, 90, 50}, s{0, 0, 200, 100};
  // The expected source edges fit a scale of (200 - 1) / (100 - 1). Ten columns are cut on the
  // left: 10 * 199 / 99 = 20. The last visible column is 73 from the old left edge: 73 * 199 / 99
  // = 146, and the exclusive edge is one more, 147.
  ASSERT_TRUE(ClipScaledBlitRects(d, s, RECT{0, 0, 64, 64}, 64, 64, 200, 100));
  EXPECT_TRUE(SameRect(d, RECT{0, 0, 64, 50}));
  EXPECT_TRUE(SameRect(s, RECT{20, 0, 147, 100}));

  // A side one pixel long is refused, in the destination here and in the source next: a scale
  // built from size minus one would have a zero in it.
  RECT thin{0, 0, 1, 10}, src{0, 0, 10, 10};
  EXPECT_FALSE(ClipScaledBlitRects(thin, src, RECT{0, 0, 64, 64}, 64, 64, 10, 10));
  RECT dest{0, 0, 10, 10}, low{0, 0, 10, 1};
  EXPECT_FALSE(ClipScaledBlitRects(dest, low, RECT{0, 0, 64, 64}, 64, 64, 10, 10));
  EXPECT_TRUE(SameRect(low, RECT{0, 0, 10, 1}));
  RECT outside{70, 0, 80, 10}, whole{0, 0, 10, 10};
  EXPECT_FALSE(ClipScaledBlitRects(outside, whole, RECT{0, 0, 64, 64}, 64, 64, 10, 10));
  EXPECT_TRUE(SameRect(outside, RECT{70, 0, 80, 10}));
  // A source reaching past its surface pulls the destination edge in.
  RECT d2{0, 0, 20, 20}, s2{-5, 0, 10, 10};
  ASSERT_TRUE(ClipScaledBlitRects(d2, s2, RECT{0, 0, 64, 64}, 64, 64, 10, 10));
  EXPECT_EQ(s2.left, 0);
  EXPECT_EQ(d2.left, 6);  // 0 - (-5) * 19 / 14, truncated
}

}  // namespace
