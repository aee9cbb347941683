// The slash effects and their sparks: every variant runs its steps to the end and reports it,
// the wipe reveals its picture, a flash draws only white, the shake swings, the sounds take
// their level from the effect volume, and a spark's alpha falls once per draw.
#include "layer_fixture.h"
#include "platform/kernel/kernel.h"
#include "talk/layers/spark_texture.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/talk_cg_image_zangeki.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

class SlashLayerTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    platform::UseManualClock(1000);
  }
  void TearDown() override {
    platform::UseRealClock();
    LayerTest::TearDown();
  }
  // Updates until the layer reports its end (at most `limit`); the number of updates run.
  static int RunToEnd(CTalkCgImageZangeki* layer, int limit) {
    int frames = 0;
    while (!layer->IsEffectFinished() && frames < limit) {
      layer->Update();
      ++frames;
    }
    return frames;
  }
};

TEST_F(SlashLayerTest, EveryVariantRunsItsStepsToTheEnd) {
  // The frame counts follow the variants' step, wait and stay tables.
  struct Case {
    int variant, frames;
  };
  for (const Case& c : {Case{0, 140}, Case{1, 18}, Case{2, 101}, Case{3, 169}, Case{4, 57}}) {
    SCOPED_TRACE(c.variant);
    CTalkCgImageZangeki layer;
    Prepare(&layer);
    EXPECT_FALSE(layer.HasEffect());
    EXPECT_TRUE(layer.IsEffectFinished());
    ASSERT_TRUE(layer.Load(c.variant, 0, 8));
    EXPECT_TRUE(layer.HasEffect());
    EXPECT_FALSE(layer.IsEffectFinished());
    EXPECT_EQ(RunToEnd(&layer, 1000), c.frames);
    EXPECT_TRUE(layer.IsEffectFinished());
    // Finished effects stay finished and keep drawing their last state.
    layer.Update();
    DrawOne(&layer);
    EXPECT_TRUE(layer.IsEffectFinished());
  }
  CTalkCgImageZangeki layer;
  EXPECT_FALSE(layer.Load(5, 0, 0));
  EXPECT_FALSE(layer.HasEffect());
  EXPECT_EQ(layer.GetType(), kCgTypeZangeki);
}

TEST_F(SlashLayerTest, WipeRevealsTheSlashPictureThenFlashesWhite) {
  WritePicture("zan/zan000-008", 800, 600, 0xFF00FF00u);  // wiped left to right
  config_.SetSetting(kConfigEffectVolume, 60);
  CTalkCgImageZangeki layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load(1, 0, 8));
  auto* slash = static_cast<CZangeki2*>(layer.GetEffect());
  EXPECT_EQ(slash->GetWipeDirection(), 2);
  for (int i = 0; i < 5; ++i) layer.Update();
  EXPECT_EQ(slash->GetSprite()->GetDestRect().right, 400);
  EXPECT_EQ(slash->GetSprite()->GetSourceRect().right, 400);
  EXPECT_EQ(slash->GetPlayedLevel(0), 600);
  // The sprite follows the shake; the black fill lies under it.
  EXPECT_EQ(slash->GetShakeOffset().x, 0);  // a zero of the swing
  DrawOne(&layer);
  EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
  for (int i = 0; i < 5; ++i) layer.Update();
  EXPECT_EQ(slash->GetSprite()->GetDestRect().right, 800);
  layer.Update();  // flash 4: white while the countdown lasts
  EXPECT_GT(slash->GetFlash(), 0);
  DrawOne(&layer);
  EXPECT_EQ(Pixel(50, 30), 0xFFFFFFu);
  EXPECT_EQ(RunToEnd(&layer, 100), 7);
  DrawOne(&layer);
  EXPECT_EQ(Pixel(50, 30), 0x00FF00u);
}

