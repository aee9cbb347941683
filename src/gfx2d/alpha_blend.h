// Software alpha blending between any two of the ten pixel formats. One template family over
// (destination, source): per-pixel operations for the five blend modes, a colour blend per
// destination format, and one rectangle loop. The screen-transition kernels fill a BlendContext
// and call the per-pixel operations directly.
//
// Every product of two 8-bit values is a lookup in BlendProductTable (t[a][x] = a * x / 255).
#pragma once

#include <cstddef>
#include <optional>

#include "gfx2d/blend_product_table.h"
#include "gfx2d/blit_clip.h"
#include "gfx2d/pixel_format.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

enum BlendMode : int {
  BlendMode_Opacity = 0,      // no plane, key off: source over destination at the opacity
  BlendMode_ColorKey = 1,     // no plane, key on: pixels equal to the key are skipped
  BlendMode_SourceAlpha = 2,  // source plane only: opacity t[opacity][plane byte]
  BlendMode_DestAlpha = 3,    // destination plane only: composite into pixel and plane
  BlendMode_BothAlpha = 4,    // both planes: mode 3 at max(0, plane byte + opacity - 255)
};

// The record of one blend. It owns nothing: it points into buffers the caller keeps locked.
struct BlendContext {
  int m_Mode = BlendMode_Opacity;
  BYTE* m_DestBits = nullptr;
  const BYTE* m_SourceBits = nullptr;
  BYTE* m_DestAlpha = nullptr;
  const BYTE* m_SourceAlpha = nullptr;
  int m_DestPitch = 0;
  int m_SourcePitch = 0;
  int m_DestAlphaPitch = 0;
  int m_SourceAlphaPitch = 0;
  DWORD m_ColorKey = 0;
  BYTE* m_DestRow = nullptr;
  const BYTE* m_SourceRow = nullptr;
  BYTE* m_DestAlphaRow = nullptr;
  const BYTE* m_SourceAlphaRow = nullptr;
  int m_DestAlphaStep = 0;
  int m_SourceAlphaStep = 0;

  // Fills every field; the rows start at the base pointers. An absent plane has step 0 and
  // pitch 0 whatever the caller passed.
  void Init(BYTE* destBits, const BYTE* sourceBits, BYTE* destAlpha, const BYTE* sourceAlpha,
            bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch, int destAlphaPitch,
            int sourceAlphaPitch) {
    m_Mode = destAlpha ? (sourceAlpha ? BlendMode_BothAlpha : BlendMode_DestAlpha)
             : sourceAlpha ? BlendMode_SourceAlpha
             : keyEnabled  ? BlendMode_ColorKey
                           : BlendMode_Opacity;
    m_DestBits = destBits;
    m_SourceBits = sourceBits;
    m_DestAlpha = destAlpha;
    m_SourceAlpha = sourceAlpha;
    m_DestPitch = destPitch;
    m_SourcePitch = sourcePitch;
    m_DestAlphaPitch = destAlpha ? destAlphaPitch : 0;
    m_SourceAlphaPitch = sourceAlpha ? sourceAlphaPitch : 0;
    m_ColorKey = colorKey;
    m_DestRow = destBits;
    m_SourceRow = sourceBits;
    m_DestAlphaRow = destAlpha;
    m_SourceAlphaRow = sourceAlpha;
    m_DestAlphaStep = destAlpha ? 1 : 0;
    m_SourceAlphaStep = sourceAlpha ? 1 : 0;
  }

  // Positions the current rows at pixel (x, y); BitsPerPixel is 8, 16, 24 or 32.
  template <int BitsPerPixel>
  void SetDestPos(int x, int y) {
    static_assert(BitsPerPixel == 8 || BitsPerPixel == 16 || BitsPerPixel == 24 || BitsPerPixel == 32);
    m_DestRow = m_DestBits + static_cast<std::ptrdiff_t>(y) * m_DestPitch +
                static_cast<std::ptrdiff_t>(x) * (BitsPerPixel / 8);
    m_DestAlphaRow = m_DestAlpha ? m_DestAlpha + static_cast<std::ptrdiff_t>(y) * m_DestAlphaPitch +
                                       static_cast<std::ptrdiff_t>(x) * m_DestAlphaStep
                                 : nullptr;
  }
  template <int BitsPerPixel>
  void SetSourcePos(int x, int y) {
    static_assert(BitsPerPixel == 8 || BitsPerPixel == 16 || BitsPerPixel == 24 || BitsPerPixel == 32);
    m_SourceRow = m_SourceBits + static_cast<std::ptrdiff_t>(y) * m_SourcePitch +
                  static_cast<std::ptrdiff_t>(x) * (BitsPerPixel / 8);
    m_SourceAlphaRow = m_SourceAlpha ? m_SourceAlpha +
                                           static_cast<std::ptrdiff_t>(y) * m_SourceAlphaPitch +
                                           static_cast<std::ptrdiff_t>(x) * m_SourceAlphaStep
                                     : nullptr;
  }
  // The setter variant that matches a format's pixel size.
  template <D3DFORMAT Fmt>
  void SetDestPosFor(int x, int y) {
    SetDestPos<PixelTraits<Fmt>::kBytes * 8>(x, y);
  }
  template <D3DFORMAT Fmt>
  void SetSourcePosFor(int x, int y) {
    SetSourcePos<PixelTraits<Fmt>::kBytes * 8>(x, y);
  }
};

