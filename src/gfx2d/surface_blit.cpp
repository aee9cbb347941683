/*
 * Runs blends and copies between two surfaces. The shorter entry points fill in whole-surface
 * rectangles and end in BlendSurfaceLocked or CopySurfaceLocked. Those two lock destination then
 * source, apply the shared tests, read both sides into LockedSide and call the function chosen by
 * the format pair. They then report the touched rectangle to the destination's OnBlitted while the
 * locks are still held. That rectangle is computed separately, by clipping the same arguments
 * again.
 */
#include "gfx2d/surface_blit.h"

#include "gfx2d/blit_clip.h"
#include "gfx2d/pair_tables.h"
#include "gfx2d/surface_copy.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

namespace {

constexpr RECT kNothingBlitted{0, 0, 0, 0};

// What a blit reads of one locked surface.
struct LockedSide {
  SIZE size{0, 0};
  D3DFORMAT format = D3DFMT_UNKNOWN;
  BYTE* bits = nullptr;
  BYTE* plane = nullptr;
  int pitch = 0;
  int planePitch = 0;

  // Build this only after CanBlit has passed: it dereferences the surface, and the pointers it
  // stores hold only while that surface stays locked.
  explicit LockedSide(ISurface* s) {
    s->GetSize(&size);
    format = s->GetFormat();
    bits = s->GetBits();
    plane = s->GetAlphaBits();
    pitch = s->GetPitch();
    planePitch = s->GetAlphaPitch();
  }
};

// The tests every blit makes after taking both locks, in the specified order.
bool CanBlit(ISurface* source, ISurface* dest, const RECT& sourceRect, const RECT& clipRect,
             const CSurfaceLocker& destLock, const CSurfaceLocker& sourceLock) {
  // The source test must stay first, since the && chain stops there before calling
  // source->IsCreated(). The destination is dereferenced untested, so callers must pass a real
  // one.
  return source && dest->IsCreated() && source->IsCreated() && !IsRectEmpty(sourceRect) &&
         !IsRectEmpty(clipRect) && destLock.IsLocked() && sourceLock.IsLocked();
}

RECT WholeSurface(ISurface* s) { return RECT{0, 0, s->GetWidth(), s->GetHeight()}; }

}  // namespace

BlendRectFn FindBlendRect(D3DFORMAT destFormat, D3DFORMAT sourceFormat) {
  // Rows are destination formats, and their order must agree with PixelFormatIndex; a swapped
  // entry would run the loop of another format. Each row is indexed by the source format.
  static const BlendRectFn* const rows[kPixelFormatCount] = {
      BlendRectRow<D3DFMT_R8G8B8>(),   BlendRectRow<D3DFMT_A8R8G8B8>(),
      BlendRectRow<D3DFMT_X8R8G8B8>(), BlendRectRow<D3DFMT_R5G6B5>(),
      BlendRectRow<D3DFMT_X1R5G5B5>(), BlendRectRow<D3DFMT_A1R5G5B5>(),
      BlendRectRow<D3DFMT_A4R4G4B4>(), BlendRectRow<D3DFMT_R3G3B2>(),
      BlendRectRow<D3DFMT_A8R3G3B2>(), BlendRectRow<D3DFMT_X4R4G4B4>(),
  };
  const int d = PixelFormatIndex(destFormat);
  const int s = PixelFormatIndex(sourceFormat);
  // A negative index marks a format without a table entry, so it must be caught before indexing.
  if (d < 0 || s < 0) return nullptr;
  return rows[d][s];
}

bool DispatchBlendRect(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                       D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,
                       bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                       int destPlanePitch, int sourcePlanePitch, int opacity, int destWidth,
                       int destHeight, int sourceWidth, int sourceHeight, int x, int y,
                       const RECT& sourceRect, const RECT& clipRect) {
  const BlendRectFn member = FindBlendRect(destFormat, sourceFormat);
  if (!member) return false;
  return member(destBits, sourceBits, destPlane, sourcePlane, keyEnabled, colorKey, destPitch,
                sourcePitch, destPlanePitch, sourcePlanePitch, opacity, destWidth, destHeight,
                sourceWidth, sourceHeight, x, y, sourceRect, clipRect);
}

DWORD GetBlendColorKey(ISurface* source) {
  const DWORD key = source->GetColorKey();
  // A source with alpha keeps the key's own alpha. For the rest it is forced to 255: an R5G6B5 key
  // read as 0x0000FF00 becomes 0xFF00FF00.
  if (PixelFormatHasAlpha(source->GetFormat())) return key;
  return (key & 0x00FFFFFFu) | 0xFF000000u;
}

bool BlendSurface(ISurface* source, ISurface* dest, int opacity, int x, int y) {
  // Needed here because WholeSurface dereferences the source before CanBlit could reject it.
  if (!source) return false;
  return BlendSurfaceAt(source, dest, opacity, x, y, WholeSurface(source));
}

