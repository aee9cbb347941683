// Fast loops of the four same-format pairs, and the picture-over-display row of the plain
// loops (four pixels a step with SSE2, eight with AVX2). The fast loops' results are fixed by
// these formulas, which the SIMD form of the loops computes exactly; every division by 256
// rounds towards minus infinity (an arithmetic shift):
//   mode 0, 16-bit: groups of 4 pixels, channel = d + (s - d) * m / 256, m = 256 at opacity
//     255, else the opacity; the rest of the row per pixel.
//   mode 0, R8G8B8: groups of 8 bytes, byte = s + (d - s) * (255 - opacity) / 256; the rest of
//     the row d + (s - d) * opacity / 256 byte by byte.
//   mode 0, X8R8G8B8: pairs of pixels, all four bytes as for R8G8B8; an odd last pixel per pixel.
//   mode 2: w = max(0, plane + opacity - 255) per pixel; groups of 8 pixels with
//     d + (s - d) * m / 256, m = w + 1 (16-bit, 0 when w is 0) or w (24 and 32 bits); the rest
//     of the row: w = 0 unchanged, w = 255 copied, else a per-pixel blend at w.
#include <optional>

#include "core/cpuid.h"
#include "gfx2d/alpha_blend.h"
#include "gfx2d/alpha_blend_rect.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace {

std::optional<bool> g_fast_loops_override;

// d + (s - d) * m / 256 with the floor division.
inline int Lerp256(int d, int s, int m) { return d + (((s - d) * m) >> 8); }

template <D3DFORMAT Fmt>
struct Fields16;
template <>
struct Fields16<D3DFMT_R5G6B5> {
  static constexpr int kRedShift = 11, kGreenBits = 6;
};
template <>
struct Fields16<D3DFMT_X1R5G5B5> {
  static constexpr int kRedShift = 10, kGreenBits = 5;
};

// One 16-bit pixel by the channel formula; the X bit of X1R5G5B5 comes out 0.
template <D3DFORMAT Fmt>
inline DWORD Lerp16(DWORD d, DWORD s, int m) {
  using F = Fields16<Fmt>;
  constexpr DWORD gmask = (1u << F::kGreenBits) - 1;
  const int r = Lerp256(int((d >> F::kRedShift) & 31), int((s >> F::kRedShift) & 31), m);
  const int g = Lerp256(int((d >> 5) & gmask), int((s >> 5) & gmask), m);
  const int b = Lerp256(int(d & 31), int(s & 31), m);
  return (DWORD(r) << F::kRedShift) | (DWORD(g) << 5) | DWORD(b);
}

#if defined(__SSE2__)
// Eight 16-bit pixels by the channel formula, m in 0..256 for every lane.
template <D3DFORMAT Fmt>
inline __m128i Lerp16x8(__m128i d, __m128i s, __m128i m) {
  using F = Fields16<Fmt>;
  const __m128i mask5 = _mm_set1_epi16(31);
  const __m128i gmask = _mm_set1_epi16((1 << F::kGreenBits) - 1);
  auto lerp = [&](__m128i dc, __m128i sc) {
    return _mm_add_epi16(dc, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sc, dc), m), 8));
  };
  const __m128i r = lerp(_mm_and_si128(_mm_srli_epi16(d, F::kRedShift), mask5),
                         _mm_and_si128(_mm_srli_epi16(s, F::kRedShift), mask5));
  const __m128i g = lerp(_mm_and_si128(_mm_srli_epi16(d, 5), gmask),
                         _mm_and_si128(_mm_srli_epi16(s, 5), gmask));
  const __m128i b = lerp(_mm_and_si128(d, mask5), _mm_and_si128(s, mask5));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, F::kRedShift), _mm_slli_epi16(g, 5)), b);
}

