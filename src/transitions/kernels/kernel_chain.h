// The software transition kernels share one call chain: an entry that blits the whole source, a
// form that adds the source rectangle, a locked form that locks both surfaces and reads their
// layout, and a dispatcher that picks the family's loop for the (destination, source) format
// pair. A family is a type whose member template Kernel<Dst, Src> names the loop of a pair;
// everything here is written once over the family.
#pragma once

#include <cstddef>
#include <utility>

#include "gfx2d/alpha_blend.h"
#include "gfx2d/blit_clip.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "gfx2d/surface_blit.h"

namespace LumoGameSDK4th::Base::Graphics::Graphics2D {

// Every kernel of every family: false only for null pixels, true otherwise (also when clipping
// leaves nothing to draw).
using TransitionKernelFn = bool (*)(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane,
                                    const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey,
                                    int destPitch, int sourcePitch, int destPlanePitch,
                                    int sourcePlanePitch, int level, int destWidth,
                                    int destHeight, int sourceWidth, int sourceHeight, int x,
                                    int y, RECT sourceRect, RECT clipRect);

inline constexpr int kTransitionLevelMax = 1024;

constexpr int ClampTransitionLevel(int level) {
  return level < 0 ? 0 : (level > kTransitionLevelMax - 1 ? kTransitionLevelMax : level);
}

// The 25 arguments of the kernel contract as one record, for the loops to share.
struct KernelArgs {
  BYTE* destBits;
  const BYTE* sourceBits;
  BYTE* destPlane;
  const BYTE* sourcePlane;
  bool keyEnabled;
  DWORD colorKey;
  int destPitch, sourcePitch, destPlanePitch, sourcePlanePitch;
  int level;
  int destWidth, destHeight, sourceWidth, sourceHeight;
  int x, y;
  RECT sourceRect;
  RECT clipRect;
};

// What the prologue leaves to a loop: the clamped level, the clipped point and source rectangle
// (the same area on both surfaces) and the filled context, its rows at the two bases.
struct KernelFrame {
  int level = 0;
  POINT at{};
  RECT sourceRect{};
  BlendContext context;

  int Width() const { return sourceRect.right - sourceRect.left; }
  int Height() const { return sourceRect.bottom - sourceRect.top; }
};

enum class KernelStart { kRefused, kNothingToDraw, kDraw };

// The prologue of every loop: refuses null pixels, clamps the level, clips copies of the point
// and source rectangle, and fills the context. A loop returns (start == kNothingToDraw) unless
// told to draw.
inline KernelStart BeginKernel(const KernelArgs& a, KernelFrame& f) {
  if (!a.destBits || !a.sourceBits) return KernelStart::kRefused;
  f.level = ClampTransitionLevel(a.level);
  f.at = POINT{a.x, a.y};
  f.sourceRect = a.sourceRect;
  if (!ClipBlitRects(f.at, f.sourceRect, a.clipRect, a.destWidth, a.destHeight, a.sourceWidth,
                     a.sourceHeight)) {
    return KernelStart::kNothingToDraw;
  }
  f.context.Init(a.destBits, a.sourceBits, a.destPlane, a.sourcePlane, a.keyEnabled, a.colorKey,
                 a.destPitch, a.sourcePitch, a.destPlanePitch, a.sourcePlanePitch);
  return KernelStart::kDraw;
}

// The member of a family for one pair, in the shape of the kernel contract: Family::Run<Dst,
// Src> does the work on the record.
template <class Family, D3DFORMAT Dst, D3DFORMAT Src>
bool TransitionKernel(BYTE* destBits, const BYTE* sourceBits, BYTE* destPlane,
                      const BYTE* sourcePlane, bool keyEnabled, DWORD colorKey, int destPitch,
                      int sourcePitch, int destPlanePitch, int sourcePlanePitch, int level,
                      int destWidth, int destHeight, int sourceWidth, int sourceHeight, int x,
                      int y, RECT sourceRect, RECT clipRect) {
  return Family::template Run<Dst, Src>(KernelArgs{
      destBits, sourceBits, destPlane, sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch,
      destPlanePitch, sourcePlanePitch, level, destWidth, destHeight, sourceWidth, sourceHeight,
      x, y, sourceRect, clipRect});
}

// Moves the context's four current rows down by whole rows; an absent plane stays null.
inline void AdvanceContextRows(BlendContext& context, int rows) {
  context.m_DestRow += static_cast<std::ptrdiff_t>(rows) * context.m_DestPitch;
  context.m_SourceRow += static_cast<std::ptrdiff_t>(rows) * context.m_SourcePitch;
  if (context.m_DestAlphaRow) {
    context.m_DestAlphaRow += static_cast<std::ptrdiff_t>(rows) * context.m_DestAlphaPitch;
  }
  if (context.m_SourceAlphaRow) {
    context.m_SourceAlphaRow += static_cast<std::ptrdiff_t>(rows) * context.m_SourceAlphaPitch;
  }
}

// Puts the context's four current rows back as they were when it was made; for writers that
// move them only for the length of one call.
class ContextRowsKeeper {
 public:
  explicit ContextRowsKeeper(BlendContext& context)
      : context_(context),
        destRow_(context.m_DestRow),
        sourceRow_(context.m_SourceRow),
        destAlphaRow_(context.m_DestAlphaRow),
        sourceAlphaRow_(context.m_SourceAlphaRow) {}
  ~ContextRowsKeeper() {
    context_.m_DestRow = destRow_;
    context_.m_SourceRow = sourceRow_;
    context_.m_DestAlphaRow = destAlphaRow_;
    context_.m_SourceAlphaRow = sourceAlphaRow_;
  }
  ContextRowsKeeper(const ContextRowsKeeper&) = delete;
  ContextRowsKeeper& operator=(const ContextRowsKeeper&) = delete;

