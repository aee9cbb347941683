/*
 * Cuts a blit down to the pixels that exist on both surfaces and lie in the clip rectangle. The
 * unscaled function moves paired source and destination edges by equal amounts; the stretching one
 * converts each move through a ratio between the two rectangles. Both work on local copies and
 * write to the caller's values only after a final test, which also catches rectangles that were
 * empty or reversed from the start.
 */
#include "gfx2d/blit_clip.h"

#include <cstdint>

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

bool ClipBlitRects(POINT& destPoint, RECT& sourceRect, const RECT& clipRect, int destWidth,
                   int destHeight, int sourceWidth, int sourceHeight) {
  // 64-bit working values: a caller's extreme point or rectangle must not overflow the edges.
  using I = std::int64_t;
  const I dw = destWidth, dh = destHeight, sw = sourceWidth, sh = sourceHeight;
  const I cl = clipRect.left, ct = clipRect.top, cr = clipRect.right, cb = clipRect.bottom;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || cr <= 0 || cb <= 0 || cl >= cr || ct >= cb) {
    return false;
  }
  I sx0 = sourceRect.left, sy0 = sourceRect.top, sx1 = sourceRect.right, sy1 = sourceRect.bottom;
  I dx0 = destPoint.x, dy0 = destPoint.y;
  // The destination size comes from the source size, so both widths stay equal through all the
  // steps below. With destination x -5, source 0..20 and a clip and surface of 0..10, the span
  // -5..15 becomes 0..10 and the source 5..15.
  I dx1 = dx0 + (sx1 - sx0), dy1 = dy0 + (sy1 - sy0);

  // Each step moves a destination edge and the matching source edge by the same amount.
  if (dx0 < cl) { sx0 += cl - dx0; dx0 = cl; }
  if (dy0 < ct) { sy0 += ct - dy0; dy0 = ct; }
  if (dx1 > cr) { sx1 += cr - dx1; dx1 = cr; }
  if (dy1 > cb) { sy1 += cb - dy1; dy1 = cb; }

  // A source that starts at -3 makes the destination start 3 pixels later. Steps only move edges
  // inwards, so this cannot undo the clip above.
  if (sx0 < 0) { dx0 -= sx0; sx0 = 0; }
  if (sy0 < 0) { dy0 -= sy0; sy0 = 0; }
  if (sx1 > sw) { dx1 += sw - sx1; sx1 = sw; }
  if (sy1 > sh) { dy1 += sh - sy1; sy1 = sh; }

  if (dx0 < 0) { sx0 -= dx0; dx0 = 0; }
  if (dy0 < 0) { sy0 -= dy0; dy0 = 0; }
  if (dx1 > dw) { sx1 += dw - dx1; dx1 = dw; }
  if (dy1 > dh) { sy1 += dh - dy1; dy1 = dh; }

  // Accepted edges lie between 0 and the int surface sizes, which is why the casts to LONG below
  // lose nothing.
  const bool accept = sx1 > 0 && sy1 > 0 && sx0 < sw && sy0 < sh && sx1 > sx0 && sy1 > sy0 &&
                      dx1 > 0 && dy1 > 0 && dx0 < dw && dy0 < dh && dx1 > dx0 && dy1 > dy0;
  if (!accept) return false;
  sourceRect = {static_cast<LONG>(sx0), static_cast<LONG>(sy0), static_cast<LONG>(sx1),
                static_cast<LONG>(sy1)};
  destPoint = {static_cast<LONG>(dx0), static_cast<LONG>(dy0)};
  return true;
}

bool ClipScaledBlitRects(RECT& destRect, RECT& sourceRect, const RECT& clipRect, int destWidth,
                         int destHeight, int sourceWidth, int sourceHeight) {
  const RECT& c = clipRect;
  if (c.right <= 0 || c.bottom <= 0 || c.left >= c.right || c.top >= c.bottom) return false;
  // Widths in 64 bits: a caller's extreme rectangle must not overflow.
  using I = std::int64_t;
  const RECT D = destRect, S = sourceRect;
  const I dwid = I{D.right} - D.left, dhei = I{D.bottom} - D.top;
  const I swid = I{S.right} - S.left, shei = I{S.bottom} - S.top;
  // A width or height of 1 would make a divisor below zero.
  if (dwid <= 1 || dhei <= 1 || swid <= 1 || shei <= 1) return false;

  // The -1 maps the first and last pixel of one rectangle onto those of the other.
  const double fx = static_cast<double>(swid - 1) / static_cast<double>(dwid - 1);
  // The f ratios turn destination steps into source steps, the g ratios do the reverse.
  // Destination width 11 and source width 21 give fx = 20 / 10 = 2 and gx = 0.5.
  const double fy = static_cast<double>(shei - 1) / static_cast<double>(dhei - 1);
  const double gx = static_cast<double>(dwid - 1) / static_cast<double>(swid - 1);
  const double gy = static_cast<double>(dhei - 1) / static_cast<double>(shei - 1);
  auto trunc = [](double v) -> I { return static_cast<I>(v); };

  I dl = D.left, dt = D.top, dr = D.right, db = D.bottom;
  I sl = S.left, st = S.top, sr = S.right, sb = S.bottom;
  const I dw = destWidth, dh = destHeight, sw = sourceWidth, sh = sourceHeight;

  // The edge lands on the larger of the clip edge and 0. An edge that needs no cut keeps its exact
  // integer and skips the rounding. With fx = 2, moving dl by 3 moves sl by 6.
  if (dl < c.left || dl < 0) {
    if (dl < c.left) dl = c.left;
    if (dl < 0) dl = 0;
    sl = trunc(static_cast<double>(dl - D.left) * fx + S.left);
  }
  if (dt < c.top || dt < 0) {
    if (dt < c.top) dt = c.top;
    if (dt < 0) dt = 0;
    st = trunc(static_cast<double>(dt - D.top) * fy + S.top);
  }
  // Right and bottom edges are measured back from the caller's right and bottom, so dr - D.right
  // is negative and sr shrinks.
  if (dr > c.right || dr > dw) {
    if (dr > c.right) dr = c.right;
    if (dr > dw) dr = dw;
    sr = trunc(static_cast<double>(dr - D.right) * fx + S.right);
  }
  if (db > c.bottom || db > dh) {
    if (db > c.bottom) db = c.bottom;
    if (db > dh) db = dh;
    sb = trunc(static_cast<double>(db - D.bottom) * fy + S.bottom);
  }
  // The source edges are measured from the caller's rectangle, not from the moved one.
  if (sl < 0) { sl = 0; dl = trunc(static_cast<double>(dl) - S.left * gx); }
  if (st < 0) { st = 0; dt = trunc(static_cast<double>(dt) - S.top * gy); }
  // With S.right 24, a source width of 20 and gx 0.5, dr falls by 2.
  if (sr > sw) { sr = sw; dr = trunc(static_cast<double>(sw - S.right) * gx + static_cast<double>(dr)); }
  if (sb > sh) { sb = sh; db = trunc(static_cast<double>(sh - S.bottom) * gy + static_cast<double>(db)); }

  // Surface sizes are not checked earlier: with a size of 0 or less, the edges cut to it fail
  // here.
  const bool accept = sr > 0 && sb > 0 && sl < sw && st < sh && sr > sl && sb > st && dr > 0 &&
                      db > 0 && dl < dw && dt < dh && dr > dl && db > dt;
  if (!accept) return false;
  destRect = {static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
  sourceRect = {static_cast<LONG>(sl), static_cast<LONG>(st), static_cast<LONG>(sr), static_cast<LONG>(sb)};
  return true;
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
