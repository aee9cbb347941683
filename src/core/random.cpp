/*
 * Expands a seed into 624 words of state and hands them out one by one, scrambled; once they are
 * used up, GenRand rebuilds the whole block. Equal seeds give equal sequences.
 */
#include "core/random.h"

#include "platform/kernel/kernel.h"

namespace LumoGameSDK4th::Base::Math {

namespace {
constexpr int kM = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;
}  // namespace

CRandom::CRandom() { SetSeed(timeGetTime()); }

void CRandom::SetSeed(std::uint32_t seed) {
  std::uint32_t x = seed;
  for (int i = 0; i < kN; ++i) {
    state_[i] = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    // Each word joins the high halves of two successive generator steps.
    state_[i] |= (x & 0xFFFF0000u) >> 16;
    x = 69069u * x + 1u;
  }
  // Marks the block as used up, so the first draw rebuilds it.
  index_ = kN;
}

std::uint32_t CRandom::GenRand() {
  if (index_ >= kN) {
    for (int k = 0; k < kN; ++k) {
      std::uint32_t y = (state_[k] & kUpperMask) | (state_[(k + 1) % kN] & kLowerMask);
      // Works in place: from k = 227 on, (k + 397) % 624 wraps to words already rebuilt in this
      // pass.
      state_[k] = state_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
    }
    index_ = 0;
  }
  std::uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

std::uint32_t CRandom::GetRandom(std::uint32_t n) { return n == 0 ? 0 : GenRand() % n; }

}  // namespace LumoGameSDK4th::Base::Math