TEST_F(SlashLayerTest, ShakeDecaysSidewaysAndSoundsFollowTheEffectVolume) {
  config_.SetSetting(kConfigEffectVolume, 0);
  CTalkCgImageZangeki layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Load(1, 1, 99));  // no picture: the wipe keeps direction 0
  auto* slash = static_cast<CZangeki2*>(layer.GetEffect());
  EXPECT_EQ(slash->GetWipeDirection(), 0);
  std::vector<int> xs;
  for (int i = 0; i < 4; ++i) {
    layer.Update();
    xs.push_back(slash->GetShakeOffset().x);
    EXPECT_EQ(slash->GetShakeOffset().y, 0);
  }
  // Eight-frame periods with a falling amplitude: (29 x sin 135 deg), 0, (28 x sin 225 deg), ...
  EXPECT_EQ(xs, (std::vector<int>{0, -20, -27, -19}));
  EXPECT_EQ(slash->GetPlayedLevel(0), 0);
  for (int i = 0; i < 40; ++i) layer.Update();
  EXPECT_EQ(slash->GetShakeOffset().x, 0);
}

TEST_F(SlashLayerTest, SparksFadeOncePerDrawAndLeaveAfterTheirLife) {
  WritePicture("zanobj/zan006-000", 8, 8, 0xFFFFFFFFu);
  WritePicture("zanobj/zan006-001", 7, 5, 0xFFFFFFFFu);
  CSparkTexture sparks;
  ASSERT_TRUE(sparks.Load());
  sparks.Emit(20, 20);
  sparks.Emit(60, 20);  // the same millisecond: the same picture
  ASSERT_EQ(sparks.GetSparks().size(), 2u);
  const CSparkTexture::Spark& first = sparks.GetSparks().front();
  EXPECT_EQ(first.pictureA, sparks.GetSparks().back().pictureA);
  // Odd sizes lose a pixel to the integer halves.
  const RECT expected = first.pictureA ? RECT{16, 16, 24, 24} : RECT{17, 18, 23, 22};
  EXPECT_EQ(first.dest.left, expected.left);
  EXPECT_EQ(first.dest.bottom, expected.bottom);

  std::vector<int> alphas;
  for (int i = 0; i < 31; ++i) {
    sparks.Update();
    BeginFrame();
    sparks.Draw();
    EndFrame();
    alphas.push_back(const_cast<CSparkTexture::Spark&>(first).fade.GetValue());
    if (i == 0) {
      EXPECT_NE(Pixel(20, 20), 0u);
    }
  }
  EXPECT_EQ(alphas[0], 248);
  EXPECT_EQ(alphas[1], 239);
  EXPECT_EQ(alphas[14], 128);
  EXPECT_EQ(alphas[28], 9);
  EXPECT_EQ(alphas[29], 0);
  EXPECT_EQ(alphas[30], 0);
  // Skipped draws keep the alpha; the life runs on with updates alone.
  for (int i = 0; i < 3; ++i) sparks.Update();
  EXPECT_EQ(sparks.GetSparks().size(), 2u);
  sparks.Update();
  EXPECT_TRUE(sparks.GetSparks().empty());
  BeginFrame();
  sparks.Draw();
  EndFrame();
  EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST_F(SlashLayerTest, ManagerPlacesTheSlashOnItsLayerAndDropsAnUnknownVariant) {
  CTalkCgImageManager manager(&config_, &pool_);
  ASSERT_TRUE(manager.LoadZangeki(4, 0, 0));
  ASSERT_TRUE(manager.StartTransition(0, 0));
  manager.Update();
  ITalkCgImageTaskBase* layer = manager.FindLayer(CTalkCgImageManager::kZangekiLayer);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->HasEffect());
  int frames = 0;
  while (!layer->IsEffectFinished() && frames < 100) {
    manager.Update();
    ++frames;
  }
  EXPECT_TRUE(layer->IsEffectFinished());
  EXPECT_FALSE(manager.LoadZangeki(5, 0, 0));
  EXPECT_EQ(manager.FindLayer(CTalkCgImageManager::kZangekiLayer), nullptr);
}

}  // namespace
}  // namespace talklayerstest
