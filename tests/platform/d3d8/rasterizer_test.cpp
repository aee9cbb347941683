// Rasterizer rules, proven on small targets by exact pixel values.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/d3d8/pixel_format.h"
#include "test_support.h"

namespace d3d8test {
namespace {

using platform::d3d8::ReadTexel;
using platform::d3d8::WriteTexel;

// Tests compare this with whole read-back words, top byte included. A new value must differ from
// the colours drawn over it, or a pixel that was never drawn would pass as drawn and an overdrawn
// one as untouched.
constexpr std::uint32_t kBackground = 0xFF202020u;

// Each test starts with a cleared grey target, culling off and stage 0 modulating texture by
// diffuse. Tests that index `y * 16 + x` rely on the base fixture's target being 16 pixels wide;
// those that need more room call MakeDevice with their own size first and use that width in their
// indices.
class RasterTest : public DeviceTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because the lines after it already draw through `device_`.
    DeviceTest::SetUp();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 0, 0);
    // Direct3D starts with D3DCULL_CCW, which drops counter-clockwise triangles. A test about
    // pixel values should not pass or fail on the order in which it lists its corners.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    UseTextureStage0Modulate();
  }

  // Binds a texture with clamp or wrap and a filter on stage 0.
  void Bind(IDirect3DTexture8* t, DWORD filter, DWORD address = D3DTADDRESS_CLAMP) {
    // A null `t` is allowed and leaves the stage unbound; the tests of textured and untextured
    // draws use that to share one code path.
    device_->SetTexture(0, t);
    // Both filters are set to the same value because the scale of a draw decides which of them
    // applies. With only one set, a shrunk quad and an enlarged one in the same test could be
    // sampled by different rules.
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
  }

  // A render-target texture of the format, made current and cleared.
  IDirect3DTexture8* TargetTexture(D3DFORMAT format, int w, int h, std::uint32_t clear) {
    IDirect3DTexture8* t = nullptr;
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(device_->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &t), D3D_OK);
    IDirect3DSurface8* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    // The new texture stays the current target after the return, so the caller's next draws go
    // into it. Nothing here puts the old target back.
    EXPECT_EQ(device_->SetRenderTarget(s, nullptr), D3D_OK);
    // Only the surface reference is dropped here, as the device holds its own on the current
    // target. The texture reference passes to the caller, who must release it.
    s->Release();
    // The clear has to follow SetRenderTarget, because it acts on whichever target is current.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 0, 0);
    return t;
  }

  // The pixels of `level` after `draw` on a cleared target, through the per-pixel path, the
  // span loops with SSE2 only and the span loops with AVX2 where present.
  template <typename Draw>
  std::array<std::vector<std::uint32_t>, 3> ThroughEveryPath(IDirect3DSurface8* level, Draw draw) {
    // Index 0 is the per-pixel path and serves as the reference; 1 is the span loops without wide
    // vectors and 2 the span loops with them allowed. Callers compare 1 and 2 with 0, so the order
    // matters to their failure messages.
    std::array<std::vector<std::uint32_t>, 3> results;
    for (int fast = 0; fast < 3; ++fast) {
      platform::SetD3D8FastPathEnabled(fast != 0);
      platform::SetD3D8WideVectorsAllowed(fast == 2);
      // Each pass starts from the same pixels, or a blended draw would build on the result of the
      // pass before. The four channels differ and alpha is neither 0 nor 255, so swapped channels
      // or a mishandled target alpha change the result.
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080u, 0, 0);
      draw();
      // Draws may wait in a queue, so the read-back is what finishes this pass; it must come
      // before the next pass changes the switches and clears.
      results[fast] = platform::ReadD3D8Surface(level);
    }
    // Wide vectors were already allowed in the last pass, and the fast path was on as well, so
    // both switches leave here enabled whatever they were on entry.
    platform::SetD3D8WideVectorsAllowed(true);
    return results;
  }
};

// The low byte is i * 11 + 1 modulo 256, and as 11 is odd it does not repeat within 256 texels. A
// pixel that shows the wrong texel therefore cannot match by chance. For example, i = 0 gives
// 0xFF000001 and i = 1 gives 0xFF00250C.
std::vector<std::uint32_t> Numbered(int w, int h) {
  std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * h);
  for (int i = 0; i < w * h; ++i) v[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 37) << 8 | (i * 11 + 1));
  return v;
}

// At one texel per pixel, both filters must give an exact copy. Pixel 3 samples at u * 8 = 0.5,
// the centre of texel 0, where the bilinear weights of the neighbours are 0.
TEST_F(RasterTest, UnscaledShiftedQuadCopiesEachTexelToOnePixel) {
  // A 5x3 picture in an 8x4 texture, drawn at (3, 5): texel (i, j) lands on (3 + i, 5 + j).
  auto texels = Numbered(8, 4);
  for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
    for (bool fast : {true, false}) {
      platform::SetD3D8FastPathEnabled(fast);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 0, 0);
      IDirect3DTexture8* t = MakeTexture(8, 4, D3DFMT_A8R8G8B8, texels);
      Bind(t, filter);
      // The coordinates end at 5/8 and 3/4, so five texels span five pixels and three rows span
      // three. Ending at 1 would squeeze the whole 8x4 texture into the quad and break the
      // one-to-one mapping.
      DrawQuad(3, 5, 8, 8, 0xFFFFFFFFu, 0, 0, 5.0f / 8, 3.0f / 4);
      auto px = Target();
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          bool inside = x >= 3 && x < 8 && y >= 5 && y < 8;
          // The row step is 8, the width of the texture, and not the 5 columns that are drawn.
          std::uint32_t want = inside ? texels[(y - 5) * 8 + (x - 3)] : kBackground;
          ASSERT_EQ(px[y * 16 + x], want) << x << "," << y << " filter " << filter << " fast " << fast;
        }
      }
      device_->SetTexture(0, nullptr);
      t->Release();
    }
  }
}