// Sixteen bytes: base + (other - base) * m / 256 for m in 0..255 per 16-bit lane pair.
inline __m128i LerpBytes(__m128i base, __m128i other, __m128i mlo, __m128i mhi) {
  const __m128i zero = _mm_setzero_si128();
  auto half = [&](__m128i b, __m128i o, __m128i m) {
    // (o - b) * m / 256 exactly: (2 (o - b)) * (128 m) / 65536, the high half of the product.
    const __m128i diff = _mm_slli_epi16(_mm_sub_epi16(o, b), 1);
    return _mm_add_epi16(b, _mm_mulhi_epi16(diff, _mm_slli_epi16(m, 7)));
  };
  const __m128i lo = half(_mm_unpacklo_epi8(base, zero), _mm_unpacklo_epi8(other, zero), mlo);
  const __m128i hi = half(_mm_unpackhi_epi8(base, zero), _mm_unpackhi_epi8(other, zero), mhi);
  return _mm_packus_epi16(lo, hi);
}
#endif

template <D3DFORMAT Fmt>
void Mode0Row16(BYTE* d, const BYTE* s, int width, int opacity) {
  const int m = opacity == 255 ? 256 : opacity;
  const int groups = width & ~3;
  int i = 0;
#if defined(__SSE2__)
  const __m128i mv = _mm_set1_epi16(static_cast<short>(m));
  for (; i + 8 <= groups; i += 8) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * i));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), Lerp16x8<Fmt>(dv, sv, mv));
  }
#endif
  for (; i < groups; ++i) {
    WritePixel<Fmt>(d + 2 * i, Lerp16<Fmt>(ReadPixel<Fmt>(d + 2 * i), ReadPixel<Fmt>(s + 2 * i), m));
  }
  for (; i < width; ++i) BlendPixelOpacity<Fmt, Fmt>(d + 2 * i, s + 2 * i, opacity);
}

// Bytes weighted towards the source: s + (d - s) * m / 256 over n bytes (a multiple of 8).
void Mode0Bytes(BYTE* d, const BYTE* s, int n, int m) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i mv = _mm_set1_epi16(static_cast<short>(m));
  for (; k + 16 <= n; k += 16) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), LerpBytes(sv, dv, mv, mv));
  }
#endif
  for (; k < n; ++k) d[k] = static_cast<BYTE>(Lerp256(s[k], d[k], m));
}

void Mode0RowR8(BYTE* d, const BYTE* s, int width, int opacity) {
  const int n = 3 * width;
  const int groups = n & ~7;
  Mode0Bytes(d, s, groups, 255 - opacity);
  // The tail uses the opacity itself, so at 255 it can end one step short of the source.
  for (int k = groups; k < n; ++k) d[k] = static_cast<BYTE>(Lerp256(d[k], s[k], opacity));
}

void Mode0RowX8(BYTE* d, const BYTE* s, int width, int opacity) {
  const int pairs = width & ~1;
  Mode0Bytes(d, s, 4 * pairs, 255 - opacity);
  if (pairs < width) {
    BlendPixelOpacity<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(d + 4 * pairs, s + 4 * pairs, opacity);
  }
}

inline int PlaneWeight(int plane, int opacity) {
  const int w = plane + opacity - 255;
  return w < 0 ? 0 : w;
}

template <D3DFORMAT Fmt>
void Mode2Row16(BYTE* d, const BYTE* s, const BYTE* plane, int width, int opacity) {
  const int groups = width & ~7;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(static_cast<short>(opacity - 254));  // w + 1
  for (; i < groups; i += 8) {
    const __m128i pv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + i));
    const __m128i p16 = _mm_unpacklo_epi8(pv, zero);
    // m = w + 1 where w > 0, else 0: max(0, plane + opacity - 254), with 1 (w = 0) made 0.
    __m128i m = _mm_max_epi16(_mm_add_epi16(p16, bias), zero);
    m = _mm_andnot_si128(_mm_cmpeq_epi16(m, _mm_set1_epi16(1)), m);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(m, zero)) == 0xFFFF) continue;
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 2 * i));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
    // Pixels with m = 0 stay exactly as they were.
    const __m128i keep = _mm_cmpeq_epi16(m, zero);
    const __m128i blended = Lerp16x8<Fmt>(dv, sv, m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i),
                     _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, blended)));
  }
