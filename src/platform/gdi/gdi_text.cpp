// Fonts and the text calls of GDI.
#include "platform/gdi/gdi_internal.h"
#include "platform/window/backend.h"

using namespace platform::gdi;

// The escapement, pitch and similar arguments are not stored; the Font keeps height, width, weight
// and face name, and stays reachable through the object registered here.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face) {
  auto* font = new Font;
  font->desc.height = height;
  // The sign of a width is dropped, so -8 is stored as 8, while the height keeps its sign.
  font->desc.width = width < 0 ? -width : width;
  font->desc.weight = weight;
  font->desc.face = face ? face : "";
  RegisterObject(font);
  // The handle carries the address of the Object base, so code that turns it back must cast to
  // Object first, not straight to Font.
  return reinterpret_cast<HFONT>(static_cast<Object*>(font));
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
  // Null text is accepted with length 0; a negative length is refused and does not mean "up to the
  // terminator".
  if (size == nullptr || length < 0 || (text == nullptr && length > 0)) return FALSE;
  FontDesc font;
  {
    std::lock_guard lock(ObjectLock());
    DeviceContext* d = LookupDc(dc);
    if (d == nullptr) return FALSE;
    // The font is copied out under the object lock, so measuring can run after the lock is
    // released.
    font = FontOf(*d);
  }
  const TextExtent e = MeasureText(font, text, length);
  size->cx = e.width;
  size->cy = e.height;
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  if (length < 0 || (text == nullptr && length > 0)) return FALSE;
  FontDesc font;
  PixelTarget target;
  COLORREF text_color, bk_color;
  bool opaque;
  {
    std::lock_guard lock(ObjectLock());
    DeviceContext* d = LookupDc(dc);
    if (d == nullptr) return FALSE;
    font = FontOf(*d);
    // Everything the drawing needs is gathered in one locked section, so font, target and colours
    // belong to the same moment.
    target = TargetOf(*d);
    text_color = d->text_color;
    bk_color = d->bk_color;
    opaque = d->bk_mode == OPAQUE;
  }
  DrawText(font, target, x, y, text, length, text_color, bk_color, opaque);
  return TRUE;
}

namespace platform {
namespace {
// Text of the windows the window component draws itself (list boxes, captions), through the
// same engine as TextOutA: the default face, transparent background.
void PaintWindowText(std::uint32_t* pixels, int width, int height, int x, int y, const char* sjis, int length,
                     std::uint32_t rgb, int font_height, bool bold) {
  gdi::PixelTarget target;
  target.bits = reinterpret_cast<std::uint8_t*>(pixels);
  target.width = width;
  target.height = height;
  // Bytes per row, without padding: a width of 640 gives 2560.
  target.pitch = width * 4;
  target.bits_per_pixel = 32;
  gdi::FontDesc font;
  font.height = font_height;
  font.weight = bold ? FW_BOLD : 0;
  // The input holds red in bits 16 to 23, but COLORREF holds it in the low byte: 0xFF8000 becomes
  // 0x0080FF.
  const COLORREF colour = RGB((rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
  gdi::DrawText(font, target, x, y, sjis, length, colour, 0, false);
}

// Builds its font the same way as PaintWindowText, so that measured widths match the drawn text;
// change both together.
int MeasureWindowText(const char* sjis, int length, int font_height, bool bold) {
  gdi::FontDesc font;
  font.height = font_height;
  font.weight = bold ? FW_BOLD : 0;
  return gdi::MeasureText(font, sjis, length).width;
}
}  // namespace

void InstallWindowTextPainter() {
  SetTextPainter(PaintWindowText);
  SetTextMeasurer(MeasureWindowText);
}
}  // namespace platform