// A pixel centre lying exactly on an edge shared by two triangles must belong to one of them only.
// Additive blending turns a breach of that rule into a visible value.
TEST_F(RasterTest, TopLeftRuleDrawsSharedEdgesOnce) {
  // Additive draws of 0x40 show any pixel drawn twice (0x80) or missed (0x00).
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
  SetBlend(true, D3DBLEND_ONE, D3DBLEND_ONE);
  // With no texture the stage reads white, so the value added is the vertex colour itself.
  device_->SetTexture(0, nullptr);
  // A fan of triangles around an off-centre point, with vertices on pixel centres and edges.
  ColoredVertex fan[] = {{5.0f, 6.0f, 0, 1, 0xFF404040u},  {0.0f, 0.0f, 0, 1, 0xFF404040u},
                         {8.0f, 0.0f, 0, 1, 0xFF404040u},  {13.5f, 4.0f, 0, 1, 0xFF404040u},
                         {12.0f, 12.0f, 0, 1, 0xFF404040u}, {3.25f, 14.0f, 0, 1, 0xFF404040u},
                         {0.0f, 9.0f, 0, 1, 0xFF404040u},  {0.0f, 0.0f, 0, 1, 0xFF404040u}};
  device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // The first and last rim vertices are the same point, so the six triangles close around the
  // centre and each spoke is shared by two of them.
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 6, fan, sizeof(ColoredVertex)), D3D_OK);
  auto px = Target();
  int drawn = 0;
  for (std::uint32_t p : px) {
    // 0x00 has to be accepted, because pixels outside the fan keep it; 0x80 would mean that two
    // triangles drew the pixel. One byte is enough, since the colour is the same in all three
    // channels.
    ASSERT_TRUE((p & 0xFF) == 0 || (p & 0xFF) == 0x40) << std::hex << p;
    drawn += (p & 0xFF) == 0x40;
  }
  // The fan's outline encloses about 152 pixels of area, so 100 is a loose floor. It keeps the
  // loop above from passing on a target where nothing was drawn.
  EXPECT_GT(drawn, 100);
  // An unshifted quad on integer corners covers the pixels whose centres are inside or on its
  // top and left edges: (0,0)-(4,4) gives columns and rows 0..3 only.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
  // These corners go to the device as they stand, without DrawQuad, so that the edges run exactly
  // through pixel centres. The diagonal from (4, 0) to (0, 4) does too: it crosses pixels (3, 1),
  // (2, 2) and (1, 3), and additive blending is still on.
  ColoredVertex quad[] = {{0, 0, 0, 1, 0xFF404040u}, {4, 0, 0, 1, 0xFF404040u},
                          {0, 4, 0, 1, 0xFF404040u}, {4, 4, 0, 1, 0xFF404040u}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColoredVertex)), D3D_OK);
  px = Target();
  // The loop runs two pixels past the quad, so column 4 and row 4, which lie exactly on the right
  // and bottom edges, are checked to be empty.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(px[y * 16 + x] & 0xFF, (x < 4 && y < 4) ? 0x40u : 0u) << x << "," << y;
    }
  }
}

TEST_F(RasterTest, CullingFollowsTheWindingOnScreen) {
  device_->SetTexture(0, nullptr);
  device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // From -0.5 to 3.5 the quad covers pixels 0 to 3 with no centre on an outer edge, so the edge
  // rule plays no part here. The second array swaps the two middle vertices, which reverses the
  // winding while covering the same pixels.
  ColoredVertex clockwise[] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000u}, {3.5f, -0.5f, 0, 1, 0xFFFF0000u},
                               {-0.5f, 3.5f, 0, 1, 0xFFFF0000u}, {3.5f, 3.5f, 0, 1, 0xFFFF0000u}};
  ColoredVertex counter[] = {{-0.5f, -0.5f, 0, 1, 0xFF00FF00u}, {-0.5f, 3.5f, 0, 1, 0xFF00FF00u},
                             {3.5f, -0.5f, 0, 1, 0xFF00FF00u}, {3.5f, 3.5f, 0, 1, 0xFF00FF00u}};
  // The cull mode names the winding that is dropped: D3DCULL_CCW keeps the clockwise quad and
  // removes the counter-clockwise one.
  struct Case {
    DWORD cull;
    const ColoredVertex* quad;
    bool drawn;
  } cases[] = {{D3DCULL_CCW, clockwise, true}, {D3DCULL_CCW, counter, false}, {D3DCULL_CW, clockwise, false},
               {D3DCULL_CW, counter, true},    {D3DCULL_NONE, counter, true}};
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 0, 0);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c.quad, sizeof(ColoredVertex));
    // Both triangles of the strip share the fate of the quad.
    EXPECT_EQ(Pixel(0, 0) != kBackground, c.drawn) << c.cull;
    // Pixel (0, 0) lies in the strip's first triangle and (3, 3) in the second. The vertices of
    // the second run the other way round in the array, so it shares the first one's fate only if
    // the winding of odd strip triangles is flipped before the test.
    EXPECT_EQ(Pixel(3, 3) != kBackground, c.drawn) << c.cull;
  }
  // A vertex with rhw <= 0 drops its triangle.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 0, 0);
  // Culling is still off from the last case, so only the rhw of 0 in the first vertex can make
  // this triangle disappear.
  ColoredVertex behind[] = {{-0.5f, -0.5f, 0, 0, 0xFFFF0000u}, {3.5f, -0.5f, 0, 1, 0xFFFF0000u},
                            {-0.5f, 3.5f, 0, 1, 0xFFFF0000u}};
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, behind, sizeof(ColoredVertex));
  EXPECT_EQ(Pixel(0, 0), kBackground);
}

TEST_F(RasterTest, TextureCoordinatesArePerspectiveCorrect) {
  // A 256-texel ramp across 16 pixels whose right edge is four times as far away.
  std::vector<std::uint32_t> ramp(256);
  // Texel i holds i in its low byte, so the low byte of a pixel tells directly which texel was
  // sampled.
  for (int i = 0; i < 256; ++i) ramp[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  IDirect3DTexture8* t = MakeTexture(256, 1, D3DFMT_X8R8G8B8, ramp);
  Bind(t, D3DTEXF_POINT);
  // These are the rhw values of the left and right edges. As rhw is 1/w, 0.25 puts the right edge
  // at four times the depth of the left.
  const float a = 1.0f, b = 0.25f;
  TexturedVertex q[] = {{-0.5f, -0.5f, 0, a, 0xFFFFFFFFu, 0, 0}, {15.5f, -0.5f, 0, b, 0xFFFFFFFFu, 1, 0},
                        {-0.5f, 1.5f, 0, a, 0xFFFFFFFFu, 0, 1}, {15.5f, 1.5f, 0, b, 0xFFFFFFFFu, 1, 1}};
  device_->SetVertexShader(0x144);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexturedVertex)), D3D_OK);
  for (int x = 0; x < 16; ++x) {
    double s = (x + 0.5) / 16.0;  // linear position in screen space
    // What runs linearly across the screen is u * rhw and rhw, and their quotient is u. At x = 7,
    // s = 0.46875, which gives 0.1172 / 0.6484 = 0.1807 and so texel 46; without the division it
    // would be texel 120.
    double u = (s * b) / ((1 - s) * a + s * b);
    EXPECT_EQ(Pixel(x, 0) & 0xFF, static_cast<std::uint32_t>(std::floor(u * 256))) << x;
  }
  t->Release();
}

