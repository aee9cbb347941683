/*
 * Reseeds the caller's generator from the clock, draws one number and reduces it to an index into
 * one of two fixed tables of picture names.
 */
#include "game/random_background.h"

#include <iterator>

#include "core/debug_print.h"
#include "platform/kernel/kernel.h"

namespace {

// The pick takes its range from the table's size, so names can be added or removed without
// touching the code below.
constexpr const char* kBackgroundNames[] = {
    "bg\\bg_000_000_000.bmp", "bg\\bg_000_001_000.bmp", "bg\\bg_000_002_000.bmp", "bg\\bg_000_003_000.bmp",
    "bg\\bg_000_004_000.bmp", "bg\\bg_000_005_000.bmp", "bg\\bg_000_006_000.bmp", "bg\\bg_000_008_000.bmp",
    "bg\\bg_000_009_000.bmp", "bg\\bg_000_017_000.bmp", "bg\\bg_000_018_000.bmp", "bg\\bg_000_020_000.bmp",
    "bg\\bg_000_022_000.bmp", "bg\\bg_000_023_000.bmp", "bg\\bg_000_025_000.bmp",
};
constexpr const char* kFilterNames[] = {
    "obj\\d002_000.bmp", "obj\\d002_001.bmp", "obj\\d002_002.bmp", "obj\\d002_003.bmp", "obj\\d002_004.bmp",
};

}  // namespace

std::string PickRandomBackground(LumoGameSDK4th::Base::Math::CRandom& random, int kind) {
  // Checked before reseeding, so an unknown kind leaves the caller's generator untouched.
  if (kind != kRandomBackground && kind != kRandomFilter) return std::string();
  random.SetSeed(static_cast<std::uint32_t>(timeGetTime()));
  const std::uint32_t n = random.GenRand();
  if (kind == kRandomBackground) {
    // The remainder keeps the index in range: with 15 names, n = 32 gives index 2.
    const char* name = kBackgroundNames[n % std::size(kBackgroundNames)];
    LumoGameSDK4th::Base::Auxiliary::DebugTrace("ランダムBg：%s", name);
    return name;
  }
  const char* name = kFilterNames[n % std::size(kFilterNames)];
  LumoGameSDK4th::Base::Auxiliary::DebugTrace("ランダムFilter：%s", name);
  return name;
}
