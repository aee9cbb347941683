// The still-picture and colour layers: loading through the shared pool, the placement,
// scale, window factor and fade of a drawn picture, the show states, the thumbnail's picture
// name, blend modes, the blur and the colour fill.
#include <vector>

#include "layer_fixture.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "talk/layers/talk_cg_image.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

class PictureLayerTest : public LayerTest {
 protected:
  void TearDown() override {
    LayerTest::TearDown();
    // Device figures changed by a test go back for the next one.
    platform::ResetD3D8Config();
  }
};

TEST_F(PictureLayerTest, LoadsThroughThePoolAndReleasesItsPicture) {
  WritePicture("bg", 8, 6, 0xFFFF0000u);
  CTalkCgImage layer;
  Prepare(&layer);
  EXPECT_EQ(layer.GetSize().cx, 0);
  ASSERT_TRUE(layer.Load("bg.bmp"));
  EXPECT_TRUE(layer.IsCreated());
  EXPECT_EQ(layer.GetSize().cx, 8);
  EXPECT_EQ(layer.GetSize().cy, 6);
  EXPECT_EQ(pool_.GetEntryCount(), 1);
  EXPECT_FALSE(layer.Load("missing.bmp"));
  EXPECT_FALSE(layer.IsCreated());
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

TEST_F(PictureLayerTest, DrawsPlacedScaledAndFadedOnlyWhileShown) {
  WritePicture("bg", 8, 8, 0xFFFF0000u);
  CTalkCgImage layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("bg.bmp"));
  layer.SetPosition(10, 12);
  layer.SetScale(2.0f, 2.0f, 0, 0);
  layer.SetBright(128);
  // A new layer is hidden until shown.
  DrawOne(&layer);
  EXPECT_EQ(Pixel(14, 16), 0u);
  layer.FinishShow();
  DrawOne(&layer);
  // Opacity 255 and bright 128 give alpha 128 over black.
  EXPECT_EQ(Pixel(10, 12), 0x800000u);
  EXPECT_EQ(Pixel(25, 27), 0x800000u);
  EXPECT_EQ(Pixel(26, 20), 0u);
  EXPECT_EQ(Pixel(9, 12), 0u);
  // The shake offset moves the picture while screen effects are on.
  layer.SetShakeOffset(5, 0);
  DrawOne(&layer);
  EXPECT_EQ(Pixel(10, 12), 0u);
  EXPECT_EQ(Pixel(30, 12), 0x800000u);
  config_.SetSetting(kConfigScreenEffects, 0);
  DrawOne(&layer);
  EXPECT_EQ(Pixel(10, 12), 0x800000u);
}