// Bilinear with 8-bit weights, as the sampling rule states it.
std::uint32_t OracleBilinear(const std::vector<std::uint32_t>& tex, int w, int h, double u, double v, bool wrap) {
  // Taking off a half moves the origin from the texel's edge to its centre, so a whole number
  // means that one texel is hit exactly. Coordinates left of the first centre become negative.
  double fx = u * w - 0.5, fy = v * h - 0.5;
  double ix = std::floor(fx), iy = std::floor(fy);
  // lround may yield 256, which gives the right or lower neighbour the full weight and this texel
  // 0, so the two always add up to 256. A fraction of 2/3 gives 170.67, rounded to 171.
  int wx = static_cast<int>(std::lround((fx - ix) * 256)), wy = static_cast<int>(std::lround((fy - iy) * 256));
  auto at = [&](int x, int y) {
    // In C++ the remainder of a negative number is negative or zero, hence the second addition and
    // remainder: with w = 2, x = -1 wraps to 1. Clamping sends it to 0 instead.
    x = wrap ? ((x % w) + w) % w : std::clamp(x, 0, w - 1);
    y = wrap ? ((y % h) + h) % h : std::clamp(y, 0, h - 1);
    return tex[y * w + x];
  };
  int x0 = static_cast<int>(ix), y0 = static_cast<int>(iy);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The four weights add up to 256 * 256, so the sum stays at or below 255 * 65536 and fits in
    // 32 bits. Rounding is done once, on the finished sum, and not after each axis.
    double c = ((at(x0, y0) >> shift) & 255) * (256 - wx) * (256 - wy) +
               ((at(x0 + 1, y0) >> shift) & 255) * wx * (256 - wy) +
               ((at(x0, y0 + 1) >> shift) & 255) * (256 - wx) * wy + ((at(x0 + 1, y0 + 1) >> shift) & 255) * wx * wy;
    out |= static_cast<std::uint32_t>(std::floor(c / 65536.0 + 0.5)) << shift;
  }
  return out;
}

TEST_F(RasterTest, PointAndBilinearSamplingWithClampAndWrap) {
  // Black, red, green and white texels make a mix-up of the two axes visible, as each neighbour
  // along u differs from the one along v.
  std::vector<std::uint32_t> tex = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu};
  IDirect3DTexture8* t = MakeTexture(2, 2, D3DFMT_A8R8G8B8, tex);
  for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 0, 0);
      Bind(t, filter, address);
      // 2x2 texels magnified onto 12x12 pixels, u and v from -0.5 to 1.5 (so wrap shows).
      DrawQuad(0, 0, 12, 12, 0xFFFFFFFFu, -0.5f, -0.5f, 1.5f, 1.5f);
      auto px = Target();
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
          // Two widths of the texture, four texels, fall on 12 pixels. In texels, u * 2 is -1 +
          // (2x + 1) / 6, which is never whole, so point sampling meets no tie; the bilinear
          // weights come out as 0, 85 or 171, away from rounding halves too.
          double u = -0.5 + 2.0 * (x + 0.5) / 12, v = -0.5 + 2.0 * (y + 0.5) / 12;
          bool wrap = address == D3DTADDRESS_WRAP;
          std::uint32_t want;
          if (filter == D3DTEXF_POINT) {
            // floor is needed rather than a plain cast, which cuts towards zero. At x = 0, u * 2 =
            // -0.83 and must give texel -1, which wraps to 1 and clamps to 0; a cast would give 0
            // in both modes.
            int tx = static_cast<int>(std::floor(u * 2)), ty = static_cast<int>(std::floor(v * 2));
            tx = wrap ? ((tx % 2) + 2) % 2 : std::clamp(tx, 0, 1);
            ty = wrap ? ((ty % 2) + 2) % 2 : std::clamp(ty, 0, 1);
            want = tex[ty * 2 + tx];
          } else {
            want = OracleBilinear(tex, 2, 2, u, v, wrap);
          }
          ASSERT_EQ(px[y * 16 + x], want) << x << "," << y << " address " << address << " filter " << filter;
        }
      }
    }
  }
  t->Release();
}

TEST_F(RasterTest, UnboundTextureReadsOpaqueWhite) {
  // "0x80000000 darkens by half": MODULATE with no texture gives the diffuse colour.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC8C8C8u, 0, 0);
  // If an unbound stage read as transparent black, the modulated alpha would be 0 and the pixel
  // would keep its 200. The darkened value below therefore shows that the missing texture counted
  // as 1.
  device_->SetTexture(0, nullptr);
  SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  DrawQuad(0, 0, 4, 4, 0x80000000u);
  EXPECT_EQ(Pixel(1, 1), 0xFF646464u);  // 200 * 127 / 255 = 99.6
  EXPECT_EQ(Pixel(5, 5), 0xFFC8C8C8u);
}

TEST_F(RasterTest, ViewportClipsEveryDraw) {
  // Origin (2, 3) and size 4x5 leave columns 2 to 5 and rows 3 to 7. The quad drawn through it
  // reaches beyond the target on all four sides, so only the viewport can limit it.
  D3DVIEWPORT8 vp{2, 3, 4, 5, 0, 1};
  device_->SetViewport(&vp);
  device_->SetTexture(0, nullptr);
  DrawQuad(-20, -20, 40, 40, 0xFF00FF00u);
  auto px = Target();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      ASSERT_EQ(px[y * 16 + x], inside ? 0xFF00FF00u : kBackground) << x << "," << y;
    }
  }
  // A viewport reaching past the target is cut at the target.
  D3DVIEWPORT8 wide{10, 10, 100, 100, 0, 1};
  device_->SetViewport(&wide);
  DrawQuad(-20, -20, 40, 40, 0xFF0000FFu);
  // (15, 15) is the last pixel of the target and must be reached, while (9, 15) is one column left
  // of the viewport. The first draw ended at row 7, so both still held the background before this
  // one.
  EXPECT_EQ(Pixel(15, 15), 0xFF0000FFu);
  EXPECT_EQ(Pixel(9, 15), kBackground);
}

