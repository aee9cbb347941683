/*
 * Checks the GDI layer's DIB sections, device contexts, font lookup and text drawing by reading
 * back the pixels and sizes they produce. Canvas gives a test a 24-bit bitmap selected into a
 * memory DC with direct access to its bytes. Draw renders text into it, and Measure returns the
 * extent of the same kind of text, so a test can compare where ink landed with the cell it should
 * fill. Objects selected into a DC are put back before they are deleted. Screen depth and font
 * smoothing are settings outside any DC and outlast the test that changes them.
 */
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Stands in for BITMAPINFO, which has room for only one colour entry. With BI_BITFIELDS the three
// masks are read directly after the 40-byte header, so they must stay right behind it.
struct DibInfo {
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

// A negative height makes the picture top-down, a positive one bottom-up. The masks matter only
// with BI_BITFIELDS.
DibInfo MakeInfo(int width, int height, int bits, DWORD compression, DWORD r = 0, DWORD g = 0,
                 DWORD b = 0) {
  DibInfo info{};
  info.header.biSize = 40;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bits);
  info.header.biCompression = compression;
  info.masks[0] = r;
  info.masks[1] = g;
  info.masks[2] = b;
  return info;
}

// A top-down 24-bit DIB section selected into a memory DC, released at the end of the scope.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    // The negative height puts row 0 first in memory, which is what At relies on.
    DibInfo info = MakeInfo(w, -h, 24, BI_RGB);
    // The pixel memory belongs to the bitmap: bits must not be used after the bitmap is deleted.
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                              reinterpret_cast<void**>(&bits), nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    // DIB rows are padded to 4 bytes: a width of 2 needs 6 bytes and takes 8.
    pitch = (w * 3 + 3) & ~3;
  }
  ~Canvas() {
    // A bitmap should not be deleted while it is selected into a DC, so the original one goes back
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Points at the pixel's blue byte; green and red follow at 1 and 2. There is no range check.
  BYTE* At(int x, int y) const { return bits + y * pitch + x * 3; }
  // Coverage in the blue byte over a rectangle.
  long InkIn(int l, int t, int r, int b) const {
    // Right and bottom are exclusive. White text on black adds 255 for each fully covered pixel,
    // so the sum divided by 255 is the ink in whole pixels.
    long sum = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) sum += At(x, y)[0];
    return sum;
  }
  int width, height, pitch;
  BYTE* bits = nullptr;
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

// A positive height is the cell height, a negative one the em height, and 0 the default; width 0
// leaves the width to the font. Nothing is drawn, so the screen DC is enough.
SIZE Measure(const char* face, int height, int width, const char* text) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontA(height, width, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size));
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return size;
}

void Draw(const Canvas& c, const char* face, int height, const char* text, COLORREF color,
          int mode = TRANSPARENT, int x = 0, int y = 0) {
  HFONT font = CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0,
                           ANTIALIASED_QUALITY, 0, face);
  HGDIOBJ old = SelectObject(c.dc, font);
  SetTextColor(c.dc, color);
  // The blue background shows only in OPAQUE mode; the default mode leaves the pixels around the
  // glyphs alone.
  SetBkColor(c.dc, RGB(0, 0, 255));
  SetBkMode(c.dc, mode);
  EXPECT_TRUE(TextOutA(c.dc, x, y, text, static_cast<int>(std::strlen(text))));
  SelectObject(c.dc, old);
  DeleteObject(font);
}

