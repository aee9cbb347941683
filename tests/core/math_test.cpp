/*
 * Checks counters that interpolate between two values, a random generator compared with the
 * standard engine, and a fixed-point sine table. The counter tests set a range and a count, move
 * the step and read the value back. The generator tests compare draws in step, so one draw too
 * many shows up as a mismatch. The last test reads the C library's global random state and must be
 * the first to draw from it.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "core/counter.h"
#include "core/random.h"
#include "core/sin_table.h"

using namespace LumoGameSDK4th::Base::Math;

namespace {
// The value is stored before the end test, so the last one is included and a count of 10 gives 11
// values. IsEnd is the only way out of the loop.
std::vector<int> Walk(ICounter& c) {
  std::vector<int> values;
  for (c.SetStep(0);; c.Next()) {
    values.push_back(c.GetValue());
    if (c.IsEnd()) break;
  }
  return values;
}
}  // namespace

TEST(Counter, LinearTruncatesTowardZeroAndIgnoresTheSignOfCount) {
  CLinearCounter c;
  c.Set(0, 255, 10);
  EXPECT_EQ(Walk(c), (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255}));
  c.Set(255, 0, 10);
  // Step 1 moves by -25.5, which truncates to -25 and gives 230; rounding down would give 229.
  EXPECT_EQ(Walk(c)[1], 230);
  EXPECT_EQ(Walk(c)[2], 204);
  c.Set(0, 255, -10);
  EXPECT_EQ(c.GetCount(), 10);
  EXPECT_EQ(Walk(c), (std::vector<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255}));
  c.Set(7, 9, 0);  // count 0 behaves as 1
  EXPECT_EQ(Walk(c), (std::vector<int>{7, 9}));
}

TEST(Counter, StepsAreClampedAndTheEndsStay) {
  CLinearCounter c;
  c.Set(0, 100, 10);
  c.SetStep(-3);
  EXPECT_EQ(c.GetStep(), 3);
  c.SetStep(15);
  EXPECT_EQ(c.GetStep(), 10);
  EXPECT_TRUE(c.IsEnd());
  c.Next();
  EXPECT_EQ(c.GetStep(), 10);
  EXPECT_EQ(c.GetValue(), 100);
  c.SetStep(0);
  c.Prev();
  EXPECT_TRUE(c.IsStart());
  EXPECT_EQ(c.GetValue(), 0);
  c.Next();
  c.Prev();
  EXPECT_EQ(c.GetValue(), 0);
  EXPECT_EQ(c.GetFrom(), 0);
  EXPECT_EQ(c.GetTo(), 100);
}

TEST(Counter, CurvesAndTheirReversedForms) {
  struct Case {
    const char* name;
    ICounter* counter;
    int count;
    int step;
    int value;
  };
  CQuadraticCounter q;
  CLogCounter l;
  CSinCounter s;
  // A negative count mirrors the curve: quadratic step 1 of 10 gives 100 x 0.01 = 1, mirrored 100
  // x (1 - 0.81) = 19. Count 0 acts as 1, so its step 1 is already the end.
  Case cases[] = {
      {"quadratic", &q, 10, 1, 1},   {"quadratic", &q, 10, 9, 81},   {"quadratic", &q, -10, 1, 19},
      {"quadratic", &q, -10, 9, 99}, {"sine", &s, 10, 1, 15},        {"sine", &s, 10, 5, 70},
      {"sine", &s, -10, 5, 29},      {"log", &l, 10, 1, 28},         {"log", &l, -10, 9, 71},
      {"quadratic", &q, 0, 1, 100},
  };
  for (const Case& c : cases) {
    c.counter->Set(0, 100, c.count);
    c.counter->SetStep(c.step);
    EXPECT_EQ(c.counter->GetValue(), c.value) << c.name << " count " << c.count << " step " << c.step;
    c.counter->SetStep(0);
    EXPECT_EQ(c.counter->GetValue(), 0) << c.name;
    c.counter->SetStep(1000);
    EXPECT_EQ(c.counter->GetValue(), 100) << c.name;
  }
}

TEST(Random, MatchesTheReferenceGeneratorForTheSameState) {
  // The reference generator's state after the 1998 seeding, fed to the standard engine.
  const std::uint32_t seed = 4357;
  std::ostringstream state;
  std::uint32_t x = seed;
  for (int i = 0; i < 624; ++i) {
    // Each state word takes its high half from one step of the linear generator and its low half
    // from the next, so x advances twice per word.
    std::uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= (x & 0xFFFF0000u) >> 16;
    x = 69069u * x + 1u;
    state << word << ' ';
  }
  // The position that libstdc++ reads after the words; 624 marks them all as used, so the first
  // draw generates a new block.
  state << 624;
  std::mt19937 reference;
  std::istringstream in(state.str());
  in >> reference;
  ASSERT_FALSE(in.fail());
  CRandom random(seed);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(random.GenRand(), reference()) << i;
  // Reseeding replays the sequence.
  CRandom again(1);
  again.SetSeed(seed);
  CRandom fresh(seed);
  EXPECT_EQ(again.GenRand(), fresh.GenRand());
}

TEST(Random, GetRandomOfZeroDrawsNothing) {
  CRandom a(99), b(99);
  EXPECT_EQ(a.GetRandom(0), 0u);
  // b has drawn nothing yet, so a hidden draw by GetRandom(0) would put a one ahead.
  EXPECT_EQ(a.GenRand(), b.GenRand());
  EXPECT_EQ(a.GetRandom(10), b.GenRand() % 10);
}

TEST(SinTable, QuarterPointsAndCosine) {
  EXPECT_EQ(CSinTable::Entry(0), 0);
  EXPECT_EQ(CSinTable::Entry(128), 65536);
  EXPECT_EQ(CSinTable::Entry(256), 0);
  EXPECT_EQ(CSinTable::Entry(384), -65536);
  EXPECT_EQ(CSinTable::Entry(512 + 128), 65536);
  EXPECT_FLOAT_EQ(SinTableCos(0), 1.0f);
  EXPECT_FLOAT_EQ(SinTableCos(256), -1.0f);
  EXPECT_FLOAT_EQ(SinTableSin(-128), -1.0f);
  EXPECT_EQ(CSinTable::Entry(1), 804);  // sin(2pi/512) x 65536 = 804.2
  // Any 32-bit angle wraps round the table, the largest too (particles draw random angles).
  EXPECT_FLOAT_EQ(SinTableCos(0x7FFFFFFF), SinTableCos(-1));
}

TEST(SinTable, RuntimeGeneratorStartsFromTheFixedSeed) {
  // Nothing in this program draws before main: the first draw follows srand(58931).
  int first = std::rand();
  std::srand(58931);
  EXPECT_EQ(first, std::rand());
}
