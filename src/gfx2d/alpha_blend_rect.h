// Definition of the rectangle loop of the blend family; included only by the files that
// instantiate its members.
#pragma once

#include <utility>

#include "gfx2d/alpha_blend.h"
#include "gfx2d/pair_tables.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace blend_detail {

template <D3DFORMAT Dst, D3DFORMAT Src>
inline void BlendRowOpacity(BYTE* d, const BYTE* s, int width, int opacity) {
  for (int i = 0; i < width; ++i) {
    BlendPixelOpacity<Dst, Src>(d + i * PixelTraits<Dst>::kBytes, s + i * PixelTraits<Src>::kBytes,
                                opacity);
  }
}

// A picture with its own alpha over a 32-bit display surface, the most frequent blend, works on
// four pixels at once with the same results.
template <>
void BlendRowOpacity<D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8>(BYTE* d, const BYTE* s, int width,
                                                       int opacity);

// The mode is fixed for the whole rectangle, so the row loops are chosen once.
template <D3DFORMAT Dst, D3DFORMAT Src, int Mode>
void BlendRows(BlendContext& c, int width, int height, int opacity) {
  for (int j = 0; j < height; ++j) {
    if constexpr (Mode == BlendMode_Opacity) {
      BlendRowOpacity<Dst, Src>(c.m_DestRow, c.m_SourceRow, width, opacity);
    } else {
      for (int i = 0; i < width; ++i) {
        BYTE* d = c.m_DestRow + i * PixelTraits<Dst>::kBytes;
        const BYTE* s = c.m_SourceRow + i * PixelTraits<Src>::kBytes;
        if constexpr (Mode == BlendMode_ColorKey) {
          BlendPixelColorKey<Dst, Src>(c.m_ColorKey, s, d, opacity);
        } else if constexpr (Mode == BlendMode_SourceAlpha) {
          BlendPixelOpacity<Dst, Src>(d, s, T(static_cast<DWORD>(opacity), c.m_SourceAlphaRow[i]));
        } else if constexpr (Mode == BlendMode_DestAlpha) {
          BlendPixelDestAlpha<Dst, Src>(d, c.m_DestAlphaRow + i, s, opacity);
        } else {
          BlendPixelBothAlpha<Dst, Src>(d, c.m_DestAlphaRow + i, s, c.m_SourceAlphaRow[i], opacity);
        }
      }
    }
    c.m_DestRow += c.m_DestPitch;
    c.m_SourceRow += c.m_SourcePitch;
    if (c.m_DestAlphaRow) c.m_DestAlphaRow += c.m_DestAlphaPitch;
    if (c.m_SourceAlphaRow) c.m_SourceAlphaRow += c.m_SourceAlphaPitch;
  }
}

template <D3DFORMAT Dst, std::size_t... I>
const BlendRectFn* MakeBlendRow(std::index_sequence<I...>) {
  static const BlendRectFn row[] = {&BlendRect<Dst, kPixelFormats[I]>...};
  return row;
}

}  // namespace blend_detail

template <D3DFORMAT Dst, D3DFORMAT Src>
bool BlendRect(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane, const BYTE* sourcePlane,
               bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
               int destPlanePitch, int sourcePlanePitch, int opacity, int destWidth,
               int destHeight, int sourceWidth, int sourceHeight, int x, int y, RECT sourceRect,
               RECT clipRect) {
  if (!destBits || !sourceBits) return false;
  if (opacity < 0) opacity = 0;
  if (opacity > 255) opacity = 255;
  POINT at{x, y};
  if (!ClipBlitRects(at, sourceRect, clipRect, destWidth, destHeight, sourceWidth, sourceHeight)) {
    return true;
  }
  // Opacity 0 changes nothing in any mode, on the plain and the fast path.
  if (opacity == 0) return true;
  if constexpr (Dst == Src && HasBlendFastLoop<Dst>()) {
    // The key switch is not looked at when a source plane is present, as in the mode rule.
    if (!destPlane && (sourcePlane || !keyEnabled) && BlendFastLoopsAvailable()) {
      if (sourcePlane) {
        BlendRectSseSourceAlpha<Dst>(destBits, sourceBits, sourcePlane, destPitch, sourcePitch,
                                     sourcePlanePitch, opacity, destWidth, destHeight, sourceWidth,
                                     sourceHeight, at.x, at.y, sourceRect, clipRect);
      } else {
        BlendRectSse<Dst>(destBits, sourceBits, destWidth, destHeight, sourceWidth, sourceHeight,
                          destPitch, sourcePitch, at.x, at.y, sourceRect, clipRect, opacity);
      }
      return true;
    }
  }
  BlendContext c;
  c.Init(destBits, sourceBits, destPlane, sourcePlane, keyEnabled, colorKey, destPitch,
         sourcePitch, destPlanePitch, sourcePlanePitch);
  c.SetDestPosFor<Dst>(at.x, at.y);
  c.SetSourcePosFor<Src>(sourceRect.left, sourceRect.top);
  const int width = sourceRect.right - sourceRect.left;
  const int height = sourceRect.bottom - sourceRect.top;
  using namespace blend_detail;
  switch (c.m_Mode) {
    case BlendMode_Opacity: BlendRows<Dst, Src, BlendMode_Opacity>(c, width, height, opacity); break;
    case BlendMode_ColorKey: BlendRows<Dst, Src, BlendMode_ColorKey>(c, width, height, opacity); break;
    case BlendMode_SourceAlpha: BlendRows<Dst, Src, BlendMode_SourceAlpha>(c, width, height, opacity); break;
    case BlendMode_DestAlpha: BlendRows<Dst, Src, BlendMode_DestAlpha>(c, width, height, opacity); break;
    default: BlendRows<Dst, Src, BlendMode_BothAlpha>(c, width, height, opacity); break;
  }
  return true;
}

template <D3DFORMAT Dst>
const BlendRectFn* BlendRectRow() {
  return blend_detail::MakeBlendRow<Dst>(std::make_index_sequence<kPixelFormatCount>());
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
