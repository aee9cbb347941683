// Format-converting copy of a rectangle between two locked pixel buffers, carrying the opacity
// between the pixels' alpha channels and the optional alpha planes of both sides. It never
// blends: every destination pixel of the clipped rectangle is overwritten.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gfx2d/blend_product_table.h"
#include "gfx2d/blit_clip.h"
#include "gfx2d/pixel_format.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Copy modes, numbered as the blend modes. The copy never tests the colour key, so 1 acts as 0.
enum CopyMode : int {
  CopyMode_Plain = 0,
  CopyMode_ColorKey = 1,
  CopyMode_SourceAlpha = 2,
  CopyMode_DestAlpha = 3,
  CopyMode_BothAlpha = 4,
};

constexpr int SelectCopyMode(const void* destPlane, const void* sourcePlane, bool keyEnabled) {
  if (destPlane) return sourcePlane ? CopyMode_BothAlpha : CopyMode_DestAlpha;
  if (sourcePlane) return CopyMode_SourceAlpha;
  return keyEnabled ? CopyMode_ColorKey : CopyMode_Plain;
}

// Copies the source rectangle to (x, y), clipped against both sizes and the clip rectangle.
// False for a null pixel address or a format outside the ten (nothing written); true otherwise,
// also when nothing is left after clipping.
bool ConvertSurfaceRect(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                        D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,
                        bool keyEnabled, int destPitch, int sourcePitch, int destPlanePitch,
                        int sourcePlanePitch, int destWidth, int destHeight, int sourceWidth,
                        int sourceHeight, int x, int y, const RECT& sourceRect,
                        const RECT& clipRect);

namespace copy_detail {

#if defined(__x86_64__)
// 32-bit pixels to R5G6B5, sixteen a step on processors with AVX2 (chosen at run time; the
// per-pixel loop does the rest): each field's top bits shifted into place in 32-bit lanes, red
// through the upper half so that the lane is sign-extended and the saturating narrowing to 16
// bits keeps it. Returns how many pixels it did. Reads run ahead of writes, which is safe while
// the destination does not start inside the source past its first pixel; the caller checks.
__attribute__((target("avx2"))) inline int CopyRowTo565Avx2(BYTE* d, const BYTE* s, int width) {
  const __m256i red = _mm256_set1_epi32(static_cast<int>(0xFFFFF800u));
  const __m256i green = _mm256_set1_epi32(0x07E0), blue = _mm256_set1_epi32(0x001F);
  int i = 0;
  for (; i + 16 <= width; i += 16) {
    __m256i v[2];
    for (int k = 0; k < 2; ++k) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * (i + 8 * k)));
      v[k] = _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(_mm256_slli_epi32(x, 8), 16), red),
                             _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 5), green),
                                             _mm256_and_si256(_mm256_srli_epi32(x, 3), blue)));
    }
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v[0], v[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), packed);
  }
  return i;
}

inline bool CopyRowsUseAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

template <D3DFORMAT Dst, D3DFORMAT Src, int Mode>
inline void CopyRow(BYTE* d, const BYTE* s, BYTE* dPlane, const BYTE* sPlane, int width) {
  constexpr int db = PixelTraits<Dst>::kBytes;
  constexpr int sb = PixelTraits<Src>::kBytes;
  if constexpr (Dst == D3DFMT_R5G6B5 && (Src == D3DFMT_X8R8G8B8 || Src == D3DFMT_A8R8G8B8) &&
                (Mode == CopyMode_Plain || Mode == CopyMode_ColorKey)) {
#if defined(__x86_64__)
    if (CopyRowsUseAvx2() && (d <= s || d >= s + static_cast<std::size_t>(width) * sb)) {
      const int done = CopyRowTo565Avx2(d, s, width);
      d += done * db;
      s += done * sb;
      width -= done;
    }
#endif
  }
  for (int i = 0; i < width; ++i, d += db, s += sb) {
    const DWORD sp = ReadPixel<Src>(s);
    DWORD dp;
    if constexpr (Dst == Src) {
      dp = sp;
    } else {
      dp = ConvertPixel<Dst, Src>(sp);
    }
    if constexpr (Mode == CopyMode_SourceAlpha) {
      dp = WithPixelAlpha<Dst>(dp, BlendProductTable[PixelAlpha<Src>(sp)][sPlane[i]]);
    } else if constexpr (Mode == CopyMode_DestAlpha) {
      dPlane[i] = PixelAlpha<Src>(sp);
      dp = WithPixelAlpha<Dst>(dp, 255);
    } else if constexpr (Mode == CopyMode_BothAlpha) {
      dPlane[i] = BlendProductTable[PixelAlpha<Src>(sp)][sPlane[i]];
      dp = WithPixelAlpha<Dst>(dp, 255);
    }
    WritePixel<Dst>(d, dp);
  }
}

