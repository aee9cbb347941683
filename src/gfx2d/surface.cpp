/*
 * Implements the pixel operations shared by all surfaces on top of the virtual storage calls that
 * a concrete surface supplies. Those that touch pixels follow one path: check IsCreated, hold a
 * CSurfaceLocker, read size, bits and pitch, then hand over to a loop instantiated for the
 * surface's format. The fills all end in FillRectWith, while single-pixel access is done as a 1 x
 * 1 copy through ConvertSurfaceRect. Bits and plane pointers are used only while the lock is held.
 */
#include "gfx2d/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "files/file.h"
#include "app/app_base.h"
#include "gfx2d/blit_clip.h"
#include "gfx2d/surface_copy.h"
#include "gfx2d/surface_manager.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace {

constexpr RECT kZeroRect{0, 0, 0, 0};

// Widens to ptrdiff_t before multiplying, so a tall surface cannot overflow int. With pitch 1024
// and 4 bytes per pixel, (3, 2) lies 2 * 1024 + 3 * 4 = 2060 bytes in. Nothing is range-checked
// here; callers clip first.
BYTE* PixelAddress(BYTE* bits, int pitch, int bytes, int x, int y) {
  return bits + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * bytes;
}

// Bits of a pixel word that a colour-only fill leaves as they were. X1R5G5B5's unused bit is
// written 0 rather than kept.
template <D3DFORMAT F>
constexpr DWORD FillColorKeepMask() {
  if constexpr (F == D3DFMT_X1R5G5B5) {
    return 0;
  } else {
    // Four-byte formats need their own case because shifting a 32-bit 1 by 32 is undefined. For
    // two bytes the result is 0xFFFF, and a colour mask of 0x7FFF then leaves 0x8000 to keep.
    constexpr DWORD width = PixelTraits<F>::kBytes >= 4 ? 0xFFFFFFFFu
                                                        : (1u << (8 * PixelTraits<F>::kBytes)) - 1;
    return width & ~PixelTraits<F>::kColorMask;
  }
}

// Expects r already clipped to the surface and not empty: a negative width would turn into a huge
// memset length. A colour-only fill never touches the plane.
template <D3DFORMAT F>
void FillRows(BYTE* bits, int pitch, BYTE* plane, int planePitch, const RECT& r, DWORD color,
              bool colorOnly) {
  constexpr int bytes = PixelTraits<F>::kBytes;
  const int width = r.right - r.left;
  // Converted once; with a plane the pixel's alpha channel is opaque and the plane holds alpha.
  DWORD value = PackColor<F>(color);
  if (plane && !colorOnly) value = WithPixelAlpha<F>(value, 255);
  // Alpha is stripped so that OR-ing the colour in cannot change the kept bits.
  const DWORD colorBits = value & PixelTraits<F>::kColorMask;
  constexpr DWORD keep = FillColorKeepMask<F>();
  for (int y = r.top; y < r.bottom; ++y) {
    BYTE* p = PixelAddress(bits, pitch, bytes, r.left, y);
    for (int i = 0; i < width; ++i, p += bytes) {
      if (colorOnly) {
        // Read, mask and merge: an A8R8G8B8 pixel 0x80112233 filled with 0xFF445566 becomes
        // 0x80445566.
        WritePixel<F>(p, (ReadPixel<F>(p) & keep) | colorBits);
      } else {
        WritePixel<F>(p, value);
      }
    }
    if (plane && !colorOnly) {
      std::memset(plane + static_cast<std::ptrdiff_t>(y) * planePitch + r.left, ArgbAlpha(color),
                  static_cast<std::size_t>(width));
    }
  }
}

// One bitmap row writer per surface format: buffer row i takes surface row height - 1 - i as
// blue, green, red bytes.
template <D3DFORMAT F>
void WriteBitmapRows(BYTE* buffer, int rowSize, const BYTE* bits, int pitch, int width,
                     int height) {
  if (!buffer || !bits) return;
  POINT at{0, 0};
  RECT source{0, 0, width, height};
  // Source and destination have the same size, so this mainly ends the call for a picture without
  // area.
  if (!ClipBlitRects(at, source, RECT{0, 0, width, height}, width, height, width, height)) return;
  for (int y = source.top; y < source.bottom; ++y) {
    // Flips the picture: with height 3, surface row 0 lands in buffer row 2. Padding bytes at the
    // row end are not written and keep what the caller put there.
    BYTE* out = buffer + static_cast<std::ptrdiff_t>(height - 1 - y) * rowSize + at.x * 3;
    const BYTE* in = bits + static_cast<std::ptrdiff_t>(y) * pitch +
                     static_cast<std::ptrdiff_t>(source.left) * PixelTraits<F>::kBytes;
    for (int x = source.left; x < source.right; ++x, in += PixelTraits<F>::kBytes, out += 3) {
      WritePixel<D3DFMT_R8G8B8>(out, ConvertPixel<D3DFMT_R8G8B8, F>(ReadPixel<F>(in)));
    }
  }
}