// Blend arithmetic of the rule, in doubles: s * sf + d * df per channel, rounded, saturated.
std::uint32_t OracleBlend(DWORD sb, DWORD db, std::uint32_t s, std::uint32_t d) {
  auto ch = [](std::uint32_t v, int i) { return static_cast<double>((v >> (i * 8)) & 255); };
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {  // i: 0 blue, 1 green, 2 red, 3 alpha
    // Factors are on the scale 0 to 255, so ONE is 255 and a single division by 255 serves the
    // whole sum. The alpha factors read channel 3 for all four channels, whereas the colour
    // factors read the channel being computed.
    auto factor = [&](DWORD f) {
      switch (f) {
        case D3DBLEND_ZERO: return 0.0;
        case D3DBLEND_ONE: return 255.0;
        case D3DBLEND_SRCCOLOR: return ch(s, i);
        case D3DBLEND_SRCALPHA: return ch(s, 3);
        case D3DBLEND_INVSRCALPHA: return 255 - ch(s, 3);
        case D3DBLEND_INVDESTCOLOR: return 255 - ch(d, i);
      }
      // Reached only for a factor the switch does not list. The test below uses just the six
      // listed, so a new blend pair needs its factor added here first.
      return -1.0;
    };
    // The sum is rounded once, not each product. With SRCALPHA and INVSRCALPHA, red 192 at alpha
    // 128 over 255 gives (192 * 128 + 255 * 127) / 255 = 223.4, so 223. The limit is needed for
    // pairs such as ONE and ONE, whose sum can pass 255.
    double v = std::floor((ch(s, i) * factor(sb) + ch(d, i) * factor(db)) / 255.0 + 0.5);
    out |= static_cast<std::uint32_t>(std::min(255.0, v)) << (i * 8);
  }
  return out;
}

// All pairs, sources and destinations run on each format, with source alphas of 0, 128 and 255 so
// that both ends and the middle of the alpha factors are met.
TEST_F(RasterTest, BlendPairsIntoEveryTargetFormat) {
  struct Pair {
    DWORD src, dst;
  } pairs[] = {{D3DBLEND_ONE, D3DBLEND_ZERO},         {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
               {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},     {D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
               {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO}, {D3DBLEND_ONE, D3DBLEND_ONE}};
  D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
  std::uint32_t sources[] = {0x00FF8040u, 0x80C0A060u, 0xFF102030u};
  std::uint32_t dests[] = {0xFF000000u, 0x80FFFFFFu, 0x4070B0E0u};
  for (D3DFORMAT f : formats) {
    for (const Pair& p : pairs) {
      for (std::uint32_t s : sources) {
        for (std::uint32_t d : dests) {
          IDirect3DTexture8* rt = TargetTexture(f, 4, 4, d);
          // A 16-bit target keeps fewer bits than `d` has, and blending starts from what was kept.
          // The round trip through WriteTexel and ReadTexel gives the oracle that same starting
          // value.
          std::uint8_t stored[4] = {};
          WriteTexel(f, stored, d);
          std::uint32_t dest_read = ReadTexel(f, stored);
          device_->SetTexture(0, nullptr);
          SetBlend(true, p.src, p.dst);
          DrawQuad(0, 0, 2, 2, s);
          std::uint8_t expected[4] = {};
          // The expected result takes the same trip through the format. Without it the oracle's
          // full 8-bit channels would differ from the pixel read back in the low bits that a
          // 16-bit format drops.
          WriteTexel(f, expected, OracleBlend(p.src, p.dst, s, dest_read));
          IDirect3DSurface8* level = nullptr;
          rt->GetSurfaceLevel(0, &level);
          auto px = platform::ReadD3D8Surface(level);
          EXPECT_EQ(px[0], ReadTexel(f, expected))
              << "format " << f << " blend " << p.src << "/" << p.dst << std::hex << " s " << s << " d " << d;
          // The target is 4 pixels wide and the quad covers columns 0 and 1, so index 3 is the
          // last pixel of the top row. It must still hold the cleared value.
          EXPECT_EQ(px[3], dest_read);  // outside the quad
          level->Release();
          // The texture is still the device's current target at this point. The device's own
          // reference keeps it until TargetTexture sets the next one.
          rt->Release();
        }
      }
    }
  }
  // Blending off writes the source.
  IDirect3DTexture8* rt = TargetTexture(D3DFMT_A8R8G8B8, 4, 4, 0xFFFFFFFFu);
  // The factors are set as for alpha blending on purpose. If they were still applied, red 0x30 at
  // alpha 0x40 over white would come out near 203 instead of 0x30.
  SetBlend(false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  DrawQuad(0, 0, 2, 2, 0x40302010u);
  IDirect3DSurface8* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  EXPECT_EQ(platform::ReadD3D8Surface(level)[0], 0x40302010u);
  level->Release();
  rt->Release();
}

TEST_F(RasterTest, SubtractiveDrawThroughTwoInversions) {
  // d - s * s floored at 0, as the inversion, additive draw, inversion sequence gives it.
  struct Case {
    std::uint32_t screen, source, result;
  } cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u}, {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u},
               {0xFFC0C0C0u, 0xFF808080u, 0xFF808080u}};  // 192 - 128 * 128 / 255 = 127.75
  device_->SetTexture(0, nullptr);
  for (const Case& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, c.screen, 0, 0);
    // With a white source, INVDESTCOLOR and ZERO replace d by 255 - d. After the additive draw and
    // a second inversion the pixel is 255 - (255 - d + s * s / 255), which is the subtraction, and
    // the additive draw's limit of 255 becomes its floor of 0.
    SetBlend(true, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
    DrawQuad(0, 0, 16, 16, 0xFFFFFFFFu);
    SetBlend(true, D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
    DrawQuad(0, 0, 4, 4, c.source);
    SetBlend(true, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO);
    DrawQuad(0, 0, 16, 16, 0xFFFFFFFFu);
    // Third case, step by step: 192 inverts to 63, adding 64.25 gives 127.25 and is stored as 127,
    // and the second inversion gives 128, which is 0x80.
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, c.result & 0xFFFFFF) << std::hex << c.screen;
    // (8, 8) lies outside the small quad and is inverted twice. It must come back unchanged, which
    // shows that the inversion loses nothing to rounding.
    EXPECT_EQ(Pixel(8, 8) & 0xFFFFFF, c.screen & 0xFFFFFF);
  }
}

TEST_F(RasterTest, StageOperations) {
  auto grey = std::vector<std::uint32_t>(4, 0x80C08040u);
  IDirect3DTexture8* t = MakeTexture(2, 2, D3DFMT_A8R8G8B8, grey);
  Bind(t, D3DTEXF_POINT);
  // With blending off the target receives the stage result as it is, and the A8R8G8B8 target keeps
  // its alpha, so both the colour and the alpha operation can be read back.
  SetBlend(false, D3DBLEND_ONE, D3DBLEND_ZERO);
  IDirect3DTexture8* rt = TargetTexture(D3DFMT_A8R8G8B8, 4, 4, 0);
  IDirect3DSurface8* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  // On stage 0, D3DTA_CURRENT stands for the diffuse colour, because no earlier stage has produced
  // a result. The first row uses it for colour and names the diffuse directly for alpha; the other
  // rows pick one argument per channel group and must ignore the other.
  struct Case {
    DWORD color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alpha_arg2;
    std::uint32_t expected;
  } cases[] = {
      // texture x diffuse (0x80402010): 0x80*0x80/255, 0xC0*0x40/255, 0x80*0x20/255, 0x40*0x10/255
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x40301004u},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT,
       0x80C08040u},
      {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT,
       0x80402010u},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT,
       0x80402010u},
  };
  for (bool fast : {true, false}) {
    platform::SetD3D8FastPathEnabled(fast);
    for (const Case& c : cases) {
      device_->SetTextureStageState(0, D3DTSS_COLOROP, c.color_op);
      device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.color_arg1);
      device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.color_arg2);
      device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alpha_op);
      device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alpha_arg1);
      device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alpha_arg2);
      // No clear is needed between the cases, as an unblended draw replaces the whole pixel.
      DrawQuad(0, 0, 2, 2, 0x80402010u, 0, 0, 1, 1);
      EXPECT_EQ(platform::ReadD3D8Surface(level)[0], c.expected) << c.color_op << " fast " << fast;
    }
  }
  // The software rule fade: stage 0 SELECTARG1(DIFFUSE) / SELECTARG1(TEXTURE: the mask),
  // stage 1 MODULATE(TEXTURE: the picture, CURRENT) / SELECTARG1(CURRENT).
  auto mask = std::vector<std::uint32_t>(4, 0x40000000u);
  auto picture = std::vector<std::uint32_t>(4, 0xFF3366CCu);
  IDirect3DTexture8* m = MakeTexture(2, 2, D3DFMT_A8R8G8B8, mask);
  IDirect3DTexture8* p = MakeTexture(2, 2, D3DFMT_X8R8G8B8, picture);
  // The loop above ended with the fast path off, so the two-stage draws that follow take the
  // per-pixel path.
  device_->SetTexture(0, m);
  device_->SetTexture(1, p);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  // Two coordinate pairs, one for each stage, since by default a stage reads the set with its own
  // index.
  struct V {
    float x, y, z, rhw;
    DWORD diffuse;
    float u0, v0, u1, v1;
  } q[] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 0, 0}, {1.5f, -0.5f, 0, 1, 0xFFFFFFFFu, 1, 0, 1, 0},
           {-0.5f, 1.5f, 0, 1, 0xFFFFFFFFu, 0, 1, 0, 1}, {1.5f, 1.5f, 0, 1, 0xFFFFFFFFu, 1, 1, 1, 1}};
  device_->SetVertexShader(0x244);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  // The colour is the picture times the white that stage 0 passed on, and the alpha is the mask's
  // 0x40. The mask's own colour is black, so letting it into stage 1 would blacken the result.
  EXPECT_EQ(platform::ReadD3D8Surface(level)[0], 0x403366CCu);
  // A later MODULATE stage without a texture passes its input on.
  device_->SetTexture(1, nullptr);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  // White is the diffuse colour coming through from stage 0, with the mask's alpha still in place.
  // The picture's colour must be gone.
  EXPECT_EQ(platform::ReadD3D8Surface(level)[0], 0x40FFFFFFu);
  device_->SetTexture(0, nullptr);
  level->Release();
  for (IUnknown* u : std::initializer_list<IUnknown*>{rt, t, m, p}) u->Release();
}

