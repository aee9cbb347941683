// Slow reference model of the pixel formats, written from the format layouts as data (field
// positions and widths), independent of the templates it checks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace gfx2d_oracle {

struct Field {
  int shift;
  int bits;  // 0: absent
};

struct FormatDesc {
  D3DFORMAT format;
  int bytes;
  Field r, g, b, a;
  uint32_t fill;  // unused bits a conversion sets (X4R4G4B4's top nibble)
};

inline const std::vector<FormatDesc>& Formats() {
  static const std::vector<FormatDesc> formats = {
      {D3DFMT_R8G8B8, 3, {16, 8}, {8, 8}, {0, 8}, {0, 0}, 0},
      {D3DFMT_A8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}, 0},
      {D3DFMT_X8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {0, 0}, 0},
      {D3DFMT_R5G6B5, 2, {11, 5}, {5, 6}, {0, 5}, {0, 0}, 0},
      {D3DFMT_X1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {0, 0}, 0},
      {D3DFMT_A1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}, 0},
      {D3DFMT_A4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}, 0},
      {D3DFMT_R3G3B2, 1, {5, 3}, {2, 3}, {0, 2}, {0, 0}, 0},
      {D3DFMT_A8R3G3B2, 2, {5, 3}, {2, 3}, {0, 2}, {8, 8}, 0},
      {D3DFMT_X4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {0, 0}, 0xF000},
  };
  return formats;
}

// A linear search is enough for ten entries. A format that isn't in the table falls back to the
// first entry, R8G8B8, without any error, so pass listed formats only.
inline const FormatDesc& Desc(D3DFORMAT f) {
  for (const auto& d : Formats()) {
    if (d.format == f) return d;
  }
  return Formats()[0];
}

struct Color {
  int a, r, g, b;
  bool operator==(const Color&) const = default;
  uint32_t Argb() const {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  }
  static Color FromArgb(uint32_t c) {
    return {int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
  }
};

// An absent field has width 0, which makes the mask 0 and the result 0 whatever the pixel holds.
inline int GetField(uint32_t p, Field f) { return int((p >> f.shift) & ((1u << f.bits) - 1)); }

// Fields are widened by a left shift with zeros in the low bits, not by repeating the high bits. A
// full 5-bit field, 31, becomes 0xF8, and a full 6-bit field, 63, becomes 0xFC.
inline Color Unpack(D3DFORMAT fmt, uint32_t p) {
  const FormatDesc& d = Desc(fmt);
  Color c;
  c.r = GetField(p, d.r) << (8 - d.r.bits);
  c.g = GetField(p, d.g) << (8 - d.g.bits);
  c.b = GetField(p, d.b) << (8 - d.b.bits);
  const int av = d.a.bits ? GetField(p, d.a) : 0;
  switch (d.a.bits) {
    case 0: c.a = 255; break;
    case 1: c.a = av ? 255 : 0; break;
    // Nonzero 4-bit alpha fills its low nibble with ones, so 8 gives 143 and 15 gives 255, while 0
    // stays fully transparent.
    case 4: c.a = av ? av * 16 + 15 : 0; break;
    default: c.a = av; break;
  }
  return c;
}

// Channels lose their low bits without rounding: 0x80C0A060 packed as A4R4G4B4 is 0x8CA6.
inline uint32_t Pack(D3DFORMAT fmt, Color c) {
  const FormatDesc& d = Desc(fmt);
  uint32_t p = d.fill;
  p |= uint32_t(c.r >> (8 - d.r.bits)) << d.r.shift;
  p |= uint32_t(c.g >> (8 - d.g.bits)) << d.g.shift;
  p |= uint32_t(c.b >> (8 - d.b.bits)) << d.b.shift;
  if (d.a.bits == 1) {
    // One-bit alpha is set by any nonzero value, so alpha 1 already counts as opaque; a plain
    // shift would drop everything below 128.
    p |= uint32_t(c.a != 0) << d.a.shift;
  } else if (d.a.bits) {
    p |= uint32_t(c.a >> (8 - d.a.bits)) << d.a.shift;
  }
  return p;
}

inline bool HasAlpha(D3DFORMAT f) { return Desc(f).a.bits != 0; }

// The pixel with its alpha field set from an 8-bit alpha.
inline uint32_t SetAlpha(D3DFORMAT fmt, uint32_t p, int alpha) {
  const FormatDesc& d = Desc(fmt);
  if (!d.a.bits) return p;
  const uint32_t mask = ((1u << d.a.bits) - 1) << d.a.shift;
  const uint32_t v = d.a.bits == 1 ? (alpha != 0) : uint32_t(alpha >> (8 - d.a.bits));
  return (p & ~mask) | (v << d.a.shift);
}

// Bytes are assembled lowest first, and only as many as the format has, so a 3-byte pixel at the
// end of a buffer is not overread.
inline uint32_t ReadRaw(D3DFORMAT fmt, const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < Desc(fmt).bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
inline void WriteRaw(D3DFORMAT fmt, uint8_t* p, uint32_t v) {
  for (int i = 0; i < Desc(fmt).bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The division truncates: 128 * 128 / 255 is 64.
inline int Product(int a, int x) { return a * x / 255; }

}  // namespace gfx2d_oracle
