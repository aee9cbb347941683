#include <gtest/gtest.h>

#include "kernel_test_support.h"

namespace transitions_test {
namespace {

constexpr D3DFORMAT kBlockX8 = D3DFMT_X8R8G8B8;

bool Inside(const std::vector<RECT>& rects, int x, int y) {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// The grid, the walk order, one number per block and the test (number AND 1023) <= level, on a
// source drawn whole at (0, 0).
TEST(RandomBlockLoop, BlocksAreCopiedByTheirNumbersInWalkOrder) {
  struct Case {
    const char* name;
    int width, height, level;
    std::vector<std::uint32_t> numbers;  // one per block, in walk order
    std::vector<RECT> copied;
  };
  const Case cases[] = {
      // Blocks 4, 4, 3 wide in rows 4, 4, 1 high; the first, the narrow one of the second row and
      // the middle one of the bottom row pass (0x400 has ten low bits of 0).
      {"11x9", 11, 9, 0, {0x400, 1, 1, 1, 1, 0, 1, 0xFFFFFC00, 1},
       {{0, 0, 4, 4}, {8, 4, 11, 8}, {4, 8, 8, 9}}},
      {"3x2 is one block", 3, 2, 0, {0}, {{0, 0, 3, 2}}},
      {"8x8 top-left, top-right, bottom-left, bottom-right", 8, 8, 0, {1, 0, 0, 1},
       {{4, 0, 8, 4}, {0, 4, 4, 8}}},
      {"low bits equal to the level pass, one more does not", 8, 4, 700, {0xABCD0000u | 700, 701},
       {{0, 0, 4, 4}}},
      {"1023 copies every block", 8, 5, 1023, {1023, 0xFFFFFFFF, 1023, 1023},
       {{0, 0, 8, 5}}},
      {"above 1023 is 1024", 5, 4, 5000, {0xFFFFFFFF, 1023}, {{0, 0, 5, 4}}},
      {"below 0 is 0", 8, 4, -7, {0x400, 1}, {{0, 0, 4, 4}}},
      {"511 copies half the numbers", 16, 4, 511, {511, 512, 0x7FF, 0x1FF}, {{0, 0, 4, 4}, {12, 0, 16, 4}}},
  };
  for (const Case& c : cases) {
    MemorySurface src(kBlockX8, c.width, c.height), dest(kBlockX8, c.width, c.height, false, 4);
    Number(src);
    ScriptedRandom random{c.numbers};
    int built = 0;
    ASSERT_TRUE((RunLoop<kBlockX8, kBlockX8>(Loop::kBlocks, random, &built, dest, src,
                                  {c.level, 0, 0, RECT{0, 0, c.width, c.height}})))
        << c.name;
    EXPECT_EQ(built, 1) << c.name;
    EXPECT_EQ(random.next, c.numbers.size()) << c.name << ": one number per block";
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(dest.Word(x, y), Inside(c.copied, x, y) ? src.Word(x, y) : 0u)
            << c.name << " (" << x << ", " << y << ")";
  }
}

// Clipping moves the grid with the clipped corner: point (-3, -1) starts the first block at
// destination (0, 0) from source (3, 1).
TEST(RandomBlockLoop, TheGridStartsAtTheClippedCorner) {
  MemorySurface src(kBlockX8, 12, 8), dest(kBlockX8, 10, 10);
  Number(src);
  ScriptedRandom random{{0, 1, 1, 1, 1, 1}};  // 9 x 7 clipped: three blocks across, two down
  int built = 0;
  ASSERT_TRUE((RunLoop<kBlockX8, kBlockX8>(Loop::kBlocks, random, &built, dest, src,
                                {0, -3, -1, RECT{0, 0, 12, 8}})));
  EXPECT_EQ(random.next, 6u);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(dest.Word(x, y), x < 4 && y < 4 ? src.Word(x + 3, y + 1) : 0u) << x << ", " << y;
}

}  // namespace
}  // namespace transitions_test
