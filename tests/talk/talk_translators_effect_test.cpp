// The effect commands played from stories: the weather, noise and slash layers asked for with
// the parameters in the order the commands hand them on, their ends removing the effect and
// its picture layer, the screen shake (left out while skipping for the kinds that run down by
// themselves), the screen motion blur and a layer's wave.
#include <functional>

#include "talk_command_fixture.h"

namespace talktest {
namespace {

class EffectCommandTest : public TalkCommandTest {
 protected:
  void SetUp() override {
    TalkCommandTest::SetUp();
    if (HasFatalFailure()) return;
    WritePicture("red.bmp", 8, 8, {0xFF0000u});
  }
};

TEST_F(EffectCommandTest, EffectLayersAreAskedForWithTheCommandsParameters) {
  // Each command must take the entry queued with the kind and parameters it should ask for;
  // the effect replaces what its layer held.
  const struct {
    const char* story;
    int layer;
    std::function<void(GL::CTalkCgImageManager*)> queue;
  } kCases[] = {
      {"BeginNoise", 10000, [](auto* m) { m->PreloadNoise(kScreenWidth, kScreenHeight); }},
      {"BeginNoise2 file=grain.bmp", 10000,
       [](auto* m) { m->PreloadNoiseEx("grain.bmp", kScreenWidth, kScreenHeight); }},
      {"BeginSand rotation=1 speed=2 budget=3", 9998, [](auto* m) { m->PreloadSand(2, 1, 3); }},
      {"BeginRain rotation=4 speed=5 budget=6", 9997, [](auto* m) { m->PreloadRain(5, 4, 6); }},
      {"BeginRainEx rotation=1 speed=2 budget=3 x=4 y=5", 9996, [](auto* m) { m->PreloadRainEx(2, 1, 3, 4, 5); }},
      {"Zangeki variant=1 a=2 b=3 p2=9 p3=9", GL::CTalkCgImageManager::kZangekiLayer,
       [](auto* m) { m->PreloadZangeki(1, 2, 3); }},
  };
  for (const auto& c : kCases) {
    Fill(c.layer);
    EXPECT_TRUE(RunTakes(std::string(c.story) + "\n", c.queue)) << c.story;
    const std::optional<GraphicsData> r = Record(c.layer);
    EXPECT_TRUE(!r || r->kind != GL::kCgKindImage) << c.story;
    Pictures().EndTransition();
  }
  // The order matters: the same numbers in the command's own order are another layer.
  EXPECT_FALSE(RunTakes("BeginSand rotation=1 speed=2 budget=3\n", [](auto* m) { m->PreloadSand(1, 2, 3); }));
}

TEST_F(EffectCommandTest, SlashEffectStartsAShortTransition) {
  Run("Zangeki variant=1 a=2 b=3\n");
  EXPECT_TRUE(Pictures().IsInTransition());
}

TEST_F(EffectCommandTest, EndsRemoveTheEffectAndItsPictureLayer) {
  const struct {
    const char* story;
    std::vector<int> layers;
  } kCases[] = {
      {"EndNoise", {10000}},
      {"EndFog", {9999, 111}},
      {"EndSand", {9998, 112}},
      {"EndRain", {9997, 113}},
      {"EndRainEx", {9996, 114}},
      {"DelZangeki", {GL::CTalkCgImageManager::kZangekiLayer}},
  };
  for (const auto& c : kCases) {
    for (int layer : c.layers) Fill(layer);
    Fill(115);
    Run(std::string(c.story) + "\n");
    for (int layer : c.layers) EXPECT_FALSE(Has(layer)) << c.story << " " << layer;
    EXPECT_TRUE(Has(115)) << c.story;
  }
  // Removing what is not there is harmless; fog has no beginning of its own.
  Run("EndSand\nBeginFog\nEndFog\n");
  EXPECT_FALSE(Has(9998));
  EXPECT_FALSE(Has(9999));
}

TEST_F(EffectCommandTest, ShakeStartsStopsAndIsLeftOutWhileSkipping) {
  Run("BeginShake kind=0 strength=5\n");
  EXPECT_TRUE(Pictures().IsShaking());
  EXPECT_EQ(Pictures().GetData().shakeKind, 0);
  EXPECT_EQ(Pictures().GetData().shakeStrength, 5);

  // Stopped at rest: the record forgets it at once, the screen at the next rest point.
  Run("EndShake\n");
  EXPECT_EQ(Pictures().GetData().shakeOn, 0);
  for (int i = 0; i < 4 && Pictures().IsShaking(); ++i) Step();
  EXPECT_FALSE(Pictures().IsShaking());

  // kind, skipping, shaking afterwards (a running shake is stopped first in every case).
  const struct {
    int kind;
    bool skipping;
    bool shaking;
  } kCases[] = {{3, true, true}, {4, true, false}, {5, true, false}, {6, true, false},
                {7, true, true}, {5, false, true}, {8, true, true}};
  for (const auto& c : kCases) {
    Pictures().StartShake(1, 2);
    Manager().SetSkipMode(c.skipping);
    Run("BeginShake kind=" + std::to_string(c.kind) + " strength=9\n");
    EXPECT_EQ(Pictures().IsShaking(), c.shaking) << c.kind << " " << c.skipping;
    if (c.shaking) {
      EXPECT_EQ(Pictures().GetData().shakeKind, c.kind);
    }
  }
}

TEST_F(EffectCommandTest, MotionBlurIsRecordedOnAndFadedOff) {
  Run("BeginMotionBlur level=120\n");
  EXPECT_EQ(Pictures().GetData().blurOn, 1);
  EXPECT_EQ(Pictures().GetData().blurLevel, 120);
  Run("EndMotionBlur level=10\n");
  EXPECT_EQ(Pictures().GetData().blurOn, 0);
}

TEST_F(EffectCommandTest, WaveOfALayerTurnsOnWithItsValuesAndOff) {
  Fill(1000);
  Run("BeginWave layer=1000 speed=3 pitch=4 amplitude=5\n");
  EXPECT_TRUE(Pictures().IsWave(1000));
  ASSERT_TRUE(Record(1000));
  EXPECT_EQ(Record(1000)->waveOn, 1);
  EXPECT_EQ(Record(1000)->waveSpeed, 3);
  EXPECT_EQ(Record(1000)->wavePitch, 4);
  EXPECT_EQ(Record(1000)->waveAmplitude, 5);
  Run("EndWave layer=1000\n");
  EXPECT_FALSE(Pictures().IsWave(1000));
  EXPECT_EQ(Record(1000)->waveOn, 0);
}

}  // namespace
}  // namespace talktest
