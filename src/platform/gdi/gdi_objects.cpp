// Device contexts, GDI objects, DIB sections, fills and device queries.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/gdi/gdi_internal.h"
#include "platform/window/backend.h"

namespace platform::gdi {
namespace {

// Keeps the live device contexts and drawing objects, and turns each handle back into its object
// before any use. A handle is the object's address, accepted only while it is in one of the two
// sets of Tables; ObjectLock guards those sets and the DC fields. Drawing calls look up the DC,
// ask TargetOf for the pixels it currently reaches, and write through PixelTarget, which hides row
// direction and pixel format. The screen figures, the smoothing flag and the window locator are
// set apart from the lock, the ones kept here being atomics.
std::atomic<int> g_refresh{60};
// By default windows draw into the window component's client image.
bool ClientImageOfWindow(HWND window, WindowImage* image) {
  void* bits = nullptr;
  int width = 0, height = 0, pitch = 0;
  if (!::platform::GetClientImage(window, bits, width, height, pitch)) return false;
  *image = WindowImage{bits, width, height, pitch, 32};
  return true;
}
// Replaceable at run time, and null is allowed: TargetOf then finds no pixels for window DCs.
std::atomic<WindowImageLocator> g_window_locator{ClientImageOfWindow};
std::atomic<bool> g_font_smoothing{false};

// Membership in dcs or objects is what makes a handle valid. Stock objects are in objects as well,
// so they can be looked up and selected like others. Indices of stock without an object stay null.
struct Tables {
  std::unordered_set<DeviceContext*> dcs;
  std::unordered_set<Object*> objects;
  Object* stock[DEFAULT_GUI_FONT + 1] = {};
  Bitmap* stock_bitmap = nullptr;  // what a new memory DC holds
};

// Built on first use and never freed, so handles still work during exit. Apart from that first
// build, callers hold ObjectLock while they touch the contents.
Tables& T() {
  static Tables* tables = [] {
    auto* t = new Tables;
    const COLORREF grey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
      auto* b = new Brush;
      b->color = grey[i];
      t->stock[i] = b;
    }
    auto* hollow = new Brush;
    hollow->hollow = true;
    t->stock[NULL_BRUSH] = hollow;
    for (int i : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
      auto* f = new Font;
      f->desc.height = 12;
      t->stock[i] = f;
    }
    t->stock_bitmap = new Bitmap;
    t->stock_bitmap->stock = true;
    // The stock flag makes DeleteObject leave these alone and keeps them out of
    // LiveGdiObjectCount.
    for (Object* o : t->stock) {
      if (o == nullptr) continue;
      o->stock = true;
      t->objects.insert(o);
    }
    t->objects.insert(t->stock_bitmap);
    return t;
  }();
  return *tables;
}

// Call with ObjectLock held. A memory DC starts with the stock bitmap, which has no pixels, so
// drawing has no effect until a DIB section is selected; it also gives the first SelectObject a
// non-null handle to return.
DeviceContext* NewDc(DcKind kind) {
  auto* dc = new DeviceContext;
  dc->kind = kind;
  dc->font = static_cast<Font*>(T().stock[SYSTEM_FONT]);
  dc->brush = static_cast<Brush*>(T().stock[WHITE_BRUSH]);
  if (kind == DcKind::kMemory) dc->bitmap = T().stock_bitmap;
  T().dcs.insert(dc);
  return dc;
}

// Frees the DC alone. The bitmap, font and brush selected into it stay alive until DeleteObject.
bool FreeDc(HDC handle) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* dc = LookupDc(handle);
  if (dc == nullptr) return false;
  T().dcs.erase(dc);
  delete dc;
  return true;
}

