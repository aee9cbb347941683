#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "../gfx2d/memory_surface.h"
#include "gfx2d/alpha_blend.h"
#include "gfx2d/surface_blit.h"
#include "transitions/kernels/transition_kernels.h"

namespace {

using namespace gfx2d_test;
using Cell = std::pair<int, int>;  // (row, column) of the 4x4 pattern
using BlitFn = bool (*)(ISurface*, ISurface*, int, int, int);
using BlitLockedFn = bool (*)(ISurface*, ISurface*, int, int, int, const RECT&, const RECT&);

void Randomize(MemorySurface& s, std::mt19937& rng) {
  for (BYTE& b : s.pixels()) b = static_cast<BYTE>(rng());
  for (BYTE& b : s.plane()) b = static_cast<BYTE>(rng());
}

struct Family {
  const char* name;
  BlitFn blit;
  BlitLockedFn locked;
};
const Family kFamilies[] = {{"dither", &Bit1Blit, &Bit1BlitLocked},
                            {"spiral", &Bit2Blit, &Bit2BlitLocked}};

// Checks every destination pixel: inside the clipped area (dx0, dy0, w, h) a pixel whose cell is
// open equals the plain blend of the whole source (the reference), every other pixel and plane
// byte keeps its value. The pattern cell of the pixel at index j of row k is
// (row0 + k, column0 + k * w + j) mod 4, the column phase running on across rows.
void ExpectReveal(MemorySurface& dest, const MemorySurface& before, const MemorySurface& reference,
                  const std::set<Cell>& open, int dx0, int dy0, int w, int h, int row0,
                  int column0, const std::string& what) {
  const int bytes = PixelFormatBytes(dest.GetFormat());
  for (int y = 0; y < dest.GetHeight(); ++y) {
    for (int x = 0; x < dest.GetWidth(); ++x) {
      const int j = x - dx0, k = y - dy0;
      bool drawn = false;
      if (j >= 0 && j < w && k >= 0 && k < h) {
        drawn = open.count({(row0 + k) & 3, (column0 + k * w + j) & 3}) != 0;
      }
      const MemorySurface& want = drawn ? reference : before;
      auto& wm = const_cast<MemorySurface&>(want);
      ASSERT_EQ(0, std::memcmp(dest.Pixel(x, y), wm.Pixel(x, y), bytes))
          << what << " pixel (" << x << ", " << y << ") drawn=" << drawn;
      if (!dest.plane().empty()) {
        ASSERT_EQ(dest.PlaneByte(x, y), wm.PlaneByte(x, y)) << what << " plane (" << x << ", " << y << ")";
      }
    }
  }
}

const std::set<Cell> kDitherAt448 = {{0, 2}, {2, 0}, {0, 0}, {2, 2}, {1, 3}, {3, 1}, {1, 1}, {3, 3}};
const std::set<Cell> kSpiralAt448 = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2}};

// Every format pair of both reveals reaches a loop that converts exactly as the pair's blend does,
// on an odd width and padded rows, with and without a destination alpha plane.
TEST(RevealKernel, EveryFormatPairDrawsItsCellsAsThePairsBlend) {
  // The reference must come from the per-pixel operations the kernels use, not the fast loops.
  OverrideBlendFastLoopsForTest(false);
  std::mt19937 rng(7);
  for (const Family& f : kFamilies) {
    const auto& open = f.blit == &Bit1Blit ? kDitherAt448 : kSpiralAt448;
    for (D3DFORMAT df : kPixelFormats) {
      for (D3DFORMAT sf : kPixelFormats) {
        for (bool plane : {false, true}) {
          MemorySurface src(sf, 7, 6, false, 3);
          MemorySurface dest(df, 7, 6, plane, 2), before(df, 7, 6, plane, 2), reference(df, 7, 6, plane, 2);
          Randomize(src, rng);
          Randomize(dest, rng);
          before.pixels() = reference.pixels() = dest.pixels();
          before.plane() = reference.plane() = dest.plane();
          ASSERT_TRUE(BlendSurface(&src, &reference, 255, 0, 0));
          ASSERT_TRUE(f.blit(&src, &dest, 448, 0, 0));
          ExpectReveal(dest, before, reference, open, 0, 0, 7, 6, 0, 0,
                       std::string(f.name) + " " + std::to_string(df) + "<-" + std::to_string(sf) +
                           (plane ? " plane" : ""));
        }
      }
    }
  }
  OverrideBlendFastLoopsForTest(std::nullopt);
}

// How many of the 16 cells of a 4x4 source are drawn at a level.
int CountDrawn(BlitFn blit, int level) {
  MemorySurface src(D3DFMT_X8R8G8B8, 4, 4), dest(D3DFMT_X8R8G8B8, 4, 4);
  src.Fill(0xFFFFFFFF);
  EXPECT_TRUE(blit(&src, &dest, level, 0, 0));
  int n = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) n += dest.Word(x, y) != 0;
  return n;
}

