// The public software blits between two surfaces: an alpha blend at an opacity and a
// format-converting copy. Each locks both surfaces, picks the member of the per-pair family by
// the two formats, and reports the destination rectangle it touched through OnBlitted.
#pragma once

#include "gfx2d/surface.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Blends the whole source at (x, y) of the destination.
bool BlendSurface(ISurface* source, ISurface* dest, int opacity, int x, int y);
// Blends a source rectangle at (x, y), the whole destination as clip rectangle.
bool BlendSurfaceAt(ISurface* source, ISurface* dest, int opacity, int x, int y,
                    const RECT& sourceRect);
bool BlendSurfaceLocked(ISurface* source, ISurface* dest, int opacity, int x, int y,
                        const RECT& sourceRect, const RECT& clipRect);

// Copies a source rectangle to (x, y) with format conversion, the whole destination as clip.
bool CopySurface(ISurface* source, ISurface* dest, int x, int y, const RECT& sourceRect);
bool CopySurfaceLocked(ISurface* source, ISurface* dest, int x, int y, const RECT& sourceRect,
                       const RECT& clipRect);

// Calls the blend member of the format pair; false for a format outside the ten.
bool DispatchBlendRect(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                       D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,
                       bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                       int destPlanePitch, int sourcePlanePitch, int opacity, int destWidth,
                       int destHeight, int sourceWidth, int sourceHeight, int x, int y,
                       const RECT& sourceRect, const RECT& clipRect);

// The destination rectangle a blit with these arguments writes, all zero when none. Takes its
// own locks (a surface that refuses a nested lock gives the zero rectangle during a blit).
RECT GetBlitAffectedRect(ISurface* source, ISurface* dest, int x, int y, const RECT& sourceRect,
                         const RECT& clipRect);
RECT DispatchBlitAffectedRect(D3DFORMAT destFormat, D3DFORMAT sourceFormat, int destWidth,
                              int destHeight, int sourceWidth, int sourceHeight, int x, int y,
                              const RECT& sourceRect, const RECT& clipRect);
RECT ComputeBlitAffectedRect(int destWidth, int destHeight, int sourceWidth, int sourceHeight,
                             int x, int y, const RECT& sourceRect, const RECT& clipRect);

// The source's colour key in the form the per-pixel key test compares: working-colour byte
// order, alpha 255 for a source format without alpha (the test unpacks such pixels with 255).
DWORD GetBlendColorKey(ISurface* source);

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
