// The shrink-and-stretch steps shared by the mosaics and the smeared cross-fade of the blur
// transitions: a picture is drawn shrunk into the render target, copied back into its own
// texture, and later stretched back over the screen, in blocks (point sampling) or smeared
// (linear).
#pragma once

#include "gfx3d/d3d_surface.h"
#include "transitions/trans3d_base.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

enum class TransAxis { kX, kY, kBoth };

// The frame of every shrunk draw of both pictures: false when the draw is done (the ends of the
// level, a null argument, no render target), with its result; otherwise the render target is
// bound to `target` and stage 0 has the filter.
bool BeginShrunkDraw(CD3DDevice* device, ITexture* from, ITexture* to, int level, DWORD filter, CD3DSurface* target,
                     bool* result);

// The size of a w x h picture shrunk by f along the axis (integer divisions).
SIZE ShrunkSize(int w, int h, int f, TransAxis axis);

// Draws the whole picture (w x h) stretched into the render target's rectangle (0, 0) to the
// shrunk size and copies that rectangle back into the picture's texture at (0, 0).
void ShrinkIntoPicture(CD3DSurface* target, ITexture* picture, int w, int h, SIZE shrunk);
// Draws the picture's shrunk rectangle stretched over (0, 0) to (w, h).
void StretchShrunk(ITexture* picture, int w, int h, SIZE shrunk, D3DCOLOR color);

// The cross-fading form: both pictures shrunk (the outgoing one by level >> shift, the incoming
// one by (1024 - level) >> shift, each at least 1), then stretched back, the incoming one with
// the alpha level >> 2. Draws with whatever filter stage 0 has.
void DrawShrunkCrossFade(CD3DSurface* target, ITexture* from, ITexture* to, int level, TransAxis axis, int shift);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
