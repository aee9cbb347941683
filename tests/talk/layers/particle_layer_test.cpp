// The particle layer and its six emitters: the emission window, burst counts and how far
// particles drift before they retire, seeded runs that repeat exactly, the additive draw with
// the layer's bright, and the manager's warm-up.
#include <cmath>

#include "layer_fixture.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/talk_cg_image_particle1.h"

namespace talklayerstest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

class ParticleLayerTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    WritePicture("spark", 8, 8, 0xFFFFFFFFu);
    CParticleBase::SeedRandom(7);
  }
  static ParticleInitializeInfo Info(float speed, int direction, int spread, int rate, float x, float y) {
    ParticleInitializeInfo info;
    info.pictureNames[2] = "spark.bmp";
    info.time1 = speed;
    info.value1 = direction;
    info.value2 = spread;
    info.value3 = rate;
    info.value4 = x;
    info.value5 = y;
    return info;
  }
  std::unique_ptr<CParticleBase> Started(int kind, const ParticleInitializeInfo& info) {
    auto emitter = CreateParticle(kind);
    EXPECT_TRUE(emitter->Load(info));
    emitter->Start();
    return emitter;
  }
};

TEST_F(ParticleLayerTest, EmissionWindowKeepsItsAngles) {
  struct Case {
    int direction, spread, e;
    bool kept;
  };
  for (const Case& c : {Case{100, 0, 300, true}, Case{100, 1, 7, true}, Case{100, 2, 99, true},
                        Case{100, 2, 101, true}, Case{100, 2, 102, false}, Case{100, 2, 98, false},
                        Case{510, 10, 200, true},  // wraps past 511: every angle
                        Case{2, 10, 0, true}, Case{2, 10, 7, true}, Case{2, 10, 8, false},
                        Case{2, 10, 511, false}}) {  // a negative lower end keeps only 0..u
    EXPECT_EQ(CParticleBase::InWindow(c.direction, c.spread, c.e), c.kept) << c.direction << " " << c.spread << " " << c.e;
  }
}

TEST_F(ParticleLayerTest, BurstsCountDriftAndRetire) {
  // Outward: rate x 30 / 1000 particles, alpha falling 3 x speed a step.
  auto out = Started(0, Info(1.0f, 0, 0, 1000, 640.0f, 360.0f));
  ASSERT_EQ(out->GetParticles().size(), 30u);
  out->Update();
  const Particle& first = out->GetParticles().front();
  EXPECT_FLOAT_EQ(first.x, 648.0f);
  EXPECT_FLOAT_EQ(first.y, 360.0f);
  EXPECT_FLOAT_EQ(first.alpha, 252.0f);
  for (int i = 1; i < 84; ++i) out->Update();
  EXPECT_EQ(out->GetParticles().size(), 30u);
  out->Update();
  EXPECT_TRUE(out->GetParticles().empty());

  // Inward from the circle of radius 512 - 8 x speed, until alpha reaches 255.
  auto in = Started(1, Info(1.0f, 0, 0, 1000, 640.0f, 360.0f));
  ASSERT_EQ(in->GetParticles().size(), 30u);
  EXPECT_FLOAT_EQ(in->GetParticles().front().x, 640.0f + 504.0f);
  for (int i = 0; i < 63; ++i) in->Update();
  EXPECT_EQ(in->GetParticles().size(), 30u);
  in->Update();
  EXPECT_TRUE(in->GetParticles().empty());

  // The window keeps eight of thirty angles (68..187 of 64..192); below rate 34 nothing.
  EXPECT_EQ(Started(0, Info(1.0f, 128, 128, 1000, 0, 0))->GetParticles().size(), 8u);
  EXPECT_TRUE(Started(0, Info(1.0f, 0, 0, 33, 0, 0))->GetParticles().empty());
  // Without a created picture the bursts neither emit nor step.
  ParticleInitializeInfo bare = Info(1.0f, 0, 0, 1000, 0, 0);
  bare.pictureNames[2].clear();
  auto none = Started(2, bare);
  for (int i = 0; i < 50; ++i) none->Update();
  EXPECT_TRUE(none->GetParticles().empty());
}

