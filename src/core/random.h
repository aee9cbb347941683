// The Mersenne Twister generator (MT19937) with the seeding of its 1998 reference code.
#pragma once

#include <cstdint>

namespace LumoGameSDK4th::Base::Math {

class CRandom {
 public:
  // Seeded from the multimedia clock.
  CRandom();
  explicit CRandom(std::uint32_t seed) { SetSeed(seed); }
  virtual ~CRandom() = default;

  void SetSeed(std::uint32_t seed);
  std::uint32_t GenRand();
  // GenRand modulo n; 0 without drawing for n = 0.
  std::uint32_t GetRandom(std::uint32_t n);

 private:
  static constexpr int kN = 624;
  std::uint32_t state_[kN];
  int index_ = kN;
};

}  // namespace LumoGameSDK4th::Base::Math
