// The strip animation and the animation-text layer: frame cutting, stepping, what is drawn
// with effects off, the text's clock, a non-looping end and the width-class scale.
#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_anime.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

// Four 4-pixel frames: red, green, blue, white.
DWORD StripColour(int x, int) {
  static const DWORD kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  return kColours[(x / 4) % 4];
}

class AnimeLayerTest : public LayerTest {};

TEST_F(AnimeLayerTest, CutsTheStripIntoEqualFrames) {
  const gfx3dtest::Picture wide(600, 2, [](int, int) { return 0xFF808080u; });
  dir_.Write("wide.bmp", wide.Bmp());
  CTalkCgImageAnime anime;
  Prepare(&anime);
  ASSERT_TRUE(anime.Load("wide.bmp", 4, false));
  EXPECT_EQ(anime.GetFrameCount(), 4);
  EXPECT_EQ(anime.GetSize().cx, 150);
  ASSERT_TRUE(anime.Load("wide.bmp", 7, false));
  EXPECT_EQ(anime.GetSize().cx, 85);
  ASSERT_TRUE(anime.Load("wide.bmp", 0, false));
  EXPECT_EQ(anime.GetFrameCount(), 1);
  EXPECT_FALSE(anime.Load("none.bmp", 4, false));
  EXPECT_FALSE(anime.IsCreated());
}

TEST_F(AnimeLayerTest, StepsFramesAndShowsTheFirstWithEffectsOff) {
  const gfx3dtest::Picture strip(16, 4, StripColour);
  dir_.Write("strip.bmp", strip.Bmp());
  CTalkCgImageAnime anime;
  Prepare(&anime);
  ASSERT_TRUE(anime.Load("strip.bmp", 4, false));
  anime.SetFrameStep(3);
  std::vector<int> frames;
  for (int i = 0; i < 4; ++i) {
    anime.Update();
    frames.push_back(anime.GetCurrentFrame());
  }
  EXPECT_EQ(frames, (std::vector<int>{3, 2, 1, 0}));

  anime.FinishShow();
  anime.SetPosition(8, 8);
  anime.Update();  // frame 3: white
  DrawOne(&anime);
  EXPECT_EQ(Pixel(9, 9), 0xFFFFFFu);
  EXPECT_EQ(Pixel(12, 9), 0u);
  config_.SetSetting(kConfigScreenEffects, 0);
  DrawOne(&anime);
  EXPECT_EQ(Pixel(9, 9), 0xFF0000u);
  // Frame step 1: one frame per update.
  anime.SetFrameStep(1);
  anime.Update();
  anime.Update();
  EXPECT_EQ(anime.GetCurrentFrame(), 1);
}

TEST_F(AnimeLayerTest, AnimationTextPlaysOnItsClockAndEndsWithoutLoop) {
  const gfx3dtest::Picture cells(8, 4, StripColour);  // two 4x4 cells: red, green
  dir_.Write("cells.bmp", cells.Bmp());
  dir_.Write("fx.txt", std::string("#anime_text\n#init cells.bmp 2 1\n#frame 0 0 0 0 0 255 3\n"
                                   "#frame 0 1 0 2 0 255 1\n#frame 5 0 0 0 0 255 1\n"));
  dir_.Write("bad.txt", std::string("#anime\n"));
  CTalkCgImageAnime2 anime;
  Prepare(&anime);
  EXPECT_FALSE(anime.Load("bad.txt", 1000, false));
  EXPECT_FALSE(anime.Load("none.txt", 1000, false));
  ASSERT_TRUE(anime.Load("fx.txt", 1000, false));
  EXPECT_EQ(anime.GetSize().cx, 8);
  anime.SetPosition(10, 10);
  DrawOne(&anime);
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(14, 10), 0u);
  anime.Update();
  anime.Update();
  EXPECT_EQ(anime.GetCurrentFrame(), 0);
  anime.Update();
  EXPECT_EQ(anime.GetCurrentFrame(), 1);
  DrawOne(&anime);
  EXPECT_EQ(Pixel(12, 10), 0x00FF00u);
  EXPECT_EQ(Pixel(11, 10), 0u);
  // The third frame names a picture that is not there: nothing is drawn for it.
  anime.Update();
  EXPECT_EQ(anime.GetCurrentFrame(), 2);
  DrawOne(&anime);
  EXPECT_EQ(Pixel(12, 10), 0u);
  anime.Update();
  EXPECT_FALSE(anime.IsCreated());

  // Width class 1 draws the cells at 0.8 of their size with the position unscaled.
  config_.SetSetting(kConfigWindowWidthClass, 1);
  const gfx3dtest::Picture big(20, 20, [](int, int) { return 0xFF0000FFu; });
  dir_.Write("big.bmp", big.Bmp());
  dir_.Write("big.txt", std::string("#anime_text\n#init big.bmp 1 1\n#frame 0 0 0 0 0 255 5\n"));
  ASSERT_TRUE(anime.Load("big.txt", 1000, true));
  anime.SetPosition(10, 10);
  DrawOne(&anime);
  EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
  EXPECT_EQ(Pixel(25, 25), 0x0000FFu);
  EXPECT_EQ(Pixel(26, 26), 0u);
  // Effects off refuse the load.
  config_.SetSetting(kConfigScreenEffects, 0);
  EXPECT_FALSE(anime.Load("big.txt", 1000, true));
}

TEST_F(AnimeLayerTest, ALoopOfFramesWithoutDurationDoesNotHangAnUpdate) {
  const gfx3dtest::Picture one(4, 4, [](int, int) { return 0xFF0000FFu; });
  dir_.Write("one.bmp", one.Bmp());
  dir_.Write("zero.txt",
             std::string("#anime_text\n#init one.bmp 1 1\n#frame 0 0 0 0 0 255 0\n#frame 0 0 0 0 0 255 0\n"));
  CTalkCgImageAnime2 anime;
  Prepare(&anime);
  ASSERT_TRUE(anime.Load("zero.txt", 1000, true));
  anime.Update();
  EXPECT_TRUE(anime.IsCreated());
}

}  // namespace
}  // namespace talklayerstest
