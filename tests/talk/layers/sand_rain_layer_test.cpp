// The sand and rain layers: the grain step in 1/16 pixel along a direction in 1/512 turns,
// spawning by budget and dropping what leaves the field, the burst's fades, the streak
// placement, and frames drawn from seeded fields, batched as they are or one picture at a time,
// through the device's span loops or pixel by pixel.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx3d/matrix.h"
#include "layer_fixture.h"
#include "objects/motion_texture.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "talk/layers/talk_cg_image_rain.h"
#include "talk/layers/talk_cg_image_sand.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

constexpr DWORD kGrainColors[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

class SandRainTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    for (int i = 0; i < 3; ++i) WritePicture("parts/0_000_00" + std::to_string(i), 64, 64, kGrainColors[i]);
    WritePicture("sys/rain", 404, 20, 0xFFFFFFFFu);
  }
  int LitPixels() const {
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) lit += Pixel(x, y) != 0 ? 1 : 0;
    }
    return lit;
  }
};

TEST(GrainStepTest, MovesAlongItsDirectionInSixteenthsOfAPixel) {
  struct Case {
    int direction, speed, x, y;
    int wantX, wantY, screenX, screenY;
    bool alive;
  };
  const Case cases[] = {
      {0, 32, 0, 0, 32, 0, 2, 0, true},          // right
      {128, 32, 0, 0, 0, -32, 0, -2, true},      // up the screen
      {256, 32, 0, 0, -32, 0, -2, 0, true},      // left
      {384, 32, 0, 0, 0, 32, 0, 2, true},        // down
      {64, 32, 0, 0, 23, -23, 1, -1, true},      // the 16.16 products shift toward minus infinity
      {256, 16, -1, 0, -17, 0, -1, 0, true},     // screen pixels truncate toward zero
      {0, 0, 160, 160, 160, 160, 10, 10, false}, // no speed: dead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    SandGrain g;
    g.direction = c.direction;
    g.speed = c.speed;
    g.x = c.x;
    g.y = c.y;
    g.wobbleStep = 5;
    MoveGrain(&g);
    EXPECT_EQ(g.x, c.wantX);
    EXPECT_EQ(g.y, c.wantY);
    EXPECT_EQ(g.screenX, c.screenX);
    EXPECT_EQ(g.screenY, c.screenY);
    EXPECT_EQ(g.alive, c.alive);
    // The wobble turns but has no amplitude.
    EXPECT_EQ(g.wobbleAngle, 5);
  }
}

TEST(GrainStepTest, StreakIsSqueezedTurnedPlacedAndTheFieldTurned) {
  SandGrain drop;
  drop.screenX = 100;
  drop.screenY = 100;
  struct Case {
    int direction, rotation;
    float px, py, wantX, wantY;
  };
  const Case cases[] = {
      // The streak's point (202, 3) lands on the drop plus (202, 3).
      {0, 0, 202, 3, 302, 103},
      {0, 0, 0, 3, 201, 103},
      {0, 0, 202, 13, 302, 106},
      // Direction 128 points up: the tail hangs below the point.
      {128, 0, 0, 3, 302, 204},
      // Rotation 128 turns the field half round about (400, 300).
      {0, 128, 202, 3, 498, 497},
  };
  for (const Case& c : cases) {
    drop.direction = c.direction;
    const D3DXMATRIX m = RainDropMatrix(drop, c.rotation);
    D3DXVECTOR3 p{c.px, c.py, 0.0f}, out{};
    g3::Vec3TransformCoord(&out, &p, &m);
    EXPECT_NEAR(out.x, c.wantX, 1e-3f) << c.direction << " " << c.rotation;
    EXPECT_NEAR(out.y, c.wantY, 1e-3f) << c.direction << " " << c.rotation;
  }
}

