// Shared pieces of the transition-loop tests: a scripted generator, a runner that hands two
// memory surfaces to a loop over any generator, and a reference model that lists which source
// pixel each destination pixel of a random loop takes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../gfx2d/memory_surface.h"
#include "gfx2d/alpha_blend.h"
#include "gfx2d/blit_clip.h"
#include "gfx2d/surface_blit.h"
#include "transitions/kernels/bit3_kernel.h"
#include "transitions/kernels/zyami_zyami1_kernel.h"
#include "transitions/kernels/zyami_zyami2_kernel.h"

namespace transitions_test {

using namespace gfx2d_test;
namespace Math = LumoGameSDK4th::Base::Math;

// Hands out the scripted numbers in order; a draw past the end fails the test. Every bound asked
// of GetRandom is kept.
struct ScriptedRandom {
  std::vector<std::uint32_t> script;
  std::size_t next = 0;
  std::vector<std::uint32_t> bounds;

  std::uint32_t GenRand() {
    if (next >= script.size()) {
      ADD_FAILURE() << "draw " << next << " is past the script";
      return 0;
    }
    return script[next++];
  }
  std::uint32_t GetRandom(std::uint32_t n) {
    if (n == 0) return 0;
    bounds.push_back(n);
    return GenRand() % n;
  }
};

enum class Loop { kBlocks, kRows, kColumns };

inline const char* LoopName(Loop loop) {
  return loop == Loop::kBlocks ? "blocks" : loop == Loop::kRows ? "rows" : "columns";
}

struct Geometry {
  int level;
  int x, y;
  RECT sourceRect;
  std::optional<RECT> clipRect;  // the whole destination when absent
};

// Runs the loop of (Dst, Src) on the two surfaces with the generator that source() yields;
// *built counts the calls of source().
template <D3DFORMAT Dst, D3DFORMAT Src, class Random>
bool RunLoop(Loop loop, Random& random, int* built, MemorySurface& dest, MemorySurface& src,
             const Geometry& g, bool nullSource = false) {
  auto source = [&]() -> Random& {
    ++*built;
    return random;
  };
  SIZE ds{}, ss{};
  dest.GetSize(&ds);
  src.GetSize(&ss);
  const RECT clip = g.clipRect.value_or(RECT{0, 0, ds.cx, ds.cy});
  const KernelArgs a{dest.GetBits(), nullSource ? nullptr : src.GetBits(), dest.GetAlphaBits(),
                     src.GetAlphaBits(), false, 0, dest.GetPitch(), src.GetPitch(),
                     dest.GetAlphaPitch(), src.GetAlphaPitch(), g.level, ds.cx, ds.cy, ss.cx,
                     ss.cy, g.x, g.y, g.sourceRect, clip};
  switch (loop) {
    case Loop::kBlocks: return Bit3Loop<Dst, Src>(source, a);
    case Loop::kRows: return ZyamiZyami1Loop<Dst, Src>(source, a);
    case Loop::kColumns: return ZyamiZyami2Loop<Dst, Src>(source, a);
  }
  return false;
}

// One destination pixel and the source pixel it takes.
struct Take {
  int dx, dy, sx, sy;
};

// What the loop draws, written straight from its rule with a bounds test on every pixel: the
// pixels each call takes, in order. Draws from random exactly as the loop must.
template <class Random>
std::vector<Take> ModelTakes(Loop loop, Random& random, int destWidth, int destHeight,
                             int sourceWidth, int sourceHeight, const Geometry& g) {
  std::vector<Take> takes;
  const int level = g.level < 0 ? 0 : g.level > 1023 ? 1024 : g.level;
  const RECT clip = g.clipRect.value_or(RECT{0, 0, destWidth, destHeight});
  POINT at{g.x, g.y};
  RECT r = g.sourceRect;
  if (!ClipBlitRects(at, r, clip, destWidth, destHeight, sourceWidth, sourceHeight)) return takes;
  const int W = r.right - r.left, H = r.bottom - r.top;
  if (loop == Loop::kBlocks) {
    for (int by = 0; by < H; by += 4) {
      for (int bx = 0; bx < W; bx += 4) {
        if (static_cast<int>(random.GenRand() % 1024) > level) continue;
        for (int j = by; j < by + 4 && j < H; ++j)
          for (int i = bx; i < bx + 4 && i < W; ++i)
            takes.push_back({at.x + i, at.y + j, r.left + i, r.top + j});
      }
    }
    return takes;
  }
  const int w = 1024 - level;
  const bool rows = loop == Loop::kRows;
  const int lines = rows ? H : W, extent = rows ? W : H;
  for (int line = 0; line < lines; ++line) {
    int c = static_cast<int>(random.GetRandom(w)) - w / 2;
    while (c < extent + w) {
      int run = static_cast<int>(random.GetRandom(w));
      if (run < 2) run = 2;
      for (int i = 0; i < run; ++i) {
        // Along the line: destination and source position of the run's pixel i and its middle.
        const int d = (rows ? at.x : at.y) + c + i;
        const int s = (rows ? r.left : r.top) + c + run / 2;
        const bool sourceIn = s >= 0 && s < (rows ? sourceWidth : sourceHeight);
        const bool destIn = rows ? d >= 0 && d < destWidth && d >= clip.left && d < clip.right
                                 : d >= 0 && d < destHeight && d >= clip.top && d < clip.bottom;
        if (!sourceIn || !destIn) continue;
        if (rows) {
          takes.push_back({d, at.y + line, s, r.top + line});
        } else {
          takes.push_back({at.x + line, d, r.left + line, s});
        }
      }
      c += run;
    }
  }
  return takes;
}

inline void Randomize(MemorySurface& s, std::mt19937& rng) {
  for (BYTE& b : s.pixels()) b = static_cast<BYTE>(rng());
  for (BYTE& b : s.plane()) b = static_cast<BYTE>(rng());
}

// Blends each taken source pixel once onto out (a copy of the destination as it was), by the
// pair's own blend at opacity 255: what the loop should have written.
inline void ApplyTakes(MemorySurface& out, MemorySurface& src, const std::vector<Take>& takes) {
  SIZE ds{};
  out.GetSize(&ds);
  OverrideBlendFastLoopsForTest(false);
  for (const Take& t : takes) {
    EXPECT_TRUE(BlendSurfaceLocked(&src, &out, 255, t.dx, t.dy,
                                   RECT{t.sx, t.sy, t.sx + 1, t.sy + 1}, RECT{0, 0, ds.cx, ds.cy}));
  }
  OverrideBlendFastLoopsForTest(std::nullopt);
}

// A surface of the same format, size, padding and plane holding the same bytes.
inline void CopyInto(MemorySurface& to, MemorySurface& from) {
  to.pixels() = from.pixels();
  to.plane() = from.plane();
}

// Every pixel of a 32-bit surface distinct and non-zero, so over a zero destination a pixel is
// non-zero exactly when it was written, and its value says from where.
inline void Number(MemorySurface& s) {
  SIZE size{};
  s.GetSize(&size);
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) s.SetWord(x, y, (static_cast<DWORD>(y + 1) << 12) | (x + 1));
}

// Every pixel and plane byte of dest equals want's.
inline void ExpectSame(MemorySurface& dest, MemorySurface& want, const std::string& what) {
  SIZE ds{};
  dest.GetSize(&ds);
  const int bytes = PixelFormatBytes(dest.GetFormat());
  for (int y = 0; y < ds.cy; ++y) {
    for (int x = 0; x < ds.cx; ++x) {
      ASSERT_EQ(0, std::memcmp(dest.Pixel(x, y), want.Pixel(x, y), bytes))
          << what << " pixel (" << x << ", " << y << ")";
      if (!dest.plane().empty()) {
        ASSERT_EQ(dest.PlaneByte(x, y), want.PlaneByte(x, y))
            << what << " plane (" << x << ", " << y << ")";
      }
    }
  }
}

}  // namespace transitions_test
