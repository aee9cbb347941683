// Particle emitters, seeded: where particles start, how many live, and the steps at load.
#include <gtest/gtest.h>

#include "script_runner.h"

namespace scripttest {
namespace {

using Emitter = SS::CGameScript_ParticleSpriteTask;

// The emitter's area is 640 x 360 and the picture 8 x 8, so a start just outside the left or top
// edge is expected at -8 and one outside the right or bottom edge at 640 or 360.
class ParticleTest : public ScriptRunnerTest {
 protected:
  void SetUp() override {
    ScriptRunnerTest::SetUp();
    WritePicture("pic/p.bmp", 8, 8, {0xFFFFFF});
  }
  const char* files_[5] = {"pic\\p.bmp", "", "", "", ""};
  static constexpr int kW = 640, kH = 360;
};

// The limits 45 and 135 belong to the lower range, so 46 and 136 are the first angles of the next
// edge. Angles are not wrapped: 400 would be 40 and -10 would be 350, both on the left, but each
// is expected at the top.
TEST_F(ParticleTest, TheAngleChoosesTheStartingEdge) {
  enum Edge { kLeft, kBottom, kRight, kTop };
  const struct {
    int angle;
    Edge edge;
  } cases[] = {{45, kLeft}, {46, kBottom}, {135, kBottom}, {136, kRight}, {315, kLeft}, {-10, kTop}, {400, kTop}};
  for (const auto& c : cases) {
    // Seeded again for each case, so a result does not depend on the draws of the cases before it.
    SS::ScriptParticleRandom().SetSeed(77);
    Emitter e(&pool_, kW, kH);
    ASSERT_TRUE(e.Load(files_, c.angle, 0, 40));  // speed 0: every particle stays where it started
    ASSERT_FALSE(e.Particles().empty()) << c.angle;
    for (const SS::ScriptParticle& p : e.Particles()) {
      switch (c.edge) {
        case kLeft: EXPECT_EQ(p.x, -8.0f) << c.angle; break;
        case kBottom: EXPECT_EQ(p.y, static_cast<float>(kH)) << c.angle; break;
        case kRight: EXPECT_EQ(p.x, static_cast<float>(kW)) << c.angle; break;
        case kTop: EXPECT_EQ(p.y, -8.0f) << c.angle; break;
      }
      if (c.edge == kLeft || c.edge == kRight) {
        // Along the edge the start may lie half a side beyond either end: y from -180 to below
        // 540, x from -320 to below 960.
        EXPECT_GE(p.y, -kH * 0.5f);
        EXPECT_LT(p.y, kH * 1.5f);
      } else {
        EXPECT_GE(p.x, -kW * 0.5f);
        EXPECT_LT(p.x, kW * 1.5f);
      }
    }
  }
}

TEST_F(ParticleTest, SpeedZeroFillsToTwentyTimesTheCountAndStays) {
  SS::ScriptParticleRandom().SetSeed(5);
  Emitter e(&pool_, kW, kH);
  ASSERT_TRUE(e.Load(files_, 90, 0, 20));
  int steps = 0;
  // At one chance in 1000 for each of 20 draws, a step adds about 0.02 particles, so 400 take
  // about 20,000 steps. The bound of 100,000 ends the loop if the count never gets there.
  while (e.Particles().size() < 400u && steps < 100000) {
    e.Step();
    ++steps;
  }
  EXPECT_EQ(e.Particles().size(), 400u);
  // Without a cap, 2000 more steps would add about 40 particles.
  for (int i = 0; i < 2000; ++i) e.Step();
  EXPECT_EQ(e.Particles().size(), 400u);
  for (const SS::ScriptParticle& p : e.Particles()) {
    EXPECT_EQ(p.vx, 0.0f);
    EXPECT_EQ(p.y, static_cast<float>(kH));
  }
}

TEST_F(ParticleTest, LoadRunsAThousandSteps) {
  // Replays the generator: per step `count` draws, and per spawn three more (picture, place,
  // heading; a speed of 0 draws nothing). Standing still, a particle that starts below the
  // area (y > H) is out at once.
  SS::ScriptParticleRandom().SetSeed(99);
  size_t spawns = 0;
  for (int step = 0; step < 1000; ++step) {
    for (int i = 0; i < 50; ++i) {
      if (SS::ScriptParticleRandom().GenRand() % 1000u == 0) {
        SS::ScriptParticleRandom().GenRand();
        // Gives -180 to 539. Starts above the area count as alive; 361 and up do not. The draws
        // before and after this one must stay, or every later draw shifts.
        const int y = static_cast<int>(SS::ScriptParticleRandom().GenRand() % (2u * kH)) - kH / 2;
        SS::ScriptParticleRandom().GenRand();
        if (y <= kH) ++spawns;
      }
    }
  }
  // Back to the same seed, so that Load consumes the very sequence just replayed.
  SS::ScriptParticleRandom().SetSeed(99);
  Emitter e(&pool_, kW, kH);
  ASSERT_TRUE(e.Load(files_, 0, 0, 50));
  EXPECT_EQ(e.Particles().size(), spawns);
  EXPECT_GT(spawns, 0u);
  EXPECT_EQ(e.bright_, 255);
}

TEST_F(ParticleTest, NoPictureSpawnsNothingAndReleaseEmpties) {
  const char* none[5] = {"pic\\none.bmp", "", "", "", ""};
  Emitter e(&pool_, kW, kH);
  // A picture that can't be loaded does not make Load fail; the emitter just has nothing to spawn.
  // The same emitter is then loaded again without a Release in between.
  ASSERT_TRUE(e.Load(none, 90, 10, 1000));
  EXPECT_TRUE(e.Particles().empty());
  ASSERT_TRUE(e.Load(files_, 90, 10, 1000));
  EXPECT_FALSE(e.Particles().empty());
  e.Release();
  EXPECT_FALSE(e.active_);
  EXPECT_TRUE(e.Particles().empty());
  // No texture entry may outlive the release, neither from the good load nor from the failed one.
  EXPECT_EQ(pool_.GetEntryCount(), 0);
}

}  // namespace
}  // namespace scripttest
