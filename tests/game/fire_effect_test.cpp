// The fire emitters and lines on a seeded generator, without pictures (nothing is drawn, every
// timing runs).
#include "game/fire_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

FireEmitterInfo FirePageTemplate(int capacity = 30) {
  FireEmitterInfo t;
  t.picture = "effect\\_missing.bmp";
  t.capacity = capacity;
  t.xRange = 10;
  t.yRange = 8;
  t.fadeRange = 0.1f;
  t.vxRange = 0.5f;
  t.vyRange = 0.5f;
  t.fadeBase = -10.0f;
  t.vyBase = -1.5f;
  t.scale = 1;
  t.interval = 3;
  t.perBurst = 1;
  return t;
}

int FireAliveCount(const FireEmitter& e) {
  int n = 0;
  for (int i = 0; i < e.GetCapacity(); ++i) n += e.GetParticle(i).alive ? 1 : 0;
  return n;
}

TEST(FireEmitterTest, SpawnsEveryThirdFrameOfItsOwnCounterOnlyWhileEmitting) {
  FireEmitter e;
  ASSERT_TRUE(e.Init(FirePageTemplate()));
  e.SetSeed(7);
  e.Update();  // not emitting: the counter stands
  EXPECT_EQ(e.GetFrameCounter(), 0);
  EXPECT_EQ(FireAliveCount(e), 0);
  e.SetEmitting(true);
  std::vector<int> alive;
  for (int f = 0; f < 7; ++f) {
    e.Update();
    alive.push_back(FireAliveCount(e));
  }
  // Frames 0, 3 and 6 of its counter spawn one each.
  EXPECT_EQ(alive, (std::vector<int>{1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(e.GetFrameCounter(), 7);
}

TEST(FireEmitterTest, FullPoolSkipsTheBurstButTheCounterAdvances) {
  FireEmitterInfo info = FirePageTemplate(2);
  info.interval = 1;
  info.fadeBase = -1.0f;
  info.fadeRange = 0;
  FireEmitter e;
  e.Init(info);
  e.SetEmitting(true);
  for (int f = 0; f < 5; ++f) e.Update();
  EXPECT_EQ(FireAliveCount(e), 2);
  EXPECT_EQ(e.GetFrameCounter(), 5);
  // The first two (born on frames 0 and 1) were moved 5 and 4 times.
  EXPECT_FLOAT_EQ(e.GetParticle(0).alpha, 250.0f);
  EXPECT_FLOAT_EQ(e.GetParticle(1).alpha, 251.0f);
}

// fade -10.0 +- 0.1: 26 moves, the last one drawn with scale 0, then freed in the 27th update.
TEST(FireEmitterTest, PageParticleIsMovedTwentySixTimes) {
  for (std::uint32_t seed : {1u, 2u, 3u, 99u, 12345u, 4000000000u}) {
    FireEmitterInfo info = FirePageTemplate(1);
    info.interval = 1000;
    FireEmitter e;
    e.Init(info);
    e.SetSeed(seed);
    e.SetEmitting(true);
    int moves = 0;
    float fade = 0;
    for (int f = 0; f < 40; ++f) {
      e.Update();
      if (!e.GetParticle(0).alive) break;
      fade = e.GetParticle(0).fade;
      ++moves;
      if (moves == 26) {
        EXPECT_EQ(e.GetParticle(0).scale, 0.0f) << seed;
      }
      if (moves == 25) {
        EXPECT_GT(e.GetParticle(0).scale, 0.0f) << seed;
      }
    }
    EXPECT_EQ(moves, 26) << seed;
    EXPECT_GE(fade, -10.1f) << seed;
    EXPECT_LT(fade, -9.9f) << seed;
  }
}

TEST(FireEmitterTest, SpawnBoxAndRandomSpreadStayInRange) {
  FireEmitter e;
  e.Init(FirePageTemplate());
  e.SetSeed(3);
  for (int i = 0; i < 200; ++i) {
    const float v = e.RandomSpread(-0.5f);
    EXPECT_GE(v, -0.5f);
    EXPECT_LT(v, 0.5f);
    const float thousandths = (v + 0.5f) * 1000.0f;
    EXPECT_NEAR(thousandths, std::round(thousandths), 0.01f);
  }
  EXPECT_EQ(e.RandomSpread(0.0f), 0.0f);
  EXPECT_EQ(e.RandomSpread(0.0004f), -0.0004f);  // m = 0
}

// The emitter indices switched on (or off) on each update, in order.
std::vector<int> FireOrderOfChange(FireEffect& fire, bool on, int updates) {
  std::vector<int> order;
  std::vector<bool> was(static_cast<size_t>(fire.GetCount()));
  for (int i = 0; i < fire.GetCount(); ++i) was[static_cast<size_t>(i)] = fire.GetEmitter(i)->IsEmitting();
  for (int u = 0; u < updates; ++u) {
    fire.Update();
    for (int i = 0; i < fire.GetCount(); ++i) {
      const bool now = fire.GetEmitter(i)->IsEmitting();
      if (now != was[static_cast<size_t>(i)] && now == on) order.push_back(i);
      was[static_cast<size_t>(i)] = now;
    }
  }
  return order;
}

FireEffectInfo FireLine(int count, int duration) {
  return FireEffectInfo{100, 200, 290, 200, count, duration, 0, 1.0f, "effect\\_missing.bmp"};
}

TEST(FireEffectTest, StartOrdersLightTheEmittersInTurn) {
  struct Case {
    int kind;
    std::vector<int> first;
  };
  const Case cases[] = {{2, {0, 1, 2, 3, 4, 5}},
                        {3, {19, 18, 17, 16, 15, 14}},
                        {4, {10, 9, 11, 8, 12, 7}},
                        {5, {0, 19, 1, 18, 2, 17}}};
  for (const Case& c : cases) {
    FireEffect fire;
    ASSERT_TRUE(fire.Create(FireLine(20, 40), FirePageTemplate()));  // step 2
    ASSERT_TRUE(fire.Start(c.kind));
    // One emitter every second frame: after 11 updates six are lit.
    const std::vector<int> order = FireOrderOfChange(fire, true, 11);
    EXPECT_EQ(order, c.first) << c.kind;
    EXPECT_FALSE(fire.IsAllEmitting());
    FireOrderOfChange(fire, true, 40);
    EXPECT_TRUE(fire.IsAllEmitting()) << c.kind;
  }
  // Whole sequences of the two interleaved orders.
  FireEffect middle;
  middle.Create(FireLine(20, 20), FirePageTemplate());
  middle.Start(4);
  EXPECT_EQ(FireOrderOfChange(middle, true, 20),
            (std::vector<int>{10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 1, 19, 0}));
  FireEffect ends;
  ends.Create(FireLine(20, 20), FirePageTemplate());
  ends.Start(5);
  EXPECT_EQ(FireOrderOfChange(ends, true, 20),
            (std::vector<int>{0, 19, 1, 18, 2, 17, 3, 16, 4, 15, 5, 14, 6, 13, 7, 12, 8, 11, 9, 10}));
  // Kind 1 lights all in the first update; a second Start while active changes nothing.
  FireEffect all;
  all.Create(FireLine(20, 20), FirePageTemplate());
  all.Start(1);
  all.Start(3);
  all.Update();
  EXPECT_TRUE(all.IsAllEmitting());
  EXPECT_EQ(all.GetMode(), 1);
}

TEST(FireEffectTest, StopOrdersSwitchOffThenGoInactiveWhenTheLastParticleIsGone) {
  struct Case {
    int kind;
    std::vector<int> first;
  };
  const Case cases[] = {{6, {0, 1, 2, 3}}, {7, {0, 1, 2, 3}}, {8, {3, 2, 1, 0}}, {9, {2, 1, 3, 0}}};
  for (const Case& c : cases) {
    FireEffect fire;
    fire.Create(FireLine(4, 4), FirePageTemplate());
    fire.SetSeed(11);
    EXPECT_FALSE(fire.Stop(c.kind));  // not active yet
    fire.Start(1);
    for (int i = 0; i < 10; ++i) fire.Update();
    ASSERT_TRUE(fire.Stop(c.kind));
    EXPECT_EQ(FireOrderOfChange(fire, false, 4), c.first) << c.kind;
    // The last particles fade out (at most 26 moves), then the line is inactive.
    int frames = 0;
    while (fire.IsActive() && frames < 100) {
      fire.Update();
      ++frames;
    }
    EXPECT_FALSE(fire.IsActive()) << c.kind;
    EXPECT_EQ(fire.GetMode(), 0);
    EXPECT_LE(frames, 28) << c.kind;
    bool any = false;
    for (int i = 0; i < 4; ++i) any = any || fire.GetEmitter(i)->IsAnyAlive();
    EXPECT_FALSE(any);
    EXPECT_FALSE(fire.Update());
  }
}

TEST(FireEffectTest, CreatePlacesScaledEmittersAndRefusesAnEmptyLine) {
  FireEffect fire;
  EXPECT_FALSE(fire.Start(1));  // no emitters
  EXPECT_FALSE(fire.Update());
  FireEffectInfo line = FireLine(0, 10);
  EXPECT_FALSE(fire.Create(line, FirePageTemplate()));
  EXPECT_FALSE(fire.Start(1));
  line.count = -3;
  EXPECT_FALSE(fire.Create(line, FirePageTemplate()));
  // One emitter sits at the first end point.
  line = FireLine(1, 10);
  line.scale = 0.625f;
  ASSERT_TRUE(fire.Create(line, FirePageTemplate()));
  EXPECT_FLOAT_EQ(fire.GetEmitter(0)->GetLeftX(), 100 * 0.625f);  // no picture: half width 0
  EXPECT_EQ(fire.GetLine().step, 10);
  // Four along the line, at the line's scale.
  line = FireLine(4, 10);
  line.scale = 0.5f;
  ASSERT_TRUE(fire.Create(line, FirePageTemplate()));
  EXPECT_EQ(fire.GetLine().step, 2);
  EXPECT_FLOAT_EQ(fire.GetEmitter(0)->GetLeftX(), 50.0f);
  EXPECT_FLOAT_EQ(fire.GetEmitter(1)->GetLeftX(), 50.0f + 95.0f / 3.0f);
  EXPECT_FLOAT_EQ(fire.GetEmitter(3)->GetLeftX(), 145.0f);
  fire.Release();
  EXPECT_EQ(fire.GetCount(), 0);
  EXPECT_FALSE(fire.Start(1));
}

}  // namespace
