// Texel formats of the software device: sizes, reading a texel as 8-bit channels (fields
// expanded by bit replication, alpha-less formats read opaque) and writing 8-bit channels
// back (fields truncated, unused bits filled as the pixel layer fills them).
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/d3d8/d3d8.h"

namespace platform::d3d8 {

// Bytes a texel of a colour format, 0 for formats the device cannot store.
inline int FormatBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
      return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
      return 1;
    default:
      return 0;
  }
}

inline bool IsDepthFormat(D3DFORMAT format) {
  return format == 70 || format == 71 || format == 73 || format == 75 || format == 77 || format == 79 || format == 80;
}

// Bytes a texel of a depth format, 0 for any other format.
inline int DepthFormatBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
    case D3DFMT_D15S1:
      return 2;
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
      return 4;
    default:
      return 0;
  }
}

// Bits of the depth field of a depth format; the stencil bits lie below it.
inline int DepthFormatDepthBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16: return 16;
    case D3DFMT_D32: return 32;
    default: return DepthFormatBytes(format) == 4 ? 24 : 0;
  }
}

inline std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
inline std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }
inline std::uint32_t Expand4(std::uint32_t v) { return v * 17; }
inline std::uint32_t Expand3(std::uint32_t v) { return (v << 5) | (v << 2) | (v >> 1); }
inline std::uint32_t Expand2(std::uint32_t v) { return v * 85; }

inline std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// One texel as 0xAARRGGBB.
inline std::uint32_t ReadTexel(D3DFORMAT format, const std::uint8_t* p) {
  switch (format) {
    case D3DFMT_A8R8G8B8: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case D3DFMT_X8R8G8B8: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v | 0xFF000000u;
    }
    case D3DFMT_R8G8B8:
      return Argb(255, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5: {
      std::uint32_t v = p[0] | (p[1] << 8);
      return Argb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      std::uint32_t v = p[0] | (p[1] << 8);
      std::uint32_t a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
      return Argb(a, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      std::uint32_t v = p[0] | (p[1] << 8);
      std::uint32_t a = format == D3DFMT_X4R4G4B4 ? 255 : Expand4(v >> 12);
      return Argb(a, Expand4((v >> 8) & 15), Expand4((v >> 4) & 15), Expand4(v & 15));
    }
    case D3DFMT_R3G3B2:
      return Argb(255, Expand3(p[0] >> 5), Expand3((p[0] >> 2) & 7), Expand2(p[0] & 3));
    case D3DFMT_A8R3G3B2:
      return Argb(p[1], Expand3(p[0] >> 5), Expand3((p[0] >> 2) & 7), Expand2(p[0] & 3));
    case D3DFMT_A8:
      return Argb(p[0], 0, 0, 0);
    default:
      return 0;
  }
}

// Writes 0xAARRGGBB into a texel of the format.
inline void WriteTexel(D3DFORMAT format, std::uint8_t* p, std::uint32_t argb) {
  std::uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  std::uint32_t v = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8:
      std::memcpy(p, &argb, 4);
      return;
    case D3DFMT_X8R8G8B8:
      argb &= 0x00FFFFFFu;
      std::memcpy(p, &argb, 4);
      return;
    case D3DFMT_R8G8B8:
      p[0] = static_cast<std::uint8_t>(b);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(r);
      return;
    case D3DFMT_R5G6B5:
      v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      break;
    case D3DFMT_X1R5G5B5:
      v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      break;
    case D3DFMT_A1R5G5B5:
      v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) | (a ? 0x8000u : 0u);
      break;
    case D3DFMT_A4R4G4B4:
      v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
      break;
    case D3DFMT_X4R4G4B4:
      v = 0xF000u | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
      break;
    case D3DFMT_R3G3B2:
      p[0] = static_cast<std::uint8_t>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
      return;
    case D3DFMT_A8R3G3B2:
      v = (a << 8) | (r & 0xE0) | ((g >> 5) << 2) | (b >> 6);
      break;
    case D3DFMT_A8:
      p[0] = static_cast<std::uint8_t>(a);
      return;
    default:
      return;
  }
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// An interpolated channel value rounded half away from zero and held to 0..255: what
// clamp(lround(v), 0, 255) gives for every finite v (NaN gives 0), without the library call.
inline std::uint32_t ChannelOf(double v) {
  if (!(v >= 0.5)) return 0;
  if (v >= 255.0) return 255;
  const auto whole = static_cast<std::uint32_t>(v);  // floor: v is positive here
  return whole + (v - static_cast<double>(whole) >= 0.5 ? 1u : 0u);
}

}  // namespace platform::d3d8