// Order matters: entries 0 and 2 are the fixed-width faces, 1 and 3 the proportional ones, and the
// font file test pairs them with its list by index.
const char* const kFaces[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"};

TEST(GdiDibSection, AcceptsTheSdkLayoutsAndRefusesZeroMasks) {
  // Covers 32-bit, 16-bit in the 5-6-5 and 5-5-5 layouts, and 24-bit without masks. Bit fields
  // with zero masks and 8-bit pictures are refused.
  struct Case {
    int bits;
    DWORD compression, r, g, b;
    bool ok;
  } cases[] = {
      {32, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF, true},
      {16, BI_BITFIELDS, 0xF800, 0x7E0, 0x1F, true},
      {16, BI_BITFIELDS, 0x7C00, 0x3E0, 0x1F, true},
      {24, BI_RGB, 0, 0, 0, true},
      {16, BI_BITFIELDS, 0, 0, 0, false},
      {32, BI_BITFIELDS, 0, 0, 0, false},
      {8, BI_RGB, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    DibInfo info = MakeInfo(3, -2, c.bits, c.compression, c.r, c.g, c.b);
    // Starts as a non-null value, so the check for null after a refusal shows that the call wrote
    // it.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    EXPECT_EQ(bmp != nullptr, c.ok) << c.bits << " bits, masks " << c.r;
    if (!bmp) {
      EXPECT_EQ(bits, nullptr);
      continue;
    }
    // Three pixels take 6, 9 or 12 bytes at 16, 24 or 32 bits, which pads to 8, 12 and 12.
    const int pitch = (3 * c.bits / 8 + 3) & ~3;
    std::vector<BYTE> zero(pitch * 2, 0);
    EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0) << "memory starts zeroed";
    EXPECT_TRUE(DeleteObject(bmp));
  }
}

TEST(GdiDc, SelectReturnsThePreviousObjectAndQueriesReportTheDesktop) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, VREFRESH), 60);
  platform::SetScreenBitsPerPixel(16);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  // The depth is not tied to this DC, so it is set back for the tests that follow.
  platform::SetScreenBitsPerPixel(32);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 0) << "a released DC is dead";

  Canvas c(4, 4);
  EXPECT_NE(c.old, nullptr);
  EXPECT_EQ(SelectObject(c.dc, c.old), c.bitmap);
  // The canvas bitmap has to be selected again, since the fill below is checked in its memory.
  EXPECT_EQ(SelectObject(c.dc, c.bitmap), c.old);
  // Each setter returns the previous value, which also shows a new DC's defaults: opaque
  // background and black text.
  EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(c.dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetTextColor(c.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(c.dc, 0), RGB(1, 2, 3));

  // Right and bottom are exclusive, so only pixels (1,1) and (2,1) are filled; (3,1) and (1,2)
  // must stay black.
  RECT r{1, 1, 3, 2};
  EXPECT_EQ(FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  EXPECT_EQ(c.At(1, 1)[0], 255);
  EXPECT_EQ(c.At(2, 1)[2], 255);
  EXPECT_EQ(c.At(3, 1)[0], 0);
  EXPECT_EQ(c.At(1, 2)[0], 0);
  EXPECT_TRUE(GdiFlush());
}

TEST(GdiDc, SetDIBitsToDeviceCopiesBottomUpRows) {
  Canvas c(2, 3);
  // A 2x3 bottom-up 24-bit picture: stored row i is picture row 2 - i; blue byte = picture row.
  BYTE rows[3][8] = {};
  for (int i = 0; i < 3; ++i)
    for (int x = 0; x < 2; ++x) rows[i][x * 3] = static_cast<BYTE>(10 * (2 - i) + x);
  DibInfo info = MakeInfo(2, 3, 24, BI_RGB);
  // The return value is the number of rows copied. The target is top-down, so the rows must arrive
  // in reverse order: stored row 0 holds 20 and 21 and ends up as row 2.
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 3, 0, 0, 0, 3, rows,
                              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
            3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(c.At(x, y)[0], 10 * y + x);
}

TEST(GdiFont, TheFourFacesMapToTheIpaFonts) {
  const char* files[] = {"ipag.ttf", "ipagp.ttf", "ipam.ttf", "ipamp.ttf"};
  for (int i = 0; i < 4; ++i) {
    const std::string file = platform::ResolveFontFile(kFaces[i]);
    EXPECT_NE(file.find(files[i]), std::string::npos) << i << ": " << file;
  }
  // An unknown face falls back to the Gothic family; the shorter search text would match both
  // ipag.ttf and ipagp.ttf.
  EXPECT_NE(platform::ResolveFontFile("NoSuchFace").find("ipag"), std::string::npos);
}

TEST(GdiFont, MeasureGivesTheCellHeightAndAdvances) {
  for (const char* face : kFaces) {
    EXPECT_EQ(Measure(face, 12, 0, " ").cy, 12);
    EXPECT_EQ(Measure(face, 24, 0, "ソ表").cy, 24);
    EXPECT_EQ(Measure(face, 0, 0, "A").cy, 12) << "height 0 is the default";
    EXPECT_GT(Measure(face, -20, 0, "A").cy, 20) << "negative height is the em";
    EXPECT_EQ(Measure(face, 24, 0, "").cx, 0);
    // Characters whose trail byte is 0x5C are one character each, not a backslash.
    EXPECT_EQ(Measure(face, 24, 0, "ソ表").cx,
              Measure(face, 24, 0, "ソ").cx + Measure(face, 24, 0, "表").cx);
    // Holds for the proportional faces too, where exact widths are not fixed.
    EXPECT_GT(Measure(face, 24, 0, "ソ").cx, Measure(face, 24, 0, "A").cx) << face;
  }
  for (const char* fixed : {kFaces[0], kFaces[2]})
    EXPECT_EQ(Measure(fixed, 24, 0, "ソ表").cx, 2 * Measure(fixed, 24, 0, "ア").cx);
  // The fixed face: full width twice the half-width kana and Latin letters.
  const SIZE full = Measure(kFaces[0], 24, 0, "ア");
  // The full width may be odd, so twice the rounded half width can differ by one pixel.
  EXPECT_NEAR(Measure(kFaces[0], 24, 0, "ｱ").cx * 2, full.cx, 1);
  EXPECT_NEAR(Measure(kFaces[0], 24, 0, "A").cx * 2, full.cx, 1);
  EXPECT_GT(full.cx, 18);
  // A width makes a half-width character that wide.
  EXPECT_EQ(Measure(kFaces[0], 24, 8, "ABCD").cx, 32);
  // The requested width is for half-width characters; a full-width one takes two of them, 2 * 8 =
  // 16.
  EXPECT_EQ(Measure(kFaces[0], 24, 8, "ソ").cx, 16);
}

TEST(GdiText, WhiteOnBlackLandsCoverageInTheBlueByteInsideTheCell) {
  for (const char* face : kFaces) {
    Canvas c(80, 40);
    const SIZE size = Measure(face, 24, 0, "ソｱ表");
    Draw(c, face, 24, "ソｱ表", RGB(255, 255, 255), TRANSPARENT, 4, 6);
    // At least the ink of 20 fully white pixels, enough to show that glyphs were really drawn. The
    // cell starts at (4,6) and is 24 high, so it covers rows 6 to 29.
    EXPECT_GT(c.InkIn(4, 6, 4 + size.cx, 6 + 24), 255 * 20) << face;
    // Nothing outside the cell.
    EXPECT_EQ(c.InkIn(0, 0, 80, 6), 0);
    EXPECT_EQ(c.InkIn(0, 30, 80, 40), 0);
    EXPECT_EQ(c.InkIn(4 + size.cx, 0, 80, 40), 0);
    // Grey coverage: equal channels and partial values present (anti-aliased).
    bool partial = false;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) {
        const BYTE* p = c.At(x, y);
        ASSERT_EQ(p[0], p[1]);
        ASSERT_EQ(p[0], p[2]);
        // Values strictly between black and white occur only if glyph edges are smoothed.
        partial |= p[0] > 0 && p[0] < 255;
      }
    EXPECT_TRUE(partial);
  }
}

