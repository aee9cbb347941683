// The RIFF/WAVE layout the WAVE reader accepts, shared with our fixture writer so the two
// cannot drift apart. Reading is positional: "RIFF" at 0, the 16-byte body of a "fmt "
// chunk at 20, and the "data" tag searched in 4-byte steps from 36 (the canonical 44-byte
// header has it at 36). All integers are little-endian.
#pragma once

#include <cstdint>

namespace LumoGameSDK4th::Base::Sound::wave {

inline constexpr uint32_t kRiffTagOffset = 0;
inline constexpr uint32_t kFormatBodyOffset = 20;
inline constexpr uint32_t kFormatBodySize = 16;
inline constexpr uint32_t kDataSearchStart = 36;
inline constexpr uint32_t kCanonicalHeaderSize = 44;
inline constexpr char kRiffTag[4] = {'R', 'I', 'F', 'F'};
inline constexpr char kWaveTag[4] = {'W', 'A', 'V', 'E'};
inline constexpr char kFormatTag[4] = {'f', 'm', 't', ' '};
inline constexpr char kDataTag[4] = {'d', 'a', 't', 'a'};

}  // namespace LumoGameSDK4th::Base::Sound::wave