TEST_F(SandRainTest, SandFieldStaysInsideItsBudgetAndRepeatsBySeed) {
  struct Case {
    int speed, budget;
    int least, most;
  };
  const Case cases[] = {
      {48, 600, 100, 600 + 25},
      // An empty budget still spawns five on every update that starts with none.
      {48, 0, 0, 5},
      // A negative budget spawns nothing; grains without speed die on their first move.
      {48, -1, 0, 0},
      {0, 600, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << " " << c.budget);
    CTalkCgImageSand a, b;
    Prepare(&a);
    Prepare(&b);
    a.GetRandomGenerator().SetSeed(5);
    b.GetRandomGenerator().SetSeed(5);
    ASSERT_TRUE(a.Create(c.speed, 0, c.budget));
    ASSERT_TRUE(b.Create(c.speed, 0, c.budget));
    EXPECT_EQ(a.GetType(), kCgTypeSand);
    for (int frame = 0; frame < 50; ++frame) {
      a.Update();
      b.Update();
      ASSERT_GE(a.GetGrainCount(), c.least);
      ASSERT_LE(a.GetGrainCount(), c.most);
      ASSERT_EQ(a.GetGrainCount(), b.GetGrainCount());
    }
    for (std::size_t i = 0; i < a.GetGrains().size(); ++i) {
      const SandGrain& g = a.GetGrains()[i];
      const SandGrain& h = b.GetGrains()[i];
      ASSERT_EQ(g.x, h.x);
      ASSERT_EQ(g.y, h.y);
      ASSERT_EQ(g.direction, h.direction);
      ASSERT_TRUE(g.alive);
      ASSERT_GT(g.speed, 0);
      ASSERT_TRUE(g.direction <= 19 || g.direction >= 492) << g.direction;
      ASSERT_GE(g.scale, 0.0f);
      ASSERT_LT(g.scale, 20.0f);
      // Still inside the field widened by the grain's margin.
      const int m = static_cast<int>(g.scale * 128);
      ASSERT_GE(g.screenX, -m);
      ASSERT_LE(g.screenX, m + 800);
      ASSERT_GE(g.screenY, -m);
      ASSERT_LE(g.screenY, m + 600);
    }
  }
  // At layer speed 1 only the first picture gets a speed; the others die at once.
  CTalkCgImageSand slow;
  Prepare(&slow);
  ASSERT_TRUE(slow.Create(1, 0, 300));
  ASSERT_GT(slow.GetGrainCount(), 0);
  for (const SandGrain& g : slow.GetGrains()) ASSERT_EQ(g.picture, 0);
}

