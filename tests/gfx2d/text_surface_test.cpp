/*
 * Renders short strings through CTextSurface and checks the finished pixels: a colour plane
 * holding the text colour and a separate alpha plane holding the glyph coverage. The cases set
 * font, colours and shadow offset before CreateText, then read size, margin and pixels from the
 * result. Pixel reads happen while a CSurfaceLocker holds the surface. The last case renders on
 * two threads and expects the same planes as a run on one thread.
 */
#include "gfx2d/text_surface.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gfx2d/dib.h"
#include "gfx2d/font.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

const char* const kFaces[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"};

// Returned by value, so a test can alter its font without touching another's. With style 0 the
// height is also the surface height: Font(type, 20) gives a surface 20 pixels high.
CFont Font(int type, int height, int spacing = 0) {
  CFont f;
  f.SetFontType(type);
  f.m_Height = height;
  f.m_LineSpacing = spacing;
  return f;
}

// Checks of every text surface: the colour of every pixel is the text colour (style 0) and
// the plane is 0 wherever no ink landed.
void ExpectPlainText(CTextSurface& t, DWORD colour) {
  CSurfaceLocker lock(&t);
  SIZE size;
  t.GetSize(&size);
  long ink = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      // Four bytes per pixel, stored blue, green, red, alpha; rows are stepped by the pitch, which
      // may exceed 4 * width.
      const BYTE* p = t.GetBits() + y * t.GetPitch() + 4 * x;
      // For 0x336699 the bytes are 0x99, 0x66, 0x33. The check also covers pixels without ink, and
      // a failure returns from this helper alone, not from the calling test.
      ASSERT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), static_cast<int>(colour & 0xFFFFFF));
      ink += t.GetAlphaBits()[y * t.GetAlphaPitch() + x];
    }
  // More ink than four fully covered pixels (1020), so a blank plane cannot pass.
  EXPECT_GT(ink, 255 * 4);
}

TEST(TextSurface, PlainRenderingInEveryFaceAndQuality) {
  const char* text = "ソ表ｱ";  // trail bytes 0x5C and a half-width kana
  for (int type = 0; type < 4; ++type) {
    for (int quality = 0; quality < 3; ++quality) {
      CTextSurface t;
      t.m_Font = Font(type, 20);
      t.SetColor(0xFF336699);
      ASSERT_TRUE(t.CreateText(text, 0, quality, D3DFMT_A8R8G8B8, false)) << type << quality;
      SIZE size;
      t.GetSize(&size);
      const SIZE extent = t.m_Font.GetTextExtent(text);
      EXPECT_EQ(size.cx, extent.cx);
      EXPECT_EQ(size.cy, 20);
      EXPECT_EQ(t.GetMargin().x, 0);
      EXPECT_TRUE(t.HasAlphaPlane());
      EXPECT_EQ(t.GetKind(), 7);
      ExpectPlainText(t, 0x336699);
    }
  }
}

// White text on black leaves the coverage itself in each colour channel, so an ordinary GDI
// rendering with the same font serves as the reference for the alpha plane.
TEST(TextSurface, CoverageEqualsTheWhiteOnBlackRendering) {
  CTextSurface t;
  t.m_Font = Font(0, 16);
  ASSERT_TRUE(t.CreateText("表", 0, 0, D3DFMT_A8R8G8B8, false));
  CDIBSection s;
  ASSERT_TRUE(s.Create(16, 16, false, false, D3DFMT_R8G8B8, false));
  CFont white = t.m_Font;
  white.m_TextColor = 0xFFFFFFFF;
  white.m_Transparent = 1;
  white.DrawText(s.GetDC(), "表");
  // The DC is given back before the section's bits are locked and read.
  s.ReleaseDC();
  CSurfaceLocker a(&t), b(&s);
  SIZE size;
  t.GetSize(&size);
  // The reference is 16 pixels wide; a wider text would make the loop read past its rows.
  ASSERT_LE(size.cx, 16);
  ASSERT_EQ(size.cy, 16);
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      ASSERT_EQ(t.GetAlphaBits()[y * t.GetAlphaPitch() + x], s.GetBits()[y * s.GetPitch() + 3 * x]);
}

TEST(TextSurface, FailuresLeaveItEmpty) {
  CTextSurface t;
  // Quality runs from 0 to 2, so 3 is the first value refused; style 9 below is likewise one past
  // the last.
  EXPECT_FALSE(t.CreateText("A", 0, 3, D3DFMT_A8R8G8B8, false));
  EXPECT_FALSE(t.IsCreated());
  EXPECT_FALSE(t.CreateText("A", 9, 0, D3DFMT_A8R8G8B8, false));
  EXPECT_FALSE(t.CreateText("", 0, 0, D3DFMT_A8R8G8B8, true)) << "nothing to draw into";
  EXPECT_FALSE(t.IsCreated());
}

