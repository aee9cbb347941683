// The processor's features, vendor and brand, read once with cpuid.
#pragma once

#include <cstdint>
#include <string>

namespace LumoGameSDK4th::Base::Auxiliary {

class CCPUID {
 public:
  enum Feature : std::uint32_t { kMMX = 0x01, kSSE = 0x02, kSSE2 = 0x04, k3DNow = 0x08, k3DNowExt = 0x10 };

  CCPUID();
  virtual ~CCPUID() = default;
  static CCPUID* GetInstance();

  std::uint32_t GetFlags() const { return flags_; }
  bool Has(Feature f) const { return (flags_ & f) != 0; }
  const std::string& GetVendor() const { return vendor_; }
  const std::string& GetBrand() const { return brand_; }
  // An estimate of the clock in MHz: the time-stamp counter across Sleep(100).
  static std::int64_t MeasureClockMHz();

 private:
  std::uint32_t flags_ = 0;
  std::string vendor_;
  std::string brand_;
};

}  // namespace LumoGameSDK4th::Base::Auxiliary
