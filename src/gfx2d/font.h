// A font description (face, size, style, colours, line spacing) that measures and draws
// multi-line Shift-JIS text through GDI, making a GDI font for each call.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

class CFont {
 public:
  CFont();
  CFont(const CFont&) = default;
  CFont& operator=(const CFont&) = default;
  virtual ~CFont() = default;

  bool operator==(const CFont& other) const;
  bool operator!=(const CFont& other) const { return !(*this == other); }

  // 0 "ＭＳ ゴシック", 1 "ＭＳ Ｐゴシック", 2 "ＭＳ 明朝", 3 "ＭＳ Ｐ明朝"; others change nothing.
  void SetFontType(int type);
  // Width of the widest line and the height of all lines (each the height of a space plus
  // the line spacing); (0, 0) for an empty text.
  SIZE GetTextExtent(const char* text) const;
  // Draws the lines from the top-left of the device context; always true.
  bool DrawText(HDC dc, const char* text) const;

  std::string m_FaceName;
  int m_Width = 0;
  int m_Height = 12;  // GDI cell height in pixels
  int m_Weight = 0;
  int m_Escapement = 0;  // also the orientation
  BYTE m_Italic = 0;
  BYTE m_Underline = 0;
  BYTE m_StrikeOut = 0;
  int m_Quality = ANTIALIASED_QUALITY;
  int m_LineSpacing = 0;  // pixels added between lines
  DWORD m_TextColor = 0xFF000000u;  // ARGB
  DWORD m_BackColor = 0xFFFFFFFFu;  // ARGB
  BYTE m_Transparent = 0;

 private:
  HFONT MakeGdiFont() const;
};

// Switches the system's font smoothing on for the run and puts the old setting back at exit.
class CFontInitializer {
 public:
  static CFontInitializer* GetInstance();
  virtual ~CFontInitializer();
  BOOL GetSavedSmoothing() const { return saved_; }

 private:
  CFontInitializer();
  BOOL saved_ = FALSE;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
