/*
 * Checks the alpha-blending blits against a slow reference written in plain integer arithmetic.
 * Random buffers are seeded and copied, then the copy is blended by OracleBlend and the original
 * by DispatchBlendRect, and the two must match byte for byte. OracleBlend gathers the clipped
 * pixels by row and applies the per-pixel rules of modes 0 to 4 or, for four same-format pairs
 * with the fast loops on, row formulas that round differently. Fixed specimens then pin single
 * pixels, the mode choice and the return values. Tests that override a loop choice clear it
 * afterwards.
 */
#include "gfx2d/alpha_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "blit_fixture.h"
#include "gfx2d/surface_blit.h"
#include "pixel_oracle.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;
namespace o = gfx2d_oracle;
using gfx2d_test::Buffer;
using gfx2d_test::ForEachWritten;
using gfx2d_test::Geometry;
using o::Color;
using o::Product;

// ---- The blend rules, one pixel at a time, written from their description ----

Color Over(Color s, Color d) {
  // These two exits also keep outA above zero for the divisions below, since s.a is at least 1
  // from here on.
  if (s.a == 0) return d;
  if (d.a == 0 || s.a == 255) return s;
  const int rest = Product(d.a, 255 - s.a);
  const int outA = s.a + rest;
  // The weights are each layer's share of outA, rescaled to 255. Both divisions truncate, so they
  // can add up to less than 255: s.a 100 over a rest of 100 gives 127 and 127.
  const int ws = s.a * 255 / outA, wd = rest * 255 / outA;
  return {outA, Product(ws, s.r) + Product(wd, d.r), Product(ws, s.g) + Product(wd, d.g),
          Product(ws, s.b) + Product(wd, d.b)};
}

// Blends one unpacked colour, its alpha already scaled by the opacity, onto a raw destination
// pixel. Three families differ: A8R8G8B8 uses Over, formats without alpha mix straight by a and
// 255 - a, and the other alpha formats weigh like Over but on their own packed values.
uint32_t OracleBlendColor(D3DFORMAT df, uint32_t dp, Color c) {
  const int a = c.a;
  if (a == 0) return dp;
  if (df == D3DFMT_A8R8G8B8) return Over(c, o::Unpack(df, dp)).Argb();
  if (!o::HasAlpha(df)) {
    if (a == 255) return o::Pack(df, c);
    const Color d = o::Unpack(df, dp);
    const Color mixed{255, Product(a, c.r) + Product(255 - a, d.r),
                      Product(a, c.g) + Product(255 - a, d.g), Product(a, c.b) + Product(255 - a, d.b)};
    // A partial blend keeps the destination's unused X bits. The opaque exit above does not: it
    // takes the whole packed word.
    const uint32_t w = o::Pack(df, mixed);
    if (df == D3DFMT_X8R8G8B8) return (dp & 0xFF000000u) | (w & 0x00FFFFFFu);
    if (df == D3DFMT_X4R4G4B4) return (dp & 0xF000u) | (w & 0x0FFFu);
    return w;
  }
  const int d = o::Unpack(df, dp).a;
  if (d == 0 || a == 255) return o::Pack(df, c);
  const int rest = Product(d, 255 - a);
  const int outA = a + rest;
  const int ws = a * 255 / outA, wd = rest * 255 / outA;
  // The destination colour is unpacked again after outA has been put into the raw pixel, so the
  // order of these two steps is part of the rule.
  const Color D = o::Unpack(df, o::SetAlpha(df, dp, outA));
  return o::Pack(df, Color{outA, Product(ws, c.r) + Product(wd, D.r), Product(ws, c.g) + Product(wd, D.g),
                           Product(ws, c.b) + Product(wd, D.b)});
}

uint32_t OracleOpacity(D3DFORMAT df, D3DFORMAT sf, uint32_t dp, uint32_t sp, int op) {
  if (op == 0) return dp;
  Color s = o::Unpack(sf, sp);
  // The comparison includes alpha. Equal pixels therefore stay exactly as they are, free of
  // rounding, and a half-transparent pixel drawn onto its equal keeps alpha 128 instead of
  // building up to about 191.
  if (o::Unpack(df, dp) == s) return dp;
  if (!o::HasAlpha(sf)) {
    // A source without alpha at full opacity is a copy. Within one format the raw word is taken,
    // unused bits included; at lower opacities the opacity itself becomes the source alpha.
    if (op == 255) return df == sf ? sp : o::Pack(df, s);
    s.a = op;
  } else if (op != 255) {
    s.a = Product(s.a, op);
  }
  return OracleBlendColor(df, dp, s);
}

