/*
 * Checks drawing from one surface to another: which destination rectangle a blit touches, what it
 * draws, and what it reports to the destination afterwards. In-memory surfaces stand in for real
 * ones; they record each notification in blitted, count locks, and can be told to fail in chosen
 * ways. The tests separate three outcomes: a blit that draws, one that is clipped away yet
 * succeeds and notifies, and a refusal. Most refusals come without a notification, but an
 * unsupported format or null pixel bits still produce one.
 */
#include "gfx2d/surface_blit.h"

#include <gtest/gtest.h>

#include "memory_surface.h"

namespace {

using namespace gfx2d_test;

// The source is sw by sh and its rectangle is placed with its top-left corner at x, y. The clip
// and the wanted result are in destination coordinates.
struct AffectedCase {
  const char* name;
  int sw, sh, x, y;
  RECT source, clip;
  RECT want;
};

// In the negative source case, source column -5 lands on destination column 0, so real pixels 0 to
// 10 cover 5 to 15. An empty result is expected as all zeros, not as a degenerate rectangle at the
// edge.
TEST(BlitAffectedRect, Geometry) {
  const AffectedCase cases[] = {
      {"left overhang", 100, 50, -10, 20, {0, 0, 100, 50}, {0, 0, 64, 64}, {0, 20, 64, 64}},
      {"negative source", 10, 10, 0, 0, {-5, -5, 20, 20}, {0, 0, 64, 64}, {5, 5, 15, 15}},
      {"corner pixel", 10, 10, 63, 63, {0, 0, 10, 10}, {0, 0, 64, 64}, {63, 63, 64, 64}},
      {"off the right", 10, 10, 64, 0, {0, 0, 10, 10}, {0, 0, 64, 64}, {0, 0, 0, 0}},
      {"clip inside", 64, 64, 0, 0, {0, 0, 64, 64}, {10, 10, 20, 20}, {10, 10, 20, 20}},
  };
  for (const auto& c : cases) {
    // The same case goes through the plain size arithmetic and through real surfaces, and both
    // must agree.
    EXPECT_TRUE(SameRect(ComputeBlitAffectedRect(64, 64, c.sw, c.sh, c.x, c.y, c.source, c.clip), c.want)) << c.name;
    MemorySurface d(D3DFMT_X8R8G8B8, 64, 64), s(D3DFMT_A8R8G8B8, c.sw, c.sh);
    EXPECT_TRUE(SameRect(GetBlitAffectedRect(&s, &d, c.x, c.y, c.source, c.clip), c.want)) << c.name;
  }
  // The geometry alone would give 10 by 10 pixels; the unsupported destination format turns it
  // into the zero rectangle.
  EXPECT_TRUE(SameRect(DispatchBlitAffectedRect(D3DFMT_A8, D3DFMT_A8R8G8B8, 64, 64, 10, 10, 0, 0,
                                                RECT{0, 0, 10, 10}, RECT{0, 0, 64, 64}),
                       RECT{0, 0, 0, 0}));
}

TEST(BlendSurface, DrawsAndNotifies) {
  MemorySurface d(D3DFMT_X8R8G8B8, 64, 64), s(D3DFMT_R5G6B5, 10, 10);
  s.Fill(0xFFFFFFFF);
  // At 63,63 just one pixel of the 10 by 10 source fits on the destination.
  ASSERT_TRUE(BlendSurface(&s, &d, 255, 63, 63));
  // White in R5G6B5 expands to F8, FC, F8 because the missing low bits are filled with zeros.
  EXPECT_EQ(d.Word(63, 63), 0x00F8FCF8u);
  EXPECT_EQ(d.Word(62, 63), 0u);
  ASSERT_EQ(d.blitted.size(), 1u);
  const auto& n = d.blitted[0];
  EXPECT_EQ(n.source, &s);
  EXPECT_EQ(n.x, 63);
  EXPECT_EQ(n.opacity, 255);
  EXPECT_EQ(n.extra, 0u);
  // The notification carries the unclipped source rectangle and the whole destination as the clip;
  // the visible part is given separately in affected.
  EXPECT_TRUE(SameRect(n.sourceRect, RECT{0, 0, 10, 10}));
  EXPECT_TRUE(SameRect(n.clipRect, RECT{0, 0, 64, 64}));
  EXPECT_TRUE(SameRect(n.affected, RECT{63, 63, 64, 64}));
  EXPECT_EQ(d.lock_depth_, 0);
  EXPECT_EQ(s.lock_depth_, 0);

  // Clipped away: true, nothing drawn, notified with the zero rectangle.
  const auto before = d.pixels();
  EXPECT_TRUE(BlendSurface(&s, &d, 255, 64, 0));
  // This clip ends at column 0, so it is not empty itself but misses the surface.
  EXPECT_TRUE(BlendSurfaceLocked(&s, &d, 255, 0, 0, RECT{0, 0, 10, 10}, RECT{-20, 0, 0, 64}));
  EXPECT_EQ(d.pixels(), before);
  ASSERT_EQ(d.blitted.size(), 3u);
  EXPECT_TRUE(SameRect(d.blitted[1].affected, RECT{0, 0, 0, 0}));
  EXPECT_TRUE(SameRect(d.blitted[2].affected, RECT{0, 0, 0, 0}));
}

TEST(BlendSurface, RefusalsDrawNothingAndDoNotNotify) {
  MemorySurface d(D3DFMT_X8R8G8B8, 8, 8), s(D3DFMT_X8R8G8B8, 4, 4);
  s.Fill(0xFFFFFFFF);
  MemorySurface empty(D3DFMT_X8R8G8B8, 0, 4), emptyDest(D3DFMT_X8R8G8B8, 8, 0);
  EXPECT_FALSE(BlendSurface(nullptr, &d, 255, 0, 0));
  // A null source is turned down before the destination is locked.
  EXPECT_EQ(d.lock_calls_, 0);
  EXPECT_FALSE(BlendSurface(&empty, &d, 255, 0, 0));
  EXPECT_FALSE(BlendSurfaceAt(&s, &emptyDest, 255, 0, 0, RECT{0, 0, 4, 4}));
  // A source rectangle without width is an error, unlike a valid one that clipping reduces to
  // nothing.
  EXPECT_FALSE(BlendSurfaceAt(&s, &d, 255, 0, 0, RECT{2, 0, 2, 4}));
  s.created_ = false;
  EXPECT_FALSE(BlendSurface(&s, &d, 255, 0, 0));
  s.created_ = true;
  // With the source lock failing, the destination must still end up unlocked, which the depth
  // checks below confirm.
  s.fail_lock_ = true;
  EXPECT_FALSE(BlendSurface(&s, &d, 255, 0, 0));
  EXPECT_FALSE(CopySurface(&s, &d, 0, 0, RECT{0, 0, 4, 4}));
  s.fail_lock_ = false;
  EXPECT_TRUE(d.blitted.empty());
  EXPECT_EQ(d.lock_depth_, 0);
  EXPECT_EQ(s.lock_depth_, 0);
  for (BYTE b : d.pixels()) ASSERT_EQ(b, 0);

  // A format outside the ten: false, still notified with the zero rectangle.
  MemorySurface a8(D3DFMT_A8, 4, 4);
  EXPECT_FALSE(BlendSurface(&a8, &d, 255, 0, 0));
  ASSERT_EQ(d.blitted.size(), 1u);
  EXPECT_TRUE(SameRect(d.blitted[0].affected, RECT{0, 0, 0, 0}));
  // Null pixel bits: false, notified with the geometric rectangle.
  s.null_bits_ = true;
  EXPECT_FALSE(BlendSurface(&s, &d, 255, 1, 1));
  ASSERT_EQ(d.blitted.size(), 2u);
  // The 4 by 4 source at 1,1 covers 1 to 5, although no pixel could be drawn.
  EXPECT_TRUE(SameRect(d.blitted[1].affected, RECT{1, 1, 5, 5}));
}

// A surface that refuses a nested lock gives the zero affected rectangle during a blit.
TEST(BlendSurface, NestedLockRefusedGivesZeroAffectedRect) {
  MemorySurface d(D3DFMT_X8R8G8B8, 8, 8), s(D3DFMT_X8R8G8B8, 4, 4);
  // The pixels are drawn all the same, so a listener must not take the zero rectangle as proof
  // that nothing changed.
  d.refuse_nested_ = true;
  s.Fill(0xFF102030);
  EXPECT_TRUE(BlendSurface(&s, &d, 255, 0, 0));
  EXPECT_EQ(d.Word(0, 0), 0x00102030u);
  ASSERT_EQ(d.blitted.size(), 1u);
  EXPECT_TRUE(SameRect(d.blitted[0].affected, RECT{0, 0, 0, 0}));
}

// The source's key reaches the per-pixel test in a form that matches its pixels: a source
// without alpha (16- and 8-bit ones included) keyed with the default key, pure green, leaves
// its green pixels out. (The 16-bit formats with alpha report their key with alpha 0.)
TEST(BlendSurface, ColorKeyOfEverySourceFormatMatches) {
  for (D3DFORMAT f : kPixelFormats) {
    if (PixelFormatHasAlpha(f) && f != D3DFMT_A8R8G8B8) continue;
    MemorySurface d(D3DFMT_A8R8G8B8, 2, 1), s(f, 2, 1);
    // On a blue destination the keyed green pixel must leave blue behind, while the red one must
    // replace it. Red expands differently per format, so the second check asks only for a change.
    d.Fill(0xFF0000FF);
    s.FillRect(0xFF00FF00, RECT{0, 0, 1, 1});
    s.FillRect(0xFFFF0000, RECT{1, 0, 2, 1});
    s.key_enabled_ = true;
    ASSERT_TRUE(BlendSurface(&s, &d, 255, 0, 0)) << f;
    EXPECT_EQ(d.Word(0, 0), 0xFF0000FFu) << f;
    EXPECT_NE(d.Word(1, 0), 0xFF0000FFu) << f;
  }
}

TEST(CopySurface, ConvertsAndNotifiesAtFullOpacity) {
  // The destination has an alpha plane, so the source alpha 0x80 goes there while the colour
  // becomes full white in R5G6B5. Placed at 3,3, one of the four source pixels fits.
  MemorySurface d(D3DFMT_R5G6B5, 4, 4, true), s(D3DFMT_A8R8G8B8, 2, 2);
  s.SetWord(0, 0, 0x80FFFFFF);
  ASSERT_TRUE(CopySurface(&s, &d, 3, 3, RECT{0, 0, 2, 2}));
  EXPECT_EQ(d.Word(3, 3), 0xFFFFu);
  EXPECT_EQ(d.PlaneByte(3, 3), 0x80);
  ASSERT_EQ(d.blitted.size(), 1u);
  EXPECT_EQ(d.blitted[0].opacity, 255);
  EXPECT_TRUE(SameRect(d.blitted[0].affected, RECT{3, 3, 4, 4}));
  EXPECT_FALSE(CopySurface(nullptr, &d, 0, 0, RECT{0, 0, 2, 2}));
}

}  // namespace