TEST_F(RasterTest, GouraudColourIsInterpolated) {
  device_->SetTexture(0, nullptr);
  // The quad is one pixel high, and its sides lie half a pixel beyond the centres of pixels 0 and
  // 15.
  ColoredVertex q[] = {{-0.5f, -0.5f, 0, 1, 0xFF000000u}, {15.5f, -0.5f, 0, 1, 0xFFFF0000u},
                       {-0.5f, 0.5f, 0, 1, 0xFF000000u}, {15.5f, 0.5f, 0, 1, 0xFFFF0000u}};
  device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ColoredVertex));
  for (int x = 0; x < 16; ++x) {
    // Neither end colour is reached, as the centres lie half a step inside: x = 0 gives 7.97,
    // stored as 8, and x = 15 gives 247.03, stored as 247.
    EXPECT_EQ((Pixel(x, 0) >> 16) & 255, static_cast<std::uint32_t>(std::lround(255.0 * (x + 0.5) / 16))) << x;
  }
}

TEST_F(RasterTest, SpecialisedLoopsMatchTheGeneralPath) {
  // Every case is drawn through the span loops and per pixel; the bytes agree.
  MakeDevice(300, 260, D3DFMT_X8R8G8B8);
  // Alpha runs 0, 128, 255 from texel to texel, so clear, soft and opaque texels stand side by
  // side and a loop that handles pixels in groups meets mixed groups. The multiplied index
  // scatters the colours but gives the same texture on each run.
  std::vector<std::uint32_t> texels(64 * 32);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    std::uint32_t a = static_cast<std::uint32_t>((i * 7) % 3 == 0 ? 0 : (i * 7) % 3 == 1 ? 128 : 255);
    texels[i] = (a << 24) | static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
  }
  // The first shape is 64x32 pixels, the size of the texture. Each shape is drawn in 96
  // combinations with three passes each, so adding one to this list lengthens the test noticeably.
  struct Geometry {
    float x0, y0, x1, y1, u0, v0, u1, v1;
  } shapes[] = {{10, 7, 74, 39, 0, 0, 1, 1},          // unscaled
                {3, 2, 290, 250, 0, 0, 1, 1},         // magnified, many threads
                {0.25f, 1.5f, 40.7f, 20.1f, 0.1f, 0.2f, 0.9f, 0.7f},
                {-10, -10, 50, 30, -0.5f, -0.25f, 1.5f, 1.25f},
                {5, 5, 30, 17, 0, 0, 1, 1},           // minified
                {40, 3, 61, 250, 1, 0, 0, 1}};        // mirrored, thin
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    for (D3DFORMAT tf : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
      IDirect3DTexture8* t = MakeTexture(64, 32, tf, texels);
      IDirect3DTexture8* rt = TargetTexture(target, 300, 260, 0);
      IDirect3DSurface8* level = nullptr;
      rt->GetSurfaceLevel(0, &level);
      for (const Geometry& g : shapes) {
        for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
          for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
            for (bool blend : {false, true}) {
              // Opaque white, a tint at half alpha and alpha 0: the last must leave the target
              // untouched when blended, yet write its colour when not.
              for (DWORD diffuse : {0xFFFFFFFFu, 0x80FF8040u, 0x00FFFFFFu}) {
                // General path, span loops with SSE2 only, span loops with AVX2 where present.
                std::vector<std::uint32_t> results[3];
                for (int fast = 0; fast < 3; ++fast) {
                  platform::SetD3D8FastPathEnabled(fast != 0);
                  platform::SetD3D8WideVectorsAllowed(fast == 2);
                  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080u, 0, 0);
                  Bind(t, filter, address);
                  SetBlend(blend, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                  DrawQuad(g.x0, g.y0, g.x1, g.y1, diffuse, g.u0, g.v0, g.u1, g.v1);
                  results[fast] = platform::ReadD3D8Surface(level);
                }
                // Set back before the assertions, because a failing ASSERT leaves the test at once
                // and would skip anything below it.
                platform::SetD3D8WideVectorsAllowed(true);
                ASSERT_EQ(results[0], results[1]) << "SSE2, target " << target << " texture " << tf << " shape "
                                                  << (&g - shapes) << " filter " << filter << " address "
                                                  << address << " blend " << blend << std::hex << " diffuse "
                                                  << diffuse;
                // The comparison is for equal bytes, not for closeness, so an optimised loop must
                // also round as the per-pixel path does.
                ASSERT_EQ(results[0], results[2]) << "AVX2, shape " << (&g - shapes) << " filter " << filter;
              }
            }
          }
        }
      }
      device_->SetTexture(0, nullptr);
      level->Release();
      rt->Release();
      t->Release();
    }
  }
}

