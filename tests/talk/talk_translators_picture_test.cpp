// The picture and layer commands played from stories: which layer each puts, replaces or
// removes, where the placement modes put a picture of known size, the show and hide motions,
// the transforms, the transition that shows the staged changes (ending the frame unless
// skipping) and the rule image chosen for the screen width.
#include <cmath>

#include "core/sin_table.h"
#include "talk_command_fixture.h"
#include "transitions/bitmap_fade_info.h"

namespace talktest {
namespace {

using GL::kCgKindAnime;
using GL::kCgKindColor;
using GL::kCgKindImage;
using GL::kCgKindText;

class PictureCommandTest : public TalkCommandTest {
 protected:
  void SetUp() override {
    TalkCommandTest::SetUp();
    if (HasFatalFailure()) return;
    WritePicture("red.bmp", 8, 8, {0xFF0000u});
    WritePicture("bg.bmp", 64, 36, {0x00FF00u});
    WritePicture("sc.bmp", 400, 600, {0x0000FFu});
    WritePicture("small.bmp", 100, 50, {0xFFFF00u});
    // Two frames of 60 x 80 side by side.
    WritePicture("strip.bmp", 120, 80, {0xFF0000u, 0x00FF00u});
  }
};

TEST_F(PictureCommandTest, BackgroundAndEventPictureReplaceTheirLayers) {
  for (int layer : {100, 101, 102, 103}) Fill(layer);
  Run("LoadBg file=bg.bmp\n");
  ASSERT_TRUE(Record(100));
  EXPECT_EQ(Record(100)->kind, kCgKindImage);
  EXPECT_EQ(Record(100)->fileName, "bg.bmp");
  EXPECT_EQ(Record(100)->bright, 255);
  EXPECT_EQ(Record(100)->shown, 1);
  for (int layer : {101, 102, 103}) EXPECT_FALSE(Has(layer)) << layer;

  Fill(103);
  Run("LoadCg file=small.bmp\n");
  EXPECT_FALSE(Has(100));
  ASSERT_TRUE(Record(102));
  EXPECT_EQ(Record(102)->fileName, "small.bmp");
  EXPECT_EQ(Record(102)->shown, 1);
  EXPECT_TRUE(Has(103));

  // A plain colour of the screen's size from the low bytes of the three values (out-of-range
  // values are given by number: the compiler refuses them by name).
  for (int layer : {101, 103}) Fill(layer);
  Run("DeleteBg p0=0x101 g=2 p2=-253\n");
  ASSERT_TRUE(Record(100));
  EXPECT_EQ(Record(100)->kind, kCgKindColor);
  EXPECT_EQ(Record(100)->paramA, 0xFF010203u);
  EXPECT_EQ(Record(100)->paramB, kScreenWidth);
  EXPECT_EQ(Record(100)->paramC, kScreenHeight);
  EXPECT_EQ(Record(100)->shown, 1);
  for (int layer : {101, 102, 103}) EXPECT_FALSE(Has(layer)) << layer;
}

TEST_F(PictureCommandTest, PicturesReachTheScreenWhereTheCommandsPutThem) {
  // The configuration's screen is the layout's width, so layout pixels are window pixels.
  draw_ = true;
  Run("LoadBg file=bg.bmp\nLoadSprite layer=1000 mode=0 x=200 y=100 file=small.bmp\nUpdateCg trans=0 ms=0\n");
  Step();
  EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
  EXPECT_EQ(Pixel(40, 40), 0x000000u);
  EXPECT_EQ(Pixel(201, 101), 0xFFFF00u);
  EXPECT_EQ(Pixel(298, 148), 0xFFFF00u);
  EXPECT_EQ(Pixel(302, 152), 0x000000u);
}

TEST_F(PictureCommandTest, StandingPlacesPutPicturesAtTheirOffsetsAndRemoveTheirLayers) {
  // place, layer, x offset; the picture is 400 wide.
  const struct {
    int place, layer, offset;
  } kPlaces[] = {{0, 200, 0}, {1, 400, -272}, {2, 300, 272}, {3, 600, -400}, {4, 500, 400}, {5, 700, 0}};
  for (const auto& p : kPlaces) {
    Run("LoadSc place=" + std::to_string(p.place) + " x=7 y=100 file=sc.bmp\n");
    ASSERT_TRUE(Record(p.layer)) << p.place;
    EXPECT_EQ(Placed(p.layer).x, p.offset + (1280 - 400) / 2 + 7) << p.place;
    EXPECT_EQ(Placed(p.layer).y, 70) << p.place;
    EXPECT_EQ(Record(p.layer)->shown, 1);
  }
  EXPECT_EQ(Placed(400).x, 168 + 7);

  // Out of range (given by number: the compiler refuses it by name): nothing is put or removed.
  const size_t before = Pictures().GetData().layers.size();
  Run("LoadSc p0=6 file=sc.bmp\nDeleteSc p0=-1\n");
  EXPECT_EQ(Pictures().GetData().layers.size(), before);

  // A place takes the two layers above its own with it.
  Fill(401);
  Fill(402);
  Fill(403);
  Run("DeleteSc place=1\n");
  for (int layer : {400, 401, 402}) EXPECT_FALSE(Has(layer)) << layer;
  EXPECT_TRUE(Has(403));
  EXPECT_TRUE(Has(300));

  Fill(702);
  Fill(703);
  Run("DeleteScAll\n");
  for (const auto& p : kPlaces) EXPECT_FALSE(Has(p.layer) || Has(p.layer + 1) || Has(p.layer + 2)) << p.layer;
  EXPECT_TRUE(Has(703));
  EXPECT_TRUE(Has(403));
}

TEST_F(PictureCommandTest, PlacementModesOfTheSpriteCommands) {
  // small.bmp is 100 x 50; each anime frame 60 x 80. Mode 4 leaves the position as it was. The
  // mode is given by number (p0), as the compiler refuses mode 4 by name.
  const struct {
    const char* command;
    int layer;
    int mode;
    POINT expected;
  } kCases[] = {
      {"LoadSprite file=small.bmp", 1000, 0, {5, 6}},
      {"LoadSprite file=small.bmp", 1001, 1, {590 + 5, 6}},
      {"LoadSprite file=small.bmp", 1002, 2, {590 + 5 - 272, 6}},
      {"LoadSprite file=small.bmp", 1003, 3, {590 + 5 + 272, 6}},
      {"LoadSprite file=small.bmp", 1004, 4, {0, 0}},
      {"LoadSprite2 file=small.bmp", 1005, 3, {590 + 5 + 272, 6 - 50 + 720}},
      {"LoadSpriteAnime file=strip.bmp frames=2 step=3", 1006, 2, {610 + 5 - 170, 6 - 80 + 720}},
      {"LoadSpriteAnime file=strip.bmp frames=2 step=3", 1007, 0, {5, 6}},
  };
  for (const auto& c : kCases) {
    Run(std::string(c.command) + " layer=" + std::to_string(c.layer) + " p0=" + std::to_string(c.mode) +
         " x=5 y=6\n");
    ASSERT_TRUE(Record(c.layer)) << c.layer;
    EXPECT_EQ(Placed(c.layer).x, c.expected.x) << c.layer;
    EXPECT_EQ(Placed(c.layer).y, c.expected.y) << c.layer;
    EXPECT_EQ(Record(c.layer)->bright, 255) << c.layer;
    EXPECT_EQ(Record(c.layer)->shown, 1) << c.layer;
  }
  EXPECT_EQ(Record(1006)->kind, kCgKindAnime);
  EXPECT_EQ(Record(1006)->animeCount, 2);
  EXPECT_EQ(Record(1006)->animeStep, 3);

  // A show value other than 0 and 1 loads nothing; the layer that is there is still placed
  // and brightened.
  Fill(1010, "small.bmp");
  Pictures().SetBright(1010, 10);
  Run("LoadSprite p4=2 layer=1010 mode=1 x=0 y=3 file=red.bmp\n");
  EXPECT_EQ(Record(1010)->fileName, "small.bmp");
  EXPECT_EQ(Placed(1010).x, 590);
  EXPECT_EQ(Record(1010)->bright, 255);
}

TEST_F(PictureCommandTest, SpritesAppearAndLeaveWithTheirMotions) {
  const int frames = Fps() * 500 / 1000;
  Run("LoadSprite animate=1 motion=3 ms=500 layer=1000 file=small.bmp\n");
  ASSERT_TRUE(Record(1000));
  EXPECT_EQ(Record(1000)->showMotion[0], 3);
  EXPECT_EQ(Record(1000)->showMotion[1], frames);
  EXPECT_EQ(Record(1000)->shown, 1);
  // Staged for the next transition: the layer task waits in the next list.
  EXPECT_TRUE(Pictures().GetTaskControl()->HasTaskId(2000));

  Run("DeleteSprite layer=1000 animate=1 motion=4 ms=250\n");
  ASSERT_TRUE(Record(1000));
  EXPECT_EQ(Record(1000)->hideMotion[0], 4);
  EXPECT_EQ(Record(1000)->hideMotion[1], Fps() * 250 / 1000);
  EXPECT_EQ(Record(1000)->shown, 0);
  EXPECT_TRUE(Has(1000));

  Run("DeleteSprite layer=1000 animate=0\n");
  EXPECT_FALSE(Has(1000));
  EXPECT_FALSE(Record(1000));

  // Any other value of the flag removes nothing.
  Fill(1001);
  Run("DeleteSprite layer=1001 p1=5\n");
  EXPECT_TRUE(Has(1001));
}

TEST_F(PictureCommandTest, ChangeSpriteInfoAppliesOnlyTheFlaggedGroups) {
  Fill(1000, "small.bmp");
  Pictures().SetPosition(1000, 11, 12);
  // Scale about the picture's middle, rotation about a given point with a quarter turn about x.
  Run(
      "ChangeSpriteInfo layer=1000 set_scale=1 scale_x=500 scale_y=2000 scale_mid_x=1 scale_mid_y=1"
      " set_rot=1 angle=64 rot_cx=3 rot_cy=4 turn_x=128 turn_y=0"
      " set_bright=1 p15=300 set_blur=1 blur=9 mode=1 x=0 y=0\n");
  const std::optional<GraphicsData> r = Record(1000);
  ASSERT_TRUE(r);
  EXPECT_EQ(Placed(1000).x, 11);
  EXPECT_FLOAT_EQ(r->scale[0], 0.5f);
  EXPECT_FLOAT_EQ(r->scale[1], 2.0f);
  EXPECT_EQ(r->scaleCentre[0], 50);
  EXPECT_EQ(r->scaleCentre[1], 25);
  EXPECT_EQ(r->angle, 64);
  EXPECT_EQ(r->rotationCentre[0], 3);
  EXPECT_EQ(r->rotationCentre[1], 4);
  EXPECT_EQ(r->bright, 255);
  EXPECT_EQ(r->blur, 9);
  // X(128): rows (1 0 0 0) (0 c s 0) (0 -s c 0) (0 0 0 1) with c = 0, s = 1.
  const float expected[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(r->matrix[i], expected[i], 1e-4f) << i;

  // Position only, the standing rule: y = p2 - h + 720; the turn is X(0) x Y(a).
  Run("ChangeSpriteInfo layer=1000 set_pos=1 mode=2 x=1 y=2 set_rot=1 turn_y=32 angle=5 rot_mid_x=1 rot_cx=77\n");
  EXPECT_EQ(Placed(1000).x, (1280 - 100) / 2 + 1 - 272);
  EXPECT_EQ(Placed(1000).y, 2 - 50 + 720);
  EXPECT_EQ(Record(1000)->rotationCentre[0], 50);
  EXPECT_EQ(Record(1000)->blur, 9);
  using LumoGameSDK4th::Base::Math::CSinTable;
  EXPECT_FLOAT_EQ(Record(1000)->matrix[0], CSinTable::Cos(32));
  EXPECT_FLOAT_EQ(Record(1000)->matrix[2], -CSinTable::Sin(32));
  EXPECT_FLOAT_EQ(Record(1000)->matrix[8], CSinTable::Sin(32));
}

TEST_F(PictureCommandTest, KeyFrameMotionStartsAndEnds) {
  Fill(1000, "small.bmp");
  Run(
      "BeginChangeSpriteInfoAnime layer=1000 loop=0 motion=<<END\n"
      "pos_x - 100 0 10\n"
      "END\n");
  ASSERT_TRUE(Record(1000));
  EXPECT_EQ(Record(1000)->playing, 1);
  EXPECT_TRUE(Pictures().IsMotionPlaying(1000));
  // Stopped, a non-looping motion jumps to its end.
  Run("EndChangeSpriteInfoAnime layer=1000\n");
  EXPECT_FALSE(Pictures().IsMotionPlaying(1000));
  EXPECT_EQ(Record(1000)->playing, 0);
  EXPECT_EQ(Pictures().GetPosition(1000).x, 100);

  // Without screen effects it is at its end at once.
  Config().SetSetting(GL::kConfigScreenEffects, 0);
  Pictures().SetPosition(1000, 0, 0);
  Run(
      "BeginChangeSpriteInfoAnime layer=1000 loop=0 motion=<<END\n"
      "pos_x - 40 0 10\n"
      "END\n");
  EXPECT_FALSE(Pictures().IsMotionPlaying(1000));
  EXPECT_EQ(Pictures().GetPosition(1000).x, 40);
}

TEST_F(PictureCommandTest, DeleteCgAllLeavesOnlyTheBlackBase) {
  for (int layer : {100, 102, 200, 401, 5000}) Fill(layer);
  Run("DeleteCgAll\n");
  const GL::TalkCgImageManagerData data = Pictures().GetData();
  ASSERT_EQ(data.layers.size(), 1u);
  EXPECT_EQ(data.layers[0].layer, GL::CTalkManager::kBaseLayer);
  EXPECT_EQ(data.layers[0].kind, kCgKindColor);
  EXPECT_EQ(data.layers[0].paramA, 0xFF000000u);
  EXPECT_EQ(data.layers[0].shown, 1);
  EXPECT_FALSE(Has(5000));
}

// p14 is the font kind and p15 the size (the font height); the layer is a picture of the
// 1280 x 720 layout, so the centred mode centres it there whatever the window's size.
TEST_F(PictureCommandTest, TextLayerTakesItsColoursStyleSizeAndLayoutCentredPlacement) {
  // Selector 0 gives style 3, 1 gives 1, others 0.
  const struct {
    int align, style, width, size;
  } kCases[] = {{0, 3, 1280, 24}, {1, 1, 800, 24}, {7, 0, 1024, 48}};
  int height24 = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.align);
    Config().SetScreenSize(c.width, c.width * 9 / 16);
    Run("LoadText layer=3000 mode=1 x=4 y=6 r=1 g=2 p9=0x103 r2=4 g2=5 b2=6 p14=2 p15=" + std::to_string(c.size) +
        " align=" + std::to_string(c.align) + " file=\"" + Utf8(u8"テキスト") + "\"\n");
    const std::optional<GraphicsData> r = Record(3000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, kCgKindText);
    EXPECT_EQ(r->paramA, 0xFF010203u);
    EXPECT_EQ(r->paramD, 0xFF040506u);
    EXPECT_EQ(r->paramE, c.style);
    EXPECT_EQ(r->paramF, 2);
    EXPECT_EQ(r->paramB, 0);
    EXPECT_EQ(r->paramC, c.size);
    EXPECT_EQ(r->shown, 1);
    const SIZE size = Pictures().GetSize(3000);
    EXPECT_EQ(Placed(3000).x, (1280 - static_cast<int>(size.cx)) / 2 + 4);
    EXPECT_EQ(Placed(3000).y, (720 - static_cast<int>(size.cy)) / 2 + 6);
    if (c.size == 24) height24 = static_cast<int>(size.cy);
    EXPECT_GE(size.cy, c.size);
    if (c.size == 48) {
      EXPECT_GE(size.cy, height24 + 20);  // twice the size, give or take the style's edge
    }
  }
}

TEST_F(PictureCommandTest, EffectPictureKindsAreAskedForWithTheCommandsParameters) {
  // Each command must take the entry queued with the kind and parameters it should ask for;
  // the layer it puts replaces what the layer held.
  GL::ParticleInitializeInfo particles;
  const char* names[5] = {"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp"};
  for (int i = 0; i < 5; ++i) particles.pictureNames[i] = names[i];
  particles.time1 = 1.5f;
  particles.time2 = 0.25f;
  particles.value1 = 8;
  particles.value2 = 9;
  particles.value3 = 3;
  particles.value4 = 4.0f;
  particles.value5 = -5.0f;
  const struct {
    const char* story;
    int layer;
    std::function<void(GL::CTalkCgImageManager*)> queue;
  } kCases[] = {
      {"LoadSpriteAura layer=1200 aura=7 file=aura.bmp", 1200, [](auto* m) { m->PreloadAura("aura.bmp", 7); }},
      {"LoadScrollX layer=1300 speed=1500 y=9 file=sky.bmp", 1300,
       [](auto* m) { m->PreloadScrollX("sky.bmp", 1.5f); }},
      {"LoadScrollY layer=1301 speed=-250 x=9 file=sky.bmp", 1301,
       [](auto* m) { m->PreloadScrollY("sky.bmp", -0.25f); }},
      {"BeginParticle1 layer=1400 kind=2 speed_ms=1500 swing_ms=250 p8=8 p9=9 p3=3 p4=4 p5=-5"
       " s0=p0.bmp s1=p1.bmp s2=p2.bmp s3=p3.bmp s4=p4.bmp",
       1400, [&](auto* m) { m->PreloadParticle1(2, particles); }},
      {"LoadAnime2 layer=1500 time=40 loop=1 file=anime.txt", 1500,
       [](auto* m) { m->PreloadAnime2("anime.txt", 40, true); }},
  };
  for (const auto& c : kCases) {
    Fill(c.layer);
    EXPECT_TRUE(RunTakes(std::string(c.story) + "\n", c.queue)) << c.story;
    const std::optional<GraphicsData> r = Record(c.layer);
    EXPECT_TRUE(!r || r->kind != kCgKindImage) << c.story;
  }
  // The movie layer kind has no queue: it replaces the layer, and its end removes it.
  Fill(1600);
  Run("BeginMovie layer=1600 file=none.mpg\n");
  EXPECT_TRUE(!Record(1600) || Record(1600)->fileName == "none.mpg");
  for (int layer : {1400, 1600}) Fill(layer);
  Run("EndParticle1 layer=1400\nEndMovie layer=1600\n");
  EXPECT_FALSE(Has(1400));
  EXPECT_FALSE(Has(1600));
}

TEST_F(PictureCommandTest, LoadSprite2SetsTheBlendModeAndShowsAtOnce) {
  Run("LoadSprite2 layer=1000 mode=0 x=3 y=4 blend=2 file=small.bmp\n");
  ASSERT_TRUE(Record(1000));
  EXPECT_EQ(Record(1000)->blendMode, 2);
  EXPECT_EQ(Record(1000)->bright, 255);
  EXPECT_EQ(Placed(1000).x, 3);
  EXPECT_EQ(Placed(1000).y, 4);
}

TEST_F(PictureCommandTest, LoadAnime2WhileSkippingOnlyRemovesTheLayer) {
  Fill(1500);
  Manager().SetSkipMode(true);
  EXPECT_FALSE(RunTakes("LoadAnime2 layer=1500 time=40 loop=1 file=anime.txt\n",
                         [](auto* m) { m->PreloadAnime2("anime.txt", 40, true); }));
  EXPECT_FALSE(Has(1500));
}

TEST_F(PictureCommandTest, UpdateCgEndsTheFrameUnlessSkipping) {
  // The picture after the transition is put in the next frame.
  Run("LoadBg file=bg.bmp\nUpdateCg trans=1 ms=1000\nLoadSc place=0 file=sc.bmp\n");
  EXPECT_TRUE(Pictures().IsInTransition());
  EXPECT_FALSE(Has(200));
  Step();
  EXPECT_TRUE(Has(200));

  Pictures().EndTransition();
  Manager().SetSkipMode(true);
  Run("LoadBg file=bg.bmp\nUpdateCg trans=1 ms=1000\nLoadSc place=1 file=sc.bmp\n");
  EXPECT_TRUE(Has(400));
}

TEST_F(PictureCommandTest, RuleImageFollowsTheScreenWidth) {
  namespace G2 = LumoGameSDK4th::Base::Graphics::Graphics2D;
  G2::CBitmapFadeInfo* rule = G2::CBitmapFadeInfo::GetInstance();
  // 15 characters, then the extension.
  WritePicture("rule/rule_00001_b.bmp", 16, 9, {0x808080u});
  WritePicture("rule/rule_00001.bmp", 16, 9, {0x808080u});
  Config().SetScreenSize(1024, 576);
  Run("UpdateCg trans=2 ms=100 p2=300 rule=rule\\rule_00001.bmp\n");
  EXPECT_TRUE(rule->IsLoaded());
  EXPECT_EQ(rule->GetWidth(), 1024);
  EXPECT_EQ(rule->GetVagueness(), 255);

  // No "_c" file: the 800-wide screen finds nothing.
  Pictures().EndTransition();
  Config().SetScreenSize(800, 450);
  Run("UpdateCg trans=2 ms=100 p2=-4 rule=rule\\rule_00001.bmp\n");
  EXPECT_FALSE(rule->IsLoaded());

  Pictures().EndTransition();
  Config().SetScreenSize(1280, 720);
  Run("UpdateCg trans=2 ms=100 level=20 rule=rule\\rule_00001.bmp\n");
  EXPECT_TRUE(rule->IsLoaded());
  EXPECT_EQ(rule->GetVagueness(), 20);
  // Another transition, or a skipped one, lets the rule go.
  Pictures().EndTransition();
  Run("UpdateCg trans=1 ms=100 rule=rule\\rule_00001.bmp\n");
  EXPECT_FALSE(rule->IsLoaded());
}

}  // namespace
}  // namespace talktest
