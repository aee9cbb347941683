// Weather and effect layers started and ended by story commands through the talk runner: the
// layer of the right kind stands at its number, the grain and drop fields keep to their budget
// from seeded generators, and the presented frames show the effect until its end removes it.
#include <gtest/gtest.h>

#include <string>

#include "talk/layers/talk_cg_image_rain.h"
#include "talk/layers/talk_cg_image_sand.h"
#include "talk_runner.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

class WeatherStoryTest : public TalkRunnerTest {
 protected:
  void SetUp() override {
    TalkRunnerTest::SetUp();
    if (HasFatalFailure()) return;
    WritePicture("sys/noise2_small.bmp", 32, 16, {0x808080u, 0x404040u});
    WritePicture("grain.bmp", 32, 16, {0x606060u});
    WritePicture("sky.bmp", 64, 32, {0x00FF00u, 0x0000FFu});
    WritePicture("sys/rain.bmp", 404, 20, {0xFFFFFFu});
    for (int i = 0; i < 3; ++i) WritePicture("parts/0_000_00" + std::to_string(i) + ".bmp", 64, 64, {0xC0B080u});
    WritePicture("aura.bmp", 64, 64, {0xFF0000u});
    WritePicture("aura_ol.bmp", 64, 64, {0x202020u});
    folder_.Write("aura.txt", "x\n#aura_pos\n32 0 64\n");
    Config().SetSetting(kConfigScreenEffects, 1);
    draw_ = true;
  }
  int LitPixels() const {
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) lit += Pixel(x, y) != 0 ? 1 : 0;
    }
    return lit;
  }
  // The grains or drops of a sand or rain layer; -1 for other kinds.
  static int FieldCount(ITalkCgImageTaskBase* layer) {
    if (auto* sand = dynamic_cast<CTalkCgImageSand*>(layer)) return sand->GetGrainCount();
    if (auto* rain = dynamic_cast<CTalkCgImageRainBase*>(layer)) return rain->GetDropCount();
    return -1;
  }
  static void Seed(ITalkCgImageTaskBase* layer, uint32_t seed) {
    if (auto* sand = dynamic_cast<CTalkCgImageSand*>(layer)) sand->GetRandomGenerator().SetSeed(seed);
    if (auto* rain = dynamic_cast<CTalkCgImageRainBase*>(layer)) rain->GetRandomGenerator().SetSeed(seed);
  }
};

TEST_F(WeatherStoryTest, EachEffectStartsFromItsCommandDrawsAndEnds) {
  const struct {
    const char* begin;
    const char* end;
    int layer;
    int type;
    int budget;  // grains or drops; 0 for layers without a field
  } kCases[] = {
      {"BeginNoise", "EndNoise", 10000, kCgTypeNoise, 0},
      {"BeginNoise2 file=grain.bmp", "EndNoise", 10000, kCgTypeNoiseEx, 0},
      {"LoadScrollX layer=1300 speed=1500 y=0 file=sky.bmp", "DeleteSprite layer=1300", 1300, kCgTypeScrollX, 0},
      {"LoadScrollY layer=1300 speed=-500 x=0 file=sky.bmp", "DeleteSprite layer=1300", 1300, kCgTypeScrollY, 0},
      {"BeginSand rotation=0 speed=48 budget=300", "EndSand", 9998, kCgTypeSand, 300},
      {"BeginRain rotation=0 speed=400 budget=500", "EndRain", 9997, kCgTypeRain, 500},
      {"BeginRainEx rotation=0 speed=300 budget=400 x=400 y=300", "EndRainEx", 9996, kCgTypeRainEx, 400},
      {"LoadSpriteAura layer=1200 aura=0 file=aura.bmp", "DeleteSprite layer=1200", 1200, kCgTypeAura, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.begin);
    ASSERT_TRUE(Play(std::string(c.begin) + "\n"));
    Step();
    ITalkCgImageTaskBase* layer = Pictures().FindLayer(c.layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetType(), c.type);
    Seed(layer, 7);
    Steps(10);
    if (c.budget > 0) {
      // Spawning stops once the field is past its budget; one frame adds at most a 24th of it.
      const int n = FieldCount(layer);
      EXPECT_GT(n, 0);
      EXPECT_LE(n, c.budget + c.budget / 24);
    }
    EXPECT_GT(LitPixels(), 0);

    ASSERT_TRUE(Play(std::string(c.end) + "\n"));
    Steps(3);
    EXPECT_EQ(Pictures().FindLayer(c.layer), nullptr);
    EXPECT_EQ(LitPixels(), 0);
  }
}

}  // namespace
}  // namespace talktest
