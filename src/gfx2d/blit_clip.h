// Clipping of a blit against both surfaces and a clip rectangle. Rectangles are left, top,
// right, bottom with right and bottom exclusive; a rectangle is empty when right <= left or
// bottom <= top. Source rectangles are in source pixels; points, clip rectangles and stretched
// destination rectangles in destination pixels.
#pragma once

#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

constexpr bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Narrows the source rectangle and moves the destination point so that every pixel read lies in
// the source and every pixel written lies in the destination and the clip rectangle. On false
// (nothing left) both in/out values are unchanged.
bool ClipBlitRects(POINT& destPoint, RECT& sourceRect, const RECT& clipRect, int destWidth,
                   int destHeight, int sourceWidth, int sourceHeight);

// The same for a blit that stretches the source rectangle onto the destination rectangle.
// Rectangles narrower or lower than 2 pixels give false.
bool ClipScaledBlitRects(RECT& destRect, RECT& sourceRect, const RECT& clipRect, int destWidth,
                         int destHeight, int sourceWidth, int sourceHeight);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
