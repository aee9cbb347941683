// The plain fade, the flash and the fading flash, drawn straight into the back buffer.
#include "trans_test_support.h"
#include "transitions/trans3d_fade.h"

namespace transtest {
namespace {

using namespace g3;

// Draws the simplest transitions over a solid blue scene and compares single pixels with the blend
// expected at each level. The fade takes a solid red outgoing picture, while the flashes take
// their colour from global setters. Each frame runs from BeginFrame through the draw to EndFrame,
// and only then are pixels read. Expected pixels are written without the alpha byte that the
// texture colours carry.
constexpr DWORD kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class FadeTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    red_ = MakeSolid(kRed);
    blue_ = MakeSolid(kBlue);
  }
  // The flash colours outlive a test, so both go back to white; otherwise the check for the
  // initial white would depend on the order of the tests. The pictures go before the base fixture
  // they were made on.
  void TearDown() override {
    SetTrans3DFlushColor(0xFFFFFFFFu);
    SetTrans3DFlushFadeColor(255, 255, 255);
    red_.reset();
    blue_.reset();
    TransTest::TearDown();
  }
  std::unique_ptr<CTextureSingle> red_, blue_;
};

TEST_F(FadeTest, FadeLaysTheOutgoingPictureOverTheIncomingScene) {
  struct Case {
    int level;
    DWORD pixel;
  };
  // Levels outside 0 to 1023 act like the nearest end. The middle, 512, expects alpha 127, and
  // 1022 already expects alpha 0, one level before the end.
  const Case cases[] = {
      {-5, 0xFF0000u}, {0, 0xFF0000u}, {512, Blend(0xFF0000u, 0x0000FFu, 127)},
      {1022, Blend(0xFF0000u, 0x0000FFu, 0)}, {1023, 0x0000FFu}, {1024, 0x0000FFu}, {5000, 0x0000FFu},
  };
  CTrans3DFade fade;
  for (const Case& c : cases) {
    BeginFrame(blue_.get());
    EXPECT_TRUE(fade.DrawFrom(device_, red_.get(), c.level));
    EndFrame();
    EXPECT_EQ(Pixel(0, 0), c.pixel) << c.level;
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), c.pixel) << c.level;
  }
  EXPECT_FALSE(fade.DrawFrom(nullptr, red_.get(), 512));
  EXPECT_FALSE(fade.DrawFrom(device_, nullptr, 512));
  // The base operations of other kinds refuse.
  EXPECT_FALSE(fade.Draw(device_, 512));
  // Device and pictures are all valid here, so the refusal comes from the operation itself.
  EXPECT_FALSE(fade.DrawFromTo(device_, red_.get(), blue_.get(), 512));
}

TEST_F(FadeTest, NoneNeverFails) {
  CTrans3DNone none;
  BeginFrame(blue_.get());
  EXPECT_TRUE(none.Draw(device_, 512));
  EXPECT_TRUE(none.Draw(nullptr, -7));
  EndFrame();
  EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
}

TEST_F(FadeTest, FlushFillsTheTargetWithTheFlashColourAtAnyLevel) {
  CTrans3DFlush flush;
  EXPECT_EQ(GetTrans3DFlushColor(), 0xFFFFFFFFu);  // opaque white before any flash command
  for (int level : {0, 512, 1024}) {
    BeginFrame(blue_.get());
    EXPECT_TRUE(flush.Draw(device_, level));
    EndFrame();
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0xFFFFFFu);
  }
  SetTrans3DFlushColor(0xFF123456u);
  BeginFrame(blue_.get());
  EXPECT_TRUE(flush.Draw(device_, 300));
  EndFrame();
  EXPECT_EQ(Pixel(0, kHeight - 1), 0x123456u);
  EXPECT_FALSE(flush.Draw(nullptr, 0));
}

TEST_F(FadeTest, FlushFadeCoversTheScreenWithTheLevelAsAlpha) {
  CTrans3DFlushFade flash;
  int r = 0, g = 0, b = 0;
  GetTrans3DFlushFadeColor(&r, &g, &b);
  EXPECT_EQ(r + g + b, 3 * 255);
  SetTrans3DFlushFadeColor(255, 0, 0);
  // Only the low 8 bits of the level and of each channel count.
  struct Case {
    int level;
    DWORD pixel;
  };
  // 256 + 128 is 384, whose low byte is 128, so it has to match the first case.
  const Case cases[] = {
      {128, Blend(0xFF0000u, 0x0000FFu, 128)}, {0, 0x0000FFu}, {255, 0xFF0000u}, {256 + 128, Blend(0xFF0000u, 0x0000FFu, 128)}};
  for (const Case& c : cases) {
    BeginFrame(blue_.get());
    EXPECT_TRUE(flash.Draw(device_, c.level));
    EndFrame();
    EXPECT_EQ(Pixel(0, 0), c.pixel) << c.level;
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), c.pixel) << c.level;
  }
  // 0x120 keeps only 0x20, and level 255 covers the scene fully, leaving the flash colour itself,
  // 0x204060.
  SetTrans3DFlushFadeColor(0x100 | 0x20, 0x40, 0x60);
  BeginFrame(blue_.get());
  EXPECT_TRUE(flash.Draw(device_, 255));
  EndFrame();
  EXPECT_EQ(Pixel(5, 5), 0x204060u);
  EXPECT_FALSE(flash.Draw(nullptr, 128));
}

}  // namespace
}  // namespace transtest
