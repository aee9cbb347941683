/*
 * Checks the row converters that take bottom-up bitmap rows to top-down surface rows, with an
 * optional colour key, alpha plane or write to alpha alone. The main test runs random pixels
 * through Convert for each pair of formats and compares each result with Oracle, which derives the
 * expected pixel from the single-pixel pack and unpack functions. The expected value may depend on
 * the destination's earlier content, so a snapshot is taken before each conversion. The remaining
 * tests pin row order, key matching and refused formats with literal values.
 */
#include "gfx2d/row_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

enum class Kind { kRows, kColorKey, kPlane, kToAlpha };

constexpr int kW = 3, kH = 2;

int Bytes(D3DFORMAT f) { return PixelFormatBytes(f); }

// Copies just the pixel's own bytes into a zeroed word, so on a little-endian machine the unused
// high bytes read as 0 and pixels of any size compare as numbers.
DWORD Read(D3DFORMAT f, const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, Bytes(f));
  return v;
}

// A pixel of format f with its alpha field replaced (formats without alpha unchanged).
DWORD WithAlpha(D3DFORMAT f, DWORD pixel, BYTE alpha) {
  if (!PixelFormatHasAlpha(f)) return pixel;
  // Four-byte buffers hold the widest pixel. The alpha is swapped in the expanded ARGB form and
  // then packed again, which lets the format's own rule reduce it to 1, 4 or 8 bits.
  BYTE tmp[4] = {};
  std::memcpy(tmp, &pixel, Bytes(f));
  const DWORD argb = (UnpackPixelAt(f, tmp) & 0x00FFFFFFu) | (DWORD{alpha} << 24);
  BYTE out[4] = {};
  PackPixelAt(f, out, argb);
  return Read(f, out);
}

// The destination pixel the rules give, from the source pixel, the plane byte (or -1) and
// the destination's previous pixel.
DWORD Oracle(Kind kind, D3DFORMAT dst, D3DFORMAT src, const BYTE* s, int plane, DWORD key,
             DWORD previous) {
  const DWORD argb = UnpackPixelAt(src, s);
  // The low byte of the expanded source pixel, its blue channel, becomes the alpha. The
  // destination keeps its colour, and a destination without alpha stays as it was.
  if (kind == Kind::kToAlpha) return WithAlpha(dst, previous, static_cast<BYTE>(argb));
  DWORD colour;
  // Equal formats keep the raw source bits. Unpacking and packing again could change bits that
  // carry no colour, such as the top byte of X8R8G8B8.
  if (dst == src) {
    colour = Read(src, s);
  } else {
    BYTE out[4] = {};
    PackPixelAt(dst, out, argb);
    colour = Read(dst, out);
  }
  if (kind == Kind::kRows) return colour;
  // Without a plane the pixel is opaque. The key test comes second so that a match overrides the
  // plane byte, and it compares 24 bits, leaving the key's top byte out.
  BYTE alpha = plane >= 0 ? static_cast<BYTE>(plane) : 255;
  if (kind == Kind::kColorKey && (argb & 0xFFFFFF) == (key & 0xFFFFFF)) alpha = 0;
  return WithAlpha(dst, colour, alpha);
}

// Gives the four converters one signature so the tests can loop over them. The plane and key
// arguments are dropped for the kinds that don't take them.
bool Convert(Kind kind, BYTE* d, int dp, D3DFORMAT df, const BYTE* s, int sp, D3DFORMAT sf,
         const BYTE* plane, int pp, DWORD key, int w, int h) {
  switch (kind) {
    case Kind::kRows: return ConvertDibRows(d, dp, df, s, sp, sf, w, h);
    case Kind::kColorKey: return ConvertDibRowsColorKey(d, dp, df, s, sp, sf, plane, pp, key, w, h);
    case Kind::kPlane: return ConvertDibRowsAlphaPlane(d, dp, df, s, sp, sf, plane, pp, w, h);
    case Kind::kToAlpha: return ConvertDibRowsToAlpha(d, dp, df, s, sp, sf, w, h);
  }
  return false;
}

TEST(RowConversion, EveryPairAndConversionFollowsTheRules) {
  // A fixed seed repeats the same pixels on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (Kind kind : {Kind::kRows, Kind::kColorKey, Kind::kPlane, Kind::kToAlpha}) {
    for (D3DFORMAT df : kPixelFormats) {
      for (D3DFORMAT sf : kPixelFormats) {
        for (bool with_plane : {false, true}) {
          // The three pitches follow different rules, so mixing them up shows. Three R8G8B8 pixels
          // take 9 bytes: the source pitch rounds up to 12, the destination pitch is 14, and the
          // plane pitch is 4.
          const int sp = (kW * Bytes(sf) + 3) & ~3, dp = kW * Bytes(df) + 5, pp = kW + 1;
          std::vector<BYTE> source(sp * kH), dest(dp * kH), before, plane(pp * kH);
          for (BYTE& b : source) b = static_cast<BYTE>(rng());
          for (BYTE& b : dest) b = static_cast<BYTE>(rng());
          for (BYTE& b : plane) b = static_cast<BYTE>(rng());
          plane[1] = 0;  // a transparent plane byte on the top row
          before = dest;
          // The key is the colour of the picture's top-left pixel (stored in the last row).
          const DWORD key = UnpackPixelAt(sf, source.data() + (kH - 1) * sp) | 0xFF000000u;
          ASSERT_TRUE(Convert(kind, dest.data(), dp, df, source.data(), sp, sf,
                          with_plane ? plane.data() : nullptr, pp, key, kW, kH));
          for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
              // Source rows are counted from the last stored one, while the plane and the
              // destination are read from the top.
              const BYTE* s = source.data() + (kH - 1 - y) * sp + x * Bytes(sf);
              const int p = with_plane ? plane[y * pp + x] : -1;
              // Taken from the snapshot because writing to alpha keeps the old colour, which the
              // converted buffer can no longer vouch for.
              const DWORD prev = Read(df, before.data() + y * dp + x * Bytes(df));
              ASSERT_EQ(Read(df, dest.data() + y * dp + x * Bytes(df)),
                        Oracle(kind, df, sf, s, p, key, prev))
                  << "kind " << static_cast<int>(kind) << " dst " << df << " src " << sf
                  << " plane " << with_plane << " at " << x << "," << y;
            }
            // Row padding is never written.
            ASSERT_EQ(std::memcmp(dest.data() + y * dp + kW * Bytes(df),
                                  before.data() + y * dp + kW * Bytes(df), dp - kW * Bytes(df)),
                      0);
          }
        }
      }
    }
  }
}