namespace blend_detail {

inline DWORD T(DWORD a, DWORD x) { return BlendProductTable[a][x]; }

// Bits of a pixel word that a partial colour blend keeps: the X byte of X8R8G8B8 and the X
// nibble of X4R4G4B4 (X1R5G5B5's X bit is written 0), and the alpha field of formats with one.
template <D3DFORMAT Fmt>
constexpr DWORD KeepMask() {
  if constexpr (Fmt == D3DFMT_X1R5G5B5 || Fmt == D3DFMT_R8G8B8 || Fmt == D3DFMT_R5G6B5 ||
                Fmt == D3DFMT_R3G3B2) {
    return 0;
  } else if constexpr (PixelTraits<Fmt>::kBytes == 4) {
    return 0xFF000000u;
  } else if constexpr (PixelTraits<Fmt>::kBytes == 2) {
    return 0xFFFFu & ~PixelTraits<Fmt>::kColorMask;
  } else {
    return 0;
  }
}

// Colour channels c = t[ws][S.c] + t[wd][D.c] packed into Fmt over the kept bits of pixel.
template <D3DFORMAT Fmt>
inline DWORD MixChannels(DWORD pixel, DWORD S, DWORD D, DWORD ws, DWORD wd) {
  const DWORD r = T(ws, ArgbRed(S)) + T(wd, ArgbRed(D));
  const DWORD g = T(ws, ArgbGreen(S)) + T(wd, ArgbGreen(D));
  const DWORD b = T(ws, ArgbBlue(S)) + T(wd, ArgbBlue(D));
  return (pixel & KeepMask<Fmt>()) | (PackPixel<Fmt>(b, g, r) & PixelTraits<Fmt>::kColorMask);
}

}  // namespace blend_detail

// "Over" composition of working colour S over working colour D; returns the new D.
inline DWORD OverColor(DWORD S, DWORD D) {
  using blend_detail::T;
  const DWORD a = ArgbAlpha(S);
  const DWORD d = ArgbAlpha(D);
  if (a == 0) return D;
  if (d == 0 || a == 255) return S;
  const DWORD rest = T(d, 255 - a);
  const DWORD outA = a + rest;
  const DWORD ws = a * 255 / outA;
  const DWORD wd = rest * 255 / outA;
  return MakeArgb(outA, T(ws, ArgbRed(S)) + T(wd, ArgbRed(D)),
                  T(ws, ArgbGreen(S)) + T(wd, ArgbGreen(D)), T(ws, ArgbBlue(S)) + T(wd, ArgbBlue(D)));
}

// Blends one working colour, its alpha the weight, into one destination pixel.
template <D3DFORMAT Dst>
inline BYTE* BlendColor(BYTE* dest, DWORD color) {
  using blend_detail::T;
  const DWORD a = ArgbAlpha(color);
  if (a == 0) return dest;
  if constexpr (Dst == D3DFMT_A8R8G8B8) {
    WritePixel<Dst>(dest, OverColor(color, ReadPixel<Dst>(dest)));
  } else if constexpr (!PixelTraits<Dst>::kHasAlpha) {
    if (a == 255) {
      WritePixel<Dst>(dest, PackColor<Dst>(color));
      return dest;
    }
    const DWORD pixel = ReadPixel<Dst>(dest);
    WritePixel<Dst>(dest, blend_detail::MixChannels<Dst>(pixel, color, UnpackPixel<Dst>(pixel), a,
                                                         255 - a));
  } else {
    DWORD pixel = ReadPixel<Dst>(dest);
    const DWORD d = PixelAlpha<Dst>(pixel);
    if (d == 0 || a == 255) {
      WritePixel<Dst>(dest, PackColor<Dst>(color));
      return dest;
    }
    const DWORD rest = T(d, 255 - a);
    const DWORD outA = a + rest;
    const DWORD ws = a * 255 / outA;
    const DWORD wd = rest * 255 / outA;
    pixel = WithPixelAlpha<Dst>(pixel, outA);
    WritePixel<Dst>(dest, blend_detail::MixChannels<Dst>(pixel, color, UnpackPixel<Dst>(pixel),
                                                         ws, wd));
  }
  return dest;
}

