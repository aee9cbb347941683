/*
 * Turns the two run-time formats into a call of the CopyRect instance compiled for that pair.
 * ConvertSurfaceRect looks it up through FindCopyRect and passes its arguments on; clipping and
 * the null address test happen in the instance.
 */
#include "gfx2d/surface_copy.h"

#include "gfx2d/pair_tables.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

CopyRectFn FindCopyRect(D3DFORMAT destFormat, D3DFORMAT sourceFormat) {
  // The row order must agree with PixelFormatIndex, as the destination index selects the row and
  // the source index the entry.
  static const CopyRectFn* const rows[kPixelFormatCount] = {
      CopyRectRow<D3DFMT_R8G8B8>(),   CopyRectRow<D3DFMT_A8R8G8B8>(),
      CopyRectRow<D3DFMT_X8R8G8B8>(), CopyRectRow<D3DFMT_R5G6B5>(),
      CopyRectRow<D3DFMT_X1R5G5B5>(), CopyRectRow<D3DFMT_A1R5G5B5>(),
      CopyRectRow<D3DFMT_A4R4G4B4>(), CopyRectRow<D3DFMT_R3G3B2>(),
      CopyRectRow<D3DFMT_A8R3G3B2>(), CopyRectRow<D3DFMT_X4R4G4B4>(),
  };
  const int d = PixelFormatIndex(destFormat);
  const int s = PixelFormatIndex(sourceFormat);
  if (d < 0 || s < 0) return nullptr;
  return rows[d][s];
}

bool ConvertSurfaceRect(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                        D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,
                        bool keyEnabled, int destPitch, int sourcePitch, int destPlanePitch,
                        int sourcePlanePitch, int destWidth, int destHeight, int sourceWidth,
                        int sourceHeight, int x, int y, const RECT& sourceRect,
                        const RECT& clipRect) {
  const CopyRectFn member = FindCopyRect(destFormat, sourceFormat);
  // An unsupported format ends here, before any pixel is touched.
  if (!member) return false;
  return member(destBits, sourceBits, destPlane, sourcePlane, keyEnabled, destPitch, sourcePitch,
                destPlanePitch, sourcePlanePitch, destWidth, destHeight, sourceWidth,
                sourceHeight, x, y, sourceRect, clipRect);
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
