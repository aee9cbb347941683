// Objects behind the GDI handles, shared by the object and the text parts of the component.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/gdi/gdi.h"

namespace platform::gdi {

// Pixels GDI may draw into: a DIB section, caller memory or a window's client image.
struct PixelTarget {
  std::uint8_t* bits = nullptr;  // top row
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next below it (negative for bottom-up memory)
  int bits_per_pixel = 0;  // 16, 24 or 32
  bool is_555 = false;     // 16 bits: 5-5-5 rather than 5-6-5

  bool valid() const { return bits != nullptr && width > 0 && height > 0; }
  // Reads and writes one pixel as blue, green, red bytes.
  void Read(int x, int y, std::uint8_t bgr[3]) const;
  void Write(int x, int y, const std::uint8_t bgr[3]) const;
  void FillRect(int left, int top, int right, int bottom, COLORREF color) const;
};

enum class ObjectType { kBitmap, kBrush, kFont };

struct Object {
  explicit Object(ObjectType t) : type(t) {}
  virtual ~Object() = default;
  ObjectType type;
  bool stock = false;
};

struct Bitmap : Object {
  Bitmap() : Object(ObjectType::kBitmap) {}
  ~Bitmap() override;
  PixelTarget target;
  std::uint8_t* memory = nullptr;  // owned, zeroed at creation; null for the stock bitmap
};

struct Brush : Object {
  Brush() : Object(ObjectType::kBrush) {}
  COLORREF color = 0;
  bool hollow = false;
};

// What a text call needs of a font: the values CreateFontA was given.
struct FontDesc {
  int height = 0;
  int width = 0;
  int weight = 0;
  std::string face;  // Shift-JIS, as given
};

struct Font : Object {
  Font() : Object(ObjectType::kFont) {}
  FontDesc desc;
};

enum class DcKind { kScreen, kMemory, kWindow, kExternal };

struct DeviceContext {
  DcKind kind = DcKind::kScreen;
  HWND window = nullptr;
  Bitmap* bitmap = nullptr;  // memory DCs
  Font* font = nullptr;
  Brush* brush = nullptr;
  PixelTarget external;  // kExternal
  COLORREF text_color = 0;           // black
  COLORREF bk_color = 0xFFFFFFu;     // white
  int bk_mode = OPAQUE;
};

// The lock of every handle table and DC field.
std::recursive_mutex& ObjectLock();
// Live-checked lookups; null for stale or foreign handles. Hold ObjectLock.
DeviceContext* LookupDc(HDC dc);
Object* LookupObject(HGDIOBJ object);
// Enters a new object in the handle table (takes ObjectLock).
void RegisterObject(Object* object);
// DCs and non-stock objects alive now (takes ObjectLock).
int LiveGdiObjectCount();
// The pixels a DC draws into now (invalid when it draws nowhere). Hold ObjectLock.
PixelTarget TargetOf(const DeviceContext& dc);
// The font a DC uses (its selected font or the default). Hold ObjectLock.
FontDesc FontOf(const DeviceContext& dc);

// Text engine (gdi_font_engine.cpp); thread-safe, takes its own lock, never ObjectLock.
struct TextExtent {
  int width = 0;
  int height = 0;
};
TextExtent MeasureText(const FontDesc& font, const char* sjis, int length);
// Draws one line with the cell's top-left at (x, y); OPAQUE fills the cell first.
void DrawText(const FontDesc& font, const PixelTarget& target, int x, int y, const char* sjis,
              int length, COLORREF text_color, COLORREF bk_color, bool opaque);
std::string FontFileFor(const std::string& sjis_face);

}  // namespace platform::gdi