bool BlendSurfaceAt(ISurface* source, ISurface* dest, int opacity, int x, int y,
                    const RECT& sourceRect) {
  return BlendSurfaceLocked(source, dest, opacity, x, y, sourceRect, WholeSurface(dest));
}

bool BlendSurfaceLocked(ISurface* source, ISurface* dest, int opacity, int x, int y,
                        const RECT& sourceRect, const RECT& clipRect) {
  CSurfaceLocker destLock(dest);
  CSurfaceLocker sourceLock(source);
  if (!CanBlit(source, dest, sourceRect, clipRect, destLock, sourceLock)) return false;
  const LockedSide d(dest), s(source);
  const bool result = DispatchBlendRect(
      d.bits, s.bits, d.format, s.format, d.plane, s.plane, source->IsColorKeyEnabled(),
      GetBlendColorKey(source), d.pitch, s.pitch, d.planePitch, s.planePitch, opacity, d.size.cx,
      d.size.cy, s.size.cx, s.size.cy, x, y, sourceRect, clipRect);
  // Takes a second lock on both surfaces while the first is held, so the result depends on whether
  // they accept nested locks.
  const RECT affected = GetBlitAffectedRect(source, dest, x, y, sourceRect, clipRect);
  // Sent even when the dispatch returned false; the opacity is passed on as the caller gave it.
  dest->OnBlitted(source, x, y, sourceRect, clipRect, opacity, 0, affected);
  // Released in the reverse of the locking order, before returning and not at scope end.
  sourceLock.Unlock();
  destLock.Unlock();
  return result;
}

bool CopySurface(ISurface* source, ISurface* dest, int x, int y, const RECT& sourceRect) {
  return CopySurfaceLocked(source, dest, x, y, sourceRect, WholeSurface(dest));
}

bool CopySurfaceLocked(ISurface* source, ISurface* dest, int x, int y, const RECT& sourceRect,
                       const RECT& clipRect) {
  CSurfaceLocker destLock(dest);
  CSurfaceLocker sourceLock(source);
  if (!CanBlit(source, dest, sourceRect, clipRect, destLock, sourceLock)) return false;
  const LockedSide d(dest), s(source);
  // The key flag only takes part in choosing the copy mode; keyed pixels are copied like others.
  const bool result = ConvertSurfaceRect(
      d.bits, s.bits, d.format, s.format, d.plane, s.plane, source->IsColorKeyEnabled(), d.pitch,
      s.pitch, d.planePitch, s.planePitch, d.size.cx, d.size.cy, s.size.cx, s.size.cy, x, y,
      sourceRect, clipRect);
  const RECT affected = GetBlitAffectedRect(source, dest, x, y, sourceRect, clipRect);
  // A copy reports full opacity, 255, since it has no opacity argument.
  dest->OnBlitted(source, x, y, sourceRect, clipRect, 255, 0, affected);
  sourceLock.Unlock();
  destLock.Unlock();
  return result;
}

RECT GetBlitAffectedRect(ISurface* source, ISurface* dest, int x, int y, const RECT& sourceRect,
                         const RECT& clipRect) {
  CSurfaceLocker destLock(dest);
  CSurfaceLocker sourceLock(source);
  if (!CanBlit(source, dest, sourceRect, clipRect, destLock, sourceLock)) return kNothingBlitted;
  SIZE ds{0, 0}, ss{0, 0};
  dest->GetSize(&ds);
  source->GetSize(&ss);
  // Needs only sizes and formats, so no pixel address is read.
  const RECT r = DispatchBlitAffectedRect(dest->GetFormat(), source->GetFormat(), ds.cx, ds.cy,
                                          ss.cx, ss.cy, x, y, sourceRect, clipRect);
  sourceLock.Unlock();
  destLock.Unlock();
  return r;
}

RECT DispatchBlitAffectedRect(D3DFORMAT destFormat, D3DFORMAT sourceFormat, int destWidth,
                              int destHeight, int sourceWidth, int sourceHeight, int x, int y,
                              const RECT& sourceRect, const RECT& clipRect) {
  // Matches the blit dispatch, which has no function for such formats and writes nothing.
  if (!IsPixelFormat(destFormat) || !IsPixelFormat(sourceFormat)) return kNothingBlitted;
  return ComputeBlitAffectedRect(destWidth, destHeight, sourceWidth, sourceHeight, x, y,
                                 sourceRect, clipRect);
}

RECT ComputeBlitAffectedRect(int destWidth, int destHeight, int sourceWidth, int sourceHeight,
                             int x, int y, const RECT& sourceRect, const RECT& clipRect) {
  POINT at{x, y};
  RECT source = sourceRect;
  if (!ClipBlitRects(at, source, clipRect, destWidth, destHeight, sourceWidth, sourceHeight)) {
    return kNothingBlitted;
  }
  // The size comes from the clipped source because a blit does not scale. A source 10 wide placed
  // at x = 95 on a destination 100 wide is cut to 5, giving left 95 and right 100.
  return RECT{at.x, at.y, at.x + (source.right - source.left), at.y + (source.bottom - source.top)};
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
