// The noise layers (a half-size window of the noise picture drawn at twice its size, jumping
// every 4th or 2nd frame by the layer's seeded generator) and the scrolling layers (the
// position wrapping within one period, four copies drawn without a seam).
#include <functional>
#include <memory>
#include <vector>

#include "core/random.h"
#include "layer_fixture.h"
#include "objects/motion_texture.h"
#include "talk/layers/talk_cg_image_noise.h"
#include "talk/layers/talk_cg_image_scroll.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::Math::CRandom;

// A picture whose every pixel tells its place.
DWORD Tell(int x, int y) { return 0xFF000000u | (static_cast<DWORD>(x * 15 + 10) << 16) | (static_cast<DWORD>(y * 30 + 5) << 8) | 0x40u; }

class NoiseLayerTest : public LayerTest {
 protected:
  void WriteTelling(const std::string& name, int w, int h) {
    const gfx3dtest::Picture picture(w, h, [](int x, int y) { return Tell(x, y); });
    dir_.Write(name + ".bmp", picture.Bmp());
    dir_.Write(name + ".alp", picture.Alp());
  }
  std::unique_ptr<CTalkCgImageScroll> MakeScroll(bool horizontal) {
    std::unique_ptr<CTalkCgImageScroll> layer;
    if (horizontal) {
      layer = std::make_unique<CTalkCgImageScrollX>();
    } else {
      layer = std::make_unique<CTalkCgImageScrollY>();
    }
    Prepare(layer.get());
    return layer;
  }
  void DrawPoint(ITalkCgImageTaskBase* layer) {
    BeginFrame(0xFF000000u);
    LumoGameSDK4th::GameBase::SetDeviceTextureFilter(D3DTEXF_POINT, D3DTEXF_POINT);
    layer->Draw();
    EndFrame();
  }
};

TEST_F(NoiseLayerTest, WindowJumpsByTheSeededGeneratorEveryFourthOrSecondFrame) {
  WriteTelling("sys/noise2_small", 16, 8);
  WriteTelling("grain", 16, 8);
  struct Case {
    bool ex;
    int period;
  };
  for (const Case c : {Case{false, 4}, Case{true, 2}}) {
    SCOPED_TRACE(c.ex ? "NoiseEx" : "Noise");
    std::unique_ptr<CTalkCgImageNoise> layer;
    if (c.ex) {
      auto ex = std::make_unique<CTalkCgImageNoiseEx>();
      Prepare(ex.get());
      EXPECT_FALSE(ex->Create("missing.bmp", 1, 2));
      ASSERT_TRUE(ex->Create("grain.bmp", 7, -3));
      layer = std::move(ex);
    } else {
      layer = std::make_unique<CTalkCgImageNoise>();
      Prepare(layer.get());
      ASSERT_TRUE(layer->Create(7, -3));
    }
    EXPECT_EQ(layer->GetType(), c.ex ? kCgTypeNoiseEx : kCgTypeNoise);
    // The two numbers have no effect but come back.
    EXPECT_EQ(layer->GetSize().cx, 7);
    EXPECT_EQ(layer->GetSize().cy, -3);
    layer->GetRandomGenerator().SetSeed(99);
    CRandom reference(99);
    POINT expected{0, 0};
    // With effects off the window still moves.
    config_.SetSetting(kConfigScreenEffects, 0);
    for (int frame = 1; frame <= 12; ++frame) {
      layer->Update();
      if (frame % c.period == 0) {
        expected.x = static_cast<int>(reference.GetRandom(8));
        expected.y = static_cast<int>(reference.GetRandom(4));
      }
      ASSERT_EQ(layer->GetWindow().x, expected.x) << frame;
      ASSERT_EQ(layer->GetWindow().y, expected.y) << frame;
    }
    DrawPoint(layer.get());
    EXPECT_EQ(Pixel(0, 0), 0u);
    config_.SetSetting(kConfigScreenEffects, 1);

    // Width class 0: the window at twice its size from the top-left corner.
    DrawPoint(layer.get());
    const POINT w = layer->GetWindow();
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 18; ++x) {
        const DWORD want = x < 16 && y < 8 ? (Tell(w.x + x / 2, w.y + y / 2) & 0xFFFFFFu) : 0u;
        ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
      }
    }
    // Width class 2 draws at 1.25: 10 x 5 pixels; an unknown class draws nothing.
    config_.SetSetting(kConfigWindowWidthClass, 2);
    DrawPoint(layer.get());
    EXPECT_NE(Pixel(9, 4), 0u);
    EXPECT_EQ(Pixel(10, 4), 0u);
    EXPECT_EQ(Pixel(9, 5), 0u);
    config_.SetSetting(kConfigWindowWidthClass, 3);
    DrawPoint(layer.get());
    EXPECT_EQ(Pixel(0, 0), 0u);
    config_.SetSetting(kConfigWindowWidthClass, 0);
  }
  // The layers gave their pictures back to the pool.
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