#endif
  for (; i < groups; ++i) {
    const int w = PlaneWeight(plane[i], opacity);
    if (w == 0) continue;
    WritePixel<Fmt>(d + 2 * i, Lerp16<Fmt>(ReadPixel<Fmt>(d + 2 * i), ReadPixel<Fmt>(s + 2 * i), w + 1));
  }
  for (; i < width; ++i) {
    const int w = PlaneWeight(plane[i], opacity);
    if (w == 0) continue;
    if (w == 255) {
      WritePixel<Fmt>(d + 2 * i, ReadPixel<Fmt>(s + 2 * i));
    } else {
      BlendPixelOpacity<Fmt, Fmt>(d + 2 * i, s + 2 * i, w);
    }
  }
}

// Mode 2 groups of 24- and 32-bit pixels: every byte d + (s - d) * w / 256.
template <int Bytes>
void Mode2Groups(BYTE* d, const BYTE* s, const BYTE* plane, int groups, int opacity) {
  int i = 0;
#if defined(__SSE2__)
  if constexpr (Bytes == 4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(static_cast<short>(opacity - 255));
    for (; i + 4 <= groups; i += 4) {
      const __m128i pv = _mm_cvtsi32_si128(static_cast<int>(ReadPixel<D3DFMT_A8R8G8B8>(plane + i)));
      if (_mm_cvtsi128_si32(pv) == 0) continue;
      // One weight per pixel, spread over the pixel's four 16-bit lanes.
      __m128i w = _mm_max_epi16(_mm_add_epi16(_mm_unpacklo_epi8(pv, zero), bias), zero);
      w = _mm_unpacklo_epi16(w, w);
      const __m128i wlo = _mm_unpacklo_epi32(w, w);
      const __m128i whi = _mm_unpackhi_epi32(w, w);
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), LerpBytes(dv, sv, wlo, whi));
    }
  }
#endif
  for (; i < groups; ++i) {
    const int w = PlaneWeight(plane[i], opacity);
    if (w == 0) continue;
    for (int k = 0; k < Bytes; ++k) d[Bytes * i + k] = static_cast<BYTE>(Lerp256(d[Bytes * i + k], s[Bytes * i + k], w));
  }
}

void Mode2RowR8(BYTE* d, const BYTE* s, const BYTE* plane, int width, int opacity) {
  const int groups = width & ~7;
  Mode2Groups<3>(d, s, plane, groups, opacity);
  for (int i = groups; i < width; ++i) {
    const int w = PlaneWeight(plane[i], opacity);
    if (w == 0) continue;
    for (int k = 3 * i; k < 3 * i + 3; ++k) {
      d[k] = w == 255 ? s[k]
                      : static_cast<BYTE>(BlendProductTable[w][s[k]] + BlendProductTable[255 - w][d[k]]);
    }
  }
}

void Mode2RowX8(BYTE* d, const BYTE* s, const BYTE* plane, int width, int opacity) {
  const int groups = width & ~7;
  Mode2Groups<4>(d, s, plane, groups, opacity);
  for (int i = groups; i < width; ++i) {
    const int w = PlaneWeight(plane[i], opacity);
    if (w == 0) continue;
    if (w == 255) {
      WritePixel<D3DFMT_X8R8G8B8>(d + 4 * i, ReadPixel<D3DFMT_X8R8G8B8>(s + 4 * i));
    } else {
      BlendPixelOpacity<D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8>(d + 4 * i, s + 4 * i, w);
    }
  }
}