TEST(RowConversion, BottomUpRowsAndTopDownPlane) {
  // 2x2 R8G8B8, stored bottom-up: the first stored row is the picture's bottom row.
  const BYTE source[2][8] = {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}};
  const BYTE plane[4] = {10, 20, 30, 40};  // top row first
  DWORD dest[4] = {};
  ASSERT_TRUE(ConvertDibRowsAlphaPlane(reinterpret_cast<BYTE*>(dest), 8, D3DFMT_A8R8G8B8,
                                       &source[0][0], 8, D3DFMT_R8G8B8, plane, 2, 2, 2));
  // The top-left pixel joins plane byte 10 (0x0A) with the first pixel of the second stored row,
  // 3,3,3. Flipping the plane as well would give 0x1E here.
  EXPECT_EQ(dest[0], 0x0A030303u);
  EXPECT_EQ(dest[1], 0x14040404u);
  EXPECT_EQ(dest[2], 0x1E010101u);
  EXPECT_EQ(dest[3], 0x28020202u);
}

TEST(RowConversion, DefaultKeyMatchesOnlyTheExactExpandedColour) {
  struct Case {
    D3DFORMAT src;
    DWORD pixel;
    DWORD key;
    BYTE alpha;
  } cases[] = {
      {D3DFMT_R8G8B8, 0x00FF00, 0xFF00FF00, 0},
      {D3DFMT_R8G8B8, 0x00FE00, 0xFF00FF00, 255},
      {D3DFMT_R8G8B8, 0x00FF00, 0x0000FF00, 0},   // the key's top byte takes no part
      {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00, 255},   // green expands to 0xFC at most
      {D3DFMT_X1R5G5B5, 0x03E0, 0xFF00FF00, 255},
      {D3DFMT_R5G6B5, 0x07E0, 0xFF00FC00, 0},
      {D3DFMT_R8G8B8, 0x00F000, 0x0000F000, 0},   // the A4R4G4B4 surface's reduced key
  };
  for (const Case& c : cases) {
    BYTE src[4] = {};
    // Copying the word low byte first lays an R8G8B8 pixel out as blue, green, red.
    std::memcpy(src, &c.pixel, 4);
    DWORD dest = 0;
    ASSERT_TRUE(ConvertDibRowsColorKey(reinterpret_cast<BYTE*>(&dest), 4, D3DFMT_A8R8G8B8, src, 4,
                                       c.src, nullptr, 0, c.key, 1, 1));
    EXPECT_EQ(dest >> 24, c.alpha) << c.src << " " << std::hex << c.pixel;
  }
  // With a plane, a key match still wins.
  const BYTE green[4] = {0, 255, 0, 0};
  // A plane byte of 77 alone would set the single alpha bit, so a clear bit 0x8000 shows that the
  // key decided.
  const BYTE plane = 77;
  WORD a1 = 0;
  ConvertDibRowsColorKey(reinterpret_cast<BYTE*>(&a1), 2, D3DFMT_A1R5G5B5, green, 4, D3DFMT_R8G8B8,
                         &plane, 1, 0xFF00FF00, 1, 1);
  EXPECT_EQ(a1 & 0x8000, 0);
}

// Each conversion must reject an unsupported format on either side before it writes anything; the
// nines would reveal a partial write.
TEST(RowConversion, RefusedFormatsLeaveTheDestination) {
  const BYTE src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto pair : {std::pair{D3DFMT_A8, D3DFMT_R8G8B8}, std::pair{D3DFMT_R8G8B8, D3DFMT_A8},
                    std::pair{D3DFMT_A8R8G8B8, static_cast<D3DFORMAT>(0)},
                    std::pair{kDisplayPixelFormat, D3DFMT_R8G8B8}}) {
    for (Kind kind : {Kind::kRows, Kind::kColorKey, Kind::kPlane, Kind::kToAlpha}) {
      BYTE dest[8] = {9, 9, 9, 9, 9, 9, 9, 9};
      EXPECT_FALSE(Convert(kind, dest, 8, pair.first, src, 8, pair.second, nullptr, 0, 0, 1, 1));
      for (BYTE b : dest) EXPECT_EQ(b, 9);
    }
  }
  BYTE dest[4] = {};
  // Zero width is a success with nothing to do, even though five rows are asked for and the source
  // holds only two rows' worth of bytes.
  EXPECT_TRUE(ConvertDibRows(dest, 4, D3DFMT_R8G8B8, src, 4, D3DFMT_R8G8B8, 0, 5));
  EXPECT_EQ(ImageBitCountToFormat(24), D3DFMT_R8G8B8);
  EXPECT_EQ(ImageBitCountToFormat(8), static_cast<D3DFORMAT>(0));
}

}  // namespace
