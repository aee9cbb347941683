// Stray numbers in a story, a save or a setting, through the talk runner: a wait below 0 waits
// for nothing, effect budgets and rates beyond their limits are clamped with a line (from a
// script and from a restored record alike), and deleting a layer whose motion key runs for
// billions of frames reaches the key's end at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "talk/layers/effect_limits.h"
#include "talk/layers/particle_base.h"
#include "talk/layers/talk_cg_image_particle1.h"
#include "talk/layers/talk_cg_image_rain.h"
#include "talk/layers/talk_cg_image_sand.h"
#include "talk/talk_translator_factory.h"
#include "files/archive.h"
#include "talk/game_data.h"
#include "talk_runner.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

class TalkBadValuesTest : public TalkRunnerTest {
 protected:
  // Debug mode is read once and kept; each test reads its own.
  void SetUp() override {
    TalkRunnerTest::SetUp();
    CTalkTranslatorBase::ResetDebugModeForTest();
  }
  void TearDown() override {
    TalkRunnerTest::TearDown();
    CTalkTranslatorBase::ResetDebugModeForTest();
  }
  static int FieldCount(ITalkCgImageTaskBase* layer) {
    if (auto* sand = dynamic_cast<CTalkCgImageSand*>(layer)) return sand->GetGrainCount();
    if (auto* rain = dynamic_cast<CTalkCgImageRainBase*>(layer)) return rain->GetDropCount();
    return -1;
  }
};

TEST_F(TalkBadValuesTest, AWaitBelowZeroWaitsForNothing) {
  const struct {
    const char* fps;  // "FPS" of init.ini
    int effectSpeed;
    const char* wait;
  } kCases[] = {
      {"60", 100, "Wait ms=-100"},
      {"60", 100, "Wait ms=-50"},
      {"60", 100, "Wait ms=-2147483648 fixed=1"},
      {"-60", 100, "Wait ms=500"},
      {"60", -100, "Wait ms=500"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fps) + " " + c.wait);
    manager_.reset();
    config_.reset();
    std::string settings = settings_;
    settings.replace(settings.find("FPS 60"), 6, std::string("FPS ") + c.fps);
    UseSettings(settings);
    Config().SetSetting(kConfigEffectSpeed, c.effectSpeed);
    ASSERT_TRUE(Play(std::string(c.wait) + "\nWait ms=0\n"));
    EXPECT_GE(StepUntil([&] { return Manager().IsScriptEnded(); }, 5), 0);
    EXPECT_EQ(Data().waitFrames, 0);
  }
}

TEST_F(TalkBadValuesTest, EffectBudgetsAndRatesAreClampedFromAScript) {
  const struct {
    const char* command;
    int layer;
    const char* line;  // the debug line's opening
  } kCases[] = {
      {"BeginSand rotation=0 speed=48 budget=2000000000", 9998, "CTalkCgImageSand::Create()"},
      {"BeginRain rotation=0 speed=400 budget=10000000", 9997, "CTalkCgImageRain::Create()"},
      {"BeginRainEx rotation=0 speed=300 budget=2147483647 x=400 y=300", 9996, "CTalkCgImageRain::Create()"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    platform::ClearDebugOutputLines();
    ASSERT_TRUE(Play(std::string(c.command) + "\n"));
    Steps(2);
    ITalkCgImageTaskBase* layer = Pictures().FindLayer(c.layer);
    ASSERT_NE(layer, nullptr);
    EXPECT_LE(FieldCount(layer), kMaxEffectBudget + kMaxEffectBudget / 24);
    EXPECT_TRUE(HasDebugLine(c.line));
    Pictures().DeleteLayer(c.layer, true);
  }
}

TEST_F(TalkBadValuesTest, ParticleRatesAreClampedAndTheirArithmeticStaysInRange) {
  WritePicture("spark.bmp", 8, 8, {0xFFFFFFu});
  const struct {
    const char* rate;
    int want;
  } kCases[] = {
      {"1000", 1000},          // as given
      {"1000000", kMaxParticleRate},
      {"2147483647", kMaxParticleRate},  // past 35.8 million the rate's per-frame share overflowed
      {"-1000", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rate);
    ASSERT_TRUE(Play(std::string("BeginParticle1 layer=1400 kind=4 speed_ms=1000 rate=") + c.rate + " file=spark.bmp\n"));
    Steps(3);
    auto* layer = dynamic_cast<CTalkCgImageParticle1*>(Pictures().FindLayer(1400));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetEmitter(), nullptr);
    EXPECT_EQ(layer->GetEmitter()->GetInfo().value3, c.want);
    Pictures().DeleteLayer(1400, true);
  }
}

