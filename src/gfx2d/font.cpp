/*
 * Measures and draws Shift-JIS text line by line with GDI. Both paths split the text in the same
 * way, build a temporary GDI font from the public fields, use it and delete it, so a changed field
 * takes effect at the next call. Constructing a default font also starts the process-wide object
 * that turns font smoothing on and restores it at exit.
 */
#include "gfx2d/font.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "files/path_parts.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace {

// The position is the type number taken by SetFontType(); the first is the default face.
const char* const kFaceNames[] = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝"};

using File::detail::IsLeadByte;

// The text without carriage returns, cut at line feeds. A lead byte takes the next byte as
// its trail whatever it is, so a line feed right after a lead byte does not end the line.
std::vector<std::string> SplitLines(const char* text) {
  // Carriage returns go first, so "a\r\nb\n" becomes "a\nb\n" and splits into "a", "b" and an
  // empty last line.
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != '\r') s += *p;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] == '\n') {
      lines.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest is always added, so there is at least one line. The limit keeps substr() within its
  // range.
  lines.push_back(s.substr(std::min(start, s.size())));
  return lines;
}

// Drops the alpha and swaps the order: 0xFF112233 becomes red 0x11, green 0x22, blue 0x33, stored
// as 0x00332211.
COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

// Touching the initialiser here turns smoothing on before this font is first used.
CFont::CFont() : m_FaceName(kFaceNames[0]) { CFontInitializer::GetInstance(); }

bool CFont::operator==(const CFont& o) const {
  return m_FaceName == o.m_FaceName && m_Width == o.m_Width && m_Height == o.m_Height &&
         m_Weight == o.m_Weight && m_Escapement == o.m_Escapement && m_Italic == o.m_Italic &&
         m_Underline == o.m_Underline && m_StrikeOut == o.m_StrikeOut &&
         m_Quality == o.m_Quality && m_LineSpacing == o.m_LineSpacing &&
         m_TextColor == o.m_TextColor && m_BackColor == o.m_BackColor &&
         m_Transparent == o.m_Transparent;
}

void CFont::SetFontType(int type) {
  if (type >= 0 && type < 4) m_FaceName = kFaceNames[type];
}

// The caller owns the handle and must delete it. The escapement is passed twice so that the
// characters turn with the line, and the Shift-JIS character set matches the bytes passed to the
// ANSI text calls.
HFONT CFont::MakeGdiFont() const {
  return CreateFontA(m_Height, m_Width, m_Escapement, m_Escapement, m_Weight, m_Italic != 0,
                     m_Underline != 0, m_StrikeOut != 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, static_cast<DWORD>(m_Quality),
                     DEFAULT_PITCH | FF_DONTCARE, m_FaceName.c_str());
}

SIZE CFont::GetTextExtent(const char* text) const {
  SIZE result{0, 0};
  if (text == nullptr || *text == '\0') return result;
  // Only measuring is done, so the screen's device context will do.
  HDC dc = ::GetDC(nullptr);
  HFONT font = MakeGdiFont();
  HGDIOBJ old = SelectObject(dc, font);
  SIZE space{0, 0};
  // The height of a space stands for every line, so empty lines take up room too. Two lines with a
  // 12-pixel space and a spacing of 2 give a height of 28.
  GetTextExtentPoint32A(dc, " ", 1, &space);
  for (const std::string& line : SplitLines(text)) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
    result.cx = std::max(result.cx, size.cx);
    result.cy += space.cy + m_LineSpacing;
  }
  // A font must not be deleted while it is selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  return result;
}

bool CFont::DrawText(HDC dc, const char* text) const {
  if (text == nullptr || *text == '\0') return true;
  HFONT font = MakeGdiFont();
  // Every changed setting of the caller's device context is remembered here and put back below.
  HGDIOBJ old_font = SelectObject(dc, font);
  const COLORREF old_text = SetTextColor(dc, ToColorRef(m_TextColor));
  const COLORREF old_back = SetBkColor(dc, ToColorRef(m_BackColor));
  const int old_mode = SetBkMode(dc, m_Transparent ? TRANSPARENT : OPAQUE);
  int y = 0;
  for (const std::string& line : SplitLines(text)) {
    // An empty line draws nothing but still moves y down.
    if (!line.empty()) TextOutA(dc, 0, y, line.data(), static_cast<int>(line.size()));
    y += m_Height + m_LineSpacing;
  }
  SetBkMode(dc, old_mode);
  SetBkColor(dc, old_back);
  SetTextColor(dc, old_text);
  SelectObject(dc, old_font);
  DeleteObject(font);
  return true;
}

CFontInitializer* CFontInitializer::GetInstance() {
  static CFontInitializer instance;
  return &instance;
}

// Saves the current setting before changing it. The last argument of 0 keeps the change out of the
// user profile.
CFontInitializer::CFontInitializer() {
  SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &saved_, 0);
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, 1, nullptr, 0);
}

CFontInitializer::~CFontInitializer() {
  SystemParametersInfoA(SPI_SETFONTSMOOTHING, static_cast<UINT>(saved_), nullptr, 0);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
