// Japanese captions of the placeholder pictures, drawn by the player's own font code (CFont over
// the platform's text output) into a small bitmap that is then copied into the cell.
#include <algorithm>
#include <cstring>

#include "gfx2d/font.h"
#include "picgen.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/text_encoding.h"

namespace picgen {

namespace {

constexpr int kCaptionMargin = 3;
// Below this the glyphs are not legible: the cell keeps its number label only.
constexpr int kMinCaptionHeight = 10;
constexpr int kMaxCaptionHeight = 32;

// Draws `text` (Shift-JIS) into a w x h area of `picture` at (x0, y0), over `fill`, in `ink`.
void DrawCaptionText(Picture* picture, int x0, int y0, int w, int h, const std::string& text, Rgb fill, Rgb ink) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    DeleteDC(dc);
    return;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto* px = static_cast<std::uint8_t*>(bits);
  for (int i = 0; i < w * h; ++i) {
    px[i * 4 + 0] = fill.b;
    px[i * 4 + 1] = fill.g;
    px[i * 4 + 2] = fill.r;
    px[i * 4 + 3] = 0;
  }
  LumoGameSDK4th::Base::Graphics::Graphics2D::CFont font;
  // As large as the area allows, smaller for a long caption, never below legibility.
  font.m_Height = h;
  while (font.m_Height > kMinCaptionHeight && font.GetTextExtent(text.c_str()).cx > w) --font.m_Height;
  font.m_TextColor = 0xFF000000u | (ink.r << 16) | (ink.g << 8) | ink.b;
  font.m_Transparent = 1;
  font.DrawText(dc, text.c_str());
  GdiFlush();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* s = px + (y * w + x) * 4;
      std::uint8_t* d = &picture->bgr[(static_cast<size_t>(y0 + y) * picture->width + x0 + x) * 3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace

void DrawCaptions(Picture* picture, const PictureEntry& entry) {
  if (entry.captions.empty() || entry.fill != Fill::kCells) return;
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  // The lower left quarter of the cell: the label keeps the upper half, the probe point sits in
  // the lower right quarter.
  const int w = cw / 2 - kCaptionMargin - 1;
  const int h = std::min(ch / 2 - 2 * kCaptionMargin, kMaxCaptionHeight);
  if (w < kMinCaptionHeight || h < kMinCaptionHeight) return;
  for (int row = 0; row < entry.rows; ++row)
    for (int column = 0; column < entry.columns; ++column) {
      const std::string& caption = entry.captions[column % entry.captions.size()];
      if (caption.empty()) continue;
      const Rgb fill = CellColour(entry, column, row);
      const int lum = fill.r * 3 + fill.g * 6 + fill.b;
      const Rgb ink = lum > 1280 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
      DrawCaptionText(picture, column * cw + kCaptionMargin, row * ch + ch / 2 + kCaptionMargin, w, h,
                      platform::Utf8ToSjis(caption), fill, ink);
    }
}

}  // namespace picgen