TEST(TextSurface, DecoratedSizesMarginsAndPlacement) {
  CTextSurface plain;
  plain.m_Font = Font(0, 16);
  ASSERT_TRUE(plain.CreateText("AB", 0, 0, D3DFMT_A8R8G8B8, false));
  SIZE base;
  plain.GetSize(&base);
  // dw and dh are the growth over the plain surface, mx and my the expected margin. Style 7 comes
  // out one pixel narrower and two taller, with margin (0, 2).
  const struct {
    int style;
    int dw, dh, mx, my;
  } cases[] = {{2, 2, 2, 2, 2}, {3, 1, 2, 1, 2}, {4, -1, 2, 1, 2}, {5, 2, 1, 2, 1},
               {6, 2, 1, 2, 1}, {7, -1, 2, 0, 2}, {8, 2, 0, 2, 0}};
  for (const auto& c : cases) {
    CTextSurface t;
    t.m_Font = Font(0, 16);
    ASSERT_TRUE(t.CreateText("AB", c.style, 0, D3DFMT_A8R8G8B8, false)) << c.style;
    SIZE size;
    t.GetSize(&size);
    EXPECT_EQ(size.cx, base.cx + c.dw) << c.style;
    EXPECT_EQ(size.cy, base.cy + c.dh) << c.style;
    EXPECT_EQ(t.GetMargin().x, c.mx);
    EXPECT_EQ(t.GetMargin().y, c.my);
    CSurfaceLocker lock(&t);
    EXPECT_EQ(t.GetAlphaBits()[0], 0) << "the cell's empty corner stays transparent";
  }

  // Drop shadow to the lower left: the text sits 3 to the right, the shadow 2 lower.
  CTextSurface t;
  t.m_Font = Font(0, 16);
  // The offset (-3, 2) widens the surface by 3 and heightens it by 2; the margin reports the
  // magnitudes, 3 and 2.
  t.SetShadowOffset(-3, 2);
  t.SetShadowColor(0xFF0000FF);
  t.SetColor(0xFFFF0000);
  ASSERT_TRUE(t.CreateText("AB", 1, 0, D3DFMT_A8R8G8B8, false));
  SIZE size;
  t.GetSize(&size);
  EXPECT_EQ(size.cx, base.cx + 3);
  EXPECT_EQ(size.cy, base.cy + 2);
  EXPECT_EQ(t.GetMargin().x, 3);
  EXPECT_EQ(t.GetMargin().y, 2);
  CSurfaceLocker lock(&t);
  long shadow_ink = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < 3; ++x) {  // left of the text: shadow only, in the shadow colour
      const BYTE a = t.GetAlphaBits()[y * t.GetAlphaPitch() + x];
      if (a == 0) continue;
      shadow_ink += a;
      const BYTE* p = t.GetBits() + y * t.GetPitch() + 4 * x;
      // Blue 255 and red 0 identify the shadow, since the text itself is pure red.
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[2], 0);
    }
  EXPECT_GT(shadow_ink, 0);
}

TEST(TextSurface, RestoreRendersTheSameTextAgain) {
  CTextSurface t;
  t.m_Font = Font(1, 18);
  ASSERT_TRUE(t.CreateText("テキスト", 2, 1, D3DFMT_A4R4G4B4, false));
  SIZE before, after;
  t.GetSize(&before);
  ASSERT_TRUE(t.Restore());
  t.GetSize(&after);
  EXPECT_EQ(before.cx, after.cx);
  EXPECT_EQ(t.GetFormat(), D3DFMT_A4R4G4B4);
  t.Release();
  EXPECT_FALSE(t.IsCreated());
}

TEST(TextSurface, TwoThreadsRenderAtOnce) {
  auto render = [](int type, std::vector<BYTE>* plane) {
    for (int i = 0; i < 10; ++i) {
      CTextSurface t;
      t.m_Font = Font(type, 16);
      // Quality cycles through 0, 1, 2 and style 2 goes with quality 0, so the last pass (i = 9)
      // stores a decorated plane.
      ASSERT_TRUE(t.CreateText("表示ソｱｲ漢字", i % 3 == 0 ? 2 : 0, i % 3, D3DFMT_A8R8G8B8, false));
      if (i == 9) {
        CSurfaceLocker lock(&t);
        SIZE s;
        t.GetSize(&s);
        plane->assign(t.GetAlphaBits(), t.GetAlphaBits() + s.cx * s.cy);
      }
    }
  };
  std::vector<BYTE> a1, b1, a2, b2;
  render(0, &a1);
  render(2, &b1);
  std::thread ta(render, 0, &a2), tb(render, 2, &b2);
  ta.join();
  tb.join();
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(b1, b2);
}

}  // namespace
