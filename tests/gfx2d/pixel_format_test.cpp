/*
 * Compares the pixel format conversions with an independent oracle built on layout tables, then
 * pins chosen values by hand. Narrow formats are unpacked exhaustively and wider ones by sampling,
 * while packing is sampled for every format. The final test checks the blend product table against
 * its closed form over all 256 x 256 entries.
 */
#include "gfx2d/pixel_format.h"

#include <gtest/gtest.h>

#include <random>

#include "gfx2d/blend_product_table.h"
#include "pixel_oracle.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;
namespace o = gfx2d_oracle;

TEST(PixelFormat, IndexOrderAndSizes) {
  for (int i = 0; i < kPixelFormatCount; ++i) {
    EXPECT_EQ(PixelFormatIndex(kPixelFormats[i]), i);
    EXPECT_EQ(PixelFormatBytes(kPixelFormats[i]), o::Desc(kPixelFormats[i]).bytes);
    EXPECT_EQ(PixelFormatHasAlpha(kPixelFormats[i]), o::HasAlpha(kPixelFormats[i]));
  }
  // Codes outside the supported set must give index -1 and size 0 rather than a neighbour's entry.
  for (DWORD f : {0u, 19u, 28u, 31u, 103u, 0xFFFFFFFFu}) {
    EXPECT_EQ(PixelFormatIndex(static_cast<D3DFORMAT>(f)), -1) << f;
    EXPECT_EQ(PixelFormatBytes(static_cast<D3DFORMAT>(f)), 0) << f;
  }
}

// Every pixel value of the 8- and 16-bit formats and a sample of the wider ones unpack as the
// layout tables say; packing any colour gives the oracle's word.
TEST(PixelFormat, UnpackAndPackMatchTheLayoutTables) {
  // The fixed seed repeats the same samples on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (const auto& desc : o::Formats()) {
    const D3DFORMAT f = desc.format;
    std::vector<uint32_t> words;
    if (desc.bytes <= 2) {
      for (uint32_t v = 0; v < (1u << (8 * desc.bytes)); ++v) words.push_back(v);
    } else {
      // Three-byte words are masked to 24 bits, as the raw pixel has no room for a fourth byte.
      for (int i = 0; i < 5000; ++i) words.push_back(desc.bytes == 3 ? rng() & 0xFFFFFF : rng());
      words.push_back(0);
      words.push_back(desc.bytes == 3 ? 0xFFFFFF : 0xFFFFFFFF);
    }
    for (uint32_t w : words) {
      BYTE raw[4] = {};
      o::WriteRaw(f, raw, w);
      ASSERT_EQ(UnpackPixelAt(f, raw), o::Unpack(f, w).Argb()) << f << " " << std::hex << w;
    }
    for (int i = 0; i < 20000; ++i) {
      // The first 256 colours have all four channels equal, such as 0x80808080, so each alpha and
      // channel level is met at least once.
      const uint32_t c = i < 256 ? (i * 0x01010101u) : rng();
      BYTE raw[4] = {};
      PackPixelAt(f, raw, c);
      ASSERT_EQ(o::ReadRaw(f, raw), o::Pack(f, o::Color::FromArgb(c))) << f << " " << std::hex << c;
    }
  }
}

