// Tables from a (destination, source) format pair to the member of a per-pair family. Each
// family's members are instantiated in a few source files, one row (one destination) per
// function; the dispatchers only see these declarations.
#pragma once

#include "gfx2d/pixel_format.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

using CopyRectFn = bool (*)(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane,
                            const BYTE* sourcePlane, bool keyEnabled, int destPitch,
                            int sourcePitch, int destPlanePitch, int sourcePlanePitch,
                            int destWidth, int destHeight, int sourceWidth, int sourceHeight,
                            int x, int y, RECT sourceRect, RECT clipRect);

using BlendRectFn = bool (*)(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane,
                             const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey,
                             int destPitch, int sourcePitch, int destPlanePitch,
                             int sourcePlanePitch, int opacity, int destWidth, int destHeight,
                             int sourceWidth, int sourceHeight, int x, int y, RECT sourceRect,
                             RECT clipRect);

// The ten members of one destination format, indexed by the source format's index.
template <D3DFORMAT Dst>
const CopyRectFn* CopyRectRow();
template <D3DFORMAT Dst>
const BlendRectFn* BlendRectRow();

// The member for a pair, or null when either format is not one of the ten.
CopyRectFn FindCopyRect(D3DFORMAT destFormat, D3DFORMAT sourceFormat);
BlendRectFn FindBlendRect(D3DFORMAT destFormat, D3DFORMAT sourceFormat);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