TEST_F(SandRainTest, SandGrainsAreDrawnScaledAboutTheirCentres) {
  CTalkCgImageSand layer;
  Prepare(&layer);
  layer.GetRandomGenerator().SetSeed(11);
  ASSERT_TRUE(layer.Create(48, 0, 400));
  // Position, bright and shake are kept for the getters only.
  layer.SetPosition(40, 40);
  layer.SetShakeOffset(9, 9);
  layer.SetBright(3);
  EXPECT_EQ(layer.GetPosition().x, 40);
  EXPECT_EQ(layer.GetShakeOffset().y, 9);
  EXPECT_EQ(layer.GetBright(), 3);
  DrawOne(&layer);
  // Every 4th pixel shows the colour of the last grain whose square surely covers it, or
  // black; pixels within a pixel of some square's edge are not judged.
  const std::vector<SandGrain>& grains = layer.GetGrains();
  int checked = 0, lit = 0;
  for (int y = 1; y < kHeight; y += 4) {
    for (int x = 1; x < kWidth; x += 4) {
      DWORD want = 0;
      bool sure = true;
      for (auto g = grains.rbegin(); g != grains.rend(); ++g) {
        const float half = 32.0f * g->scale;
        const float dx = std::abs(x + 0.5f - static_cast<float>(g->screenX + 32));
        const float dy = std::abs(y + 0.5f - static_cast<float>(g->screenY + 32));
        if (dx > half + 1.0f || dy > half + 1.0f) continue;
        if (dx > half - 1.0f || dy > half - 1.0f) {
          sure = false;
          break;
        }
        want = kGrainColors[g->picture] & 0xFFFFFFu;
        break;
      }
      if (!sure) continue;
      ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
      ++checked;
      lit += want != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(checked, 0);
  config_.SetSetting(kConfigScreenEffects, 0);
  DrawOne(&layer);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(SandRainTest, RainFallsRightwardsInsideItsFieldAndDraws) {
  CTalkCgImageRain a, b;
  Prepare(&a);
  Prepare(&b);
  a.GetRandomGenerator().SetSeed(3);
  b.GetRandomGenerator().SetSeed(3);
  ASSERT_TRUE(a.Create(400, 0, 900));
  ASSERT_TRUE(b.Create(400, 0, 900));
  EXPECT_EQ(a.GetType(), kCgTypeRain);
  for (int frame = 0; frame < 30; ++frame) {
    a.Update();
    b.Update();
    ASSERT_GT(a.GetDropCount(), 100);
    ASSERT_LE(a.GetDropCount(), 900 + 37);
    ASSERT_EQ(a.GetDropCount(), b.GetDropCount());
  }
  for (std::size_t i = 0; i < a.GetDrops().size(); ++i) {
    const RainDrop& d = a.GetDrops()[i];
    ASSERT_EQ(d.x, b.GetDrops()[i].x);
    ASSERT_EQ(d.y, b.GetDrops()[i].y);
    // With rotation 0 every drop heads right (a little up).
    ASSERT_TRUE(d.direction == 0 || (d.direction >= 502 && d.direction <= 511)) << d.direction;
    ASSERT_FALSE(CTalkCgImageRainBase::OutsideField(d));
    ASSERT_EQ(d.wobbleStep, 0);
  }
  a.Restore();
  DrawOne(&a);
  EXPECT_GT(LitPixels(), 0);
  // Grey at half alpha over black: grey, never above the streak colour.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const DWORD p = Pixel(x, y);
      ASSERT_LE(p & 0xFF, 0xC8u);
      ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
      ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
    }
  }
  config_.SetSetting(kConfigScreenEffects, 0);
  DrawOne(&a);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(SandRainTest, BurstDropsFadeInBySpeedAndDrawAroundTheirOrigin) {
  CTalkCgImageRainEx layer;
  Prepare(&layer);
  layer.GetRandomGenerator().SetSeed(8);
  ASSERT_TRUE(layer.Create(80, 500, 40, 30));
  EXPECT_EQ(layer.GetType(), kCgTypeRainEx);
  int slow = 0, fast = 0;
  for (const RainDrop& d : layer.GetDrops()) {
    ASSERT_LE(d.fadeEnd, 255);
    if (d.speed < 50) {
      // speed / 50 truncates to 0: the drop stays invisible.
      ASSERT_EQ(d.fadeStart, -128);
      ASSERT_EQ(d.fadeEnd, 0);
      ++slow;
    } else {
      ASSERT_TRUE(d.fadeEnd - d.fadeStart == 128 || d.fadeEnd == 255) << d.fadeStart << " " << d.fadeEnd;
      ASSERT_GT(d.fadeEnd, 0);
      ++fast;
    }
  }
  EXPECT_GT(slow, 0);
  EXPECT_GT(fast, 0);
  DrawOne(&layer);
  EXPECT_GT(LitPixels(), 0);
  config_.SetSetting(kConfigScreenEffects, 0);
  DrawOne(&layer);
  EXPECT_EQ(LitPixels(), 0);
}

}  // namespace
}  // namespace talklayerstest