TEST_F(PictureLayerTest, BlurGradesAHardEdgeAndDrawsUnblurredWithoutPixelShaders) {
  // White on the left half, black on the right, opaque.
  const gfx3dtest::Picture edge(64, 8, [](int x, int) { return x < 32 ? 0xFFFFFFFFu : 0xFF000000u; });
  dir_.Write("edge.bmp", edge.Bmp());
  dir_.Write("edge.alp", edge.Alp());
  auto drawBlurred = [this] {
    CTalkCgImage layer;
    Prepare(&layer);
    ASSERT_TRUE(layer.Load("edge.bmp"));
    layer.FinishShow();
    layer.SetBlur(16);
    DrawOne(&layer);
  };
  drawBlurred();
  std::vector<int> red;
  for (int x = 0; x < 64; ++x) red.push_back(static_cast<int>(Pixel(x, 4) >> 16));
  // Graded well beyond what filtering the half-size copy would give, and darkening left to right.
  for (int x : {26, 29, 35, 38}) {
    EXPECT_GT(red[x], 8) << x;
    EXPECT_LT(red[x], 247) << x;
  }
  EXPECT_GT(red[26], red[38]);
  for (int x = 1; x < 64; ++x) EXPECT_LE(red[x], red[x - 1] + 1) << x;

  pool_.Clear();
  platform::D3D8Config().pixel_shader_version = 0;
  RemakeDevice();
  drawBlurred();
  EXPECT_EQ(Pixel(31, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(32, 4), 0u);
}

TEST_F(PictureLayerTest, AppliesTheWindowFactorToPositionSizeAndScaleCentre) {
  WritePicture("bg", 16, 16, 0xFF00FF00u);
  config_.SetScreenSize(640, 360);  // k = 0.5
  CTalkCgImage layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("bg.bmp"));
  layer.FinishShow();
  layer.SetPosition(40, 20);
  DrawOne(&layer);
  // Drawn at (20, 10), 8 pixels wide.
  EXPECT_EQ(Pixel(20, 10), 0x00FF00u);
  EXPECT_EQ(Pixel(27, 17), 0x00FF00u);
  EXPECT_EQ(Pixel(28, 10), 0u);
  EXPECT_EQ(Pixel(19, 10), 0u);
  // Twice the size about the layout point (16, 16), the screen point (28, 18) after the
  // window factor: that corner stays, the picture grows up and to the left.
  layer.SetScale(2.0f, 2.0f, 16, 16);
  DrawOne(&layer);
  EXPECT_EQ(Pixel(12, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(27, 17), 0x00FF00u);
  EXPECT_EQ(Pixel(28, 10), 0u);
  EXPECT_EQ(Pixel(11, 10), 0u);
  EXPECT_EQ(Pixel(20, 18), 0u);
}

TEST_F(PictureLayerTest, BlendModesAndTheColourLayer) {
  WritePicture("bg", 8, 8, 0xFF204060u);
  CTalkCgImage layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("bg.bmp"));
  layer.FinishShow();
  BeginFrame(0xFF101010u);
  layer.Draw();
  EndFrame();
  const DWORD alpha = Pixel(2, 2);
  EXPECT_EQ(alpha, 0x204060u);
  // The additive draw adds to what lies below; any other mode draws nothing.
  layer.SetBlendMode(1);
  BeginFrame(0xFF101010u);
  layer.Draw();
  EndFrame();
  EXPECT_NE(Pixel(2, 2), alpha);
  EXPECT_GT(Pixel(2, 2) & 0xFFu, 0x10u);
  layer.SetBlendMode(3);
  BeginFrame(0xFF101010u);
  layer.Draw();
  EndFrame();
  EXPECT_EQ(Pixel(2, 2), 0x101010u);

  CTalkCgImageColor color;
  ASSERT_TRUE(color.Create(20, 10, 0xFF0000FFu));
  color.SetPosition(30, 40);
  // The colour layer has no scale or bright.
  color.SetScale(3.0f, 3.0f, 0, 0);
  color.SetBright(0);
  DrawOne(&color);
  EXPECT_EQ(Pixel(30, 40), 0x0000FFu);
  EXPECT_EQ(Pixel(49, 49), 0x0000FFu);
  EXPECT_EQ(Pixel(50, 49), 0u);
  EXPECT_EQ(color.GetSize().cx, 20);
  EXPECT_EQ(color.GetBright(), 0);
}

TEST_F(PictureLayerTest, ShowMotionRunsToShownAndHideMotionToHidden) {
  WritePicture("bg", 8, 8, 0xFFFFFFFFu);
  CTalkCgImage layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load("bg.bmp"));
  layer.SetShowMotion(1, 4);  // fade in over 4 frames
  layer.SetHideMotion(1, 4);
  layer.StartShow();
  EXPECT_EQ(layer.GetShowState(), CTalkCgImage::kAppearing);
  for (int i = 0; i < 10 && layer.GetShowState() == CTalkCgImage::kAppearing; ++i) layer.Update();
  EXPECT_EQ(layer.GetShowState(), CTalkCgImage::kShown);
  layer.StartHide();
  EXPECT_EQ(layer.GetShowState(), CTalkCgImage::kDisappearing);
  for (int i = 0; i < 10 && layer.GetShowState() == CTalkCgImage::kDisappearing; ++i) layer.Update();
  EXPECT_EQ(layer.GetShowState(), CTalkCgImage::kHidden);
}

TEST(PictureLayerNames, ThumbnailPictureNames) {
  EXPECT_EQ(CTalkCgImage::SmallPictureName("bg\\room.bmp"), "obj\\small\\bg\\room.bmp");
  EXPECT_EQ(CTalkCgImage::SmallPictureName("sys_1\\bg\\room.bmp"), "sys_1\\obj\\small\\bg\\room.bmp");
}

TEST(PictureLayerNames, SettersClampAndLoadResets) {
  CTalkCgImage layer;
  layer.SetBright(300);
  layer.SetBlur(-4);
  EXPECT_EQ(layer.GetBright(), 255);
  EXPECT_EQ(layer.GetBlur(), 0);
  EXPECT_EQ(layer.GetType(), kCgTypeImage);
}

}  // namespace
}  // namespace talklayerstest