// Accepts the layouts the SDK asks for and nothing that would need a palette.
bool DescribeDib(const BITMAPINFO* info, PixelTarget* out, std::int64_t* bytes) {
  if (info == nullptr) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1) return false;
  // INT32_MIN is refused because its magnitude does not fit the int that holds the height.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  const int bpp = h.biBitCount;
  bool is_555 = false;
  if (h.biCompression == BI_RGB) {
    if (bpp != 16 && bpp != 24 && bpp != 32) return false;
    // Uncompressed 16-bit rows are 5-5-5; 5-6-5 is reached only through explicit masks.
    is_555 = bpp == 16;
  } else if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    DWORD masks[3];
    std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + h.biSize, sizeof(masks));
    if (bpp == 32) {
      // Read and Write take 32-bit pixels as blue, green, red bytes, so another mask order could
      // not be honoured.
      if (masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF) return false;
    } else if (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F) {
      is_555 = true;
    } else if (!(masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F)) {
      return false;
    }
  } else {
    return false;
  }
  const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  // Rows are padded to four bytes: 5 pixels at 16 bits take 10 bytes and get a pitch of 12.
  const std::int64_t pitch = (static_cast<std::int64_t>(h.biWidth) * bpp / 8 + 3) & ~std::int64_t{3};
  if (pitch * height > 0x7FFFFFFF) return false;
  // bits stays null here, as the caller has yet to allocate the memory and choose the row
  // direction.
  out->width = h.biWidth;
  out->height = static_cast<int>(height);
  out->pitch = static_cast<int>(pitch);
  out->bits_per_pixel = bpp;
  out->is_555 = is_555;
  *bytes = pitch * height;
  return true;
}

}  // namespace

// Recursive because ReleaseDC and DeleteDC hold it while calling FreeDc, which takes it again.
std::recursive_mutex& ObjectLock() {
  static std::recursive_mutex m;
  return m;
}

// The pointer is only compared with the set before it is accepted, so an unknown handle is not
// dereferenced. Null is not in the set and gives null.
DeviceContext* LookupDc(HDC dc) {
  auto* p = reinterpret_cast<DeviceContext*>(dc);
  return T().dcs.count(p) ? p : nullptr;
}

Object* LookupObject(HGDIOBJ object) {
  auto* p = reinterpret_cast<Object*>(object);
  return T().objects.count(p) ? p : nullptr;
}

void RegisterObject(Object* object) {
  std::lock_guard lock(ObjectLock());
  T().objects.insert(object);
}

// The result is a view that owns nothing, so use it while ObjectLock is held and the memory
// exists. A window's image is located anew on each call, which picks up a changed size or address.
PixelTarget TargetOf(const DeviceContext& dc) {
  switch (dc.kind) {
    case DcKind::kMemory:
      return dc.bitmap ? dc.bitmap->target : PixelTarget{};
    case DcKind::kExternal:
      return dc.external;
    case DcKind::kWindow: {
      WindowImageLocator locate = g_window_locator.load();
      WindowImage image{};
      if (locate == nullptr || !locate(dc.window, &image) || image.bits_per_pixel != 32)
        return {};
      PixelTarget t;
      t.bits = static_cast<std::uint8_t*>(image.bits);
      t.width = image.width;
      t.height = image.height;
      t.pitch = image.pitch;
      t.bits_per_pixel = 32;
      return t;
    }
    // A screen DC has no pixels here; it serves for queries and as a reference, and drawing on it
    // does nothing.
    case DcKind::kScreen:
      break;
  }
  return {};
}

FontDesc FontOf(const DeviceContext& dc) {
  return dc.font ? dc.font->desc : FontDesc{12, 0, 0, {}};
}

// Frees memory rather than target.bits, which for a bottom-up section points at the last row of
// the block.
Bitmap::~Bitmap() { std::free(memory); }

// No bounds check: callers clip first. The 16-bit formats fill only the high bits of each byte, so
// 5-5-5 red 0x7C00 reads as 0xF8.
void PixelTarget::Read(int x, int y, std::uint8_t bgr[3]) const {
  const std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * pitch;
  if (bits_per_pixel == 16) {
    unsigned w = p[x * 2] | (p[x * 2 + 1] << 8);
    if (is_555) {
      bgr[2] = static_cast<std::uint8_t>((w >> 7) & 0xF8);
      bgr[1] = static_cast<std::uint8_t>((w >> 2) & 0xF8);
    } else {
      bgr[2] = static_cast<std::uint8_t>((w >> 8) & 0xF8);
      bgr[1] = static_cast<std::uint8_t>((w >> 3) & 0xFC);
    }
    bgr[0] = static_cast<std::uint8_t>((w << 3) & 0xF8);
    return;
  }
  const std::uint8_t* q = p + x * (bits_per_pixel / 8);
  bgr[0] = q[0];
  bgr[1] = q[1];
  bgr[2] = q[2];
}

