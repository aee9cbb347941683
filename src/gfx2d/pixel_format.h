// The ten pixel formats of the software pixel layer and the one rule by which a pixel of any of
// them is unpacked into the 32-bit working colour (0xAARRGGBB) and packed back. Every software
// operation converts through these functions, so no two operations disagree about a colour.
//
// Unpacking only moves each field to the top of its byte (no bit replication); packing keeps the
// top bits of each channel (no rounding). A format without alpha unpacks with alpha 255.
#pragma once

#include <bit>
#include <cstring>

#include "platform/d3d8/d3d8.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

inline constexpr int kPixelFormatCount = 10;

// Marker for "the format of the display": resolved by the surfaces that accept it, never seen by
// a pixel operation.
inline constexpr D3DFORMAT kDisplayPixelFormat = static_cast<D3DFORMAT>(103);

// The index order of every per-pair family (destination index * 10 + source index).
inline constexpr D3DFORMAT kPixelFormats[kPixelFormatCount] = {
    D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4,
};

// Index 0..9 of a format of the layer, -1 for any other number (A8 and 103 included).
constexpr int PixelFormatIndex(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: return 0;
    case D3DFMT_A8R8G8B8: return 1;
    case D3DFMT_X8R8G8B8: return 2;
    case D3DFMT_R5G6B5: return 3;
    case D3DFMT_X1R5G5B5: return 4;
    case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4: return 6;
    case D3DFMT_R3G3B2: return 7;
    case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_X4R4G4B4: return 9;
    default: return -1;
  }
}

constexpr bool IsPixelFormat(D3DFORMAT format) { return PixelFormatIndex(format) >= 0; }

// Bytes per pixel; 0 for a number outside the ten.
constexpr int PixelFormatBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R3G3B2: return 1;
    default: return IsPixelFormat(format) ? 2 : 0;
  }
}

// Whether the pixel carries its own alpha field.
constexpr bool PixelFormatHasAlpha(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
         format == D3DFMT_A8R3G3B2;
}

template <D3DFORMAT Fmt>
struct PixelTraits {
  static_assert(PixelFormatIndex(Fmt) >= 0, "not a format of the pixel layer");
  static constexpr int kIndex = PixelFormatIndex(Fmt);
  static constexpr int kBytes = PixelFormatBytes(Fmt);
  static constexpr bool kHasAlpha = PixelFormatHasAlpha(Fmt);
  // Bits of the pixel word that hold red, green and blue.
  static constexpr DWORD kColorMask = Fmt == D3DFMT_R5G6B5 ? 0xFFFFu
                                      : kBytes == 4        ? 0x00FFFFFFu
                                      : kBytes == 3        ? 0x00FFFFFFu
                                      : Fmt == D3DFMT_R3G3B2 || Fmt == D3DFMT_A8R3G3B2 ? 0x00FFu
                                      : Fmt == D3DFMT_A4R4G4B4 || Fmt == D3DFMT_X4R4G4B4 ? 0x0FFFu
                                                                                          : 0x7FFFu;
};

// 4-bit alpha to 8 bits: 0 stays 0, otherwise n * 16 + 15, so 15 is exactly 255.
constexpr BYTE ExpandAlpha4(DWORD n) { return n == 0 ? 0 : static_cast<BYTE>((n & 0xF) * 16 + 15); }