// Emits the low byte first whatever the host's byte order: 0x1234 gives 34 12. Higher bits of x
// are dropped.
void PutLe16(std::vector<BYTE>& v, DWORD x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
void PutLe32(std::vector<BYTE>& v, DWORD x) {
  PutLe16(v, x & 0xFFFF);
  PutLe16(v, x >> 16);
}

// Writes a whole file through the file layer (the path is in the program's Windows form).
// Written beside the file and renamed over it, so that a failed write leaves the previous
// picture whole (a save slot's thumbnail).
bool WriteWholeFile(const char* path, const std::vector<BYTE>& header,
                    const std::vector<BYTE>& image) {
  // The same directory means the same volume as a rule, so the later move is a rename and not a
  // copy.
  const std::string temp = std::string(path) + ".tmp";
  File::CFile file;
  if (!file.Create(temp.c_str(), true)) return false;
  // The element size is 1, so the returned count is compared directly with the byte count and a
  // short write counts as failure.
  bool ok = file.Write(header.data(), 1, static_cast<uint32_t>(header.size())) == header.size();
  if (!image.empty()) {
    ok = ok && file.Write(image.data(), 1, static_cast<uint32_t>(image.size())) == image.size();
  }
  // Closed before the move, since Windows normally refuses to rename a file that is still open.
  file.Close();
  ok = ok && MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // Covers a failed write as well as a failed move, so no partial temporary file is left behind.
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

}  // namespace

// A surface belongs to the window of the application that made it.
ISurface::ISurface() : owner_(AppFrame::GetCurrentWindowHandle()) {}

ISurface::~ISurface() {}

int ISurface::GetWidth() {
  SIZE s{0, 0};
  GetSize(&s);
  return s.cx;
}

int ISurface::GetHeight() {
  SIZE s{0, 0};
  GetSize(&s);
  return s.cy;
}

// Coordinates outside the surface are not tested here; the copy clips them away and nothing is
// written.
void ISurface::SetPixel(int x, int y, DWORD color) {
  if (!IsCreated()) return;
  CSurfaceLocker lock(this);
  if (!lock.IsLocked()) return;
  SIZE size{0, 0};
  GetSize(&size);
  // A 1 x 1 X8R8G8B8 source: the pixel becomes opaque, X8R8G8B8 takes all four bytes.
  const DWORD source = color;
  ConvertSurfaceRect(GetBits(), reinterpret_cast<const BYTE*>(&source), GetFormat(),
                     D3DFMT_X8R8G8B8, GetAlphaBits(), nullptr, false, GetPitch(), 4,
                     GetAlphaPitch(), 0, size.cx, size.cy, 1, 1, x, y, RECT{0, 0, 1, 1},
                     RECT{0, 0, size.cx, size.cy});
}

// Returns 0 for every failure, which a caller cannot tell from a transparent black pixel.
DWORD ISurface::GetPixel(int x, int y) {
  if (!IsCreated()) return 0;
  CSurfaceLocker lock(this);
  if (!lock.IsLocked()) return 0;
  SIZE size{0, 0};
  GetSize(&size);
  // Besides rejecting outside positions, this guarantees that x + 1 and y + 1 below cannot
  // overflow.
  if (x < 0 || y < 0 || x >= size.cx || y >= size.cy) return 0;
  DWORD result = 0;
  // The surface is the source and result a 1 x 1 A8R8G8B8 destination without a plane. If the
  // surface has a plane, the copy multiplies its byte into the pixel's alpha, so an opaque pixel
  // reports the plane value.
  ConvertSurfaceRect(reinterpret_cast<BYTE*>(&result), GetBits(), D3DFMT_A8R8G8B8, GetFormat(),
                     nullptr, GetAlphaBits(), false, 4, GetPitch(), 0, GetAlphaPitch(), 1, 1,
                     size.cx, size.cy, 0, 0, RECT{x, y, x + 1, y + 1}, RECT{0, 0, 1, 1});
  return result;
}

void ISurface::SetPixelAlpha(int x, int y, BYTE alpha) {
  // Sets the alpha that GetPixelAlpha reports: the plane byte, else the pixel's alpha channel.
  if (!IsCreated()) return;
  CSurfaceLocker lock(this);
  if (!lock.IsLocked()) return;
  SIZE size{0, 0};
  GetSize(&size);
  if (x < 0 || y < 0 || x >= size.cx || y >= size.cy) return;
  if (BYTE* plane = GetAlphaBits()) {
    plane[static_cast<std::ptrdiff_t>(y) * GetAlphaPitch() + x] = alpha;
    return;
  }
  BYTE* bits = GetBits();
  if (!bits) return;
  const D3DFORMAT format = GetFormat();
  VisitPixelFormat(format, [&]<D3DFORMAT F>() {
    // The namespace must be named, because the member function SetPixelAlpha hides the template of
    // the same name here.
    Graphics2D::SetPixelAlpha<F>(PixelAddress(bits, GetPitch(), PixelTraits<F>::kBytes, x, y),
                                 alpha);
  });
}

BYTE ISurface::GetPixelAlpha(int x, int y) { return ArgbAlpha(GetPixel(x, y)); }

bool ISurface::Clear() {
  if (!IsCreated()) return false;
  CSurfaceLocker lock(this);
  if (!lock.IsLocked()) return false;
  const int height = GetHeight();
  BYTE* bits = GetBits();
  if (!bits) return false;
  if (height > 0 && GetPitch() > 0) {
    // Works on pitch times height, so row padding is zeroed too and the format need not be known.
    // Alpha also becomes 0.
    std::memset(bits, 0, static_cast<std::size_t>(GetPitch()) * static_cast<std::size_t>(height));
  }
  BYTE* plane = GetAlphaBits();
  if (plane && height > 0 && GetAlphaPitch() > 0) {
    std::memset(plane, 0,
                static_cast<std::size_t>(GetAlphaPitch()) * static_cast<std::size_t>(height));
  }
  return true;
}

bool ISurface::FillRectWith(DWORD color, const RECT& rect, bool colorOnly) {
  if (!IsCreated()) return false;
  CSurfaceLocker lock(this);
  if (!lock.IsLocked()) return false;
  SIZE size{0, 0};
  GetSize(&size);
  // Clips to the surface: (-5, -5, 10, 10) on an 8 x 8 surface becomes (0, 0, 8, 8).
  const RECT r{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
               std::min<LONG>(rect.right, size.cx), std::min<LONG>(rect.bottom, size.cy)};
  const D3DFORMAT format = GetFormat();
  if (!IsPixelFormat(format)) return false;
  BYTE* bits = GetBits();
  // Tested after the format but before the address: an empty fill succeeds without pixels, yet
  // fails for an unsupported format.
  if (IsRectEmpty(r)) return true;
  if (!bits) return false;
  BYTE* plane = GetAlphaBits();
  const int pitch = GetPitch();
  const int planePitch = GetAlphaPitch();
  VisitPixelFormat(format, [&]<D3DFORMAT F>() {
    FillRows<F>(bits, pitch, plane, planePitch, r, color, colorOnly);
  });
  return true;
}

// Goes through the virtual FillRect, so a subclass that overrides it also changes Fill.
bool ISurface::Fill(DWORD color) { return FillRect(color, RECT{0, 0, GetWidth(), GetHeight()}); }

bool ISurface::FillRect(DWORD color, const RECT& rect) { return FillRectWith(color, rect, false); }

bool ISurface::FillColor(DWORD color) {
  return FillRectColor(color, RECT{0, 0, GetWidth(), GetHeight()});
}

bool ISurface::FillRectColor(DWORD color, const RECT& rect) {
  return FillRectWith(color, rect, true);
}

bool ISurface::FillTransparent(DWORD unused) {
  return FillRectTransparent(unused, RECT{0, 0, GetWidth(), GetHeight()});
}

bool ISurface::FillRectTransparent(DWORD, const RECT& rect) {
  // With a plane, the plane bytes become 0 while the black pixels keep an opaque alpha channel;
  // without one, the pixel's alpha itself becomes 0.
  return FillRectWith(0x00000000u, rect, false);
}

bool ISurface::Blt(ISurface* source, const RECT& destRect, const RECT& sourceRect) {
  // Both locks come before the null test, which works because the locker accepts a null surface.
  CSurfaceLocker destLock(this);
  CSurfaceLocker sourceLock(source);
  if (!source || !IsCreated() || !source->IsCreated() || !destLock.IsLocked() ||
      !sourceLock.IsLocked() || IsRectEmpty(destRect) || IsRectEmpty(sourceRect)) {
    return false;
  }
  SIZE ds{0, 0}, ss{0, 0};
  GetSize(&ds);
  source->GetSize(&ss);
  const RECT clip{0, 0, ds.cx, ds.cy};
  RECT d = destRect, s = sourceRect;
  const bool left = ClipScaledBlitRects(d, s, clip, ds.cx, ds.cy, ss.cx, ss.cy);
  // There is no scaled pixel loop: success only when there was nothing to draw.
  const bool result = IsPixelFormat(GetFormat()) && IsPixelFormat(source->GetFormat()) &&
                      GetBits() && source->GetBits() && !left;
  // Sent whatever result is. It carries the caller's original rectangles; only the last argument
  // is clipped.
  OnStretchBlitted(source, destRect, sourceRect, clip, 255, 0, left ? d : kZeroRect);
  return result;
}

void ISurface::SetColorKey(DWORD color) { color_key_ = color; }

// The 24- and 32-bit formats listed return the stored key untouched. Others pack and unpack it, so
// that it matches the colour a pixel of that format can hold.
DWORD ISurface::GetColorKey() {
  const D3DFORMAT format = GetFormat();
  if (format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
    return color_key_;
  }
  DWORD key = color_key_;
  VisitPixelFormat(format, [&]<D3DFORMAT F>() {
    key = UnpackPixel<F>(PackColor<F>(color_key_)) & 0x00FFFFFFu;
  });
  return key;
}

void ISurface::SetOwner(HWND owner) { owner_ = owner; }
HWND ISurface::GetOwner() { return owner_; }
void ISurface::EnableRestore(bool enable) { restore_enabled_ = enable; }
bool ISurface::IsEnableRestore() { return restore_enabled_; }

void ISurface::OnStretchBlitted(ISurface*, const RECT&, const RECT&, const RECT&, int, DWORD,
                                const RECT&) {}
void ISurface::OnBlitted(ISurface*, int, int, const RECT&, const RECT&, int, DWORD, const RECT&) {}
void ISurface::OnStretchBlittedEx(ISurface*, const RECT&, const RECT&, const RECT&, int, DWORD,
                                  const RECT&) {}

// Uses the owner held at this moment. SetOwner and EnableRestore only store their values and do
// not call the manager, so set both before registering.
void ISurface::RegisterToManager() {
  if (restore_enabled_) CSurfaceManager::GetInstance()->Add(owner_, this);
}

bool ISurface::SaveBitmap(const char* path) {
  if (!IsCreated() || path == nullptr || *path == '\0') return false;
  SIZE size{0, 0};
  GetSize(&size);
  const int width = std::max<LONG>(size.cx, 0);
  const int height = std::max<LONG>(size.cy, 0);
  // BMP rows are padded to a multiple of four bytes: width 5 gives 15, plus 3 is 18, rounded down
  // to 16.
  const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  const std::size_t imageSize = rowSize * static_cast<std::size_t>(height);
  // Keeps the total with the 54 header bytes within the format's 32-bit size field.
  if (imageSize > 0xFFFFFFFFu - 54) return false;

  std::vector<BYTE> header;
  header.reserve(54);
  header.push_back('B');
  header.push_back('M');
  // The 14-byte file header continues with total size, reserved zeros and the pixel offset, 14 +
  // 40 = 54.
  PutLe32(header, static_cast<DWORD>(54 + imageSize));
  PutLe32(header, 0);
  PutLe32(header, 54);
  PutLe32(header, 40);
  PutLe32(header, static_cast<DWORD>(width));
  // A positive height declares bottom-up rows, which is why WriteBitmapRows flips them.
  PutLe32(header, static_cast<DWORD>(height));
  PutLe16(header, 1);
  PutLe16(header, 24);
  PutLe32(header, 0);
  PutLe32(header, static_cast<DWORD>(imageSize));
  // Resolution and palette counts stay zero, completing the 40-byte info header.
  for (int i = 0; i < 4; ++i) PutLe32(header, 0);

  // A failed lock still gives a complete file, with a black image, but reports failure.
  std::vector<BYTE> image(imageSize, 0);
  bool locked = false;
  {
    // The inner scope releases the surface before the slow file write.
    CSurfaceLocker lock(this);
    locked = lock.IsLocked();
    if (locked) {
      BYTE* bits = GetBits();
      const int pitch = GetPitch();
      VisitPixelFormat(GetFormat(), [&]<D3DFORMAT F>() {
        WriteBitmapRows<F>(image.data(), static_cast<int>(rowSize), bits, pitch, width, height);
      });
    }
  }
  const bool written = WriteWholeFile(path, header, image);
  return written && locked;
}

CSurfaceLocker::CSurfaceLocker(ISurface* surface) : surface_(surface) {
  locked_ = surface_ != nullptr && surface_->Lock();
}

CSurfaceLocker::~CSurfaceLocker() { Unlock(); }

// Clearing locked_ makes a second call harmless, so an early Unlock is not repeated by the
// destructor.
void CSurfaceLocker::Unlock() {
  if (locked_) surface_->Unlock();
  locked_ = false;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