TEST(GdiText, ColourAndOpaqueBackground) {
  Canvas c(60, 30);
  Draw(c, kFaces[0], 20, "表", RGB(255, 0, 0), OPAQUE, 2, 2);
  const SIZE size = Measure(kFaces[0], 20, 0, "表");
  long red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const BYTE* p = c.At(x, y);
      // The opaque box is the measured width by the 20-pixel cell height from (2,2), so rows 2 to
      // 21. Outside it the canvas must still be black.
      const bool in_cell = x >= 2 && x < 2 + size.cx && y >= 2 && y < 22;
      if (!in_cell) {
        ASSERT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
        continue;
      }
      // Red ink over the blue background: red + blue = 255, no green.
      ASSERT_EQ(p[1], 0);
      // Each pixel blends text and background by coverage: at one quarter, red is about 64 and
      // blue about 191. The 1 allows for rounding.
      ASSERT_NEAR(p[0] + p[2], 255, 1);
      red += p[2];
    }
  EXPECT_GT(red, 255 * 10);
}

// The single-threaded pictures are made first as the reference. Each thread then has its own
// canvas and font, so a difference points to state shared inside the text code.
TEST(GdiText, TwoThreadsRenderTheSamePixelsAsOne) {
  auto render = [](const char* face, std::vector<BYTE>* out) {
    for (int i = 0; i < 20; ++i) {
      Canvas c(120, 30);
      Draw(c, face, 16 + i % 3, "表ソｱイ漢字かな", RGB(255, 255, 255));
      // Only the last picture is kept, drawn at height 16 + 19 % 3 = 17; the rounds before it
      // cycle through heights 16 to 18.
      if (i == 19) out->assign(c.bits, c.bits + c.pitch * c.height);
    }
  };
  std::vector<BYTE> a1, b1, a2, b2;
  render(kFaces[0], &a1);
  render(kFaces[3], &b1);
  std::thread ta(render, kFaces[0], &a2);
  std::thread tb(render, kFaces[3], &b2);
  ta.join();
  tb.join();
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(b1, b2);
}

TEST(GdiSystem, FontSmoothingFlagIsRemembered) {
  // 7 is neither TRUE nor FALSE, so the checks cannot pass unless the call writes the flag.
  BOOL flag = 7;
  EXPECT_TRUE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, 1, nullptr, 0));
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &flag, 0));
  EXPECT_EQ(flag, TRUE);
  EXPECT_TRUE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, 0, nullptr, 0));
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &flag, 0));
  EXPECT_EQ(flag, FALSE);
}

}  // namespace
