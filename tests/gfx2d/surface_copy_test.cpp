/*
 * Checks ConvertSurfaceRect, which copies a clipped rectangle between pixel formats and routes
 * alpha through optional source and destination planes. OracleCopyPixel states the result for one
 * pixel using the reference model, and ForEachWritten applies it to a copy of the destination for
 * the pixels the geometry reaches. The real copy then runs on the original, and whole buffers are
 * compared, so a write outside the rectangle fails too. Further tests cover long rows, worked
 * alpha values, refusals and copying within one buffer.
 */
#include "gfx2d/surface_copy.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "blit_fixture.h"
#include "pixel_oracle.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;
namespace o = gfx2d_oracle;
using gfx2d_test::Buffer;
using gfx2d_test::Geometry;
using gfx2d_test::ForEachWritten;

// The copy of one pixel as the rules state it, opacity flow by mode.
void OracleCopyPixel(Buffer& d, int dx, int dy, Buffer& s, int sx, int sy, int mode) {
  const uint32_t sp = o::ReadRaw(s.format, s.Pixel(sx, sy));
  const o::Color S = o::Unpack(s.format, sp);
  // Equal formats copy the raw word, unused bits included; otherwise the pixel goes through 8-bit
  // channels.
  uint32_t dp = d.format == s.format ? sp : o::Pack(d.format, S);
  // Modes 0 and 1 use no plane and end with the packed pixel. Mode 2 has a source plane only, so
  // the product of pixel alpha and plane byte must go into the pixel's own alpha field, and it is
  // lost if the format has none.
  if (mode == 2) dp = o::SetAlpha(d.format, dp, o::Product(S.a, *s.PlaneAt(sx, sy)));
  // In mode 3 the destination plane takes the source alpha and the pixel's own alpha field becomes
  // opaque. Otherwise the same transparency would count twice when the two are multiplied.
  if (mode == 3) {
    *d.PlaneAt(dx, dy) = static_cast<BYTE>(S.a);
    dp = o::SetAlpha(d.format, dp, 255);
  }
  // Mode 4 has both planes: the product goes to the destination plane, again with an opaque pixel.
  if (mode == 4) {
    *d.PlaneAt(dx, dy) = static_cast<BYTE>(o::Product(S.a, *s.PlaneAt(sx, sy)));
    dp = o::SetAlpha(d.format, dp, 255);
  }
  o::WriteRaw(d.format, d.Pixel(dx, dy), dp);
}

// For a 7 by 5 source and a 6 by 4 destination. In the first, the source would reach column 8 and
// row 6, so it is cut to columns 1 to 5 and rows 1 to 3. In the second, source column 1 falls on
// destination column -1, so the first visible one is column 3 - 1 = 2 + 0.
const Geometry kGeometries[] = {
    {1, 1, {0, 0, 7, 5}, {0, 0, 6, 4}},     // bottom-right overhang
    {-1, 0, {1, 1, 6, 5}, {0, 0, 6, 4}},    // left overhang, source offset
    {0, -2, {-1, 0, 4, 5}, {1, 0, 5, 4}},   // negative source, narrower clip
};

// Every pair of the ten formats in every mode against the oracle.
TEST(ConvertSurfaceRect, EveryPairAndModeMatchesOracle) {
  std::mt19937 rng(11);
  for (D3DFORMAT df : kPixelFormats) {
    for (D3DFORMAT sf : kPixelFormats) {
      for (int mode = 0; mode <= 4; ++mode) {
        const bool destPlane = mode >= 3, sourcePlane = mode == 2 || mode == 4;
        for (const Geometry& g : kGeometries) {
          Buffer s(sf, 7, 5, sourcePlane, rng);
          Buffer d(df, 6, 4, destPlane, rng);
          // The expected buffer starts as an exact copy, so bytes the blit must not touch are
          // compared as well.
          Buffer want = d;
          ForEachWritten(d, s, g, [&](int dx, int dy, int sx, int sy) {
            OracleCopyPixel(want, dx, dy, s, sx, sy, mode);
          });
          // Mode 1 differs from mode 0 only in the flag passed here. The oracle has no branch for
          // it, so the flag must not change the result.
          ASSERT_TRUE(ConvertSurfaceRect(d.pixels.data(), s.pixels.data(), df, sf, d.PlaneBits(),
                                         s.PlaneBits(), mode == 1, d.pitch, s.pitch,
                                         d.planePitch, s.planePitch, d.width, d.height, s.width,
                                         s.height, g.x, g.y, g.source, g.clip));
          ASSERT_EQ(d.pixels, want.pixels) << df << "<-" << sf << " mode " << mode;
          ASSERT_EQ(d.plane, want.plane) << df << "<-" << sf << " mode " << mode;
        }
      }
    }
  }
}