#if defined(__SSE2__)
// t[a][x] for 16-bit lanes holding a and x in 0..255 (the exact closed form of the table).
// floor(p / 255) for any 16-bit p is (p * 0x8081) >> 23.
inline __m128i Product16(__m128i a, __m128i x) {
  const __m128i p = _mm_mullo_epi16(a, x);
  return _mm_srli_epi16(_mm_mulhi_epu16(p, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}
#endif

#if defined(__x86_64__)
// The picture-over-display row eight pixels a step on processors with AVX2 (chosen at run
// time); the same arithmetic as the four-pixel loop below. Returns how many pixels it did.
#define TAMSEL_AVX2 __attribute__((target("avx2")))

std::optional<bool> g_wide_override;

bool UseAvx2() {
  if (g_wide_override) return *g_wide_override && __builtin_cpu_supports("avx2");
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

TAMSEL_AVX2 inline __m256i Product16Avx2(__m256i a, __m256i x) {
  const __m256i p = _mm256_mullo_epi16(a, x);
  return _mm256_srli_epi16(_mm256_mulhi_epu16(p, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

TAMSEL_AVX2 int PictureOverDisplayAvx2(BYTE* d, const BYTE* s, int width, int opacity) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i c255x32 = _mm256_set1_epi32(255);
  const __m256i op16 = _mm256_set1_epi16(static_cast<short>(opacity));
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * i);
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
    __m256i a = _mm256_srli_epi32(sv, 24);
    if (opacity != 255) a = Product16Avx2(a, op16);
    if (_mm256_testz_si256(a, a)) continue;  // all transparent: nothing changes
    const __m256i dv = _mm256_loadu_si256(dp);
    const __m256i equal = _mm256_cmpeq_epi32(_mm256_or_si256(dv, alphaByte), sv);
    const __m256i opaque = _mm256_cmpeq_epi32(a, c255x32);
    __m256i out;
    if (_mm256_movemask_epi8(opaque) == -1) {
      out = _mm256_and_si256(sv, colour);
    } else {
      // Per 128-bit half, unpacklo holds pixels 0-1 (4-5) and unpackhi 2-3 (6-7); the weights
      // are spread the same way, and the pack puts the pixels back in order.
      const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
      const __m256i alo = _mm256_unpacklo_epi32(a2, a2), ahi = _mm256_unpackhi_epi32(a2, a2);
      const __m256i lo = _mm256_add_epi16(Product16Avx2(alo, _mm256_unpacklo_epi8(sv, zero)),
                                          Product16Avx2(_mm256_sub_epi16(c255, alo), _mm256_unpacklo_epi8(dv, zero)));
      const __m256i hi = _mm256_add_epi16(Product16Avx2(ahi, _mm256_unpackhi_epi8(sv, zero)),
                                          Product16Avx2(_mm256_sub_epi16(c255, ahi), _mm256_unpackhi_epi8(dv, zero)));
      const __m256i x = _mm256_andnot_si256(opaque, _mm256_and_si256(dv, alphaByte));
      out = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), colour), x);
    }
    _mm256_storeu_si256(dp, _mm256_blendv_epi8(out, dv, equal));
  }
  return i;
}
#endif

}  // namespace

namespace blend_detail {

template <>
void BlendRowOpacity<D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8>(BYTE* d, const BYTE* s, int width,
                                                       int opacity) {
  int i = 0;
#if defined(__x86_64__)
  if (UseAvx2()) i = PictureOverDisplayAvx2(d, s, width, opacity);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i op16 = _mm_set1_epi16(static_cast<short>(opacity));
  for (; i + 4 <= width; i += 4) {
    __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * i);
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    // Weight per pixel in the low half of each 32-bit lane: the source alpha, times the
    // opacity when that is partial.
    __m128i a = _mm_srli_epi32(sv, 24);
    if (opacity != 255) a = Product16(a, op16);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    const __m128i dv = _mm_loadu_si128(dp);
    // A destination equal to the source (which then has alpha 255) is not rewritten.
    const __m128i equal = _mm_cmpeq_epi32(_mm_or_si128(dv, alphaByte), sv);
    const __m128i opaque = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
    __m128i out;
    if (_mm_movemask_epi8(opaque) == 0xFFFF) {
      out = _mm_and_si128(sv, colour);  // the colour written whole, X byte 0
    } else {
      const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
      const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
      const __m128i lo = _mm_add_epi16(Product16(alo, _mm_unpacklo_epi8(sv, zero)),
                                       Product16(_mm_sub_epi16(c255, alo), _mm_unpacklo_epi8(dv, zero)));
      const __m128i hi = _mm_add_epi16(Product16(ahi, _mm_unpackhi_epi8(sv, zero)),
                                       Product16(_mm_sub_epi16(c255, ahi), _mm_unpackhi_epi8(dv, zero)));
      // The X byte is kept, except where the colour is written whole.
      const __m128i x = _mm_andnot_si128(opaque, _mm_and_si128(dv, alphaByte));
      out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), colour), x);
    }
    _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(equal, dv), _mm_andnot_si128(equal, out)));
  }
#endif
  for (; i < width; ++i) {
    BlendPixelOpacity<D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8>(d + 4 * i, s + 4 * i, opacity);
  }
}

}  // namespace blend_detail