TEST(RevealKernel, LevelsOpenCellsAndClamp) {
  struct Case {
    int level, dither, spiral;
  };
  const Case cases[] = {{-5, 0, 1},   {0, 0, 1},     {63, 0, 1},    {64, 2, 2},  {191, 2, 3},
                        {192, 4, 4},  {448, 8, 8},   {959, 14, 15}, {960, 16, 16},
                        {1023, 16, 16}, {1024, 16, 16}, {5000, 16, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(CountDrawn(&Bit1Blit, c.level), c.dither) << "level " << c.level;
    EXPECT_EQ(CountDrawn(&Bit2Blit, c.level), c.spiral) << "level " << c.level;
  }
}

// The pattern stays anchored at the point as passed: a point of (-3, -1) starts the clipped area
// at column phase 3 and row phase 1, and its width of 5 moves each row one phase further.
TEST(RevealKernel, ClippingKeepsThePatternInPlace) {
  std::mt19937 rng(11);
  MemorySurface src(D3DFMT_A8R8G8B8, 8, 8), dest(D3DFMT_R5G6B5, 5, 9), before(D3DFMT_R5G6B5, 5, 9),
      reference(D3DFMT_R5G6B5, 5, 9);
  Randomize(src, rng);
  Randomize(dest, rng);
  before.pixels() = reference.pixels() = dest.pixels();
  ASSERT_TRUE(BlendSurface(&src, &reference, 255, -3, -1));
  ASSERT_TRUE(Bit1Blit(&src, &dest, 448, -3, -1));
  ExpectReveal(dest, before, reference, kDitherAt448, 0, 0, 5, 7, 1, 3, "clipped");
}

TEST(RevealKernel, DestinationRectangleLimitsTheDrawing) {
  std::mt19937 rng(3);
  MemorySurface src(D3DFMT_X8R8G8B8, 8, 8), dest(D3DFMT_X8R8G8B8, 8, 8), before(D3DFMT_X8R8G8B8, 8, 8),
      reference(D3DFMT_X8R8G8B8, 8, 8);
  Randomize(src, rng);
  Randomize(dest, rng);
  before.pixels() = dest.pixels();
  reference.pixels() = src.pixels();
  // Point (1, 1), clip (2, 3)-(6, 7): the clipped area starts at source (1, 2), phases (2, 1).
  ASSERT_TRUE(Bit1BlitLocked(&src, &dest, 448, 1, 1, RECT{0, 0, 8, 8}, RECT{2, 3, 6, 7}));
  MemorySurface shifted(D3DFMT_X8R8G8B8, 8, 8);
  shifted.pixels() = before.pixels();
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 8; ++x) shifted.SetWord(x, y, src.Word(x - 1, y - 1));
  ExpectReveal(dest, before, shifted, kDitherAt448, 2, 3, 4, 4, 2, 1, "clip rect");
}

TEST(RevealKernel, DispatchRefusesNullPixelsAndDrawsNothingForAnEmptyClip) {
  BYTE d[64] = {}, s[64];
  std::fill(std::begin(s), std::end(s), 0xFF);
  const RECT all{0, 0, 4, 4};
  EXPECT_FALSE(Bit1Dispatch(d, nullptr, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, nullptr, nullptr, false,
                            0, 16, 16, 0, 0, 1024, 4, 4, 4, 4, 0, 0, all, all));
  EXPECT_FALSE(Bit2Dispatch(nullptr, s, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, nullptr, nullptr, false,
                            0, 16, 16, 0, 0, 1024, 4, 4, 4, 4, 0, 0, all, all));
  EXPECT_TRUE(Bit1Dispatch(d, s, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, nullptr, nullptr, false, 0, 16,
                           16, 0, 0, 1024, 4, 4, 4, 4, 0, 0, all, RECT{2, 2, 2, 4}));
  EXPECT_FALSE(Bit1Dispatch(d, s, D3DFMT_A8, D3DFMT_X8R8G8B8, nullptr, nullptr, false, 0, 16, 16,
                            0, 0, 1024, 4, 4, 4, 4, 0, 0, all, all));
  for (BYTE b : d) ASSERT_EQ(b, 0);
}