// Rows long enough for the eight-pixel steps of the 32-bit to R5G6B5 copy, with a tail.
TEST(ConvertSurfaceRect, LongRowsToR5G6B5MatchOracle) {
  std::mt19937 rng(5);
  for (D3DFORMAT sf : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    // Source columns 1 to 39 make 39 pixels per row: four steps of eight and a tail of seven. The
    // destination starts at column 3, so the row does not begin at the buffer's edge.
    const Geometry g{3, 0, {1, 0, 40, 3}, {0, 0, 45, 3}};
    Buffer s(sf, 41, 3, false, rng);
    Buffer d(D3DFMT_R5G6B5, 45, 3, false, rng);
    Buffer want = d;
    ForEachWritten(d, s, g, [&](int dx, int dy, int sx, int sy) {
      OracleCopyPixel(want, dx, dy, s, sx, sy, 0);
    });
    ASSERT_TRUE(ConvertSurfaceRect(d.pixels.data(), s.pixels.data(), D3DFMT_R5G6B5, sf, nullptr, nullptr,
                                   false, d.pitch, s.pitch, 0, 0, d.width, d.height, s.width, s.height,
                                   g.x, g.y, g.source, g.clip));
    ASSERT_EQ(d.pixels, want.pixels) << sf;
  }
}

TEST(ConvertSurfaceRect, Specimens) {
  // A8R8G8B8 alpha 128 onto A8R8G8B8 with planes, the source starting on row 1.
  DWORD src[2] = {0xFF000000, 0x80102030};
  BYTE srcPlane[2] = {7, 128};
  DWORD dst = 0;
  BYTE dstPlane = 0;
  // A missing plane is passed with pitch 0. The source rectangle selects row 1, so plane byte 7 or
  // the black pixel in the result would mean the row offset was missed.
  auto copy = [&](BYTE* dp, const BYTE* sp) {
    return ConvertSurfaceRect(reinterpret_cast<BYTE*>(&dst), reinterpret_cast<BYTE*>(src),
                              D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, dp, sp, false, 4, 4, dp ? 1 : 0,
                              sp ? 1 : 0, 1, 1, 1, 2, 0, 0, RECT{0, 1, 1, 2}, RECT{0, 0, 1, 1});
  };
  ASSERT_TRUE(copy(nullptr, srcPlane));
  // 128 * 128 / 255 is 64, or 0x40, stored in the pixel because there is no destination plane.
  EXPECT_EQ(dst, 0x40102030u);
  ASSERT_TRUE(copy(&dstPlane, srcPlane));
  // With a destination plane the 64 moves there and the pixel turns opaque.
  EXPECT_EQ(dst, 0xFF102030u);
  EXPECT_EQ(dstPlane, 64);
  ASSERT_TRUE(copy(&dstPlane, nullptr));
  // Without a source plane the pixel's alpha, 128, passes through unscaled.
  EXPECT_EQ(dstPlane, 128);
}

TEST(ConvertSurfaceRect, Failures) {
  DWORD a = 0x12345678, b = 0;
  auto copy = [&](D3DFORMAT df, D3DFORMAT sf, BYTE* d, const BYTE* s, RECT source) {
    return ConvertSurfaceRect(d, s, df, sf, nullptr, nullptr, false, 4, 4, 0, 0, 1, 1, 1, 1, 0, 0,
                              source, RECT{0, 0, 1, 1});
  };
  const BYTE* src = reinterpret_cast<BYTE*>(&a);
  BYTE* dst = reinterpret_cast<BYTE*>(&b);
  EXPECT_FALSE(copy(static_cast<D3DFORMAT>(28), D3DFMT_A8R8G8B8, dst, src, RECT{0, 0, 1, 1}));
  EXPECT_FALSE(copy(D3DFMT_A8R8G8B8, static_cast<D3DFORMAT>(28), dst, src, RECT{0, 0, 1, 1}));
  // The display format placeholder is not resolved to a real format here; it is refused like an
  // unknown one.
  EXPECT_FALSE(copy(D3DFMT_A8R8G8B8, kDisplayPixelFormat, dst, src, RECT{0, 0, 1, 1}));
  EXPECT_FALSE(copy(D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, nullptr, src, RECT{0, 0, 1, 1}));
  EXPECT_FALSE(copy(D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, dst, nullptr, RECT{0, 0, 1, 1}));
  // An empty source rectangle succeeds without writing. The check that b is still 0 also covers
  // the refused calls above.
  EXPECT_TRUE(copy(D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, dst, src, RECT{0, 0, 0, 1}));
  EXPECT_EQ(b, 0u);
  EXPECT_TRUE(copy(D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, dst, src, RECT{0, 0, 1, 1}));
  EXPECT_EQ(b, a);
}

// Within one buffer, overlapping rows copy pixel by pixel, left to right.
TEST(ConvertSurfaceRect, OverlapFollowsPixelOrder) {
  WORD row[4] = {1, 2, 3, 4};
  BYTE* bits = reinterpret_cast<BYTE*>(row);
  // Shifting right by one within the row, each write becomes the next read, so the first value
  // spreads to the end. A copy that buffered the row first would give 1, 1, 2, 3.
  ASSERT_TRUE(ConvertSurfaceRect(bits, bits, D3DFMT_R5G6B5, D3DFMT_R5G6B5, nullptr, nullptr, false,
                                 8, 8, 0, 0, 4, 1, 4, 1, 1, 0, RECT{0, 0, 3, 1}, RECT{0, 0, 4, 1}));
  EXPECT_EQ(row[1], 1);
  EXPECT_EQ(row[2], 1);
  EXPECT_EQ(row[3], 1);
}

}  // namespace
