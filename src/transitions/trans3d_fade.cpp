/*
 * Implements the transitions that need neither picture: one leaves the scene as it is, one clears
 * the target to a colour, one lays a coloured rectangle over the back buffer's area. Both colours
 * are process-wide atomics that the setters write and the draws read afresh.
 */
#include "transitions/trans3d_fade.h"

#include <atomic>

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

std::atomic<DWORD> g_flush_color{0xFFFFFFFFu};
std::atomic<int> g_flush_red{0xFF}, g_flush_green{0xFF}, g_flush_blue{0xFF};

}  // namespace

void SetTrans3DFlushColor(DWORD argb) { g_flush_color = argb; }
DWORD GetTrans3DFlushColor() { return g_flush_color; }

// The values are stored unmasked, so the getter returns them as set; the draw masks them, and a
// red of 300 is drawn as 44.
void SetTrans3DFlushFadeColor(int red, int green, int blue) {
  g_flush_red = red;
  g_flush_green = green;
  g_flush_blue = blue;
}

void GetTrans3DFlushFadeColor(int* red, int* green, int* blue) {
  if (red != nullptr) *red = g_flush_red;
  if (green != nullptr) *green = g_flush_green;
  if (blue != nullptr) *blue = g_flush_blue;
}

bool CTrans3DNone::Draw(CD3DDevice*, int) { return true; }

bool CTrans3DFlush::Draw(CD3DDevice* device, int) {
  if (device == nullptr) return false;
  return device->ClearTarget(GetTrans3DFlushColor());
}

bool CTrans3DFlushFade::Draw(CD3DDevice* device, int level) {
  if (device == nullptr) return false;
  // Packs ARGB: level 128 with the initial colour gives 0x80FFFFFF.
  const DWORD color = (static_cast<DWORD>(level) & 0xFFu) << 24 | (static_cast<DWORD>(g_flush_red) & 0xFFu) << 16 |
                      (static_cast<DWORD>(g_flush_green) & 0xFFu) << 8 | (static_cast<DWORD>(g_flush_blue) & 0xFFu);
  const SIZE size = device->GetBackBufferSize();
  return DrawColorRect(device, color, 0.0f, 0.0f, static_cast<float>(size.cx), static_cast<float>(size.cy));
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
