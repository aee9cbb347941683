// A small picture of what a draw puts on the screen: the save screens' thumbnails.
#pragma once

#include <functional>

#include "gfx3d/d3d_surface.h"
#include "gfx3d/direct3d_draw_frame.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// Clears the frame to black, runs `draw`, and shrinks the top `sourceHeight` rows of the back
// buffer (all of them when 0 or less) into `out`, made `width` x `height` in the back buffer's
// format. The screen itself is drawn again by the next frame. False on a missing or lost device
// or when a step fails.
bool CaptureScaledFrame(CDirect3DDrawFrame& frame, const std::function<void()>& draw, int width, int height,
                        float sourceHeight, CD3DSurface& out);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