// Equality of two packed pixels: their working colours agree in all four bytes.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline bool BlendPixelEquals(const BYTE* dest, const BYTE* source) {
  return UnpackPixel<Dst>(ReadPixel<Dst>(dest)) == UnpackPixel<Src>(ReadPixel<Src>(source));
}
template <D3DFORMAT Dst, D3DFORMAT Src>
inline bool BlendPixelDiffers(const BYTE* dest, const BYTE* source) {
  return !BlendPixelEquals<Dst, Src>(dest, source);
}

// The source's own alpha as the weight.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline BYTE* BlendPixelSourceAlpha(BYTE* dest, const BYTE* source) {
  return BlendColor<Dst>(dest, UnpackPixel<Src>(ReadPixel<Src>(source)));
}

// Source over destination at an opacity of 0..255.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline BYTE* BlendPixelOpacity(BYTE* dest, const BYTE* source, int opacity) {
  if (opacity == 0) return dest;
  const DWORD sp = ReadPixel<Src>(source);
  const DWORD S = UnpackPixel<Src>(sp);
  if (UnpackPixel<Dst>(ReadPixel<Dst>(dest)) == S) return dest;
  if constexpr (!PixelTraits<Src>::kHasAlpha) {
    if (opacity == 255) {
      if constexpr (Dst == Src) {
        WritePixel<Dst>(dest, sp);
      } else {
        WritePixel<Dst>(dest, PackColor<Dst>(S));
      }
      return dest;
    }
    return BlendColor<Dst>(dest, (S & 0x00FFFFFFu) | (static_cast<DWORD>(opacity) << 24));
  } else {
    if (opacity == 255) return BlendColor<Dst>(dest, S);
    return BlendColor<Dst>(dest, (S & 0x00FFFFFFu) |
                                     (blend_detail::T(ArgbAlpha(S), static_cast<DWORD>(opacity)) << 24));
  }
}

// Mode 1: pixels whose working colour equals the key are skipped.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline BYTE* BlendPixelColorKey(DWORD colorKey, const BYTE* source, BYTE* dest, int opacity) {
  if (UnpackPixel<Src>(ReadPixel<Src>(source)) == colorKey) return dest;
  return BlendPixelOpacity<Dst, Src>(dest, source, opacity);
}

// Mode 3: composite into the destination pixel and its plane byte; the plane carries the alpha,
// so a destination alpha channel ends opaque.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline BYTE* BlendPixelDestAlpha(BYTE* dest, BYTE* destPlane, const BYTE* source, int opacity) {
  using blend_detail::T;
  if (opacity == 0) return dest;
  const DWORD sp = ReadPixel<Src>(source);
  const DWORD S = UnpackPixel<Src>(sp);
  const DWORD sa = ArgbAlpha(S);
  if (sa == 0) return dest;
  const DWORD D = UnpackPixel<Dst>(ReadPixel<Dst>(dest));
  const DWORD da = ArgbAlpha(D);
  DWORD out;
  if (*destPlane == 0 || da == 0) {
    if constexpr (Dst == Src) {
      out = sp;
    } else {
      out = PackColor<Dst>(S);
    }
    *destPlane = static_cast<BYTE>(T(sa, static_cast<DWORD>(opacity)));
  } else {
    const DWORD under = (D & 0x00FFFFFFu) | (T(da, *destPlane) << 24);
    const DWORD over = (S & 0x00FFFFFFu) | (T(sa, static_cast<DWORD>(opacity)) << 24);
    const DWORD result = OverColor(over, under);
    out = PackColor<Dst>(result);
    *destPlane = ArgbAlpha(result);
  }
  WritePixel<Dst>(dest, WithPixelAlpha<Dst>(out, 255));
  return dest;
}

// Mode 4: mode 3 at max(0, source plane value + opacity - 255).
template <D3DFORMAT Dst, D3DFORMAT Src>
inline BYTE* BlendPixelBothAlpha(BYTE* dest, BYTE* destPlane, const BYTE* source, int sourcePlane,
                                 int opacity) {
  if (opacity == 0) return dest;
  int w = sourcePlane + opacity - 255;
  if (w < 0) w = 0;
  return BlendPixelDestAlpha<Dst, Src>(dest, destPlane, source, w);
}

