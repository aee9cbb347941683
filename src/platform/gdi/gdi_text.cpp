// Fonts and the text calls of GDI.
#include "platform/gdi/gdi_internal.h"

using namespace platform::gdi;

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face) {
  auto* font = new Font;
  font->desc.height = height;
  font->desc.width = width < 0 ? -width : width;
  font->desc.weight = weight;
  font->desc.face = face ? face : "";
  RegisterObject(font);
  return reinterpret_cast<HFONT>(static_cast<Object*>(font));
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
  if (size == nullptr || length < 0 || (text == nullptr && length > 0)) return FALSE;
  FontDesc font;
  {
    std::lock_guard lock(ObjectLock());
    DeviceContext* d = LookupDc(dc);
    if (d == nullptr) return FALSE;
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
    target = TargetOf(*d);
    text_color = d->text_color;
    bk_color = d->bk_color;
    opaque = d->bk_mode == OPAQUE;
  }
  DrawText(font, target, x, y, text, length, text_color, bk_color, opaque);
  return TRUE;
}
