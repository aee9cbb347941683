/*
 * Checks the font class for its default fields, face choice, equality, text measurement and
 * drawing. Measuring and drawing are tied to one line step, height plus spacing, so both must
 * place a line at the same offset. Drawing is judged by rendering white text into a 24-bit
 * section, then scanning its rows for nonzero bytes.
 */
#include "gfx2d/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx2d/dib.h"

namespace {

using namespace LumoGameSDK4th::Base::Graphics::Graphics2D;

const char* const kFaces[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"};

CFont Font(int type, int height, int spacing = 0) {
  CFont f;
  f.SetFontType(type);
  f.m_Height = height;
  f.m_LineSpacing = spacing;
  return f;
}

// Rows of a drawn R8G8B8 section that hold any ink (blue byte = coverage).
std::vector<bool> InkRows(CDIBSection& s) {
  SIZE size;
  s.GetSize(&size);
  std::vector<bool> rows(size.cy, false);
  CSurfaceLocker lock(&s);
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) rows[y] = rows[y] || s.GetBits()[y * s.GetPitch() + 3 * x] != 0;
  return rows;
}

TEST(Font, DefaultsTypesAndEquality) {
  CFont f;
  EXPECT_EQ(f.m_FaceName, kFaces[0]);
  EXPECT_EQ(f.m_Height, 12);
  EXPECT_EQ(f.m_Quality, 4);
  EXPECT_EQ(f.m_TextColor, 0xFF000000u);
  EXPECT_EQ(f.m_BackColor, 0xFFFFFFFFu);
  f.SetFontType(3);
  EXPECT_EQ(f.m_FaceName, kFaces[3]);
  // 5 lies past the four faces, so the call must leave the face set by 3 in place.
  f.SetFontType(5);
  EXPECT_EQ(f.m_FaceName, kFaces[3]);
  CFont g = f;
  EXPECT_TRUE(g == f);
  g.m_BackColor = 0xFF000000u;
  EXPECT_FALSE(g == f);
  BOOL smoothing = FALSE;
  SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &smoothing, 0);
  EXPECT_TRUE(smoothing) << "switched on by the first font";
}

TEST(Font, LinesAreMeasuredAndDrawnOneCellApart) {
  const CFont f = Font(0, 12, 4);
  const SIZE a = f.GetTextExtent("A");
  const SIZE two = f.GetTextExtent("A\r\nB");
  EXPECT_EQ(two.cy, 2 * (12 + 4));
  EXPECT_EQ(two.cx, std::max(a.cx, f.GetTextExtent("B").cx));
  EXPECT_EQ(f.GetTextExtent("A\nB\nC").cy, 48);
  EXPECT_EQ(f.GetTextExtent("A\n").cy, 32) << "an empty last line counts";
  // In Shift-JIS 0x83 opens a two-byte character, so the line feed is swallowed as its second byte
  // and one line of 12 + 4 remains.
  EXPECT_EQ(f.GetTextExtent("\x83\nA").cy, 16) << "a lead byte takes the line feed";
  EXPECT_EQ(f.GetTextExtent("").cx, 0);
  EXPECT_EQ(f.GetTextExtent("").cy, 0);

  CDIBSection s;
  ASSERT_TRUE(s.Create(40, 48, false, false, D3DFMT_R8G8B8, false));
  CFont white = f;
  white.m_TextColor = 0xFFFFFFFF;
  white.m_Transparent = 1;
  EXPECT_TRUE(white.DrawText(s.GetDC(), "A\nB\nC"));
  s.ReleaseDC();
  const std::vector<bool> rows = InkRows(s);
  for (int line = 0; line < 3; ++line) {
    bool ink = false;
    for (int y = 16 * line; y < 16 * line + 12; ++y) ink = ink || rows[y];
    EXPECT_TRUE(ink) << line;
    for (int y = 16 * line + 12; y < 16 * line + 16; ++y) EXPECT_FALSE(rows[y]) << y;
  }
}

}  // namespace