TEST_F(RasterTest, ProjectedDrawsTakeTheSpanLoopsToo) {
  // A quad tilted in depth (its corners' rhw differ) samples per pixel in the span loops, with
  // the coordinates divided exactly as the per-pixel path divides them.
  MakeDevice(96, 80, D3DFMT_X8R8G8B8);
  std::vector<std::uint32_t> texels(32 * 16);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // One texel in five has alpha 0x40 and the rest are opaque, so the blended draws need both
    // kinds of pixel within a short run.
    texels[i] = (i % 5 == 0 ? 0x40000000u : 0xFF000000u) | static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
  }
  for (D3DFORMAT tf : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    IDirect3DTexture8* t = MakeTexture(32, 16, tf, texels);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
      for (bool blend : {false, true}) {
        std::vector<std::uint32_t> results[2];
        for (int fast = 0; fast < 2; ++fast) {
          platform::SetD3D8FastPathEnabled(fast != 0);
          device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF406080u, 0, 0);
          Bind(t, filter, D3DTADDRESS_WRAP);
          SetBlend(blend, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
          // The four rhw values all differ, so the depth changes along both axes. The corners
          // share one colour, which keeps colour interpolation out of the comparison, and u runs
          // from -0.2 to 1.3 so that wrapping is used on both sides.
          TexturedVertex q[4] = {{10.5f, 4.25f, 0, 1.25f, 0xC0FFE0D0u, -0.2f, 0},
                                 {90, 12, 0, 0.5f, 0xC0FFE0D0u, 1.3f, 0},
                                 {3, 70.5f, 0, 1.0f, 0xC0FFE0D0u, -0.2f, 1.1f},
                                 {84.75f, 60, 0, 0.4f, 0xC0FFE0D0u, 1.3f, 1.1f}};
          ASSERT_EQ(device_->SetVertexShader(0x144), D3D_OK);
          ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexturedVertex)), D3D_OK);
          results[fast] = Target();
        }
        // Both paths must divide in the same way: a tiny difference in u near a texel's edge would
        // choose another texel and show as a wholly different colour.
        ASSERT_EQ(results[0], results[1]) << "texture " << tf << " filter " << filter << " blend " << blend;
      }
    }
    device_->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST_F(RasterTest, UntexturedDrawsTakeTheSpanLoopsToo) {
  // No texture on stage 0 reads as opaque white: a coloured rectangle, blended or not, comes out
  // of the span loops as of the per-pixel path, whatever the stage operations.
  MakeDevice(120, 90, D3DFMT_X8R8G8B8);
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    IDirect3DTexture8* rt = TargetTexture(target, 120, 90, 0);
    IDirect3DSurface8* level = nullptr;
    rt->GetSurfaceLevel(0, &level);
    // The operation is set for colour and alpha alike. The first argument is whatever the fixture
    // left on the stage, so the result under SELECTARG1 is checked only by comparing the paths.
    for (DWORD op : {D3DTOP_MODULATE, D3DTOP_SELECTARG1}) {
      for (bool blend : {false, true}) {
        for (DWORD diffuse : {0xFFFFFFFFu, 0x80FF8040u, 0x01020304u}) {
          std::vector<std::uint32_t> results[3];
          for (int fast = 0; fast < 3; ++fast) {
            platform::SetD3D8FastPathEnabled(fast != 0);
            platform::SetD3D8WideVectorsAllowed(fast == 2);
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080u, 0, 0);
            device_->SetTexture(0, nullptr);
            device_->SetTextureStageState(0, D3DTSS_COLOROP, op);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
            SetBlend(blend, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            // None of the four sides is straight along an axis, so the span's start and end change
            // from row to row.
            ColoredVertex q[4] = {{2.25f, 3.5f, 0, 1, diffuse}, {117.5f, 1, 0, 1, diffuse},
                                  {0.5f, 88.75f, 0, 1, diffuse}, {110, 80, 0, 1, diffuse}};
            ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
            ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ColoredVertex)), D3D_OK);
            results[fast] = platform::ReadD3D8Surface(level);
          }
          platform::SetD3D8WideVectorsAllowed(true);
          ASSERT_EQ(results[0], results[1]) << "SSE2, target " << target << " op " << op << " blend " << blend;
          ASSERT_EQ(results[0], results[2]) << "AVX2, target " << target << " op " << op << " blend " << blend;
          if (op == D3DTOP_MODULATE && !blend) {
            // White times the diffuse colour leaves it as it is, so here the value itself is
            // known. Pixel (50, 40) lies well inside the quad. Without this check the paths could
            // agree on an empty picture.
            EXPECT_EQ(results[0][40 * 120 + 50] & 0xFFFFFFu, diffuse & 0xFFFFFFu);
          }
        }
      }
    }
    level->Release();
    rt->Release();
  }
}

