// The blinds: which slats of the incoming picture are drawn at a level, read from the draw log
// (each slat one draw at its own place), and the results of the cascades.
#include "trans_test_support.h"
#include "transitions/trans3d_blind.h"

namespace transtest {
namespace {

using namespace g3;

struct Slat {
  int left, top, right, bottom;
  bool operator==(const Slat& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

std::ostream& operator<<(std::ostream& os, const Slat& s) {
  return os << "(" << s.left << "," << s.top << "," << s.right << "," << s.bottom << ")";
}

class BlindTest : public TransTest {
 protected:
  // The slats drawn, in picture pixels (each drawn at the place it shows).
  std::vector<Slat> Slats(int variant, bool fade, ITexture* picture, int level, bool* result) {
    BeginFrame();
    platform::SetD3D8DrawLog(true);
    platform::ClearD3D8DrawLog();
    *result = DrawTransBlind(variant, fade, device_, picture, level);
    std::vector<Slat> slats;
    for (const platform::DrawRecord& r : platform::D3D8DrawLog()) {
      const SIZE t = picture->GetTextureSize();
      // Drawn where it lies: the screen corners equal the texel corners.
      EXPECT_FLOAT_EQ(r.vertices[0].x + 0.5f, r.vertices[0].tex[0][0] * t.cx);
      EXPECT_FLOAT_EQ(r.vertices[3].y + 0.5f, r.vertices[3].tex[0][1] * t.cy);
      slats.push_back(Slat{static_cast<int>(r.vertices[0].x + 0.5f), static_cast<int>(r.vertices[0].y + 0.5f),
                           static_cast<int>(r.vertices[3].x + 0.5f), static_cast<int>(r.vertices[3].y + 0.5f)});
      last_diffuse_ = r.vertices[0].diffuse;
    }
    platform::SetD3D8DrawLog(false);
    EndFrame();
    return slats;
  }
  DWORD last_diffuse_ = 0;
};

TEST_F(BlindTest, FixedSlatsGrowAllAtOnce) {
  auto tall = MakeSolid(0xFFFFFFFFu, 8, 600);
  bool result = false;
  // L = 512 on 600 rows: 19 slats of 16 rows at 0, 32, ..., 576.
  std::vector<Slat> slats = Slats(1, false, tall.get(), 512, &result);
  EXPECT_TRUE(result);
  ASSERT_EQ(slats.size(), 19u);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(slats[i], (Slat{0, 32 * i, 8, 32 * i + 16}));
  // Variant 2 along x, with the fade's alpha; the last slat ends with the picture.
  auto wide = MakeSolid(0xFFFFFFFFu, 100, 8);
  slats = Slats(2, true, wide.get(), 256, &result);
  EXPECT_EQ(slats, (std::vector<Slat>{{0, 0, 8, 8}, {32, 0, 40, 8}, {64, 0, 72, 8}, {96, 0, 100, 8}}));
  EXPECT_EQ(last_diffuse_, 0x40FFFFFFu);
}

TEST_F(BlindTest, CascadeOpensSlatsOneAfterAnother) {
  auto tall = MakeSolid(0xFFFFFFFFu, 8, 720);
  bool result = true;
  // c = 45, o = L x 109 / 1024 = 54 at L = 512: openings 45, 45, 45, 42, 38, ..., 2; slat 14
  // stays closed, so not every slat is reached.
  std::vector<Slat> slats = Slats(3, false, tall.get(), 512, &result);
  EXPECT_FALSE(result);
  ASSERT_EQ(slats.size(), 14u);
  for (int i = 0; i < 14; ++i) {
    const int open = std::min(45, 54 - 4 * i);
    EXPECT_EQ(slats[i], (Slat{0, 45 * i, 8, 45 * i + open})) << i;
  }
  // Variant 5 is the same from the bottom edge upwards.
  std::vector<Slat> up = Slats(5, false, tall.get(), 512, &result);
  ASSERT_EQ(up.size(), 14u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(up[i], (Slat{0, 720 - slats[i].bottom, 8, 720 - slats[i].top})) << i;
  // Variants 4 and 6 along x; late enough every slat is reached.
  auto wide = MakeSolid(0xFFFFFFFFu, 160, 8);
  std::vector<Slat> right = Slats(4, true, wide.get(), 1000, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(right.size(), 16u);
  EXPECT_EQ(right.front(), (Slat{0, 0, 10, 8}));
  std::vector<Slat> left = Slats(6, false, wide.get(), 1000, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(left.front(), (Slat{150, 0, 160, 8}));
}

TEST_F(BlindTest, PicturesUnderSixteenPixelsGetNoCascade) {
  auto flat = MakeSolid(0xFFFFFFFFu, 64, 15);
  bool result = true;
  EXPECT_TRUE(Slats(3, false, flat.get(), 700, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_TRUE(Slats(5, true, flat.get(), 700, &result).empty());
  EXPECT_FALSE(result);
  // Across, 64 wide: c = 4, o = 700 x 68 / 1024 = 46: slats 0 to 11 open, slat 12 closed.
  EXPECT_EQ(Slats(4, false, flat.get(), 700, &result).size(), 12u);
  EXPECT_FALSE(result);
}

TEST_F(BlindTest, EndsShowNothingOrTheWholeOpaquePicture) {
  auto picture = MakeSolid(0xFFFFFFFFu, 64, 64);
  bool result = false;
  for (int variant = 1; variant <= 6; ++variant) {
    EXPECT_TRUE(Slats(variant, true, picture.get(), 0, &result).empty());
    EXPECT_TRUE(result);
    // The fading members too draw the last level opaque, in one piece.
    EXPECT_EQ(Slats(variant, true, picture.get(), 1023, &result), (std::vector<Slat>{{0, 0, 64, 64}}));
    EXPECT_TRUE(result);
    EXPECT_EQ(last_diffuse_, 0xFFFFFFFFu);
  }
  EXPECT_FALSE(DrawTransBlind(1, false, nullptr, picture.get(), 500));
  EXPECT_FALSE(DrawTransBlind(1, false, device_, nullptr, 500));
}

}  // namespace
}  // namespace transtest