// Here the destination's coverage lives in the separate plane byte, which is updated in place,
// while the stored pixel leaves with alpha 255. A source alpha of 0 touches neither of them.
uint32_t OracleDestAlpha(D3DFORMAT df, D3DFORMAT sf, uint32_t dp, BYTE& plane, uint32_t sp, int op) {
  if (op == 0) return dp;
  Color s = o::Unpack(sf, sp);
  const int sa = s.a;
  if (sa == 0) return dp;
  Color d = o::Unpack(df, dp);
  uint32_t out;
  // Nothing is visible underneath, so the source colour is copied unweighted and only the plane
  // takes the opacity: alpha 128 at opacity 200 stores 100.
  if (plane == 0 || d.a == 0) {
    out = df == sf ? sp : o::Pack(df, s);
    plane = static_cast<BYTE>(Product(sa, op));
  } else {
    // The effective destination alpha is the pixel's own alpha times the plane; Over then yields
    // the combined coverage that goes back into the plane.
    d.a = Product(d.a, plane);
    s.a = Product(sa, op);
    const Color r = Over(s, d);
    out = o::Pack(df, r);
    plane = static_cast<BYTE>(r.a);
  }
  return o::SetAlpha(df, out, 255);
}

// One pixel by the mode's rule.
void OraclePixel(D3DFORMAT df, D3DFORMAT sf, BYTE* d, BYTE* dPlane, const BYTE* s, int sPlane,
                 int mode, DWORD key, int op) {
  const uint32_t dp = o::ReadRaw(df, d), sp = o::ReadRaw(sf, s);
  uint32_t out = dp;
  // Modes 2 and 4 combine plane and opacity differently. With both at 128, mode 2 multiplies them
  // to about 64, while mode 4 adds them and subtracts 255, leaving 1.
  switch (mode) {
    case 0: out = OracleOpacity(df, sf, dp, sp, op); break;
    case 1: out = o::Unpack(sf, sp).Argb() == key ? dp : OracleOpacity(df, sf, dp, sp, op); break;
    case 2: out = OracleOpacity(df, sf, dp, sp, Product(op, sPlane)); break;
    case 3: out = OracleDestAlpha(df, sf, dp, *dPlane, sp, op); break;
    case 4: out = op == 0 ? dp : OracleDestAlpha(df, sf, dp, *dPlane, sp, std::max(0, sPlane + op - 255)); break;
  }
  o::WriteRaw(df, d, out);
}

// ---- The fast loops' formulas for the four same-format pairs ----

int Lerp(int from, int to, int m) {  // from + floor((to - from) * m / 256)
  // Integer division truncates toward zero, so negative values are rounded down by hand. From 10
  // to 5 at 128 the product is -640, which gives -3 and a result of 7; truncation would give 8.
  const int v = (to - from) * m;
  return from + (v >= 0 ? v / 256 : -((-v + 255) / 256));
}

// Blends the three colour fields separately. Bits outside them, such as the top bit of X1R5G5B5,
// come out as 0.
uint32_t Lerp16(D3DFORMAT f, uint32_t d, uint32_t s, int m) {
  const o::FormatDesc& desc = o::Desc(f);
  uint32_t out = 0;
  for (o::Field fl : {desc.r, desc.g, desc.b}) {
    out |= uint32_t(Lerp(o::GetField(d, fl), o::GetField(s, fl), m)) << fl.shift;
  }
  return out;
}