TEST_F(RasterTest, OpaqueAndClearRunsBlendAsEveryPixel) {
  // Wide runs of opaque and of clear texels (the loops take whole groups of them at once), with
  // a soft edge between, drawn unscaled, magnified and shifted over both target formats.
  MakeDevice(160, 96, D3DFMT_X8R8G8B8);
  std::vector<std::uint32_t> texels(48 * 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 48; ++x) {
      // Columns 0 to 19 are opaque, columns 20 to 23 fall through 205, 155, 105 and 55, and the
      // last 24 are clear. Runs must stay long compared with the groups a loop takes at once, or
      // the shortcuts would not be exercised.
      const std::uint32_t a = x < 20 ? 255u : (x < 24 ? 255u - static_cast<std::uint32_t>(x - 19) * 50 : 0u);
      // Clear texels carry colour as well, so a shortcut that let any of it through would change
      // the result.
      const auto rgb = static_cast<std::uint32_t>((x * 2654435761u + y * 40503u) & 0xFFFFFF);
      texels[static_cast<std::size_t>(y) * 48 + x] = (a << 24) | rgb;
    }
  }
  struct Geometry {
    float x0, y0, x1, y1;
  } shapes[] = {{3, 2, 51, 14}, {1, 20, 157, 90}, {30.25f, 5.5f, 90.75f, 60.5f}};
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    IDirect3DTexture8* rt = TargetTexture(target, 160, 96, 0);
    IDirect3DSurface8* level = nullptr;
    rt->GetSurfaceLevel(0, &level);
    IDirect3DTexture8* t = MakeTexture(48, 12, D3DFMT_A8R8G8B8, texels);
    for (const Geometry& g : shapes) {
      for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        // Both colours have alpha 255. A lower one would turn the opaque runs soft and the test
        // would no longer reach the opaque case.
        for (DWORD diffuse : {0xFFFFFFFFu, 0xFFC08040u}) {
          const auto results = ThroughEveryPath(level, [&] {
            Bind(t, filter);
            SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            DrawQuad(g.x0, g.y0, g.x1, g.y1, diffuse);
          });
          ASSERT_EQ(results[0], results[1]) << "SSE2, target " << target << " shape " << (&g - shapes) << " filter "
                                            << filter << std::hex << " diffuse " << diffuse;
          ASSERT_EQ(results[0], results[2]) << "AVX2, target " << target << " shape " << (&g - shapes) << " filter "
                                            << filter << std::hex << " diffuse " << diffuse;
        }
      }
    }
    device_->SetTexture(0, nullptr);
    t->Release();
    level->Release();
    rt->Release();
  }
}

TEST_F(RasterTest, TurnedAndInterpolatedDrawsTakeTheSpanLoopsToo) {
  // Turned quads of one colour or with corners of different colours (a streak fading in along
  // its length), textured or not, clamped or wrapped, come out of the span loops (with and
  // without AVX2) as of the per-pixel path.
  MakeDevice(128, 96, D3DFMT_X8R8G8B8);
  std::vector<std::uint32_t> texels(40 * 8);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const auto rgb = static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
    texels[i] = (static_cast<std::uint32_t>(i * 53 % 256) << 24) | rgb;
  }
  struct Corner {
    float x, y;
  };
  // Corners are in strip order: the first two lie along one long side, the last two along the
  // other. Bit 0 of the corner index thus selects the end and bit 1 the side, which the vertex
  // loop below uses for colours and coordinates.
  const Corner shapes[][4] = {{{5.5f, 40.25f}, {110.75f, 3}, {12, 52.5f}, {117.25f, 15.5f}},  // turned
                              {{-20, 70}, {90, 90}, {-14, 60}, {96, 80.5f}},                   // past the edge
                              {{8, 8}, {48, 8}, {8, 16}, {48, 16}}};                           // unscaled, straight
  // Each pair gives the colours of the two ends. The first fades from alpha 0 to 200, the second
  // changes all channels, and the third is the same at both ends, so the single-colour case is
  // covered too.
  const DWORD colours[][2] = {{0x00FFFFFFu, 0xC8FFFFFFu}, {0x80FF2040u, 0xFF10E0C0u}, {0xC0FFE0D0u, 0xC0FFE0D0u}};
  for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    IDirect3DTexture8* rt = TargetTexture(target, 128, 96, 0);
    IDirect3DSurface8* level = nullptr;
    rt->GetSurfaceLevel(0, &level);
    IDirect3DTexture8* t = MakeTexture(40, 8, D3DFMT_A8R8G8B8, texels);
    for (const auto& shape : shapes) {
      for (const auto& colour : colours) {
        for (int textured = 0; textured < 2; ++textured) {
          for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
            for (int variant = 0; variant < 3; ++variant) {
              // Variant 0 is MODULATE with clamping, 1 changes only the alpha operation and 2 only
              // the addressing. Changing one thing at a time keeps the number of draws down.
              const DWORD alpha_op = variant == 1 ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE;
              const DWORD address = variant == 2 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
              std::vector<std::uint32_t> results[3];
              for (int fast = 0; fast < 3; ++fast) {
                platform::SetD3D8FastPathEnabled(fast != 0);
                platform::SetD3D8WideVectorsAllowed(fast == 2);
                device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080u, 0, 0);
                Bind(textured ? t : nullptr, filter, address);
                device_->SetTextureStageState(0, D3DTSS_ALPHAOP, alpha_op);
                SetBlend(true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
                TexturedVertex q[4];
                for (int i = 0; i < 4; ++i) {
                  // Both coordinates go below 0 and above 1, so clamped and wrapped draws read
                  // different texels near the ends.
                  q[i] = {shape[i].x, shape[i].y, 0, 1, colour[i & 1], (i & 1) ? 1.4f : -0.3f, (i & 2) ? 1.2f : -0.1f};
                }
                ASSERT_EQ(device_->SetVertexShader(0x144), D3D_OK);
                ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexturedVertex)), D3D_OK);
                results[fast] = platform::ReadD3D8Surface(level);
              }
              platform::SetD3D8WideVectorsAllowed(true);
              for (int fast = 1; fast < 3; ++fast) {
                ASSERT_EQ(results[0], results[fast]) << "target " << target << " shape " << (&shape - shapes)
                                                     << " colour " << (&colour - colours) << " textured " << textured
                                                     << " filter " << filter << " variant " << variant << " wide "
                                                     << (fast == 2);
              }
            }
          }
        }
      }
    }
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    t->Release();
    level->Release();
    rt->Release();
  }
}

