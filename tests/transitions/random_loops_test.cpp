// What the three random loops (blocks, row smear, column smear) share: refusals that never
// touch the generator, the pictures a seeded generator gives against the model, and every format
// pair through the chain at the levels whose picture does not depend on the numbers.
#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "transitions/kernels/transition_kernels.h"

namespace transitions_test {
namespace {

constexpr Loop kLoops[] = {Loop::kBlocks, Loop::kRows, Loop::kColumns};

// A call that is refused, or that clips to nothing, neither builds nor advances the generator.
TEST(RandomLoops, RefusalsAndEmptyClipsLeaveTheGeneratorAlone) {
  for (Loop loop : kLoops) {
    MemorySurface src(D3DFMT_R5G6B5, 6, 6), dest(D3DFMT_R5G6B5, 6, 6), nullDest(D3DFMT_R5G6B5, 6, 6);
    src.Fill(0xFFFFFFFF);
    nullDest.null_bits_ = true;
    ScriptedRandom random;
    int built = 0;
    const RECT all{0, 0, 6, 6};
    EXPECT_FALSE((RunLoop<D3DFMT_R5G6B5, D3DFMT_R5G6B5>(loop, random, &built, dest, src,
                                                        {500, 0, 0, all}, true)))
        << LoopName(loop);
    EXPECT_FALSE((RunLoop<D3DFMT_R5G6B5, D3DFMT_R5G6B5>(loop, random, &built, nullDest, src,
                                                        {500, 0, 0, all})));
    // Wholly outside; a clip rectangle without area; one that ends at 0.
    EXPECT_TRUE((RunLoop<D3DFMT_R5G6B5, D3DFMT_R5G6B5>(loop, random, &built, dest, src,
                                                       {500, 6, 0, all})));
    EXPECT_TRUE((RunLoop<D3DFMT_R5G6B5, D3DFMT_R5G6B5>(loop, random, &built, dest, src,
                                                       {500, 0, 0, all, RECT{2, 2, 2, 5}})));
    EXPECT_TRUE((RunLoop<D3DFMT_R5G6B5, D3DFMT_R5G6B5>(loop, random, &built, dest, src,
                                                       {500, -3, 0, all, RECT{-4, 0, 0, 6}})));
    EXPECT_EQ(built, 0) << LoopName(loop);
    EXPECT_EQ(random.next, 0u);
    for (BYTE b : dest.pixels()) ASSERT_EQ(b, 0) << LoopName(loop);
  }
}

// A seeded generator: each call's picture is the model's for the same numbers, the second call
// goes on where the first stopped, and both use up exactly the model's draws. Points, source
// rectangles and clip rectangles that cut every edge; levels across the range.
template <D3DFORMAT Dst, D3DFORMAT Src>
void CheckSeeded(bool destPlane, bool sourcePlane, std::uint32_t seed) {
  const Geometry geometries[] = {
      {0, 0, 0, RECT{0, 0, 19, 13}},
      {-5, 3, -2, RECT{0, 0, 19, 13}},
      {300, -4, 2, RECT{2, 1, 17, 12}, RECT{1, 2, 20, 15}},
      {511, 6, 5, RECT{-2, -3, 19, 13}},
      {900, 2, 1, RECT{3, 2, 14, 11}, RECT{4, 0, 12, 17}},
      {1019, 0, 0, RECT{0, 0, 19, 13}},
      {1022, 5, 7, RECT{1, 1, 18, 12}, RECT{0, 3, 23, 14}},
      {1023, -1, -1, RECT{0, 0, 19, 13}},
      {5000, 4, 4, RECT{0, 0, 19, 13}},
  };
  std::mt19937 rng(seed);
  for (Loop loop : kLoops) {
    for (const Geometry& g : geometries) {
      MemorySurface src(Src, 19, 13, sourcePlane, 1), dest(Dst, 23, 17, destPlane, 3),
          want(Dst, 23, 17, destPlane, 3);
      Randomize(src, rng);
      Randomize(dest, rng);
      Math::CRandom ours(seed), model(seed);
      int built = 0;
      for (int call = 0; call < 2; ++call) {
        CopyInto(want, dest);
        ApplyTakes(want, src, ModelTakes(loop, model, 23, 17, 19, 13, g));
        ASSERT_TRUE((RunLoop<Dst, Src>(loop, ours, &built, dest, src, g)));
        ExpectSame(dest, want,
                   std::string(LoopName(loop)) + " " + std::to_string(Dst) + "<-" +
                       std::to_string(Src) + " level " + std::to_string(g.level) + " call " +
                       std::to_string(call));
        if (::testing::Test::HasFatalFailure()) return;
      }
      EXPECT_EQ(ours.GenRand(), model.GenRand()) << LoopName(loop) << " level " << g.level;
    }
  }
}

TEST(RandomLoops, SeededGeneratorDrawsTheModelsPicture) {
  CheckSeeded<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(false, false, 1);
  CheckSeeded<D3DFMT_R8G8B8, D3DFMT_R3G3B2>(false, false, 2);
  CheckSeeded<D3DFMT_R3G3B2, D3DFMT_A8R8G8B8>(false, false, 3);
  CheckSeeded<D3DFMT_R5G6B5, D3DFMT_R8G8B8>(false, false, 4);
  CheckSeeded<D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4>(true, false, 5);
  CheckSeeded<D3DFMT_X4R4G4B4, D3DFMT_A8R3G3B2>(false, true, 6);
  CheckSeeded<D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5>(true, true, 7);
}

// The column smear writes its columns in groups: pictures wider than two groups, clipped at
// both sides, are still the model's, and the generator ends where the model's does.
TEST(RandomLoops, ColumnSmearAcrossColumnGroupsDrawsTheModelsPicture) {
  const Geometry geometries[] = {
      {600, 5, 1, RECT{2, 0, 297, 9}, RECT{3, 0, 290, 10}},
      {100, -3, -2, RECT{0, 0, 300, 9}},
  };
  std::mt19937 rng(11);
  for (const Geometry& g : geometries) {
    MemorySurface src(D3DFMT_X8R8G8B8, 300, 9), dest(D3DFMT_X8R8G8B8, 301, 11), want(D3DFMT_X8R8G8B8, 301, 11);
    Randomize(src, rng);
    Randomize(dest, rng);
    CopyInto(want, dest);
    Math::CRandom ours(3), model(3);
    int built = 0;
    ApplyTakes(want, src, ModelTakes(Loop::kColumns, model, 301, 11, 300, 9, g));
    ASSERT_TRUE((RunLoop<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(Loop::kColumns, ours, &built, dest, src, g)));
    ExpectSame(dest, want, "columns, level " + std::to_string(g.level));
    EXPECT_EQ(ours.GenRand(), model.GenRand());
  }
}

// The next call of a loop draws fresh numbers, so at a level below 1023 the picture changes.
TEST(RandomLoops, TwoCallsWithTheSameArgumentsDiffer) {
  for (Loop loop : kLoops) {
    MemorySurface src(D3DFMT_X8R8G8B8, 32, 32), first(D3DFMT_X8R8G8B8, 32, 32),
        second(D3DFMT_X8R8G8B8, 32, 32);
    std::mt19937 rng(9);
    Randomize(src, rng);
    Math::CRandom random(77);
    int built = 0;
    const Geometry g{900, 0, 0, RECT{0, 0, 32, 32}};
    ASSERT_TRUE((RunLoop<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(loop, random, &built, first, src, g)));
    ASSERT_TRUE((RunLoop<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(loop, random, &built, second, src, g)));
    EXPECT_EQ(built, 2);
    EXPECT_NE(first.pixels(), second.pixels()) << LoopName(loop);
  }
}

// Numbers that let every block pass; the smears at level 1024 draw none.
struct PassingRandom {
  std::uint32_t GenRand() { return 0xFFFFFFFF; }
  std::uint32_t GetRandom(std::uint32_t n) {
    if (n == 0) return 0;
    ADD_FAILURE() << "a smear at level 1024 drew a number";
    return GenRand() % n;
  }
};

using BlitFn = bool (*)(ISurface*, ISurface*, int, int, int);

// Every format pair of every random family reaches its own loop through the chain and writes
// exactly the model's pixels as the pair's blend writes them, with and without either plane, on
// an odd size and padded rows (the last odd column or row of a smear at level 1024 takes a
// source pixel past the surface and stays).
TEST(RandomLoops, EveryFormatPairThroughTheChain) {
  struct Family {
    Loop loop;
    BlitFn blit;
    int level;
  };
  const Family families[] = {{Loop::kBlocks, &Bit3Blit, 1023},
                             {Loop::kRows, &ZyamiZyami1Blit, 1024},
                             {Loop::kColumns, &ZyamiZyami2Blit, 5000}};
  std::mt19937 rng(5);
  for (const Family& f : families) {
    for (D3DFORMAT df : kPixelFormats) {
      for (D3DFORMAT sf : kPixelFormats) {
        for (int planes = 0; planes < 4; ++planes) {
          MemorySurface src(sf, 7, 5, (planes & 2) != 0, 3);
          MemorySurface dest(df, 7, 5, (planes & 1) != 0, 2), want(df, 7, 5, (planes & 1) != 0, 2);
          Randomize(src, rng);
          Randomize(dest, rng);
          CopyInto(want, dest);
          PassingRandom random;
          ApplyTakes(want, src, ModelTakes(f.loop, random, 7, 5, 7, 5, {f.level, 0, 0, RECT{0, 0, 7, 5}}));
          ASSERT_TRUE(f.blit(&src, &dest, f.level, 0, 0));
          ExpectSame(dest, want,
                     std::string(LoopName(f.loop)) + " " + std::to_string(df) + "<-" +
                         std::to_string(sf) + " planes " + std::to_string(planes));
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

// Between formats without alpha the opaque write leaves a pixel whose colour already matches,
// unused top byte included; the column smear's row-by-row write of a whole group does the same.
TEST(RandomLoops, ColumnSmearLeavesPixelsWhoseColourAlreadyMatches) {
  const int w = 150, h = 9;  // more columns than one group
  MemorySurface src(D3DFMT_X8R8G8B8, w, h), dest(D3DFMT_X8R8G8B8, w, h), want(D3DFMT_X8R8G8B8, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Even columns hold one colour all the way down, so every write there matches.
      const DWORD colour = x % 2 == 0 ? static_cast<DWORD>(x) * 0x010203u : static_cast<DWORD>(x * 31 + y) * 0x050301u;
      src.SetWord(x, y, 0x34000000u | (colour & 0x00FFFFFFu));
      dest.SetWord(x, y, x % 2 == 0 ? colour & 0x00FFFFFFu : 0x12000000u);
    }
  }
  CopyInto(want, dest);
  PassingRandom random;
  ApplyTakes(want, src, ModelTakes(Loop::kColumns, random, w, h, w, h, {1024, 0, 0, RECT{0, 0, w, h}}));
  ASSERT_TRUE(ZyamiZyami2Blit(&src, &dest, 1024, 0, 0));
  ExpectSame(dest, want, "columns");
}

// The chain's refusals are the shared ones: the random families refuse as the reveals do.
TEST(RandomLoops, ChainRefusesWhatItCannotDraw) {
  const BlitFn blits[] = {&Bit3Blit, &ZyamiZyami1Blit, &ZyamiZyami2Blit};
  for (BlitFn blit : blits) {
    MemorySurface src(D3DFMT_X8R8G8B8, 4, 4), dest(D3DFMT_X8R8G8B8, 4, 4), a8(D3DFMT_A8, 4, 4);
    src.Fill(0xFFFFFFFF);
    EXPECT_FALSE(blit(nullptr, &dest, 1024, 0, 0));
    EXPECT_FALSE(blit(&src, nullptr, 1024, 0, 0));
    EXPECT_FALSE(blit(&src, &a8, 1024, 0, 0));
    dest.fail_lock_ = true;
    EXPECT_FALSE(blit(&src, &dest, 1024, 0, 0));
    EXPECT_EQ(src.lock_depth_, 0);
    for (BYTE b : dest.pixels()) ASSERT_EQ(b, 0);
    for (BYTE b : a8.pixels()) ASSERT_EQ(b, 0);
  }
}

}  // namespace
}  // namespace transitions_test
