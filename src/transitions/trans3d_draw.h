// Pieces every transition family shares: the colour of a draw at an alpha, the filter switch of
// stage 0, and the end states of the three draw kinds.
#pragma once

#include "gfx3d/d3d_surface.h"
#include "gfx3d/d3d_viewport.h"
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

// The pixel loops of the software transitions: (source, destination, level, x, y).
using TransKernel = bool (*)(Graphics2D::ISurface* source, Graphics2D::ISurface* dest, int level, int x, int y);

// Runs the loop from a copy of the whole picture into `texture`, made cleared (every texel 0)
// in the picture's size and the format (managed pool). False when a step fails.
bool KernelCopy(ITexture* picture, D3DFORMAT format, TransKernel kernel, int level, CD3DTexture* texture);

// The picture's copy and the texture the loop draws into, kept by a transition that runs its
// loop every frame: made again only when the picture's size or format changes, so that a frame
// costs no fresh memory (a whole-screen pair is many megabytes to zero and map in).
struct KernelCopyStore {
  CD3DSurface copy;
  CD3DTexture texture;
};
// KernelCopy into store->texture, with the store's copy.
bool KernelCopy(ITexture* picture, D3DFORMAT format, TransKernel kernel, int level, KernelCopyStore* store);

// A texture of the device's pool, made usable (a kept one whose memory went with a lost device is
// made again); null, with nothing taken, when there is none.
CD3DTexture* TakePoolTexture(CD3DDevice* device, D3DFORMAT format, bool keep, int width, int height);

// The render target, its depth buffer and the viewport of the moment, to be bound again after
// drawing into textures.
class CSavedRenderTarget {
 public:
  // False without a render target.
  bool Save(CD3DDevice* device);
  // The target with the saved depth buffer (alone without one), then the viewport.
  bool Restore(CD3DDevice* device);

 private:
  CD3DSurface target_;
  CD3DSurface depth_;
  CD3DViewport viewport_;
};

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