constexpr DWORD MakeArgb(DWORD a, DWORD r, DWORD g, DWORD b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr BYTE ArgbAlpha(DWORD c) { return static_cast<BYTE>(c >> 24); }
constexpr BYTE ArgbRed(DWORD c) { return static_cast<BYTE>(c >> 16); }
constexpr BYTE ArgbGreen(DWORD c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE ArgbBlue(DWORD c) { return static_cast<BYTE>(c); }

// Pixel word of format Fmt (24-bit pixels as 0x00RRGGBB) to the working colour.
template <D3DFORMAT Fmt>
constexpr DWORD UnpackPixel(DWORD p) {
  if constexpr (Fmt == D3DFMT_R8G8B8 || Fmt == D3DFMT_X8R8G8B8) {
    return 0xFF000000u | (p & 0x00FFFFFFu);
  } else if constexpr (Fmt == D3DFMT_A8R8G8B8) {
    return p;
  } else if constexpr (Fmt == D3DFMT_R5G6B5) {
    return MakeArgb(255, ((p >> 11) & 31) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3);
  } else if constexpr (Fmt == D3DFMT_X1R5G5B5 || Fmt == D3DFMT_A1R5G5B5) {
    const DWORD a = Fmt == D3DFMT_X1R5G5B5 ? 255 : ((p & 0x8000) ? 255 : 0);
    return MakeArgb(a, ((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3);
  } else if constexpr (Fmt == D3DFMT_A4R4G4B4 || Fmt == D3DFMT_X4R4G4B4) {
    const DWORD a = Fmt == D3DFMT_X4R4G4B4 ? 255 : ExpandAlpha4((p >> 12) & 15);
    return MakeArgb(a, ((p >> 8) & 15) << 4, ((p >> 4) & 15) << 4, (p & 15) << 4);
  } else {
    static_assert(Fmt == D3DFMT_R3G3B2 || Fmt == D3DFMT_A8R3G3B2);
    const DWORD a = Fmt == D3DFMT_R3G3B2 ? 255 : ((p >> 8) & 255);
    return MakeArgb(a, ((p >> 5) & 7) << 5, ((p >> 2) & 7) << 5, (p & 3) << 6);
  }
}

// 8-bit channels to a pixel word of format Fmt; the alpha is used only by formats with alpha.
template <D3DFORMAT Fmt>
constexpr DWORD PackPixel(DWORD b, DWORD g, DWORD r, DWORD a = 255) {
  b &= 255;
  g &= 255;
  r &= 255;
  a &= 255;
  if constexpr (Fmt == D3DFMT_R8G8B8 || Fmt == D3DFMT_X8R8G8B8) {
    return (r << 16) | (g << 8) | b;
  } else if constexpr (Fmt == D3DFMT_A8R8G8B8) {
    return (a << 24) | (r << 16) | (g << 8) | b;
  } else if constexpr (Fmt == D3DFMT_R5G6B5) {
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  } else if constexpr (Fmt == D3DFMT_X1R5G5B5 || Fmt == D3DFMT_A1R5G5B5) {
    const DWORD bit = (Fmt == D3DFMT_A1R5G5B5 && a != 0) ? 0x8000u : 0u;
    return bit | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  } else if constexpr (Fmt == D3DFMT_A4R4G4B4 || Fmt == D3DFMT_X4R4G4B4) {
    const DWORD top = Fmt == D3DFMT_X4R4G4B4 ? 0xFu : (a >> 4);
    return (top << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
  } else {
    static_assert(Fmt == D3DFMT_R3G3B2 || Fmt == D3DFMT_A8R3G3B2);
    const DWORD low = (r & 0xE0) | ((g >> 5) << 2) | (b >> 6);
    return Fmt == D3DFMT_A8R3G3B2 ? ((a << 8) | low) : low;
  }
}

// The packer of X4R4G4B4 under its own name.
constexpr DWORD PackPixel4444(DWORD b, DWORD g, DWORD r) {
  return PackPixel<D3DFMT_X4R4G4B4>(b, g, r);
}

// Working colour to a pixel word of format Fmt.
template <D3DFORMAT Fmt>
constexpr DWORD PackColor(DWORD argb) {
  return PackPixel<Fmt>(ArgbBlue(argb), ArgbGreen(argb), ArgbRed(argb), ArgbAlpha(argb));
}

template <D3DFORMAT Dst, D3DFORMAT Src>
constexpr DWORD ConvertPixel(DWORD p) {
  return PackColor<Dst>(UnpackPixel<Src>(p));
}

// The pixel word with its alpha field set from an 8-bit alpha; unchanged for formats without.
template <D3DFORMAT Fmt>
constexpr DWORD WithPixelAlpha(DWORD p, DWORD alpha) {
  alpha &= 255;
  if constexpr (Fmt == D3DFMT_A8R8G8B8) {
    return (p & 0x00FFFFFFu) | (alpha << 24);
  } else if constexpr (Fmt == D3DFMT_A8R3G3B2) {
    return (p & 0x00FFu) | (alpha << 8);
  } else if constexpr (Fmt == D3DFMT_A4R4G4B4) {
    return (p & 0x0FFFu) | ((alpha >> 4) << 12);
  } else if constexpr (Fmt == D3DFMT_A1R5G5B5) {
    return (p & 0x7FFFu) | (alpha != 0 ? 0x8000u : 0u);
  } else {
    return p;
  }
}

// The pixel's own alpha as unpacking gives it (255 for formats without alpha).
template <D3DFORMAT Fmt>
constexpr BYTE PixelAlpha(DWORD p) {
  return ArgbAlpha(UnpackPixel<Fmt>(p));
}

// Raw pixel word access; 24-bit pixels are read and written as three bytes.
template <D3DFORMAT Fmt>
inline DWORD ReadPixel(const BYTE* p) {
  constexpr int n = PixelTraits<Fmt>::kBytes;
  if constexpr (n == 1) {
    return p[0];
  } else if constexpr (n == 2) {
    WORD w;
    std::memcpy(&w, p, 2);
    return w;
  } else if constexpr (n == 3) {
    return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16);
  } else {
    DWORD d;
    std::memcpy(&d, p, 4);
    return d;
  }
}

template <D3DFORMAT Fmt>
inline void WritePixel(BYTE* p, DWORD v) {
  constexpr int n = PixelTraits<Fmt>::kBytes;
  if constexpr (n == 1) {
    p[0] = static_cast<BYTE>(v);
  } else if constexpr (n == 2) {
    const WORD w = static_cast<WORD>(v);
    std::memcpy(p, &w, 2);
  } else if constexpr (n == 3) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// Sets the alpha field of the pixel at p in place from an 8-bit alpha (A4R4G4B4 keeps the top
// four bits, A1R5G5B5 sets its bit for any alpha but 0); formats without alpha are left alone.
template <D3DFORMAT Fmt>
inline void SetPixelAlpha(BYTE* p, DWORD alpha) {
  if constexpr (PixelTraits<Fmt>::kHasAlpha) WritePixel<Fmt>(p, WithPixelAlpha<Fmt>(ReadPixel<Fmt>(p), alpha));
}

// Calls f.template operator()<Fmt>() for the format's compile-time tag; returns false (without
// calling) for a number outside the ten.
template <class F>
inline bool VisitPixelFormat(D3DFORMAT format, F&& f) {
  switch (format) {
    case D3DFMT_R8G8B8: f.template operator()<D3DFMT_R8G8B8>(); return true;
    case D3DFMT_A8R8G8B8: f.template operator()<D3DFMT_A8R8G8B8>(); return true;
    case D3DFMT_X8R8G8B8: f.template operator()<D3DFMT_X8R8G8B8>(); return true;
    case D3DFMT_R5G6B5: f.template operator()<D3DFMT_R5G6B5>(); return true;
    case D3DFMT_X1R5G5B5: f.template operator()<D3DFMT_X1R5G5B5>(); return true;
    case D3DFMT_A1R5G5B5: f.template operator()<D3DFMT_A1R5G5B5>(); return true;
    case D3DFMT_A4R4G4B4: f.template operator()<D3DFMT_A4R4G4B4>(); return true;
    case D3DFMT_R3G3B2: f.template operator()<D3DFMT_R3G3B2>(); return true;
    case D3DFMT_A8R3G3B2: f.template operator()<D3DFMT_A8R3G3B2>(); return true;
    case D3DFMT_X4R4G4B4: f.template operator()<D3DFMT_X4R4G4B4>(); return true;
    default: return false;
  }
}

// Run-time forms for code that holds the format as a value (one switch per pixel; the loops of
// the layer use the templates instead). Unknown formats read 0 and write nothing.
DWORD UnpackPixelAt(D3DFORMAT format, const BYTE* pixel);
void PackPixelAt(D3DFORMAT format, BYTE* pixel, DWORD argb);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
