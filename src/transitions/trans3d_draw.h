// Pieces every transition family shares: the colour of a draw at an alpha, the filter switch of
// stage 0, and the end states of the three draw kinds.
#pragma once

#include "gfx3d/texture.h"
#include "platform/d3d8/d3d8.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

// White with the alpha (0..255) in the top byte.
inline D3DCOLOR TransAlphaColor(int alpha) { return (static_cast<D3DCOLOR>(alpha) << 24) | 0x00FFFFFFu; }
inline constexpr D3DCOLOR kTransOpaque = 0xFFFFFFFFu;

// Point or linear minification and magnification on stage 0.
void SetTransFilter(CD3DDevice* device, DWORD filter);

// The end states. Each returns true when the level is at an end of its kind; *result is then
// what the draw returns.
// Outgoing picture only: opaque below 1, nothing from 1023.
bool DrawFromEnd(ITexture* from, int level, bool* result);
// Incoming picture only: nothing at or below 0, opaque above 1022.
bool DrawToEnd(ITexture* to, int level, bool* result);
// Both: the outgoing picture opaque at or below 0, the incoming one from 1023.
bool DrawFromToEnd(ITexture* from, ITexture* to, int level, bool* result);

// The outgoing picture over the incoming scene with the alpha 255 - (level >> 2).
bool DrawPlainFade(CD3DDevice* device, ITexture* from, int level);
// The outgoing picture opaque, the incoming one over it with the alpha level >> 2.
bool DrawCrossFade(CD3DDevice* device, ITexture* from, ITexture* to, int level);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
