// The frame copy into texture rows, checked against a plain per-pixel oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/texture_renderer.h"

namespace {

using LumoGameSDK4th::Base::Multimedia::CopyRgb24Frame;

// The value the texel at picture position (x, y) must hold, from the BGR source.
DWORD Expected(const std::vector<BYTE>& src, int height, int stride, bool top_down, int x, int y, D3DFORMAT format) {
  // A bottom-up source stores the lowest picture row first: with height 3, picture row 0 comes
  // from source row 2.
  const int row = top_down ? y : height - 1 - y;
  const BYTE* p = &src[static_cast<std::size_t>(row) * stride + x * 3];
  const DWORD b = p[0], g = p[1], r = p[2];
  switch (format) {
    case D3DFMT_A8R8G8B8: return 0xFF000000u | r << 16 | g << 8 | b;
    // Channels are cut down by shifting, without rounding: 0x95 becomes 0x12 in five bits and 9 in
    // four. Alpha is opaque in all three formats.
    case D3DFMT_A1R5G5B5: return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    default: return 0xF000u | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
  }
}

TEST(MovieFrameCopyTest, EveryPixelOfEveryWidthRowOrderAndFormat) {
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4}) {
    const int bytes_per_texel = format == D3DFMT_A8R8G8B8 ? 4 : 2;
    for (int width : {1, 4, 5, 7, 9}) {
      for (bool top_down : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "format " << format << " width " << width << " top-down " << top_down);
        const int height = 3;
        // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16, while width 4
        // fits exactly in 12.
        const int stride = (width * 3 + 3) & ~3;
        std::vector<BYTE> src(static_cast<std::size_t>(stride) * height);
        // 37 is odd, so values repeat only after 256 steps; the largest source here has 84 bytes,
        // so no two of them are equal.
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<BYTE>(i * 37 + 11);
        // A texture larger than the picture, as power-of-two textures are; a marker shows
        // what the copy must leave alone.
        const int pitch = 16 * bytes_per_texel;
        std::vector<BYTE> dest(static_cast<std::size_t>(pitch) * 4, 0xAB);
        ASSERT_TRUE(CopyRgb24Frame(src.data(), width, height, stride, top_down, dest.data(), pitch, 16, 4, format));
        for (int y = 0; y < 4; ++y) {
          for (int x = 0; x < 16; ++x) {
            // Starts at zero because a 16-bit texel fills just the low two bytes; the marker then
            // reads as 0xABAB.
            DWORD got = 0;
            std::memcpy(&got, &dest[static_cast<std::size_t>(y) * pitch + x * bytes_per_texel], bytes_per_texel);
            DWORD want = x < width && y < height ? Expected(src, height, stride, top_down, x, y, format)
                                                 : (bytes_per_texel == 4 ? 0xABABABABu : 0xABABu);
            ASSERT_EQ(got, want) << "at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(MovieFrameCopyTest, ClipsToASmallerTextureAndRefusesOtherFormats) {
  const int width = 6, height = 4, stride = 20;
  std::vector<BYTE> src(stride * height, 0x40);
  // The target holds exactly 3 x 2 texels at a pitch of 12 bytes, with no slack, so the copy must
  // clip both columns and rows to stay inside it.
  std::vector<DWORD> dest(3 * 2, 0);
  ASSERT_TRUE(CopyRgb24Frame(src.data(), width, height, stride, false, reinterpret_cast<BYTE*>(dest.data()), 12, 3, 2,
                             D3DFMT_A8R8G8B8));
  for (DWORD v : dest) EXPECT_EQ(v, 0xFF404040u);
  // X8R8G8B8 is also 32 bits wide, but it is refused and not treated like A8R8G8B8.
  EXPECT_FALSE(CopyRgb24Frame(src.data(), width, height, stride, false, reinterpret_cast<BYTE*>(dest.data()), 12, 3,
                              2, D3DFMT_X8R8G8B8));
}

}  // namespace