// One pixel of the context's current rows; the two indexes are independent.
template <D3DFORMAT Dst, D3DFORMAT Src>
inline void BlendPixel(BlendContext& context, int destIndex, int sourceIndex, int opacity) {
  BYTE* d = context.m_DestRow + static_cast<std::ptrdiff_t>(destIndex) * PixelTraits<Dst>::kBytes;
  const BYTE* s =
      context.m_SourceRow + static_cast<std::ptrdiff_t>(sourceIndex) * PixelTraits<Src>::kBytes;
  switch (context.m_Mode) {
    case BlendMode_Opacity:
      BlendPixelOpacity<Dst, Src>(d, s, opacity);
      break;
    case BlendMode_ColorKey:
      BlendPixelColorKey<Dst, Src>(context.m_ColorKey, s, d, opacity);
      break;
    case BlendMode_SourceAlpha:
      BlendPixelOpacity<Dst, Src>(
          d, s, blend_detail::T(static_cast<DWORD>(opacity), context.m_SourceAlphaRow[sourceIndex]));
      break;
    case BlendMode_DestAlpha:
      BlendPixelDestAlpha<Dst, Src>(d, context.m_DestAlphaRow + destIndex, s, opacity);
      break;
    case BlendMode_BothAlpha:
      BlendPixelBothAlpha<Dst, Src>(d, context.m_DestAlphaRow + destIndex, s,
                                    context.m_SourceAlphaRow[sourceIndex], opacity);
      break;
    default:
      break;
  }
}

// Whether the processor has the instructions of the fast loops (MMX or SSE).
bool BlendFastLoopsAvailable();
// Tests force the plain or the fast loops; nullopt returns to the processor's answer.
void OverrideBlendFastLoopsForTest(std::optional<bool> available);
// Tests keep the loops to SSE2 (false) or let them use AVX2 where present (true); nullopt
// returns to the processor's answer.
void OverrideBlendWideVectorsForTest(std::optional<bool> allowed);

// The member of the blend family for one (destination, source) pair: blends the source
// rectangle to (x, y), clipped against both sizes and the clip rectangle. False only for a null
// pixel address.
template <D3DFORMAT Dst, D3DFORMAT Src>
bool BlendRect(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
               bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
               int destPlanePitch, int sourcePlanePitch, int opacity, int destWidth,
               int destHeight, int sourceWidth, int sourceHeight, int x, int y, RECT sourceRect,
               RECT clipRect);

// Fast loops of the same-format pairs R8G8B8, X8R8G8B8, R5G6B5 and X1R5G5B5 for mode 0 and
// mode 2. They take rectangles already clipped; the sizes and clip rectangle are not read.
// Their results are defined by their own formulas (see the source), not by the per-pixel
// operations. The Mmx and Sse names give the same results.
template <D3DFORMAT Fmt>
void BlendRectSse(BYTE* destBits, const BYTE* sourceBits, int destWidth, int destHeight,
                  int sourceWidth, int sourceHeight, int destPitch, int sourcePitch, int x, int y,
                  const RECT& sourceRect, const RECT& clipRect, int opacity);
template <D3DFORMAT Fmt>
void BlendRectSseSourceAlpha(BYTE* destBits, const BYTE* sourceBits, const BYTE* sourcePlane,
                             int destPitch, int sourcePitch, int sourcePlanePitch, int opacity,
                             int destWidth, int destHeight, int sourceWidth, int sourceHeight,
                             int x, int y, const RECT& sourceRect, const RECT& clipRect);
template <D3DFORMAT Fmt>
inline void BlendRectMmx(BYTE* destBits, const BYTE* sourceBits, int destWidth, int destHeight,
                         int sourceWidth, int sourceHeight, int destPitch, int sourcePitch, int x,
                         int y, const RECT& sourceRect, const RECT& clipRect, int opacity) {
  BlendRectSse<Fmt>(destBits, sourceBits, destWidth, destHeight, sourceWidth, sourceHeight,
                    destPitch, sourcePitch, x, y, sourceRect, clipRect, opacity);
}
template <D3DFORMAT Fmt>
inline void BlendRectMmxSourceAlpha(BYTE* destBits, const BYTE* sourceBits,
                                    const BYTE* sourcePlane, int destPitch, int sourcePitch,
                                    int sourcePlanePitch, int opacity, int destWidth,
                                    int destHeight, int sourceWidth, int sourceHeight, int x,
                                    int y, const RECT& sourceRect, const RECT& clipRect) {
  BlendRectSseSourceAlpha<Fmt>(destBits, sourceBits, sourcePlane, destPitch, sourcePitch,
                               sourcePlanePitch, opacity, destWidth, destHeight, sourceWidth,
                               sourceHeight, x, y, sourceRect, clipRect);
}

template <D3DFORMAT Fmt>
constexpr bool HasBlendFastLoop() {
  return Fmt == D3DFMT_R8G8B8 || Fmt == D3DFMT_X8R8G8B8 || Fmt == D3DFMT_R5G6B5 ||
         Fmt == D3DFMT_X1R5G5B5;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