TEST_F(ParticleLayerTest, SeededRunsRepeatAndDriftKeepsItsHeading) {
  struct Run {
    std::vector<float> xs;
    std::size_t count = 0;
  };
  const auto run = [&](int kind, const ParticleInitializeInfo& info) {
    CParticleBase::SeedRandom(1234);
    auto emitter = Started(kind, info);
    for (int i = 0; i < 200; ++i) emitter->Update();
    Run r;
    for (const Particle& p : emitter->GetParticles()) r.xs.push_back(p.x);
    r.count = emitter->GetParticles().size();
    return r;
  };
  for (int kind : {2, 3, 4, 5}) {
    SCOPED_TRACE(kind);
    const Run a = run(kind, Info(1.0f, 0, 0, 1000, 640.0f, 360.0f));
    const Run b = run(kind, Info(1.0f, 0, 0, 1000, 640.0f, 360.0f));
    EXPECT_GT(a.count, 0u);
    EXPECT_EQ(a.xs, b.xs);
  }
  // Drift to the right at 6..10 x speed a step, swinging with 0.6 of it, never past the edge.
  CParticleBase::SeedRandom(99);
  auto drift = Started(4, Info(2.0f, 0, 0, 1000, 0, 0));
  for (int i = 0; i < 300; ++i) drift->Update();
  ASSERT_FALSE(drift->GetParticles().empty());
  for (const Particle& p : drift->GetParticles()) {
    EXPECT_EQ(p.vy, 0.0f);
    EXPECT_GE(p.vx, 12.0f);
    EXPECT_LE(p.vx, 20.0f);
    EXPECT_FLOAT_EQ(p.swingSpeed, 0.6f * p.vx);
    EXPECT_LE(p.x, 1408.0f);
    EXPECT_FLOAT_EQ(p.alpha, 255.0f);
  }
  // Kind 5 starts already full.
  EXPECT_GT(Started(5, Info(1.0f, 0, 0, 1000, 0, 0))->GetParticles().size(), 50u);
}

TEST_F(ParticleLayerTest, LayerDrawsAdditivelyWithItsBrightWhileEffectsAreOn) {
  CTalkCgImageParticle1 layer;
  Prepare(&layer);
  // One still particle (rate 34, speed 0) centred at (40, 30).
  ASSERT_TRUE(layer.Load(0, Info(0.0f, 0, 0, 34, 40.0f, 30.0f)));
  EXPECT_EQ(layer.GetType(), kCgTypeParticle1);
  layer.Update();
  BeginFrame(0xFF202020u);
  layer.Draw();
  EndFrame();
  EXPECT_EQ(Pixel(40, 30), 0xFFFFFFu);
  EXPECT_EQ(Pixel(36, 26), 0xFFFFFFu);
  EXPECT_EQ(Pixel(35, 30), 0x202020u);
  layer.SetBright(128);
  EXPECT_EQ(layer.GetBright(), 128);
  BeginFrame(0xFF202020u);
  layer.Draw();
  EndFrame();
  // The additive draw weighs the source by its own colour: 0x20 + 128 x 128 / 255.
  EXPECT_EQ(Pixel(40, 30), 0x606060u);
  config_.SetSetting(kConfigScreenEffects, 0);
  DrawOne(&layer);
  EXPECT_EQ(Pixel(40, 30), 0u);
  // Position and shake are only kept.
  layer.SetPosition(5, 6);
  EXPECT_EQ(layer.GetPosition().y, 6);

  EXPECT_FALSE(layer.Load(6, Info(1.0f, 0, 0, 1000, 0, 0)));
  ParticleInitializeInfo missing = Info(1.0f, 0, 0, 1000, 0, 0);
  missing.pictureNames[4] = "none.bmp";
  EXPECT_FALSE(layer.Load(0, missing));
}

TEST_F(ParticleLayerTest, ManagerWarmsTheLayerUpBeforeItIsDrawn) {
  CTalkCgImageManager manager(&config_, &pool_);
  // An outward burst is over after the warm-up; a drift is under way.
  ASSERT_TRUE(manager.BeginParticle1(3, true, 0, Info(1.0f, 0, 0, 1000, 640.0f, 360.0f)));
  ASSERT_TRUE(manager.BeginParticle1(4, true, 4, Info(1.0f, 0, 0, 1000, 0, 0)));
  auto* burst = static_cast<CTalkCgImageParticle1*>(manager.FindLayer(3));
  auto* drift = static_cast<CTalkCgImageParticle1*>(manager.FindLayer(4));
  ASSERT_NE(burst, nullptr);
  ASSERT_NE(drift, nullptr);
  EXPECT_TRUE(burst->GetEmitter()->GetParticles().empty());
  EXPECT_GT(drift->GetEmitter()->GetParticles().size(), 50u);
  EXPECT_FALSE(manager.BeginParticle1(5, true, 9, Info(1.0f, 0, 0, 1000, 0, 0)));
  EXPECT_EQ(manager.FindLayer(5), nullptr);
}

}  // namespace
}  // namespace talklayerstest