TEST_F(RasterTest, AdditiveDrawsTakeTheSpanLoopsToo) {
  // The additive draw (SRCCOLOR / ONE: d + s * s / 255, held at 255) of a picture modulated by
  // a colour, as particles draw it: magnified about a fractional position, unscaled, turned and
  // with corners of different colours. Each is drawn twice, overlapping, so that sums reach the
  // limit; the span loops (with and without AVX2) give the per-pixel path's bytes. The same for
  // the draw weighted by its alpha alone (SRCALPHA / ZERO), as pictures are copied to be blurred.
  MakeDevice(96, 64, D3DFMT_X8R8G8B8);
  std::vector<std::uint32_t> texels(16 * 16);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const auto rgb = static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
    // Every seventh texel is black but keeps its varied alpha. Added by its colour it must leave
    // the target's colour alone, whatever that alpha is.
    texels[i] = (static_cast<std::uint32_t>(i * 89 % 256) << 24) | (i % 7 == 0 ? 0u : rgb);
  }
  struct Corner {
    float x, y;
  };
  const Corner shapes[][4] = {{{10.3f, 7.6f}, {34.3f, 7.6f}, {10.3f, 31.6f}, {34.3f, 31.6f}},   // 1.5x, as particles
                              {{-9.5f, 20.5f}, {50.5f, 20.5f}, {-9.5f, 80.5f}, {50.5f, 80.5f}},  // 3.75x, past edges
                              {{40, 3}, {56, 3}, {40, 19}, {56, 19}},                            // unscaled
                              {{60.5f, 10.25f}, {90.75f, 3}, {66, 40.5f}, {95.25f, 30.5f}}};     // turned
  const DWORD colours[][2] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0x80FFFFFFu, 0x80FFFFFFu}, {0x00FFFFFFu, 0x00FFFFFFu},
                              {0xC0FF8040u, 0xC0FF8040u}, {0x20FFFFFFu, 0xE0FF4080u}};
  // The first pair keeps the target and adds to it, with each channel weighted by itself; the
  // second discards the target and stores the source times its alpha.
  const DWORD blends[][2] = {{D3DBLEND_SRCCOLOR, D3DBLEND_ONE}, {D3DBLEND_SRCALPHA, D3DBLEND_ZERO}};
  for (const auto& blend : blends) {
    for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
      IDirect3DTexture8* rt = TargetTexture(target, 96, 64, 0);
      IDirect3DSurface8* level = nullptr;
      rt->GetSurfaceLevel(0, &level);
      for (D3DFORMAT tf : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        IDirect3DTexture8* t = MakeTexture(16, 16, tf, texels);
        for (const auto& shape : shapes) {
          for (const auto& colour : colours) {
            for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
              const auto results = ThroughEveryPath(level, [&] {
                Bind(t, filter);
                SetBlend(true, blend[0], blend[1]);
                EXPECT_EQ(device_->SetVertexShader(0x144), D3D_OK);
                // The second copy must add to the pixels the first one left. The half pixel in the
                // shift also moves the sampling points, so the overlap is not the same picture
                // doubled.
                for (float shift : {0.0f, 3.5f}) {
                  TexturedVertex q[4];
                  for (int i = 0; i < 4; ++i) {
                    q[i] = {shape[i].x + shift, shape[i].y + shift, 0, 1, colour[i & 1], (i & 1) ? 1.0f : 0.0f,
                            (i & 2) ? 1.0f : 0.0f};
                  }
                  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexturedVertex)), D3D_OK);
                }
              });
              for (int fast = 1; fast < 3; ++fast) {
                ASSERT_EQ(results[0], results[fast]) << "target " << target << " texture " << tf << " shape "
                                                     << (&shape - shapes) << " colour " << (&colour - colours)
                                                     << " filter " << filter << " wide " << (fast == 2)
                                                     << " blend " << blend[0] << "/" << blend[1];
              }
            }
          }
        }
        device_->SetTexture(0, nullptr);
        t->Release();
      }
      level->Release();
      rt->Release();
    }
  }
  // A white texel added at full strength saturates: 0x40 + 255 holds at 255.
  platform::SetD3D8FastPathEnabled(true);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040u, 0, 0);
  device_->SetTexture(0, nullptr);
  SetBlend(true, D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
  DrawQuad(0, 0, 8, 8, 0xFFFFFF80u);
  // Red and green would reach 64 + 255 = 319; cut to 8 bits that would wrap to 63, so the limit
  // must be applied before storing. Blue stays below the limit, so one draw shows both outcomes.
  EXPECT_EQ(Pixel(2, 2) & 0xFFFFFFu, 0xFFFF80u);  // blue: 0x40 + 128 * 128 / 255 = 64 + 64
}

TEST(RasterArithmetic, ChannelRoundingMatchesTheLibrary) {
  // Half away from zero and held to 0..255, at the halves, just beside them and far out.
  const double cases[] = {-1e9, -0.5, -0.49, 0.0, 0.49999999999999994, 0.5, 1.4999999999999998, 1.5, 2.5,
                          127.49999999999999, 127.5, 254.49999999999997, 254.5, 254.9, 255.0, 255.5, 1e12};
  // The value just below 0.5 is there because adding 0.5 to it gives exactly 1.0 in a double, so
  // rounding by adding a half and taking the floor would return 1 where 0 is right. 2.5 must give
  // 3, which rounding halves to even would miss.
  for (double v : cases) {
    EXPECT_EQ(platform::d3d8::ChannelOf(v), static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L))) << v;
  }
  // Covers -4 to 280 in steps of 1/1024, past both limits. The small extra term moves most values
  // slightly off the grid, while each seventh stays exactly on it.
  for (int i = -4096; i <= 4096 * 70; ++i) {
    const double v = i / 1024.0 + 1e-7 * (i % 7);
    ASSERT_EQ(platform::d3d8::ChannelOf(v), static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L))) << v;
  }
  // Tested apart from the rest, since lround gives no defined result for a NaN to compare with.
  EXPECT_EQ(platform::d3d8::ChannelOf(std::nan("")), 0u);
}

TEST(RasterArithmetic, RoundedDivisionBy255) {
  // The span loops' shift form equals rounding to nearest over the whole product range.
  for (std::uint32_t x = 0; x <= 255 * 255; ++x) {
    // 255 * 255 is the largest product of two channels, and also the largest weighted sum when the
    // two weights add up to 255. Adding 127 rounds to nearest: 127 gives 0 and 128 gives 1. As 255
    // is odd, no whole x falls exactly on a half.
    ASSERT_EQ(platform::d3d8::Div255(x), (x + 127) / 255) << x;
  }
}

}  // namespace
}  // namespace d3d8test
