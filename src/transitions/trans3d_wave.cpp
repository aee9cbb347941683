/*
 * Draws pictures as strips four pixels thick, each copied unscaled but moved across by a sine of
 * its position. The level sets both the phase, so the wave travels, and the amplitude, so the wave
 * is flat where a picture rests in place. A single picture blends over whatever the target holds;
 * the double form clears the target and lays each incoming strip over the outgoing one.
 */
#include "transitions/trans3d_wave.h"

#include "gfx3d/d3d_device.h"
#include "transitions/trans3d_draw.h"
#include "transitions/trans3d_matrix.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics3D {

namespace {

constexpr int kStrip = 4;

// The strip at `pos` along the strip axis, shifted by d across it.
void DrawStrip(ITexture* picture, bool columns, int w, int h, int pos, int d, D3DCOLOR color) {
  const float p0 = static_cast<float>(pos), p1 = static_cast<float>(pos + kStrip), fd = static_cast<float>(d);
  if (columns) {
    picture->DrawStretch(p0, fd, p1, static_cast<float>(h) + fd, p0, 0.0f, p1, static_cast<float>(h), color);
  } else {
    picture->DrawStretch(fd, p0, static_cast<float>(w) + fd, p1, 0.0f, p0, static_cast<float>(w), p1, color);
  }
}

// Sin(phase) x amplitude in pixels, the 16.16 product shifted arithmetically.
int Shift(int phase, int amplitude) { return (TransMatrix::SinRaw(phase) * amplitude) >> 16; }

}  // namespace

bool DrawTransWave(bool incoming, bool columns, CD3DDevice* device, ITexture* picture, int level) {
  if (device == nullptr || picture == nullptr) return false;
  bool result = false;
  if (incoming ? DrawToEnd(picture, level, &result) : DrawFromEnd(picture, level, &result)) return result;
  const int p = incoming ? 1024 - level : level;
  // With the phase p + pos one wave spans 512 pixels: at p = 512 the amplitude is 128, and the
  // strip at 128 gets all of it as its shift.
  const int amplitude = p >> 2;
  const D3DCOLOR color = TransAlphaColor(incoming ? level >> 2 : 255 - (level >> 2));
  const SIZE size = picture->GetSize();
  const int length = columns ? size.cx : size.cy;
  // The last rows (columns) that do not fill a whole strip stay undrawn.
  for (int pos = 0; pos + kStrip - 1 < length; pos += kStrip) {
    DrawStrip(picture, columns, size.cx, size.cy, pos, Shift(p + pos, amplitude), color);
  }
  return true;
}

bool DrawTransWaveBoth(bool columns, CD3DDevice* device, ITexture* from, ITexture* to, int level) {
  if (device == nullptr || from == nullptr || to == nullptr) return false;
  bool result = false;
  if (DrawFromToEnd(from, to, level, &result)) return result;
  // The shifted strips leave their edges uncovered: black there.
  device->ClearTarget(0xFF000000u);
  const SIZE size = to->GetSize();
  const int length = columns ? size.cx : size.cy;
  // Rises to 255 at level 511, is 256 at 512 and falls again, so both pictures lie straight at
  // either end.
  const int amplitude = level > 511 ? (1024 - level) >> 1 : level >> 1;
  const D3DCOLOR color = TransAlphaColor(level >> 2);
  for (int k = 0; k * kStrip + kStrip - 1 < length; ++k) {
    const int pos = k * kStrip;
    // One shift serves both pictures, so they stay aligned while they cross-fade; 8 phase steps
    // per strip make a wave 256 pixels long.
    const int d = Shift(level + 8 * k, amplitude);
    DrawStrip(from, columns, size.cx, size.cy, pos, d, kTransOpaque);
    DrawStrip(to, columns, size.cx, size.cy, pos, d, color);
  }
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics3D