namespace talklayerstest {
namespace {

// The fields are drawn with the filter set once and the pictures wholly off the viewport left
// out; the frame must match drawing every grain or streak on its own as before.
TEST_F(SandRainTest, FieldDrawnAtOnceMatchesOneDrawPerPicture) {
  const auto frame = [&] {
    std::vector<DWORD> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  const auto setLinear = [](bool on) {
    const int f = on ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    LumoGameSDK4th::GameBase::SetDeviceTextureFilter(f, f);
  };

  // Rain turned a little, so that streaks cross the viewport's edges at a slant.
  CTalkCgImageRain rain;
  Prepare(&rain);
  rain.GetRandomGenerator().SetSeed(17);
  ASSERT_TRUE(rain.Create(400, 12, 2000));
  g3::CTextureMulti source, streak;
  ASSERT_TRUE(source.CreateFromFile(CTalkCgImageRainBase::kRainPicture, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, false));
  ASSERT_TRUE(streak.Create(source.GetSize().cx, CTalkCgImageRainBase::kDrawHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                            false));
  streak.Fill(0);
  streak.CopyFromTexture(&source, 0, 0, 0, 0, source.GetSize().cx, CTalkCgImageRainBase::kDrawHeight);
  DrawOne(&rain);
  const std::vector<DWORD> batched = frame();
  BeginFrame(0xFF000000u);
  int drawn = 0, outside = 0;
  for (const RainDrop& d : rain.GetDrops()) {
    const D3DXMATRIX m = RainDropMatrix(d, 12);
    setLinear(true);
    streak.DrawTransform(&m, 0.0f, 0.0f, 0x80C8C8C8u);
    setLinear(false);
    ++drawn;
    outside += GrainOutsideArea(m, 404.0f, 20.0f, GrainDrawArea()) ? 1 : 0;
  }
  EndFrame();
  EXPECT_EQ(frame(), batched);
  EXPECT_GT(outside, 0);
  EXPECT_LT(outside, drawn);
  EXPECT_NE(LitPixels(), 0);

  // Sand large enough to straddle the viewport.
  CTalkCgImageSand sand;
  Prepare(&sand);
  sand.GetRandomGenerator().SetSeed(23);
  ASSERT_TRUE(sand.Create(48, 5, 600));
  g3::CTextureMulti grains[3];
  for (int i = 0; i < 3; ++i) {
    const std::string file = "parts\\0_000_00" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(grains[i].CreateFromFile(file.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  }
  DrawOne(&sand);
  const std::vector<DWORD> sandBatched = frame();
  BeginFrame(0xFF000000u);
  const D3DXMATRIX r = GrainRotation(2 * 5);
  for (const SandGrain& g : sand.GetGrains()) {
    D3DXMATRIX a, m;
    g3::MatrixSet(&a, g.scale, 0.0f, 0.0f, 0.0f, 0.0f, g.scale, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                  -32.0f * g.scale + static_cast<float>(g.screenX + 32),
                  -32.0f * g.scale + static_cast<float>(g.screenY + 32), 0.0f, 1.0f);
    g3::MatrixMultiply(&m, &a, &r);
    setLinear(true);
    grains[g.picture].DrawTransform(&m, 0.0f, 0.0f, 0xFFFFFFFFu);
    setLinear(false);
  }
  EndFrame();
  EXPECT_EQ(frame(), sandBatched);
  EXPECT_NE(LitPixels(), 0);
}

}  // namespace
}  // namespace talklayerstest

namespace talklayerstest {
namespace {

// Seeded fields as the benchmark draws them (sand straight and turned, rain, the burst with
// streaks still fading in): the device's span loops give the frame of its per-pixel path.
TEST_F(SandRainTest, FieldsDrawnThroughTheSpanLoopsMatchThePerPixelPath) {
  const auto frame = [&](ITalkCgImageTaskBase* layer, bool spans) {
    platform::SetD3D8FastPathEnabled(spans);
    DrawOne(layer);
    platform::SetD3D8FastPathEnabled(true);
    std::vector<DWORD> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  for (int rotation : {0, 5}) {
    CTalkCgImageSand sand;
    Prepare(&sand);
    sand.GetRandomGenerator().SetSeed(31 + rotation);
    ASSERT_TRUE(sand.Create(48, rotation, 600));
    const std::vector<DWORD> spans = frame(&sand, true);
    EXPECT_EQ(spans, frame(&sand, false)) << "sand turned " << rotation;
    EXPECT_NE(LitPixels(), 0);
  }
  CTalkCgImageRain rain;
  Prepare(&rain);
  rain.GetRandomGenerator().SetSeed(41);
  ASSERT_TRUE(rain.Create(400, 0, 2000));
  const std::vector<DWORD> rainSpans = frame(&rain, true);
  EXPECT_EQ(rainSpans, frame(&rain, false));
  CTalkCgImageRainEx burst;
  Prepare(&burst);
  burst.GetRandomGenerator().SetSeed(43);
  ASSERT_TRUE(burst.Create(300, 1000, 48, 32));
  int fading = 0;
  for (const RainDrop& d : burst.GetDrops()) fading += d.fadeStart < 200 && d.fadeEnd > 0 ? 1 : 0;
  EXPECT_GT(fading, 0);
  const std::vector<DWORD> burstSpans = frame(&burst, true);
  EXPECT_EQ(burstSpans, frame(&burst, false));
  EXPECT_NE(LitPixels(), 0);
}

}  // namespace
}  // namespace talklayerstest