 private:
  BlendContext& context_;
  BYTE* const destRow_;
  const BYTE* const sourceRow_;
  BYTE* const destAlphaRow_;
  const BYTE* const sourceAlphaRow_;
};

namespace kernel_detail {

template <class Family, std::size_t... I>
const TransitionKernelFn* MakeKernelTable(std::index_sequence<I...>) {
  static const TransitionKernelFn table[] = {
      &TransitionKernel<Family, kPixelFormats[I / kPixelFormatCount],
                        kPixelFormats[I % kPixelFormatCount]>...};
  return table;
}

}  // namespace kernel_detail

// The family's hundred loops, instance 10 * destination index + source index.
template <class Family>
const TransitionKernelFn* TransitionKernelTable() {
  return kernel_detail::MakeKernelTable<Family>(
      std::make_index_sequence<kPixelFormatCount * kPixelFormatCount>());
}

template <class Family>
bool DispatchTransitionKernel(BYTE* destBits, const BYTE* sourceBits, D3DFORMAT destFormat,
                              D3DFORMAT sourceFormat, BYTE* destPlane, const BYTE* sourcePlane,
                              bool keyEnabled, DWORD colorKey, int destPitch, int sourcePitch,
                              int destPlanePitch, int sourcePlanePitch, int level, int destWidth,
                              int destHeight, int sourceWidth, int sourceHeight, int x, int y,
                              const RECT& sourceRect, const RECT& clipRect) {
  const int d = PixelFormatIndex(destFormat);
  const int s = PixelFormatIndex(sourceFormat);
  if (d < 0 || s < 0) return false;
  return TransitionKernelTable<Family>()[d * kPixelFormatCount + s](
      destBits, sourceBits, destPlane, sourcePlane, keyEnabled, colorKey, destPitch, sourcePitch,
      destPlanePitch, sourcePlanePitch, level, destWidth, destHeight, sourceWidth, sourceHeight,
      x, y, sourceRect, clipRect);
}

// Locks both surfaces (destination first, released in reverse), refuses what cannot be drawn,
// runs the family's loop and tells the destination what changed. A null destination is refused
// as a null source is.
template <class Family>
bool TransitionBlitLocked(ISurface* source, ISurface* dest, int level, int x, int y,
                          const RECT& sourceRect, const RECT& destRect) {
  CSurfaceLocker destLock(dest);
  CSurfaceLocker sourceLock(source);
  if (!source || !dest) return false;
  if (!dest->IsCreated() || !source->IsCreated()) return false;
  if (IsRectEmpty(sourceRect) || IsRectEmpty(destRect)) return false;
  if (!destLock.IsLocked() || !sourceLock.IsLocked()) return false;

  SIZE destSize{}, sourceSize{};
  dest->GetSize(&destSize);
  source->GetSize(&sourceSize);
  const bool result = DispatchTransitionKernel<Family>(
      dest->GetBits(), source->GetBits(), dest->GetFormat(), source->GetFormat(),
      dest->GetAlphaBits(), source->GetAlphaBits(), source->IsColorKeyEnabled(),
      GetBlendColorKey(source), dest->GetPitch(), source->GetPitch(), dest->GetAlphaPitch(),
      source->GetAlphaPitch(), level, destSize.cx, destSize.cy, sourceSize.cx, sourceSize.cy, x,
      y, sourceRect, destRect);
  const RECT affected = GetBlitAffectedRect(source, dest, x, y, sourceRect, destRect);
  dest->OnBlitted(source, x, y, sourceRect, destRect, 255, static_cast<DWORD>(level), affected);
  return result;
}

template <class Family>
bool TransitionBlitRect(ISurface* source, ISurface* dest, int level, int x, int y,
                        const RECT& sourceRect) {
  if (!dest) return false;
  SIZE size{};
  dest->GetSize(&size);
  return TransitionBlitLocked<Family>(source, dest, level, x, y, sourceRect,
                                      RECT{0, 0, size.cx, size.cy});
}

template <class Family>
bool TransitionBlit(ISurface* source, ISurface* dest, int level, int x, int y) {
  if (!source) return false;
  SIZE size{};
  source->GetSize(&size);
  return TransitionBlitRect<Family>(source, dest, level, x, y, RECT{0, 0, size.cx, size.cy});
}

}  // namespace LumoGameSDK4th::Base::Graphics::Graphics2D
