/*
 * Converts a bottom-up bitmap into top-down rows of another pixel format. The public functions
 * differ only in the alpha rule they select: each packs its arguments into a RowJob and hands it
 * to Dispatch, which checks both formats and turns them into template arguments for ConvertRows.
 * No state outlives a call, and buffers and pitches are not checked, so the caller must supply
 * enough rows for the given width and height.
 */
#include "gfx2d/row_conversion.h"

#include <cstdint>

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {
namespace {

enum class AlphaRule { kFromSource, kColorKey, kPlane, kMaskOnly };

// Pitches are 64-bit so that row times pitch cannot overflow an int in large images. A null plane
// means no side-car alpha, and key_rgb must have a zero top byte because it is compared with a
// masked colour.
struct RowJob {
  BYTE* dest;
  std::int64_t dest_pitch;
  const BYTE* source;
  std::int64_t source_pitch;
  const BYTE* plane;
  std::int64_t plane_pitch;
  DWORD key_rgb;
  int width;
  int height;
};

// One loop per (destination, source, rule); the format decisions are all compile-time here.
template <D3DFORMAT Dst, D3DFORMAT Src, AlphaRule Rule>
void ConvertRows(const RowJob& job) {
  constexpr int kDst = PixelTraits<Dst>::kBytes;
  constexpr int kSrc = PixelTraits<Src>::kBytes;
  constexpr bool kDstAlpha = PixelTraits<Dst>::kHasAlpha;
  if constexpr (Rule == AlphaRule::kMaskOnly && !kDstAlpha) {
    return;  // nothing to write for a destination without alpha
  } else {
    // With a height of 3, y = 0 reads source row 2 and plane row 0, and writes destination row 0.
    for (int y = 0; y < job.height; ++y) {
      // Bitmap rows are stored bottom-up; planes and surfaces run top-down.
      const BYTE* s = job.source + static_cast<std::int64_t>(job.height - 1 - y) * job.source_pitch;
      BYTE* d = job.dest + static_cast<std::int64_t>(y) * job.dest_pitch;
      const BYTE* a = job.plane ? job.plane + static_cast<std::int64_t>(y) * job.plane_pitch : nullptr;
      for (int x = 0; x < job.width; ++x, s += kSrc, d += kDst) {
        const DWORD raw = ReadPixel<Src>(s);
        if constexpr (Rule == AlphaRule::kMaskOnly) {
          // The mask value is the unpacked blue, so white in an R5G6B5 mask gives 31 << 3 = 248,
          // not 255.
          const DWORD value = ArgbBlue(UnpackPixel<Src>(raw));
          WritePixel<Dst>(d, WithPixelAlpha<Dst>(ReadPixel<Dst>(d), value));
          continue;
        } else {
          DWORD out;
          // Equal formats copy the word as it is, which also keeps unused bits that unpacking and
          // repacking would reset.
          if constexpr (Dst == Src) {
            out = raw;
          } else {
            out = ConvertPixel<Dst, Src>(raw);
          }
          if constexpr (kDstAlpha && Rule != AlphaRule::kFromSource) {
            DWORD alpha = a ? a[x] : 255;
            // The key is tested after the plane is read, so a match overrides the plane's byte.
            // Comparison is exact on unpacked values: full red in R5G6B5 unpacks to 0xF80000, so a
            // key of 0xFF0000 never matches it.
            if constexpr (Rule == AlphaRule::kColorKey) {
              if ((UnpackPixel<Src>(raw) & 0x00FFFFFFu) == job.key_rgb) alpha = 0;
            }
            out = WithPixelAlpha<Dst>(out, alpha);
          }
          WritePixel<Dst>(d, out);
        }
      }
    }
  }
}

template <AlphaRule Rule>
bool Dispatch(D3DFORMAT dest_format, D3DFORMAT source_format, const RowJob& job) {
  if (!IsPixelFormat(dest_format) || !IsPixelFormat(source_format)) return false;
  // Formats are checked first, so an empty image succeeds only with two known formats.
  if (job.width <= 0 || job.height <= 0) return true;
  VisitPixelFormat(dest_format, [&]<D3DFORMAT Dst>() {
    VisitPixelFormat(source_format, [&]<D3DFORMAT Src>() { ConvertRows<Dst, Src, Rule>(job); });
  });
  return true;
}

}  // namespace

bool ConvertDibRows(BYTE* dest, int destPitch, D3DFORMAT destFormat, const BYTE* source,
                    int sourcePitch, D3DFORMAT sourceFormat, int width, int height) {
  return Dispatch<AlphaRule::kFromSource>(
      destFormat, sourceFormat, {dest, destPitch, source, sourcePitch, nullptr, 0, 0, width, height});
}

bool ConvertDibImage(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                     D3DFORMAT sourceFormat, int destPitch, int sourcePitch, int width,
                     int height) {
  return ConvertDibRows(destBits, destPitch, destFormat, sourceBits, sourcePitch, sourceFormat,
                        width, height);
}

bool ConvertDibRowsColorKey(BYTE* dest, int destPitch, D3DFORMAT destFormat, const BYTE* source,
                            int sourcePitch, D3DFORMAT sourceFormat, const BYTE* alphaPlane,
                            int alphaPitch, DWORD colorKey, int width, int height) {
  return Dispatch<AlphaRule::kColorKey>(destFormat, sourceFormat,
                                        {dest, destPitch, source, sourcePitch, alphaPlane,
                                         alphaPitch, colorKey & 0x00FFFFFFu, width, height});
}

bool ConvertDibRowsAlphaPlane(BYTE* dest, int destPitch, D3DFORMAT destFormat,
                              const BYTE* source, int sourcePitch, D3DFORMAT sourceFormat,
                              const BYTE* alphaPlane, int alphaPitch, int width, int height) {
  return Dispatch<AlphaRule::kPlane>(
      destFormat, sourceFormat,
      {dest, destPitch, source, sourcePitch, alphaPlane, alphaPitch, 0, width, height});
}

bool ConvertDibRowsToAlpha(BYTE* dest, int destPitch, D3DFORMAT destFormat, const BYTE* source,
                           int sourcePitch, D3DFORMAT sourceFormat, int width, int height) {
  return Dispatch<AlphaRule::kMaskOnly>(
      destFormat, sourceFormat, {dest, destPitch, source, sourcePitch, nullptr, 0, 0, width, height});
}

D3DFORMAT ImageBitCountToFormat(int bitCount) {
  switch (bitCount) {
    case 15: return D3DFMT_X1R5G5B5;
    case 16: return D3DFMT_R5G6B5;
    case 24: return D3DFMT_R8G8B8;
    case 32: return D3DFMT_X8R8G8B8;
    default: return static_cast<D3DFORMAT>(0);
  }
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