TEST_F(TalkBadValuesTest, ARestoredRainOfTwoBillionDropsIsClamped) {
  ASSERT_TRUE(Play("BeginRain rotation=0 speed=400 budget=500\n"));
  Step();
  TalkManagerData saved = Manager().GetData();
  TalkCgImageManagerData::GraphicsData* rain = saved.pictures.Find(9997);
  ASSERT_NE(rain, nullptr);
  rain->rain[2] = INT_MAX;
  platform::ClearDebugOutputLines();
  Manager().SetData(saved);
  Steps(3);
  ITalkCgImageTaskBase* layer = Pictures().FindLayer(9997);
  ASSERT_NE(layer, nullptr);
  EXPECT_LE(FieldCount(layer), kMaxEffectBudget + kMaxEffectBudget / 24);
  EXPECT_TRUE(HasDebugLine("CTalkCgImageRain::Create()"));
}

TEST_F(TalkBadValuesTest, DeletingALayerWithAnEndlessMotionReachesItsEndAtOnce) {
  WritePicture("chara.bmp", 64, 64, {0x808080u});
  const struct {
    const char* motion;
    int x;  // where the layer ends
  } kCases[] = {
      {"pos_x - 300 0 2000000000", 300},
      {"pos_x - 300 2000000000 10", 300},
      {"scale - 1e30 center center 0 2000000000 quadratic\npos_x - 40 0 10", 40},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.motion);
    platform::ClearDebugOutputLines();
    ASSERT_TRUE(Play(std::string("LoadSprite layer=200 file=chara.bmp\nUpdateCg ms=0\n"
                                 "BeginChangeSpriteInfoAnime layer=200 motion=<<END\n") +
                     c.motion + "\nEND\n"));
    Steps(3);
    ITalkCgImageTaskBase* layer = Pictures().FindLayer(200);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(HasDebugLine("モーション"));
    layer->StopMotion();
    EXPECT_EQ(layer->GetPosition().x, c.x);
    Pictures().DeleteLayer(200, true);
    EXPECT_EQ(Pictures().FindLayer(200), nullptr);
  }
}

