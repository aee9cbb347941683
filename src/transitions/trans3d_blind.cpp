/*
 * Reveals the incoming picture by drawing strips of it at their own place, so whatever lies
 * between the strips keeps the target's content. Variants 1 and 2 give every strip the same width,
 * while the others stagger the opening by strip index.
 */
#include "transitions/trans3d_blind.h"

#include <algorithm>

#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

// The picture's rectangle drawn where it lies in the picture.
void DrawSlat(ITexture* to, int left, int top, int right, int bottom, D3DCOLOR color) {
  to->DrawPart(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left), static_cast<float>(top),
               static_cast<float>(right), static_cast<float>(bottom), color);
}

}  // namespace

bool DrawTransBlind(int variant, bool fade, CD3DDevice* device, ITexture* to, int level) {
  if (device == nullptr || to == nullptr) return false;
  bool result = false;
  // The last level shows the whole picture opaque, for the fading members too.
  if (DrawToEnd(to, level, &result)) return result;
  const D3DCOLOR color = fade ? TransAlphaColor(level >> 2) : kTransOpaque;
  const SIZE size = to->GetSize();
  const int W = size.cx, H = size.cy;

  if (variant == 1 || variant == 2) {
    if (H <= 0) return true;
    // Level 512 gives 16, so half of each 32-pixel slat is open.
    const int g = level * 32 / 1024;
    if (variant == 1) {
      for (int off = 0; off < H; off += 32) DrawSlat(to, 0, off, W, off + g, color);
    } else {
      for (int off = 0; off < W; off += 32) DrawSlat(to, off, 0, off + g, H, color);
    }
    return true;
  }

  const bool rows = variant == 3 || variant == 5;
  const int N = rows ? H : W;
  const int c = N >> 4;
  // Below 16 pixels c is 0, and the next steps divide by it.
  if (c == 0) return false;
  if (N <= 0) return true;
  // The first slat opens by o, every following one 4 pixels less.
  const int o = level * (c + 4 * N / c) / 1024;
  // With N = 480, c is 30 and o reaches 94 at level 1024. At level 512 o is 47: slats 0 to 4 are
  // fully open, slat 5 shows 27 pixels and slat 11 shows 3.
  for (int i = 0;; ++i) {
    const int s = i * c;
    if (s >= N) return true;
    const int open = o - 4 * i;
    // Openings shrink with i, so once one is closed all later ones are too.
    if (open <= 0) return false;
    const int m = std::min(c, open);
    switch (variant) {
      case 3: DrawSlat(to, 0, s, W, s + m, color); break;
      case 4: DrawSlat(to, s, 0, s + m, H, color); break;
      case 5: DrawSlat(to, 0, N - s - m, W, N - s, color); break;
      default: DrawSlat(to, N - s - m, 0, N - s, H, color); break;
    }
  }
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