// The counterpart of Read, also without a bounds check. Low bits are cut off for 16-bit targets:
// red 255 becomes 31, stored as 0x7C00 in 5-5-5 or 0xF800 in 5-6-5.
void PixelTarget::Write(int x, int y, const std::uint8_t bgr[3]) const {
  std::uint8_t* p = bits + static_cast<std::ptrdiff_t>(y) * pitch;
  if (bits_per_pixel == 16) {
    unsigned w = is_555 ? ((bgr[2] >> 3) << 10) | ((bgr[1] >> 3) << 5) | (bgr[0] >> 3)
                        : ((bgr[2] >> 3) << 11) | ((bgr[1] >> 2) << 5) | (bgr[0] >> 3);
    if (is_555) w |= (p[x * 2 + 1] & 0x80) << 8;  // the unused bit stays
    p[x * 2] = static_cast<std::uint8_t>(w);
    p[x * 2 + 1] = static_cast<std::uint8_t>(w >> 8);
    return;
  }
  // In 32-bit pixels the fourth byte keeps its old value.
  std::uint8_t* q = p + x * (bits_per_pixel / 8);
  q[0] = bgr[0];
  q[1] = bgr[1];
  q[2] = bgr[2];
}

// right and bottom are exclusive. After clipping, an empty or reversed rectangle leaves the loops
// nothing to do.
void PixelTarget::FillRect(int left, int top, int right, int bottom, COLORREF color) const {
  if (!valid()) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  const std::uint8_t bgr[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) Write(x, y, bgr);
}

int LiveGdiObjectCount() {
  std::lock_guard lock(ObjectLock());
  int count = static_cast<int>(T().dcs.size());
  for (const Object* o : T().objects) count += o->stock ? 0 : 1;
  return count;
}

}  // namespace platform::gdi

using namespace platform::gdi;

// Each call makes a new DC that counts as a live object until ReleaseDC. A null window gives a
// screen DC.
HDC GetDC(HWND window) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* dc = NewDc(window ? DcKind::kWindow : DcKind::kScreen);
  dc->window = window;
  return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND window, HDC dc) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  // The window must be the one GetDC was given. Memory DCs are refused and go through DeleteDC.
  if (d == nullptr || d->kind == DcKind::kMemory || d->window != window) return 0;
  return FreeDc(dc) ? 1 : 0;
}

// The given DC is only checked for being live; its format is not copied. Null is accepted.
HDC CreateCompatibleDC(HDC dc) {
  std::lock_guard lock(ObjectLock());
  if (dc != nullptr && LookupDc(dc) == nullptr) return nullptr;
  return reinterpret_cast<HDC>(NewDc(DcKind::kMemory));
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  // DCs from GetDC are refused here and must go back through ReleaseDC.
  if (d == nullptr || d->kind == DcKind::kWindow || d->kind == DcKind::kScreen) return FALSE;
  return FreeDc(dc) ? TRUE : FALSE;
}

// Returns the object that was selected before, so the caller can put it back. The DC does not take
// ownership, and nothing changes when either handle is invalid.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  Object* o = LookupObject(object);
  if (d == nullptr || o == nullptr) return nullptr;
  Object* previous = nullptr;
  switch (o->type) {
    case ObjectType::kBitmap:
      // Only memory DCs take a bitmap; the other kinds get their pixels elsewhere in TargetOf.
      if (d->kind != DcKind::kMemory) return nullptr;
      previous = d->bitmap;
      d->bitmap = static_cast<Bitmap*>(o);
      break;
    case ObjectType::kFont:
      previous = d->font;
      d->font = static_cast<Font*>(o);
      break;
    case ObjectType::kBrush:
      previous = d->brush;
      d->brush = static_cast<Brush*>(o);
      break;
  }
  return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard lock(ObjectLock());
  Object* o = LookupObject(object);
  if (o == nullptr) return FALSE;
  // Deleting a stock object reports success but leaves it in place, since DCs rely on it as their
  // default.
  if (o->stock) return TRUE;
  // A DC that still holds the object falls back to its default rather than dangling.
  for (DeviceContext* dc : T().dcs) {
    if (dc->bitmap == o) dc->bitmap = T().stock_bitmap;
    if (dc->font == o) dc->font = static_cast<Font*>(T().stock[SYSTEM_FONT]);
    if (dc->brush == o) dc->brush = static_cast<Brush*>(T().stock[WHITE_BRUSH]);
  }
  // The handle leaves the table before the object is destroyed. For a bitmap the virtual
  // destructor also frees the pixels, so the pointer CreateDIBSection gave out is invalid from
  // here on.
  T().objects.erase(o);
  delete o;
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  std::lock_guard lock(ObjectLock());
  if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
  return reinterpret_cast<HGDIOBJ>(T().stock[index]);
}