template <D3DFORMAT Dst, D3DFORMAT Src, int Mode>
inline void CopyRows(BYTE* d, const BYTE* s, BYTE* dPlane, const BYTE* sPlane, int destPitch,
                     int sourcePitch, int destPlanePitch, int sourcePlanePitch, int width,
                     int height) {
  for (int j = 0; j < height; ++j) {
    if constexpr (Dst == Src && (Mode == CopyMode_Plain || Mode == CopyMode_ColorKey)) {
      // Same format without planes: the bytes move unchanged. Rows that overlap (one buffer)
      // keep the pixel-by-pixel order instead.
      const std::size_t n = static_cast<std::size_t>(width) * PixelTraits<Dst>::kBytes;
      if (d + n <= s || s + n <= d) {
        std::memcpy(d, s, n);
      } else {
        CopyRow<Dst, Src, Mode>(d, s, dPlane, sPlane, width);
      }
    } else {
      CopyRow<Dst, Src, Mode>(d, s, dPlane, sPlane, width);
    }
    d += destPitch;
    s += sourcePitch;
    if (dPlane) dPlane += destPlanePitch;
    if (sPlane) sPlane += sourcePlanePitch;
  }
}

}  // namespace copy_detail

// The member of the copy family for one (destination, source) pair.
template <D3DFORMAT Dst, D3DFORMAT Src>
bool CopyRect(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
              bool keyEnabled, int destPitch, int sourcePitch, int destPlanePitch,
              int sourcePlanePitch, int destWidth, int destHeight, int sourceWidth,
              int sourceHeight, int x, int y, RECT sourceRect, RECT clipRect) {
  if (!destBits || !sourceBits) return false;
  POINT at{x, y};
  if (!ClipBlitRects(at, sourceRect, clipRect, destWidth, destHeight, sourceWidth, sourceHeight)) {
    return true;
  }
  const int mode = SelectCopyMode(destPlane, sourcePlane, keyEnabled);
  const int width = sourceRect.right - sourceRect.left;
  const int height = sourceRect.bottom - sourceRect.top;
  BYTE* d = destBits + static_cast<std::ptrdiff_t>(at.y) * destPitch +
            static_cast<std::ptrdiff_t>(at.x) * PixelTraits<Dst>::kBytes;
  const BYTE* s = sourceBits + static_cast<std::ptrdiff_t>(sourceRect.top) * sourcePitch +
                  static_cast<std::ptrdiff_t>(sourceRect.left) * PixelTraits<Src>::kBytes;
  BYTE* dp = destPlane ? destPlane + static_cast<std::ptrdiff_t>(at.y) * destPlanePitch + at.x
                       : nullptr;
  const BYTE* sp = sourcePlane ? sourcePlane +
                                     static_cast<std::ptrdiff_t>(sourceRect.top) * sourcePlanePitch +
                                     sourceRect.left
                               : nullptr;
  using namespace copy_detail;
  switch (mode) {
    case CopyMode_SourceAlpha:
      CopyRows<Dst, Src, CopyMode_SourceAlpha>(d, s, dp, sp, destPitch, sourcePitch, destPlanePitch,
                                               sourcePlanePitch, width, height);
      break;
    case CopyMode_DestAlpha:
      CopyRows<Dst, Src, CopyMode_DestAlpha>(d, s, dp, sp, destPitch, sourcePitch, destPlanePitch,
                                             sourcePlanePitch, width, height);
      break;
    case CopyMode_BothAlpha:
      CopyRows<Dst, Src, CopyMode_BothAlpha>(d, s, dp, sp, destPitch, sourcePitch, destPlanePitch,
                                             sourcePlanePitch, width, height);
      break;
    default:
      CopyRows<Dst, Src, CopyMode_Plain>(d, s, dp, sp, destPitch, sourcePitch, destPlanePitch,
                                         sourcePlanePitch, width, height);
      break;
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