// One row of the fast loops: d and s point at the first pixel of the clipped run.
void OracleFastRow(D3DFORMAT f, BYTE* d, const BYTE* s, const BYTE* plane, int width, int op) {
  const int bytes = o::Desc(f).bytes;
  if (!plane) {
    if (f == D3DFMT_R8G8B8) {
      // The groups are eight bytes, not pixels, so a pixel can straddle both formulas: 14 pixels
      // are 42 bytes, and the last two bytes of the final pixel fall in the tail. At opacity 255
      // with source 200 over 100, a group byte becomes exactly 200 but a tail byte 199.
      const int n = 3 * width, groups = n / 8 * 8;
      for (int k = 0; k < n; ++k) d[k] = BYTE(k < groups ? Lerp(s[k], d[k], op == 0 ? 256 : 255 - op) : Lerp(d[k], s[k], op));
      return;
    }
    const int group = f == D3DFMT_X8R8G8B8 ? 2 : 4;
    // Pixels past the last full group follow the ordinary opacity rule. A width of 14 leaves two
    // such pixels in the 16-bit formats and none in X8R8G8B8.
    const int groups = width / group * group;
    for (int i = 0; i < width; ++i) {
      BYTE* dp = d + i * bytes;
      const BYTE* sp = s + i * bytes;
      if (i >= groups) {
        o::WriteRaw(f, dp, OracleOpacity(f, f, o::ReadRaw(f, dp), o::ReadRaw(f, sp), op));
      } else if (f == D3DFMT_X8R8G8B8) {
        // All four bytes are mixed, the unused one too, unlike the per-pixel rule, which preserves
        // it in a partial blend.
        for (int k = 0; k < 4; ++k) dp[k] = BYTE(Lerp(sp[k], dp[k], op == 0 ? 256 : 255 - op));
      } else {
        // Opacity 255 is raised to 256 so that the division by 256 reaches the source exactly.
        o::WriteRaw(f, dp, Lerp16(f, o::ReadRaw(f, dp), o::ReadRaw(f, sp), op == 255 ? 256 : op));
      }
    }
    return;
  }
  const int groups = width / 8 * 8;
  for (int i = 0; i < width; ++i) {
    BYTE* dp = d + i * bytes;
    const BYTE* sp = s + i * bytes;
    // The fast loops weigh plane and opacity by sum minus 255, where the per-pixel mode 2
    // multiplies them: 200 and 200 give 145 here, about 157 there.
    const int w = std::max(0, plane[i] + op - 255);
    if (i < groups) {
      if (bytes == 2) {
        // The weight is w + 1, so 255 becomes a full 256. Weight 0 has to be skipped, because a
        // factor of 1 would still lower a field: from 10 toward 5 it gives 9.
        if (w > 0) o::WriteRaw(f, dp, Lerp16(f, o::ReadRaw(f, dp), o::ReadRaw(f, sp), w + 1));
      } else {
        // No such adjustment here, so w 255 stops short of a brighter source: 100 toward 200 ends
        // at 199. The tail below copies the pixel at 255 and gets 200.
        for (int k = 0; k < bytes; ++k) dp[k] = BYTE(Lerp(dp[k], sp[k], w));
      }
    } else if (w == 0) {
    } else if (w == 255) {
      std::copy(sp, sp + bytes, dp);
    } else if (f == D3DFMT_R8G8B8) {
      // This tail has no shortcut for equal pixels, unlike OracleOpacity used for the other
      // formats.
      for (int k = 0; k < 3; ++k) dp[k] = BYTE(Product(w, sp[k]) + Product(255 - w, dp[k]));
    } else {
      o::WriteRaw(f, dp, OracleOpacity(f, f, o::ReadRaw(f, dp), o::ReadRaw(f, sp), w));
    }
  }
}

// Both formats must be the same and one of these four, none of which has alpha. Other pairs follow
// the per-pixel rules even with the fast loops on.
bool IsFastPair(D3DFORMAT df, D3DFORMAT sf) {
  return df == sf && (df == D3DFMT_R8G8B8 || df == D3DFMT_X8R8G8B8 || df == D3DFMT_R5G6B5 ||
                      df == D3DFMT_X1R5G5B5);
}

