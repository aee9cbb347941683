// Bitmap files written by the tests themselves: the headers of the platform layer, rows
// bottom-up and padded, with knobs for the malformed variants the reader must refuse.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

struct BmpLayout {
  int width = 4;
  int height = 3;
  int bits = 24;        // 8, 24 or 32 (or anything else to make a refused file)
  DWORD header_size = 40;
  DWORD compression = 0;
  DWORD off_bits = 54;
  int extra_after_header = 0;  // bytes between the 40-byte header and the palette or pixels
  int palette_entries = 256;   // 8-bit files
  WORD type = 0x4D42;
};

// The picture's pixel (x, y), y counted from the top: blue, green, red, top byte. Pure
// green never appears (it is the default colour key).
inline void FixtureColor(int x, int y, BYTE out[4]) {
  out[0] = static_cast<BYTE>(17 * x + 3 * y + 1);
  out[1] = static_cast<BYTE>(40 * y + 7 * x + 2);
  out[2] = static_cast<BYTE>(200 - 9 * x - 11 * y);
  out[3] = static_cast<BYTE>(x * 31 + y);
}

// 8-bit files index (x + 2 y) mod 7 into a palette whose entry i is (10 i, 20 i, 30 i).
inline BYTE FixtureIndex(int x, int y) { return static_cast<BYTE>((x + 2 * y) % 7); }

inline int64_t FixturePitch(int bits, int width) { return ((int64_t{width} * bits / 8) + 3) & ~int64_t{3}; }

inline std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
  // Headers that declare a huge picture get no pixel data at all.
  const int64_t pitch = FixturePitch(s.bits == 8 ? 8 : s.bits, s.width);
  const int64_t rows = s.height < 0 ? -int64_t{s.height} : s.height;
  const bool write_pixels = pitch > 0 && pitch <= (1 << 20) && rows <= (1 << 20) && pitch * rows <= (1 << 20);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = s.type;
  fh.bfOffBits = s.off_bits;
  ih.biSize = s.header_size;
  ih.biWidth = s.width;
  ih.biHeight = s.height;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(s.bits);
  ih.biCompression = s.compression;
  std::vector<uint8_t> out(sizeof(fh) + sizeof(ih) + s.extra_after_header);
  std::memcpy(out.data(), &fh, sizeof(fh));
  std::memcpy(out.data() + sizeof(fh), &ih, sizeof(ih));
  for (int i = 0; i < s.palette_entries && s.bits == 8; ++i) {
    const uint8_t e[4] = {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(20 * i),
                          static_cast<uint8_t>(30 * i), 0};
    out.insert(out.end(), e, e + 4);
  }
  for (int64_t r = 0; write_pixels && r < rows; ++r) {
    const int y = static_cast<int>(rows - 1 - r);  // stored bottom-up
    std::vector<uint8_t> row(static_cast<size_t>(pitch), 0);
    for (int x = 0; x < s.width; ++x) {
      BYTE c[4];
      FixtureColor(x, y, c);
      if (s.bits == 8) row[x] = FixtureIndex(x, y);
      if (s.bits == 24) std::memcpy(&row[3 * x], c, 3);
      if (s.bits == 32) std::memcpy(&row[4 * x], c, 4);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  const DWORD size = static_cast<DWORD>(out.size());
  std::memcpy(out.data() + 2, &size, 4);
  return out;
}

// The ".alp" plane of a w x h fixture: rows top-down, byte (x, y) = 13 x + 50 y.
inline std::vector<uint8_t> MakeAlp(int width, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[y * width + x] = static_cast<uint8_t>(13 * x + 50 * y);
  return out;
}