TEST(PixelFormat, SpecimenValues) {
  // Unpacking shifts fields up without filling the low bits: 31 << 3 is 0xF8 and 63 << 2 is 0xFC,
  // so full white comes back slightly darker.
  EXPECT_EQ(UnpackPixel<D3DFMT_R5G6B5>(0xFFFF), 0xFFF8FCF8u);
  EXPECT_EQ(PackColor<D3DFMT_R5G6B5>(0xFFF8FCF8u), 0xFFFFu);
  EXPECT_EQ(UnpackPixel<D3DFMT_X1R5G5B5>(0x001F), 0xFF0000F8u);
  EXPECT_EQ((ConvertPixel<D3DFMT_R8G8B8, D3DFMT_X1R5G5B5>(0x001F)), 0x0000F8u);
  EXPECT_EQ(UnpackPixel<D3DFMT_A4R4G4B4>(0x0FFF) >> 24, 0u);
  // A nonzero 4-bit alpha a expands to 16 * a + 15, so 1 gives 31, 8 gives 143 and 15 gives 255,
  // while 0 stays fully transparent.
  EXPECT_EQ(UnpackPixel<D3DFMT_A4R4G4B4>(0x1FFF) >> 24, 31u);
  EXPECT_EQ(UnpackPixel<D3DFMT_A4R4G4B4>(0xFFFF) >> 24, 255u);
  EXPECT_EQ(ExpandAlpha4(8), 143);
  // One alpha bit is set for an alpha as low as 1 and cleared only for 0.
  EXPECT_EQ(PackColor<D3DFMT_A1R5G5B5>(0x01FFFFFF), 0xFFFFu);
  EXPECT_EQ(PackColor<D3DFMT_A1R5G5B5>(0x00FFFFFF), 0x7FFFu);
  // The unused top nibble is filled with ones, whereas the X8R8G8B8 conversion below clears its
  // unused byte.
  EXPECT_EQ(PackColor<D3DFMT_X4R4G4B4>(0x00000000) & 0xF000, 0xF000u);
  EXPECT_EQ(PackPixel4444(0, 0, 0), 0xF000u);
  EXPECT_EQ((ConvertPixel<D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8>(0x80123456)), 0x00123456u);
  EXPECT_EQ(UnpackPixel<D3DFMT_R3G3B2>(0xFF), 0xFFE0E0C0u);
  EXPECT_EQ(UnpackPixel<D3DFMT_A8R3G3B2>(0x80FF), 0x80E0E0C0u);
  EXPECT_EQ((ConvertPixel<D3DFMT_A8R8G8B8, D3DFMT_R8G8B8>(0x123456)), 0xFF123456u);
  EXPECT_EQ((ConvertPixel<D3DFMT_R5G6B5, D3DFMT_A8R8G8B8>(0x00FFFFFF)), 0xFFFFu);
  // Converting to wider fields and back keeps the colour; X1 <-> A1 keep the colour bits.
  EXPECT_EQ((ConvertPixel<D3DFMT_R5G6B5, D3DFMT_A8R8G8B8>(
                ConvertPixel<D3DFMT_A8R8G8B8, D3DFMT_R5G6B5>(0x1234))),
            0x1234u);
  EXPECT_EQ((ConvertPixel<D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5>(0xD234)), 0x5234u);
}

TEST(PixelFormat, SetPixelAlphaInPlace) {
  BYTE p[2] = {0x34, 0x12};
  // Only the top nibble of 0xAB fits, and the colour bits 0x234 must survive.
  SetPixelAlpha<D3DFMT_A4R4G4B4>(p, 0xAB);
  EXPECT_EQ(o::ReadRaw(D3DFMT_A4R4G4B4, p), 0xA234u);
  BYTE q[2] = {0x34, 0x12};
  SetPixelAlpha<D3DFMT_A1R5G5B5>(q, 1);
  EXPECT_EQ(o::ReadRaw(D3DFMT_A1R5G5B5, q), 0x9234u);
  SetPixelAlpha<D3DFMT_A1R5G5B5>(q, 0);
  EXPECT_EQ(o::ReadRaw(D3DFMT_A1R5G5B5, q), 0x1234u);
}

TEST(BlendProductTable, ValuesAndClosedForm) {
  // Products are divided by 255 and truncated, not rounded: 254 * 254 / 255 is 253, 254 / 255 is 0
  // and 256 / 255 is 1.
  EXPECT_EQ(BlendProductTable[128][128], 64);
  EXPECT_EQ(BlendProductTable[254][254], 253);
  EXPECT_EQ(BlendProductTable[1][254], 0);
  EXPECT_EQ(BlendProductTable[2][128], 1);
  for (int a = 0; a < 256; ++a) {
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(BlendProductTable[a][x], a * x / 255) << a << "," << x;
      ASSERT_EQ(BlendProduct(a, x), DWORD(a * x / 255)) << a << "," << x;
    }
  }
}

}  // namespace
