// Captions of the pictures and the words placed on them (text=), drawn by the player's own font
// code (CFont over the platform's text output) into a small bitmap that is then copied into the
// cell.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/font.h"
#include "picgen.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/text_encoding.h"

namespace picgen {

namespace {

// Below this the glyphs are not legible: the cell keeps no caption.
constexpr int kMinCaptionHeight = 10;
constexpr int kMaxCaptionHeight = 28;

// The largest glyph height, up to `h`, at which `text` (Shift-JIS) fits `w`; never below
// legibility.
int FittingHeight(const std::string& text, int w, int h) {
  LumoGameSDK4th::Base::Graphics::Graphics2D::CFont font;
  font.m_Height = h;
  while (font.m_Height > kMinCaptionHeight && font.GetTextExtent(text.c_str()).cx > w) --font.m_Height;
  return font.m_Height;
}

// Draws `text` (Shift-JIS) in glyphs `height` high centred in the w x h area of `picture` at
// (x0, y0), over `fill`, in `ink` (the area clips what is still too wide).
void DrawCaptionText(Picture* picture, int x0, int y0, int w, int h, int height, const std::string& text, Rgb fill,
                     Rgb ink) {
  LumoGameSDK4th::Base::Graphics::Graphics2D::CFont font;
  font.m_Height = height;
  const SIZE extent = font.GetTextExtent(text.c_str());
  const int tw = std::max<int>(1, extent.cx), th = font.m_Height;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = tw;
  info.bmiHeader.biHeight = -th;  // top-down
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
  for (int i = 0; i < tw * th; ++i) {
    px[i * 4 + 0] = fill.b;
    px[i * 4 + 1] = fill.g;
    px[i * 4 + 2] = fill.r;
    px[i * 4 + 3] = 0;
  }
  font.m_TextColor = 0xFF000000u | (ink.r << 16) | (ink.g << 8) | ink.b;
  font.m_Transparent = 1;
  font.DrawText(dc, text.c_str());
  GdiFlush();
  const int left = x0 + (w - tw) / 2, top = y0 + (h - th) / 2;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      const int dx = left + x, dy = top + y;
      if (dx < x0 || dx >= x0 + w || dy < y0 || dy >= y0 + h) continue;
      const std::uint8_t* s = px + (y * tw + x) * 4;
      // Only the glyphs: a drawing under the caption shows between them.
      if (s[0] == fill.b && s[1] == fill.g && s[2] == fill.r) continue;
      std::uint8_t* d = &picture->bgr[(static_cast<size_t>(dy) * picture->width + dx) * 3];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// White on a dark fill, black on a light one.
Rgb InkOn(Rgb fill) {
  const int lum = fill.r * 3 + fill.g * 6 + fill.b;
  return lum > 1280 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// The width of a picture's words (UTF-8) in glyphs kTextHeight high.
int TextWidth(const std::string& words) {
  LumoGameSDK4th::Base::Graphics::Graphics2D::CFont font;
  font.m_Height = kTextHeight;
  return font.GetTextExtent(platform::Utf8ToSjis(words).c_str()).cx;
}

bool TextFits(const PictureEntry& entry, const PictureEntry::Text& text) {
  return text.x + TextWidth(text.words) <= entry.width && text.y + kTextHeight <= entry.height;
}

}  // namespace

void DrawCaptions(Picture* picture, const PictureEntry& entry) {
  if (entry.captions.empty() || entry.fill != Fill::kCells) return;
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  // Inside the outline, or clear of a small cell's corner probe; on a drawing, clear of its probe
  // at the left.
  // A button's caption keeps a tenth of the cell's height clear at either side, so that it never
  // runs from edge to edge of a square button.
  const int mx = !entry.art.empty() ? ProbeOffset(entry).x + 4 : HasOutline(entry) ? std::max(3, ch / 10) : 3;
  const int my = HasOutline(entry) ? 3 : 1;
  // A maker's mark or a check box stands in the left square of its cell (picgen_art.cpp): its
  // caption keeps to the right of it.
  const bool mark = entry.art == "logo" || entry.art == "check";
  const int left = mark ? ch + 8 : mx;
  const int w = cw - left - mx, h = ch - 2 * my;
  if (w < kMinCaptionHeight / 2 || h < kMinCaptionHeight) return;
  // One glyph height for the whole sheet, so its buttons read alike: the one the longest caption
  // allows. A drawing's caption (a title) may be as large as its area.
  std::vector<std::string> texts;
  // A check box's caption reads as the buttons' do.
  int height = entry.art.empty() ? std::min(h, kMaxCaptionHeight) : entry.art == "check" ? std::min(h, 20) : h;
  for (std::string caption : entry.captions) {
    std::replace(caption.begin(), caption.end(), '_', ' ');
    texts.push_back(platform::Utf8ToSjis(caption));
    if (!caption.empty()) height = FittingHeight(texts.back(), w, height);
  }
  for (int row = 0; row < entry.rows; ++row)
    for (int column = 0; column < entry.columns; ++column) {
      const std::string& text = texts[column % texts.size()];
      if (text.empty()) continue;
      const Rgb fill = CellColour(entry, column, row);
      DrawCaptionText(picture, column * cw + left, row * ch + my, w, h, height, text, fill, InkOn(fill));
    }
}

bool TextsFit(const PictureEntry& entry, std::string* error) {
  for (const PictureEntry::Text& text : entry.texts)
    if (!TextFits(entry, text)) {
      *error = "\"" + text.words + "\" at " + std::to_string(text.x) + "," + std::to_string(text.y) + " runs past the " +
               std::to_string(entry.width) + "x" + std::to_string(entry.height) + " picture";
      return false;
    }
  return true;
}

void DrawTexts(Picture* picture, const PictureEntry& entry) {
  if (entry.fill != Fill::kCells) return;
  const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
  for (const PictureEntry::Text& text : entry.texts) {
    if (!TextFits(entry, text)) continue;
    // Inked as a caption of the cell the words start in.
    const Rgb fill = CellColour(entry, std::min(text.x / cw, entry.columns - 1), std::min(text.y / ch, entry.rows - 1));
    DrawCaptionText(picture, text.x, text.y, TextWidth(text.words), kTextHeight, kTextHeight,
                    platform::Utf8ToSjis(text.words), fill, InkOn(fill));
  }
}

}  // namespace picgen
