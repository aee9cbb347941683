// Turning a loaded bitmap (rows bottom-up, in the file's pixel format) into the top-down rows
// of a surface in any of the ten formats, building the destination's alpha on the way. One
// row loop per (destination, source) pair, chosen once per call. Every conversion returns
// false, writing nothing, when either format is not one of the ten (A8 and 0 included).
#pragma once

#include "gfx2d/pixel_format.h"
#include "platform/kernel/win_types.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Alpha of destinations with alpha: the source pixel's (255 when it has none).
bool ConvertDibRows(BYTE* dest, int destPitch, D3DFORMAT destFormat, const BYTE* source,
                    int sourcePitch, D3DFORMAT sourceFormat, int width, int height);

// The entry of the memory bitmaps and DirectDraw surfaces; the same as ConvertDibRows.
bool ConvertDibImage(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                     D3DFORMAT sourceFormat, int destPitch, int sourcePitch, int width,
                     int height);

// Alpha: 0 where the source colour (expanded to bytes) equals the key's red, green and blue,
// else the plane's byte (rows top-down), else 255. The source's own alpha is dropped.
bool ConvertDibRowsColorKey(BYTE* dest, int destPitch, D3DFORMAT destFormat, const BYTE* source,
                            int sourcePitch, D3DFORMAT sourceFormat, const BYTE* alphaPlane,
                            int alphaPitch, DWORD colorKey, int width, int height);

// Alpha: the plane's byte, else 255. The source's own alpha is dropped.
bool ConvertDibRowsAlphaPlane(BYTE* dest, int destPitch, D3DFORMAT destFormat,
                              const BYTE* source, int sourcePitch, D3DFORMAT sourceFormat,
                              const BYTE* alphaPlane, int alphaPitch, int width, int height);

// Only the destination's alpha, from the grey mask's blue channel; colour bits stay, and
// destinations without alpha are left alone.
bool ConvertDibRowsToAlpha(BYTE* dest, int destPitch, D3DFORMAT destFormat, const BYTE* source,
                           int sourcePitch, D3DFORMAT sourceFormat, int width, int height);

// Source format of a loaded image by its bit count: 15 X1R5G5B5, 16 R5G6B5, 24 R8G8B8,
// 32 X8R8G8B8, anything else 0 (which every conversion refuses).
D3DFORMAT ImageBitCountToFormat(int bitCount);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