// A save slot whose every layer count, budget, rate, motion and wait is at its extreme, with a
// cfg.sav whose every setting is at its extreme: the slot loads, ten frames play and draw, and
// the manager goes away again.
TEST_F(TalkBadValuesTest, ASaveWithEveryCountAtItsExtremePlaysTenFrames) {
  WritePicture("bg.bmp", 64, 36, {0x808080u});
  {
    std::filesystem::create_directories(folder_.host() + "/data/Tamsel/save");
    LumoGameSDK4th::Base::File::CArchive settings(true);
    // A whole record (a shorter one is corrupt) with every setting at its extreme.
    CConfigData whole;
    whole.Serialize(settings);
    const std::vector<uint8_t> extremes = ByteWriter().Repeat(CConfigData::kSettingCount, INT_MAX).bytes();
    std::copy(extremes.begin(), extremes.end(), settings.GetBuffer().begin());
    ASSERT_TRUE(settings.Save(folder_.Win("data\\Tamsel\\save\\cfg.sav").c_str()));
  }
  CGameData slot;
  TalkManagerData& talk = *slot.talk;
  talk.scriptName = "scr\\none.txt";
  talk.waitFrames = INT_MIN;
  int layer_number = 100;
  for (int32_t kind = kCgKindImage; kind <= kCgKindBoobAnime; ++kind) {
    TalkCgImageManagerData::GraphicsData record;
    record.inUse = 1;
    record.shown = 1;
    record.kind = kind;
    record.layer = layer_number++;
    record.fileName = "bg.bmp";
    record.animeCount = INT_MAX;
    record.animeStep = INT_MAX;
    record.paramB = INT_MAX;
    record.paramC = INT_MAX;
    record.auraNumber = INT_MAX;
    record.particleKind = 4;
    record.particleInfo.pictureNames[0] = "bg.bmp";
    record.particleInfo.time1 = 1.0f;
    record.particleInfo.value3 = INT_MAX;
    for (int32_t& v : record.sand) v = INT_MAX;
    for (int32_t& v : record.rain) v = INT_MAX;
    for (int32_t& v : record.rainEx) v = INT_MAX;
    record.showMotion[1] = INT_MAX;
    record.hideMotion[1] = INT_MAX;
    record.playing = 1;
    record.motionFrame = INT_MIN;
    record.motionText = "pos_x - 300 2147483647 2147483647 quadratic\nscale - 1e30 center center 0 2000000000\n";
    talk.pictures.Add(record);
  }
  ASSERT_TRUE(slot.Save(folder_.Win("slot.sav").c_str(), false));

  config_.reset();
  CGameData loaded;
  ASSERT_TRUE(loaded.Load(folder_.Win("slot.sav").c_str()));
  EXPECT_EQ(Config().GetSetting(kConfigTextSpeed), 100);
  Manager().SetData(*loaded.talk);
  Steps(9);
  draw_ = true;  // one drawn frame: the software device is the slow part under the sanitizers
  Step();
  EXPECT_EQ(Data().waitFrames, 0);
  for (int layer = 100; layer < layer_number; ++layer) Pictures().DeleteLayer(layer, true);
  manager_.reset();
}

// Numbers at the end of the int range where a layer's drawing or stepping adds to them: an
// angle (taken modulo a turn, as the sine table does), a restored motion frame while the motion
// plays (it stops past every key's end) and a text layer's font size (clamped with a line).
TEST_F(TalkBadValuesTest, AnglesMotionFramesAndFontSizesAtTheIntEndsPlayAndDraw) {
  WritePicture("chara.bmp", 64, 64, {0x808080u});
  const struct {
    const char* what;
    std::function<void(CTalkCgImageManager&)> set;
    const char* line;  // the debug line's opening, or null for none
  } kCases[] = {
      {"angle", [](CTalkCgImageManager& p) { p.SetRotate(200, INT_MAX, 32, 32); }, nullptr},
      {"angle near the end", [](CTalkCgImageManager& p) { p.SetRotate(200, INT_MAX - 100, 0, 0); }, nullptr},
      {"motion frame",
       [](CTalkCgImageManager& p) {
         p.SetMotionText(200, "pos_x - 300 0 10\n");
         p.StartMotion(200, false);
         p.SetMotionFrame(200, INT_MAX);
       },
       "モーションの再開フレーム"},
      {"looping motion frame",
       [](CTalkCgImageManager& p) {
         p.SetMotionText(200, "pos_x - 300 0 10\n");
         p.StartMotion(200, true);
         p.SetMotionFrame(200, INT_MAX - 1);
       },
       "モーションの再開フレーム"},
      {"font size",
       [](CTalkCgImageManager& p) { EXPECT_TRUE(p.LoadText(300, true, "A", 0xFFFFFFFFu, 0, 0, 0, INT_MAX, INT_MAX)); },
       "CTalkCgImageText::Load()"},
      {"negative font size",
       [](CTalkCgImageManager& p) { p.LoadText(300, true, "A", 0xFFFFFFFFu, 0, 1, 0, INT_MIN, INT_MIN); },
       "CTalkCgImageText::Load()"},
  };
  draw_ = true;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Play("LoadSprite layer=200 file=chara.bmp\nUpdateCg ms=0\n"));
    Steps(2);
    platform::ClearDebugOutputLines();
    c.set(Pictures());
    Steps(3);
    if (c.line != nullptr) {
      EXPECT_TRUE(HasDebugLine(c.line));
    }
    Pictures().DeleteLayer(200, true);
    Pictures().DeleteLayer(300, true);
  }
}