// The whole blit by the rules: per pixel, or per clipped row where a fast loop runs.
void OracleBlend(Buffer& d, const Buffer& s0, const Geometry& g, int mode, DWORD key, int op,
                 bool fast) {
  // The cast only allows the non-const accessors to be called; the source is read, not written.
  Buffer& s = const_cast<Buffer&>(s0);
  op = std::clamp(op, 0, 255);
  if (op == 0) return;  // opacity 0 leaves everything as it was, on every path
  const bool fastLoop = fast && IsFastPair(d.format, s.format) && (mode == 0 || mode == 2);
  // Rows are gathered first because a fast loop's groups count from the first clipped pixel, so
  // where the tail begins depends on the final run length. The first entry of a run is taken as
  // its left end.
  std::map<int, std::vector<std::pair<int, int>>> rows;  // dy -> (dx, sx), (sy via dy)
  std::map<int, int> sourceRow;
  ForEachWritten(d, s, g, [&](int dx, int dy, int sx, int sy) {
    rows[dy].push_back({dx, sx});
    sourceRow[dy] = sy;
  });
  for (auto& [dy, run] : rows) {
    const int sy = sourceRow[dy];
    // Modes 1, 3 and 4 stay on the per-pixel path even for a fast pair.
    if (fastLoop) {
      OracleFastRow(d.format, d.Pixel(run[0].first, dy), s.Pixel(run[0].second, sy),
                    mode == 2 ? s.PlaneAt(run[0].second, sy) : nullptr, int(run.size()), op);
      continue;
    }
    for (auto [dx, sx] : run) {
      OraclePixel(d.format, s.format, d.Pixel(dx, dy), d.PlaneAt(dx, dy), s.Pixel(sx, sy),
                  s.plane.empty() ? 0 : *s.PlaneAt(sx, sy), mode, key, op);
    }
  }
}

// Source and destination data with the cases that matter: alpha 0 and 255, equal pixels.
void Seed(Buffer& d, Buffer& s, std::mt19937& rng) {
  const int sb = o::Desc(s.format).bytes;
  // The source is finished first, since the destination copies some of its pixels. About a quarter
  // of its pixels get alpha 0, a quarter 255, and the rest keep their random value.
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      uint32_t w = o::ReadRaw(s.format, s.Pixel(x, y));
      const int pick = rng() % 4;
      if (pick == 0) w = o::SetAlpha(s.format, w, 0);
      if (pick == 1) w = o::SetAlpha(s.format, w, 255);
      o::WriteRaw(s.format, s.Pixel(x, y), w);
    }
  }
  (void)sb;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      if (rng() % 4 == 0 && x < s.width && y < s.height) {
        o::WriteRaw(d.format, d.Pixel(x, y), o::Pack(d.format, o::Unpack(s.format, o::ReadRaw(s.format, s.Pixel(x, y)))));
      } else if (rng() % 3 == 0) {
        // The remaining destination pixels get an extreme alpha one time in three, so both the
        // empty and the opaque destination branches are met.
        o::WriteRaw(d.format, d.Pixel(x, y), o::SetAlpha(d.format, o::ReadRaw(d.format, d.Pixel(x, y)), rng() % 2 ? 255 : 0));
      }
    }
  }
}

// Both widths leave pixels outside the full groups: 17 is one past 16, while 14 leaves two after
// groups of four and six after groups of eight.
const Geometry kBlendGeometries[] = {
    {-1, 1, {0, 0, 19, 4}, {0, 0, 17, 5}},   // 17 wide after clipping, overhangs
    {2, -1, {1, 0, 16, 4}, {1, 0, 16, 5}},   // 14 wide, cut by the clip
};

// Runs each test with the fast loops forced off and forced on. TearDown also runs when an ASSERT
// leaves the test body early, so the override does not leak into later tests.
class FastLoops : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { OverrideBlendFastLoopsForTest(GetParam()); }
  void TearDown() override { OverrideBlendFastLoopsForTest(std::nullopt); }
};

