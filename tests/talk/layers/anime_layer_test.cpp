// The strip animation and the animation-text layer: frame cutting, stepping, what is drawn
// with effects off, the cross-fade and its textures, the text's clock, a non-looping end and
// the width-class scale.
#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_anime.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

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

// Two 8x8 frames: the first red in its left half, the second green in its right half, each
// transparent elsewhere.
DWORD TwoFrameColour(int x, int) {
  const bool left = x % 8 < 4;
  if (x < 8) return left ? 0xFFFF0000u : 0x00000000u;
  return left ? 0x00000000u : 0xFF00FF00u;
}

// The channels of `over` drawn at alpha a on `under`.
DWORD Mix(DWORD over, DWORD under, int a) {
  DWORD out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const DWORD o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    out |= gfx3dtest::Div255(o * static_cast<DWORD>(a) + u * static_cast<DWORD>(255 - a)) << shift;
  }
  return out;
}

class AnimeCrossFadeTest : public AnimeLayerTest {
 protected:
  static constexpr DWORD kBackground = 0x0000FFu;
  static constexpr DWORD kRed = 0xFF0000u;
  static constexpr DWORD kGreen = 0x00FF00u;

  // Frame 1 fading in over frame 0, placed at (8, 8) and shaken by (2, 1): the frames cover
  // (10, 9)-(18, 17), the first opaque in columns 10-13, the second in columns 14-17.
  void Start(CTalkCgImageAnime* anime) {
    const gfx3dtest::Picture strip(16, 8, TwoFrameColour);
    dir_.Write("fade.bmp", strip.Bmp());
    dir_.Write("fade.alp", strip.Alp());
    Prepare(anime);
    ASSERT_TRUE(anime->Load("fade.bmp", 2, true));
    // A negative step fades over that many updates.
    anime->SetFrameStep(-255);
    anime->Update();
    ASSERT_EQ(anime->GetCurrentFrame(), 1);
    anime->FinishShow();
    anime->SetPosition(8, 8);
    anime->SetShakeOffset(2, 1);
  }
  // One frame over the background with the fade counter at the value.
  void DrawAt(CTalkCgImageAnime* anime, int fade) {
    anime->GetFadeCounter().SetStep(fade);
    ASSERT_EQ(anime->GetFadeCounter().GetValue(), fade);
    BeginFrame(0xFF000000u | kBackground);
    anime->Draw();
    EndFrame();
  }
  // Where only the previous frame is opaque it fades out to the background; where only the
  // current one is, that fades in over the background; the rest of the target is untouched.
  void ExpectFade(int fade) {
    SCOPED_TRACE(fade);
    EXPECT_EQ(Pixel(11, 12), Mix(kBackground, kRed, fade));
    EXPECT_EQ(Pixel(16, 12), Mix(kGreen, kBackground, fade));
    EXPECT_EQ(Pixel(9, 12), kBackground);
    EXPECT_EQ(Pixel(40, 40), kBackground);
  }
};

TEST_F(AnimeCrossFadeTest, ThePreviousFrameFadesOutWhereTheCurrentOneIsTransparent) {
  CTalkCgImageAnime anime;
  Start(&anime);
  for (int fade : {0, 128, 255}) {
    DrawAt(&anime, fade);
    ExpectFade(fade);
  }
  // Without the application's window there is no device: nothing is drawn.
  BeginFrame(0xFF000000u | kBackground);
  g3::SetCurrentWindowForTest(nullptr);
  anime.Draw();
  g3::SetCurrentWindowForTest(window_, true);
  EndFrame();
  EXPECT_EQ(Pixel(11, 12), kBackground);
}

// In an 800-pixel window (factor 0.625) the frames are placed and scaled as a plain draw places
// them: at its end the fade shows what the current frame drawn alone shows.
TEST_F(AnimeCrossFadeTest, EndsOnThePlainDrawOfTheCurrentFrameInASmallerWindow) {
  config_.SetScreenSize(800, 450);
  CTalkCgImageAnime anime;
  Start(&anime);
  anime.SetPosition(16, 16);
  anime.SetShakeOffset(0, 0);
  DrawAt(&anime, 255);
  const std::vector<uint32_t> faded = frame_.pixels;
  anime.SetFrameStep(2);
  DrawAt(&anime, 255);
  EXPECT_EQ(Pixel(14, 12), kGreen);
  EXPECT_EQ(faded, frame_.pixels);
}

// The two compositing textures are made once, given back to the device's pool when the device
// is lost or goes, taken again after a reset, and given back when the layer goes.
TEST_F(AnimeCrossFadeTest, KeepsItsTexturesFromFrameToFrameAndAcrossALostDevice) {
  g3::CD3DTexturePool* pool = device_->GetTexturePool();
  {
    CTalkCgImageAnime anime;
    Start(&anime);
    DrawAt(&anime, 0);
    EXPECT_EQ(pool->GetEntryCount(), 2);
    // No texture can be made now: the next frames draw with the ones they have.
    platform::FailD3D8Call("CreateTexture", -1);
    DrawAt(&anime, 128);
    ExpectFade(128);
    platform::ClearD3D8Failures();

    platform::LoseD3D8Device(device_->GetDirect3DDevice8(), 0);
    ASSERT_TRUE(device_->Reset());
    EXPECT_EQ(platform::D3D8DefaultPoolAliveAtLastReset(device_->GetDirect3DDevice8()), 0);
    EXPECT_EQ(pool->GetEntryCount(), 2);
    anime.Restore();
    DrawAt(&anime, 128);
    ExpectFade(128);
  }
  EXPECT_EQ(pool->GetEntryCount(), 0);
  EXPECT_EQ(pool->GetBytesInUse(), 0);
  EXPECT_THAT(Lines(), ::testing::IsEmpty());

  // A device that goes while a layer holds them has them back first.
  CTalkCgImageAnime anime;
  Start(&anime);
  DrawAt(&anime, 0);
  g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  device_ = nullptr;
  EXPECT_THAT(Lines(), ::testing::IsEmpty());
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