TEST_F(NoiseLayerTest, PictureOfOnePixelKeepsTheWindowAtTheOrigin) {
  WriteTelling("dot", 1, 1);
  CTalkCgImageNoiseEx layer;
  Prepare(&layer);
  ASSERT_TRUE(layer.Create("dot.bmp", 0, 0));
  for (int i = 0; i < 6; ++i) layer.Update();
  EXPECT_EQ(layer.GetWindow().x, 0);
  EXPECT_EQ(layer.GetWindow().y, 0);
  DrawPoint(&layer);
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(NoiseLayerTest, ScrollPositionWrapsWithinOnePeriod) {
  WriteTelling("strip", 10, 4);
  struct Case {
    bool horizontal;
    float speed;
    std::vector<float> positions;
  };
  const Case cases[] = {
      {true, 3.0f, {3, 6, 9, 2, 5, 8, 1}},
      // Backward and standing keep the position in (0, P].
      {true, -3.0f, {7, 4, 1, 8, 5, 2, 9}},
      {true, 0.0f, {10, 10, 10}},
      {true, 2.5f, {2.5f, 5, 7.5f, 0, 2.5f}},
      {false, 1.5f, {1.5f, 3, 0.5f, 2, 3.5f, 1}},
      {false, -1.0f, {3, 2, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.horizontal ? "x" : "y") << " speed " << c.speed);
    std::unique_ptr<CTalkCgImageScroll> layer = MakeScroll(c.horizontal);
    ASSERT_TRUE(layer->Create("strip.bmp", c.speed));
    for (float want : c.positions) {
      layer->Update();
      ASSERT_FLOAT_EQ(c.horizontal ? layer->GetScrollX() : layer->GetScrollY(), want);
      ASSERT_FLOAT_EQ(c.horizontal ? layer->GetScrollY() : layer->GetScrollX(), 0.0f);
    }
  }
  CTalkCgImageScrollX missing;
  Prepare(&missing);
  EXPECT_FALSE(missing.Create("missing.bmp", 1.0f));
}

TEST_F(NoiseLayerTest, ScrollDrawsFourCopiesWithoutASeam) {
  WriteTelling("strip", 8, 4);
  struct Case {
    const char* name;
    bool horizontal;
    int bright, blend, effects, screenWidth;
    int shift;  // where column 0 of a copy lands, or -1 for nothing drawn
    bool squared;  // the additive blend adds the colour times itself
  };
  const Case cases[] = {
      {"alpha", true, 255, 0, 1, 1280, 3 + 2, false},
      {"effects off ignore the shake", true, 255, 0, 0, 1280, 3, false},
      {"additive", true, 255, 1, 1, 1280, 5, true},
      {"unknown blend", true, 255, 3, 1, 1280, -1, false},
      {"bright 256 wraps to alpha 0", true, 256, 0, 1, 1280, -1, false},
      {"vertical", false, 255, 0, 1, 1280, 3 + 2, false},
      // The vertical layer ignores the window factor.
      {"vertical on a half-width screen", false, 255, 0, 1, 640, 3 + 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_.SetScreenSize(c.screenWidth, 720);
    config_.SetSetting(kConfigScreenEffects, c.effects);
    std::unique_ptr<CTalkCgImageScroll> layer = MakeScroll(c.horizontal);
    ASSERT_TRUE(layer->Create("strip.bmp", 0.5f));
    layer->SetPosition(c.horizontal ? 3 : 0, c.horizontal ? 0 : 3);
    layer->SetBright(c.bright);
    layer->SetBlendMode(c.blend);
    layer->SetShakeOffset(c.horizontal ? 2 : 0, c.horizontal ? 0 : 2);
    BeginFrame(0xFF000000u);
    layer->Draw();
    EndFrame();
    // The copies at +P, 0, -P and -2P cover from shift - 2P to shift + 2P.
    const int period = c.horizontal ? 8 : 4;
    for (int t = 0; t < 24; ++t) {
      const int x = c.horizontal ? t : 1, y = c.horizontal ? 1 : t;
      DWORD want = 0;
      if (c.shift >= 0 && t < c.shift + 2 * period) {
        const int k = ((t - c.shift) % period + period) % period;
        want = (c.horizontal ? Tell(k, 1) : Tell(1, k)) & 0xFFFFFFu;
        if (c.squared) {
          DWORD squared = 0;
          for (int shift : {0, 8, 16}) {
            const DWORD v = (want >> shift) & 0xFF;
            squared |= gfx3dtest::Div255(v * v) << shift;
          }
          want = squared;
        }
      }
      ASSERT_EQ(Pixel(x, y), want) << t;
    }
  }
}

}  // namespace
}  // namespace talklayerstest