// Every pair of the ten formats, every mode, a table of opacities, against the oracle; with
// the fast loops on, the four same-format pairs follow the fast formulas.
TEST_P(FastLoops, EveryPairModeAndOpacityMatchesOracle) {
  const bool fast = GetParam();
  std::mt19937 rng(fast ? 3 : 5);
  // 300 and -4 check the clamping: they must act as 255 and 0.
  const int opacities[] = {0, 1, 64, 128, 200, 254, 255, 300, -4};
  for (D3DFORMAT df : kPixelFormats) {
    for (D3DFORMAT sf : kPixelFormats) {
      // Pairs without a fast loop are already covered by the plain run.
      if (fast && !IsFastPair(df, sf)) continue;
      for (int mode = 0; mode <= 4; ++mode) {
        // The mode is not passed to the blit; it follows from which planes exist and, without
        // planes, from the colour key flag.
        const bool destPlane = mode >= 3, sourcePlane = mode == 2 || mode == 4;
        for (int op : opacities) {
          for (const Geometry& g : kBlendGeometries) {
            Buffer s(sf, 18, 4, sourcePlane, rng);
            Buffer d(df, 17, 5, destPlane, rng);
            Seed(d, s, rng);
            // Half the keys are read from a source pixel that both geometries draw, so the key is
            // sure to match somewhere; a random key hardly ever would.
            const DWORD key = rng() % 2 ? o::Unpack(sf, o::ReadRaw(sf, s.Pixel(2, 1))).Argb() : rng();
            Buffer want = d;
            OracleBlend(want, s, g, mode, key, op, fast);
            ASSERT_TRUE(DispatchBlendRect(d.pixels.data(), s.pixels.data(), df, sf, d.PlaneBits(),
                                                s.PlaneBits(), mode == 1, key, d.pitch, s.pitch,
                                                d.planePitch, s.planePitch, op, d.width, d.height,
                                                s.width, s.height, g.x, g.y, g.source, g.clip));
            // Whole buffers are compared, so a write outside the clipped rectangle fails as well.
            ASSERT_EQ(d.pixels, want.pixels) << df << "<-" << sf << " mode " << mode << " op " << op;
            ASSERT_EQ(d.plane, want.plane) << df << "<-" << sf << " mode " << mode << " op " << op;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blend, FastLoops, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fast" : "Plain"; });

// Long runs of opaque, transparent and equal pixels (the four- and eight-pixel groups of the
// picture-over-display blend take shortcuts for whole groups of them) and a row of mixed
// alphas, with the four-pixel loop alone and with the eight-pixel one.
TEST(BlendRect, PictureOverDisplayRunsMatchOracle) {
  // The width of 41 is five groups of eight plus one single pixel. At opacity 100 even the opaque
  // row needs real blending, as its alpha drops to 100.
  std::mt19937 rng(9);
  for (bool wide : {false, true}) {
    OverrideBlendWideVectorsForTest(wide);
    for (int op : {255, 100}) {
      Buffer s(D3DFMT_A8R8G8B8, 41, 4, false, rng);
      Buffer d(D3DFMT_X8R8G8B8, 41, 4, false, rng);
      for (int x = 0; x < 41; ++x) {
        for (int y = 0; y < 4; ++y) {
          // Row 0 is opaque, row 1 transparent, row 2 switches between the two every eight pixels,
          // and row 3 is random.
          const int alpha = y == 0 ? 255 : y == 1 ? 0 : y == 2 ? ((x / 8) % 2 ? 255 : 0) : static_cast<int>(rng() % 256);
          o::WriteRaw(s.format, s.Pixel(x, y), o::SetAlpha(s.format, o::ReadRaw(s.format, s.Pixel(x, y)), alpha));
          // Every fifth column gets the source's colour. X8R8G8B8 unpacks as opaque, so the pixels
          // count as equal only where the source alpha is 255.
          if (x % 5 == 0) o::WriteRaw(d.format, d.Pixel(x, y), o::ReadRaw(s.format, s.Pixel(x, y)) & 0xFFFFFF);
        }
      }
      Buffer want = d;
      const Geometry g{0, 0, {0, 0, 41, 4}, {0, 0, 41, 4}};
      OracleBlend(want, s, g, 0, 0, op, false);
      ASSERT_TRUE(DispatchBlendRect(d.pixels.data(), s.pixels.data(), d.format, s.format, nullptr, nullptr,
                                    false, 0, d.pitch, s.pitch, 0, 0, op, 41, 4, 41, 4, 0, 0, g.source, g.clip));
      EXPECT_EQ(d.pixels, want.pixels) << op << (wide ? " wide" : " SSE2");
    }
  }
  OverrideBlendWideVectorsForTest(std::nullopt);
}

// ---- Specimen values ----

TEST(BlendPixel, Specimens) {
  // Mid-grey onto the same grey at 128 stays exactly that grey.
  BYTE grey[3] = {128, 128, 128};
  const BYTE src[3] = {128, 128, 128};
  BlendPixelOpacity<D3DFMT_R8G8B8, D3DFMT_R8G8B8>(grey, src, 128);
  EXPECT_EQ(grey[0], 128);
  // R5G6B5 pure red under R8G8B8 pure blue at 64: red 23, blue 8.
  BYTE red[2];
  WritePixel<D3DFMT_R5G6B5>(red, 31u << 11);
  const BYTE blue[3] = {255, 0, 0};
  // Bytes run blue, green, red. Red keeps 255 * 191 / 255 = 191 and blue gains 64, which pack into
  // five bits as 23 and 8.
  BlendPixelOpacity<D3DFMT_R5G6B5, D3DFMT_R8G8B8>(red, blue, 64);
  EXPECT_EQ(ReadPixel<D3DFMT_R5G6B5>(red), (23u << 11) | 8u);
  // Mode 3 onto plane 255 at 128: outA 255, weights 128 and 127.
  BYTE d[4] = {0, 0, 0, 0};
  BYTE plane = 255;
  // The last byte is 0, but X8R8G8B8 has no alpha, so this white counts as opaque.
  const BYTE white[4] = {255, 255, 255, 0};
  BlendPixelDestAlpha<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(d, &plane, white, 128);
  EXPECT_EQ(plane, 255);
  EXPECT_EQ(d[0], 128);
  // Mode 3 onto plane 0 copies and sets the plane to the opacity; alpha 0 changes nothing.
  BYTE a8[4] = {1, 2, 3, 4};
  plane = 0;
  const BYTE half[4] = {9, 9, 9, 128};
  BlendPixelDestAlpha<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(a8, &plane, half, 200);
  EXPECT_EQ(plane, Product(128, 200));
  EXPECT_EQ(ReadPixel<D3DFMT_A8R8G8B8>(a8), 0xFF090909u);
  const BYTE clear[4] = {7, 7, 7, 0};
  BlendPixelDestAlpha<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(a8, &plane, clear, 200);
  EXPECT_EQ(ReadPixel<D3DFMT_A8R8G8B8>(a8), 0xFF090909u);
  // Mode 4 with plane 128 and opacity 128 blends at weight 1.
  BYTE x8[4] = {0, 0, 0, 0};
  plane = 255;
  BlendPixelBothAlpha<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(x8, &plane, white, 128, 128);
  EXPECT_EQ(x8[0], Product(1, 255) + Product(254, 0));
  // An opaque A1R5G5B5 pixel stays opaque at a partial opacity.
  BYTE a1[2];
  WritePixel<D3DFMT_A1R5G5B5>(a1, 0x8000);
  // Alpha 100 over an opaque pixel leaves a rest of 155, and 100 + 155 = 255 keeps the alpha bit
  // set.
  BlendPixelOpacity<D3DFMT_A1R5G5B5, D3DFMT_R8G8B8>(a1, white, 100);
  EXPECT_TRUE(ReadPixel<D3DFMT_A1R5G5B5>(a1) & 0x8000);
}

TEST(BlendPixel, ColorKeyComparesTheUnpackedSource) {
  const BYTE magenta[3] = {255, 0, 255};
  BYTE d[3] = {0, 0, 0};
  // R8G8B8 unpacks with alpha 255, so a key needs FF in its top byte to match. The second key has
  // the same colour with 00 there, and the pixel is drawn.
  BlendPixelColorKey<D3DFMT_R8G8B8, D3DFMT_R8G8B8>(0xFFFF00FF, magenta, d, 255);
  EXPECT_EQ(d[0], 0);
  BlendPixelColorKey<D3DFMT_R8G8B8, D3DFMT_R8G8B8>(0x00FF00FF, magenta, d, 255);
  EXPECT_EQ(d[0], 255);
}

TEST(BlendContext, InitAndPositions) {
  BYTE pixels[64] = {}, plane[16] = {};
  BlendContext c;
  // A source plane wins over the colour key flag. The null destination plane has its pitch of 99
  // replaced by 0, so moving the position leaves its row pointer null.
  c.Init(pixels, pixels, nullptr, plane, true, 0x1234, 16, 8, 99, 4);
  EXPECT_EQ(c.m_Mode, BlendMode_SourceAlpha);
  EXPECT_EQ(c.m_DestAlphaPitch, 0);
  EXPECT_EQ(c.m_DestAlphaStep, 0);
  EXPECT_EQ(c.m_SourceAlphaStep, 1);
  // The template argument is bits per pixel: column 2 at 24 bits is 6 bytes in, and row 3 adds
  // three pitches of 16.
  c.SetDestPos<24>(2, 3);
  EXPECT_EQ(c.m_DestRow, pixels + 3 * 16 + 6);
  EXPECT_EQ(c.m_DestAlphaRow, nullptr);
  c.SetSourcePos<16>(1, 2);
  EXPECT_EQ(c.m_SourceRow, pixels + 2 * 8 + 2);
  EXPECT_EQ(c.m_SourceAlphaRow, plane + 2 * 4 + 1);
  c.Init(pixels, pixels, plane, nullptr, true, 0, 16, 8, 4, 4);
  EXPECT_EQ(c.m_Mode, BlendMode_DestAlpha);
  c.Init(pixels, pixels, plane, plane, false, 0, 16, 8, 4, 4);
  EXPECT_EQ(c.m_Mode, BlendMode_BothAlpha);
  c.Init(pixels, pixels, nullptr, nullptr, true, 0, 16, 8, 4, 4);
  EXPECT_EQ(c.m_Mode, BlendMode_ColorKey);
  c.Init(pixels, pixels, nullptr, nullptr, false, 0, 16, 8, 4, 4);
  EXPECT_EQ(c.m_Mode, BlendMode_Opacity);
  // A mode outside 0..4 blends nothing.
  c.m_Mode = 7;
  pixels[0] = 5;
  // Source pixel 1 is 0, so any blend at full opacity would overwrite the 5.
  BlendPixel<D3DFMT_R3G3B2, D3DFMT_R3G3B2>(c, 0, 1, 255);
  EXPECT_EQ(pixels[0], 5);
}

// The transition kernels pass different destination and source indexes.
TEST(BlendContext, IndependentIndexes) {
  DWORD dest[4] = {}, source[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  BlendContext c;
  c.Init(reinterpret_cast<BYTE*>(dest), reinterpret_cast<BYTE*>(source), nullptr, nullptr, false,
         0, 16, 16, 0, 0);
  // Destination index 0 takes source index 3; the source values all differ, so the result shows
  // which one was read.
  BlendPixel<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(c, 0, 3, 255);
  EXPECT_EQ(dest[0], 0xFF000004u);
}

TEST(BlendRect, NullBuffersAndClippedAway) {
  DWORD a = 0x11111111, b = 0xFFFFFFFF;
  BYTE* d = reinterpret_cast<BYTE*>(&a);
  const BYTE* s = reinterpret_cast<const BYTE*>(&b);
  EXPECT_FALSE((BlendRect<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(nullptr, s, nullptr, nullptr, false, 0, 4, 4, 0, 0, 255, 1, 1, 1, 1, 0, 0, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1})));
  EXPECT_FALSE((BlendRect<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(d, nullptr, nullptr, nullptr, false, 0, 4, 4, 0, 0, 255, 1, 1, 1, 1, 0, 0, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1})));
  // Position 1 lies outside the one-pixel clip. Nothing is written, yet the call succeeds: false
  // is for null buffers or an unsupported format, not for an empty result.
  EXPECT_TRUE((BlendRect<D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8>(d, s, nullptr, nullptr, false, 0, 4, 4, 0, 0, 255, 1, 1, 1, 1, 1, 0, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1})));
  EXPECT_EQ(a, 0x11111111u);
  EXPECT_FALSE(DispatchBlendRect(d, s, D3DFMT_A8, D3DFMT_A8R8G8B8, nullptr, nullptr, false, 0, 4, 4, 0, 0, 255, 1, 1, 1, 1, 0, 0, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}));
  EXPECT_EQ(a, 0x11111111u);
}

}  // namespace
