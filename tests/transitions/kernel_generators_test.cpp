// The generators of the random loops as the chain reaches them: one per family and format pair,
// built by the first call that gets past clipping and seeded from the millisecond clock at that
// moment, carried on from call to call. Each test uses pairs that no other test here touches,
// since a generator once built lasts for the process.
#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "platform/kernel/kernel.h"
#include "transitions/kernels/transition_kernels.h"

namespace transitions_test {
namespace {

using BlitFn = bool (*)(ISurface*, ISurface*, int, int, int);

struct Family {
  Loop loop;
  BlitFn blit;
};
const Family kFamilies[] = {{Loop::kBlocks, &Bit3Blit},
                            {Loop::kRows, &ZyamiZyami1Blit},
                            {Loop::kColumns, &ZyamiZyami2Blit}};

// Checks one call of the chain against the model drawing from model.
template <class Random>
void ExpectCall(const Family& f, Random& model, MemorySurface& src, MemorySurface& dest,
                int level, const std::string& what) {
  SIZE ds{}, ss{};
  dest.GetSize(&ds);
  src.GetSize(&ss);
  MemorySurface want(dest.GetFormat(), ds.cx, ds.cy);
  CopyInto(want, dest);
  ApplyTakes(want, src, ModelTakes(f.loop, model, ds.cx, ds.cy, ss.cx, ss.cy,
                                   {level, 0, 0, RECT{0, 0, ss.cx, ss.cy}}));
  ASSERT_TRUE(f.blit(&src, &dest, level, 0, 0)) << what;
  ExpectSame(dest, want, what);
}

TEST(KernelGenerators, BuiltPastClippingFromTheClockAndCarriedOn) {
  std::mt19937 rng(3);
  DWORD clock = 40000;
  for (const Family& f : kFamilies) {
    const std::string name = LoopName(f.loop);
    MemorySurface src(D3DFMT_R3G3B2, 21, 14), dest(D3DFMT_A4R4G4B4, 21, 14);
    Randomize(src, rng);
    Randomize(dest, rng);
    // Refused and clipped-away calls at one time build nothing...
    platform::UseManualClock(clock);
    src.null_bits_ = true;
    EXPECT_FALSE(f.blit(&src, &dest, 500, 0, 0)) << name;
    src.null_bits_ = false;
    EXPECT_TRUE(f.blit(&src, &dest, 500, 21, 0)) << name;
    // ...so the first drawing call, later, seeds from its own time.
    platform::AdvanceManualClock(1234);
    Math::CRandom model(clock + 1234);
    ExpectCall(f, model, src, dest, 500, name + " first call");
    // The next calls go on from there, whatever the clock says now.
    platform::AdvanceManualClock(99);
    ExpectCall(f, model, src, dest, 500, name + " second call");
    ExpectCall(f, model, src, dest, 100, name + " third call");
    // Another pair has a generator of its own, built at its own first call.
    MemorySurface other(D3DFMT_R8G8B8, 21, 14);
    Randomize(other, rng);
    Math::CRandom otherModel(clock + 1234 + 99);
    ExpectCall(f, otherModel, src, other, 700, name + " other pair");
    ExpectCall(f, model, src, dest, 700, name + " first pair again");
    clock += 100000;
  }
  platform::UseRealClock();
}

}  // namespace
}  // namespace transitions_test