// Refusals of the locked chain: nothing drawn, no notification, every lock this call took is
// released. A format outside the ten is refused by the dispatcher, so it is still notified.
TEST(TransitionChain, RefusalsLeaveSurfacesUnlockedAndUnchanged) {
  struct Case {
    const char* name;
    void (*setup)(MemorySurface& src, MemorySurface& dest);
    bool sameSurface, nullSource, nullDest, notified;
    RECT sourceRect, destRect;
  };
  const RECT all{0, 0, 4, 4};
  const Case cases[] = {
      {"null source", [](MemorySurface&, MemorySurface&) {}, false, true, false, false, all, all},
      {"null destination", [](MemorySurface&, MemorySurface&) {}, false, false, true, false, all, all},
      {"destination not created", [](MemorySurface&, MemorySurface& d) { d.created_ = false; }, false, false, false, false, all, all},
      {"source not created", [](MemorySurface& s, MemorySurface&) { s.created_ = false; }, false, false, false, false, all, all},
      {"empty source rectangle", [](MemorySurface&, MemorySurface&) {}, false, false, false, false, RECT{2, 0, 2, 4}, all},
      {"empty destination rectangle", [](MemorySurface&, MemorySurface&) {}, false, false, false, false, all, RECT{0, 3, 4, 3}},
      {"destination lock fails", [](MemorySurface&, MemorySurface& d) { d.fail_lock_ = true; }, false, false, false, false, all, all},
      {"source lock fails", [](MemorySurface& s, MemorySurface&) { s.fail_lock_ = true; }, false, false, false, false, all, all},
      {"same surface", [](MemorySurface&, MemorySurface& d) { d.refuse_nested_ = true; }, true, false, false, false, all, all},
  };
  for (const Family& f : kFamilies) {
    for (const Case& c : cases) {
      MemorySurface src(D3DFMT_X8R8G8B8, 4, 4), dest(D3DFMT_X8R8G8B8, 4, 4);
      src.Fill(0xFFFFFFFF);
      c.setup(src, dest);
      ISurface* s = c.nullSource ? nullptr : (c.sameSurface ? &dest : &src);
      ISurface* d = c.nullDest ? nullptr : &dest;
      EXPECT_FALSE(f.locked(s, d, 1024, 0, 0, c.sourceRect, c.destRect)) << f.name << ": " << c.name;
      EXPECT_EQ(src.lock_depth_, 0) << c.name;
      EXPECT_EQ(dest.lock_depth_, 0) << c.name;
      EXPECT_TRUE(dest.blitted.empty()) << c.name;
      if (!c.sameSurface) {
        for (BYTE b : dest.pixels()) ASSERT_EQ(b, 0) << c.name;
      }
    }
    MemorySurface src(D3DFMT_X8R8G8B8, 4, 4), a8(D3DFMT_A8, 4, 4);
    EXPECT_FALSE(f.blit(nullptr, &a8, 1024, 0, 0));
    EXPECT_FALSE(f.blit(&src, nullptr, 1024, 0, 0));
    src.Fill(0xFFFFFFFF);
    EXPECT_FALSE(f.blit(&src, &a8, 1024, 0, 0)) << f.name;
    EXPECT_EQ(a8.blitted.size(), 1u);
    EXPECT_EQ(a8.lock_depth_, 0);
    for (BYTE b : a8.pixels()) ASSERT_EQ(b, 0);
    MemorySurface a8src(D3DFMT_A8, 4, 4), x8(D3DFMT_X8R8G8B8, 4, 4);
    EXPECT_FALSE(f.blit(&a8src, &x8, 1024, 0, 0));
    EXPECT_EQ(x8.blitted.size(), 1u);
    // A source of no pixels gives an empty source rectangle.
    MemorySurface empty(D3DFMT_X8R8G8B8, 0, 4);
    EXPECT_FALSE(f.blit(&empty, &x8, 1024, 0, 0));
    EXPECT_EQ(x8.blitted.size(), 1u);
  }
}

// The destination hears of the blit with what the chain was given (point, rectangles, level
// unclipped and unclamped) and the rectangle actually touched; a source placed wholly outside
// succeeds and changes nothing.
TEST(TransitionChain, NotifiesTheDestinationWithTheArgumentsAsGiven) {
  MemorySurface src(D3DFMT_X8R8G8B8, 4, 4), dest(D3DFMT_X8R8G8B8, 6, 6);
  src.Fill(0xFFFFFFFF);
  ASSERT_TRUE(Bit1BlitLocked(&src, &dest, 5000, -2, 3, RECT{-1, 0, 4, 4}, RECT{0, 0, 6, 5}));
  ASSERT_EQ(dest.blitted.size(), 1u);
  const auto& b = dest.blitted[0];
  EXPECT_EQ(b.source, &src);
  EXPECT_EQ(b.x, -2);
  EXPECT_EQ(b.y, 3);
  EXPECT_TRUE(SameRect(b.sourceRect, RECT{-1, 0, 4, 4}));
  EXPECT_TRUE(SameRect(b.clipRect, RECT{0, 0, 6, 5}));
  EXPECT_EQ(b.opacity, 255);
  EXPECT_EQ(b.extra, 5000u);
  EXPECT_TRUE(SameRect(b.affected, RECT{0, 3, 3, 5}));
  EXPECT_EQ(dest.lock_depth_, 0);
  EXPECT_EQ(src.lock_depth_, 0);

  MemorySurface far(D3DFMT_X8R8G8B8, 6, 6);
  EXPECT_TRUE(Bit2Blit(&src, &far, 1024, 6, 0));
  for (BYTE v : far.pixels()) ASSERT_EQ(v, 0);
  ASSERT_EQ(far.blitted.size(), 1u);
  EXPECT_TRUE(SameRect(far.blitted[0].affected, RECT{0, 0, 0, 0}));
}

}  // namespace