int GetDeviceCaps(HDC dc, int index) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  if (d == nullptr) return 0;
  switch (index) {
    case BITSPIXEL: {
      // A memory DC still holding the stock bitmap has no valid target and reports the desktop's
      // depth; with a 16-bit section selected it reports 16.
      if (d->kind == DcKind::kMemory && d->bitmap && d->bitmap->target.valid())
        return d->bitmap->target.bits_per_pixel;
      if (d->kind == DcKind::kExternal) return d->external.bits_per_pixel;
      return ::platform::GetDesktopBitsPerPixel();
    }
    case VREFRESH:
      return g_refresh.load();
    default:
      return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared first, so the caller sees null on each failure path below.
  if (bits) *bits = nullptr;
  PixelTarget t;
  std::int64_t bytes = 0;
  if (usage != DIB_RGB_COLORS || section != nullptr || !DescribeDib(info, &t, &bytes))
    return nullptr;
  // calloc zeroes the block, so a new section starts out black.
  auto* memory = static_cast<std::uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (memory == nullptr) return nullptr;
  auto* bitmap = new Bitmap;
  bitmap->memory = memory;
  bitmap->target = t;
  if (info->bmiHeader.biHeight > 0) {  // bottom-up: the top row is the last in memory
    // Row 0 is the top for every target. With 3 rows of 12 bytes, bits is memory + 24 and pitch is
    // -12, so row 2 lands on memory + 0.
    bitmap->target.bits = memory + static_cast<std::ptrdiff_t>(t.height - 1) * t.pitch;
    bitmap->target.pitch = -t.pitch;
  } else {
    bitmap->target.bits = memory;
  }
  RegisterObject(bitmap);
  // The caller gets the start of the block, which in a bottom-up section is the bottom row, not
  // target.bits.
  if (bits) *bits = memory;
  // The cast goes through Object* because LookupObject reads the handle back as an Object*.
  return reinterpret_cast<HBITMAP>(static_cast<Object*>(bitmap));
}

// Copies from an uncompressed bottom-up image of 24 or 32 bits; top-down sources and other depths
// return 0. Both sides are clipped pixel by pixel, and the result is scan_lines whatever part was
// visible.
int SetDIBitsToDevice(HDC dc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src,
                      int y_src, UINT start_scan, UINT scan_lines, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
  if (bits == nullptr || info == nullptr) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight <= 0)
    return 0;
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  if (d == nullptr) return 0;
  PixelTarget target = TargetOf(*d);
  // A DC without pixels counts as success, as if the whole image had been clipped away.
  if (!target.valid()) return static_cast<int>(scan_lines);
  const int bpp = h.biBitCount / 8;
  const std::int64_t pitch = (static_cast<std::int64_t>(h.biWidth) * bpp + 3) & ~std::int64_t{3};
  const auto* src = static_cast<const std::uint8_t*>(bits);
  // For a height of 4 with y_src 0 and start_scan 0, j = 0 takes row 3, the top one. If the block
  // begins at scan 2, the same line is row 1 of the block. The 64-bit indices keep sums of offsets
  // and sizes from wrapping.
  for (std::int64_t j = 0; j < height; ++j) {
    const std::int64_t dy = y_dest + j;
    // Source rows count from the bottom; the stored block holds rows start_scan onward.
    const std::int64_t row = y_src + static_cast<std::int64_t>(height) - 1 - j - start_scan;
    if (dy < 0 || dy >= target.height || row < 0 || row >= scan_lines || row >= h.biHeight) continue;
    for (std::int64_t i = 0; i < width; ++i) {
      const std::int64_t dx = x_dest + i, sx = x_src + i;
      if (dx < 0 || dx >= target.width || sx < 0 || sx >= h.biWidth) continue;
      // Source pixels already start with blue, green, red, so Write can take them in place and
      // convert to the target's format.
      target.Write(static_cast<int>(dx), static_cast<int>(dy), src + row * pitch + sx * bpp);
    }
  }
  return static_cast<int>(scan_lines);
}