bool BlendFastLoopsAvailable() {
  if (g_fast_loops_override) return *g_fast_loops_override;
#if defined(__x86_64__) || defined(__i386__)
  using Auxiliary::CCPUID;
  return (CCPUID::GetInstance()->GetFlags() & (CCPUID::kMMX | CCPUID::kSSE)) != 0;
#else
  return false;
#endif
}

void OverrideBlendFastLoopsForTest(std::optional<bool> available) {
  g_fast_loops_override = available;
}

void OverrideBlendWideVectorsForTest(std::optional<bool> allowed) {
#if defined(__x86_64__)
  g_wide_override = allowed;
#else
  (void)allowed;
#endif
}

template <D3DFORMAT Fmt>
void BlendRectSse(BYTE* destBits, const BYTE* sourceBits, int, int, int, int, int destPitch,
                  int sourcePitch, int x, int y, const RECT& sourceRect, const RECT&,
                  int opacity) {
  constexpr int bytes = PixelTraits<Fmt>::kBytes;
  const int width = sourceRect.right - sourceRect.left;
  BYTE* d = destBits + static_cast<std::ptrdiff_t>(y) * destPitch + static_cast<std::ptrdiff_t>(x) * bytes;
  const BYTE* s = sourceBits + static_cast<std::ptrdiff_t>(sourceRect.top) * sourcePitch +
                  static_cast<std::ptrdiff_t>(sourceRect.left) * bytes;
  for (int j = sourceRect.top; j < sourceRect.bottom; ++j, d += destPitch, s += sourcePitch) {
    if constexpr (Fmt == D3DFMT_R8G8B8) {
      Mode0RowR8(d, s, width, opacity);
    } else if constexpr (Fmt == D3DFMT_X8R8G8B8) {
      Mode0RowX8(d, s, width, opacity);
    } else {
      Mode0Row16<Fmt>(d, s, width, opacity);
    }
  }
}

template <D3DFORMAT Fmt>
void BlendRectSseSourceAlpha(BYTE* destBits, const BYTE* sourceBits, const BYTE* sourcePlane,
                             int destPitch, int sourcePitch, int sourcePlanePitch, int opacity,
                             int, int, int, int, int x, int y, const RECT& sourceRect,
                             const RECT&) {
  constexpr int bytes = PixelTraits<Fmt>::kBytes;
  const int width = sourceRect.right - sourceRect.left;
  BYTE* d = destBits + static_cast<std::ptrdiff_t>(y) * destPitch + static_cast<std::ptrdiff_t>(x) * bytes;
  const BYTE* s = sourceBits + static_cast<std::ptrdiff_t>(sourceRect.top) * sourcePitch +
                  static_cast<std::ptrdiff_t>(sourceRect.left) * bytes;
  const BYTE* p = sourcePlane + static_cast<std::ptrdiff_t>(sourceRect.top) * sourcePlanePitch +
                  sourceRect.left;
  for (int j = sourceRect.top; j < sourceRect.bottom;
       ++j, d += destPitch, s += sourcePitch, p += sourcePlanePitch) {
    if constexpr (Fmt == D3DFMT_R8G8B8) {
      Mode2RowR8(d, s, p, width, opacity);
    } else if constexpr (Fmt == D3DFMT_X8R8G8B8) {
      Mode2RowX8(d, s, p, width, opacity);
    } else {
      Mode2Row16<Fmt>(d, s, p, width, opacity);
    }
  }
}

#define TAMSEL_FAST_BLEND(F)                                                                     \
  template void BlendRectSse<F>(BYTE*, const BYTE*, int, int, int, int, int, int, int, int,     \
                                const RECT&, const RECT&, int);                                  \
  template void BlendRectSseSourceAlpha<F>(BYTE*, const BYTE*, const BYTE*, int, int, int, int, \
                                           int, int, int, int, int, int, const RECT&, const RECT&);
TAMSEL_FAST_BLEND(D3DFMT_R8G8B8)
TAMSEL_FAST_BLEND(D3DFMT_X8R8G8B8)
TAMSEL_FAST_BLEND(D3DFMT_R5G6B5)
TAMSEL_FAST_BLEND(D3DFMT_X1R5G5B5)
#undef TAMSEL_FAST_BLEND

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