// A slot restored against a changed script, or from a save that holds a layer kind this
// program does not know: the id the script no longer holds ends the script and the unknown
// layer is left out, each with a line; the rest of the slot comes back.
TEST_F(TalkBadValuesTest, ARestoredIdPastTheScriptAndALayerOfUnknownKindAreNamed) {
  WritePicture("bg.bmp", 64, 36, {0x808080u});
  ASSERT_TRUE(Play("LoadBg file=bg.bmp\nWait ms=100000\n"));
  Steps(2);
  TalkManagerData saved = Manager().GetData();
  saved.commandId = 5000;
  TalkCgImageManagerData::GraphicsData unknown;
  unknown.inUse = 1;
  unknown.kind = 99;
  unknown.layer = 150;
  unknown.fileName = "bg.bmp";
  saved.pictures.Add(unknown);
  platform::ClearDebugOutputLines();
  Manager().SetData(saved);
  Steps(2);
  EXPECT_TRUE(HasDebugLine("スクリプトの再開位置がありません"));
  EXPECT_TRUE(HasDebugLine("CTalkCgImageManager::SetData() 未知の種類のレイヤーです : レイヤー 150 種類 99"));
  EXPECT_TRUE(Manager().IsScriptEnded());
  EXPECT_EQ(Pictures().FindLayer(150), nullptr);
  EXPECT_NE(Pictures().FindLayer(100), nullptr);
}

// With debug mode on, every file the story names and the player cannot open is named; without
// it, players see nothing of these.
TEST_F(TalkBadValuesTest, MissingFilesAreNamedInDebugMode) {
  const struct {
    const char* story;
    const char* line;
  } kCases[] = {
      {"LoadBg file=bg\\none.bmp", "画像ロード失敗:bg\\none.bmp"},
      {"LoadSprite layer=200 file=chara.png", "画像ロード失敗:chara.png"},
      {"UpdateCg trans=2 ms=100 rule=rule\\none.bmp", "ルール画像ロード失敗:rule\\none.bmp"},
      {"PlayBGM ch=0 file=bgm\\none.ogg", "サウンドロード失敗:bgm\\none.ogg"},
      {"PlaySE ch=1 file=se\\none.wav", "サウンドロード失敗:se\\none.wav"},
      {"BeginRain rotation=0 speed=400 budget=100", "画像ロード失敗:sys\\rain.bmp"},
      {"BeginSand rotation=0 speed=48 budget=100", "画像ロード失敗:parts\\0_000_000.bmp"},
      {"BeginNoise", "画像ロード失敗:sys\\noise2_small.bmp"},
  };
  for (bool debug : {true, false}) {
    manager_.reset();
    config_.reset();
    UseSettings(settings_ + (debug ? "DebugMode 1\n" : ""));
    CTalkTranslatorBase::ResetDebugModeForTest();
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.story) + (debug ? " (debug mode)" : ""));
      platform::ClearDebugOutputLines();
      ASSERT_TRUE(Play(std::string(c.story) + "\n"));
      Steps(2);
      EXPECT_EQ(HasDebugLine(c.line), debug);
    }
  }
}

}  // namespace
}  // namespace talktest