// Only the low 24 bits are kept. The caller owns the brush and ends it with DeleteObject.
HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new Brush;
  b->color = color & 0xFFFFFF;
  RegisterObject(b);
  return reinterpret_cast<HBRUSH>(static_cast<Object*>(b));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  Object* o = LookupObject(brush);
  if (d == nullptr || o == nullptr || o->type != ObjectType::kBrush) return 0;
  auto* b = static_cast<Brush*>(o);
  // A hollow brush paints nothing yet still succeeds, and so does a DC without pixels, whose
  // FillRect returns at once.
  if (!b->hollow) TargetOf(*d).FillRect(rect->left, rect->top, rect->right, rect->bottom, b->color);
  return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  if (d == nullptr) return CLR_INVALID;
  COLORREF previous = d->text_color;
  // With the top byte cleared, a stored colour can never equal CLR_INVALID, so the return value
  // tells failure from a previous colour.
  d->text_color = color & 0xFFFFFF;
  return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  if (d == nullptr) return CLR_INVALID;
  COLORREF previous = d->bk_color;
  d->bk_color = color & 0xFFFFFF;
  return previous;
}

int SetBkMode(HDC dc, int mode) {
  std::lock_guard lock(ObjectLock());
  DeviceContext* d = LookupDc(dc);
  // Both modes are non-zero, which leaves 0 free to report a bad handle or mode.
  if (d == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = d->bk_mode;
  d->bk_mode = mode;
  return previous;
}

BOOL SystemParametersInfoA(UINT action, UINT param, PVOID value, UINT win_ini) {
  switch (action) {
    case SPI_GETFONTSMOOTHING:
      if (value == nullptr) return FALSE;
      *static_cast<BOOL*>(value) = g_font_smoothing.load() ? TRUE : FALSE;
      return TRUE;
    case SPI_SETFONTSMOOTHING:
      // Remembered only: text is always anti-aliased here.
      g_font_smoothing = param != 0;
      return TRUE;
    default:
      return FALSE;
  }
}

namespace platform {
void SetScreenBitsPerPixel(int bits) { SetDesktopBitsPerPixel(bits); }
void SetScreenRefreshRate(int hertz) { g_refresh = hertz; }
void SetWindowImageLocator(WindowImageLocator locator) { g_window_locator = locator; }

// The DC only borrows the memory, which must outlive its use. bits is the top row, and pitch is
// taken as given, so it may be negative for bottom-up memory.
HDC CreateMemoryTargetDC(void* bits, int width, int height, int pitch, int bits_per_pixel,
                         DWORD red_mask, DWORD green_mask, DWORD blue_mask) {
  if (bits == nullptr || width <= 0 || height <= 0) return nullptr;
  if (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32) return nullptr;
  std::lock_guard lock(ObjectLock());
  DeviceContext* dc = NewDc(DcKind::kExternal);
  dc->external.bits = static_cast<std::uint8_t*>(bits);
  dc->external.width = width;
  dc->external.height = height;
  dc->external.pitch = pitch;
  dc->external.bits_per_pixel = bits_per_pixel;
  // The masks matter only at 16 bits, where red 0xF800 with green 0x7E0 selects 5-6-5. Anything
  // else, including masks of 0, is treated as 5-5-5.
  dc->external.is_555 = bits_per_pixel == 16 && !(red_mask == 0xF800 && green_mask == 0x7E0);
  return reinterpret_cast<HDC>(dc);
}

// A null face is replaced because a std::string cannot be built from a null pointer.
std::string ResolveFontFile(LPCSTR face) { return FontFileFor(face ? face : ""); }
}  // namespace platform
