#include "platform/d3d8/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/d3d8/pixel_format.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::d3d8 {

namespace {

std::atomic<bool> g_fast_paths{true};

// ---- Texel access ----

inline int WrapIndex(int i, int size) {
  int m = i % size;
  return m < 0 ? m + size : m;
}

inline int AddressIndex(int i, int size, DWORD mode) {
  if (mode == D3DTADDRESS_WRAP) return WrapIndex(i, size);
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

inline std::uint32_t Fetch(const PixelStore& t, int x, int y) {
  return ReadTexel(t.format, t.Row(y) + x * t.bytes_per_texel);
}

// floor(v) as an integer, for |v| well inside the 64-bit range.
inline std::int64_t FloorToInt(double v) {
  auto i = static_cast<std::int64_t>(v);
  return i - (v < static_cast<double>(i) ? 1 : 0);
}

// Bilinear blend of four texels with 8-bit weights, rounded: two channels a 64-bit word
// (32-bit lanes), so every product is exact.
inline std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                              std::uint64_t wx, std::uint64_t wy) {
  auto lo = [](std::uint32_t c) { return (c & 0xFFull) | (static_cast<std::uint64_t>(c & 0xFF0000u) << 16); };
  auto hi = [](std::uint32_t c) { return ((c >> 8) & 0xFFull) | (static_cast<std::uint64_t>(c >> 24) << 32); };
  const std::uint64_t ix = 256 - wx, iy = 256 - wy;
  const std::uint64_t round = 0x0000800000008000ull, mask = 0x000000FF000000FFull;
  std::uint64_t l = (((lo(t00) * ix + lo(t10) * wx) * iy + (lo(t01) * ix + lo(t11) * wx) * wy + round) >> 16) & mask;
  std::uint64_t h = (((hi(t00) * ix + hi(t10) * wx) * iy + (hi(t01) * ix + hi(t11) * wx) * wy + round) >> 16) & mask;
  return static_cast<std::uint32_t>(l | (l >> 16)) | static_cast<std::uint32_t>((h << 8) | (h >> 8));
}

inline std::uint32_t SamplePoint(const PixelStore& t, DWORD au, DWORD av, double tu, double tv) {
  int x = AddressIndex(static_cast<int>(FloorToInt(tu)), t.width, au);
  int y = AddressIndex(static_cast<int>(FloorToInt(tv)), t.height, av);
  return Fetch(t, x, y);
}

// Position of the texel grid below (tu - 0.5, tv - 0.5) in 1/256 texel, rounded: the integer
// part names the first texel, the low 8 bits weigh the second.
inline std::int64_t LinearPosition(double t) { return FloorToInt((t - 0.5) * 256.0 + 0.5); }

inline std::uint32_t SampleLinear(const PixelStore& t, DWORD au, DWORD av, double tu, double tv) {
  std::int64_t fx = LinearPosition(tu), fy = LinearPosition(tv);
  int x0 = static_cast<int>(fx >> 8), y0 = static_cast<int>(fy >> 8);
  int xa = AddressIndex(x0, t.width, au), xb = AddressIndex(x0 + 1, t.width, au);
  int ya = AddressIndex(y0, t.height, av), yb = AddressIndex(y0 + 1, t.height, av);
  return Bilinear(Fetch(t, xa, ya), Fetch(t, xb, ya), Fetch(t, xa, yb), Fetch(t, xb, yb),
                  static_cast<std::uint64_t>(fx & 255), static_cast<std::uint64_t>(fy & 255));
}

// Point and bilinear sampling of a 32-bit texture, without the format switch.
inline std::uint32_t SamplePoint32(const PixelStore& t, DWORD au, DWORD av, double tu, double tv,
                                   std::uint32_t alpha_fill) {
  int x = AddressIndex(static_cast<int>(FloorToInt(tu)), t.width, au);
  int y = AddressIndex(static_cast<int>(FloorToInt(tv)), t.height, av);
  return reinterpret_cast<const std::uint32_t*>(t.Row(y))[x] | alpha_fill;
}

inline std::uint32_t SampleLinear32(const PixelStore& t, DWORD au, DWORD av, double tu, double tv,
                                    std::uint32_t alpha_fill) {
  std::int64_t fx = LinearPosition(tu), fy = LinearPosition(tv);
  int x0 = static_cast<int>(fx >> 8), y0 = static_cast<int>(fy >> 8);
  int xa = AddressIndex(x0, t.width, au), xb = AddressIndex(x0 + 1, t.width, au);
  int ya = AddressIndex(y0, t.height, av), yb = AddressIndex(y0 + 1, t.height, av);
  const auto* ra = reinterpret_cast<const std::uint32_t*>(t.Row(ya));
  const auto* rb = reinterpret_cast<const std::uint32_t*>(t.Row(yb));
  return Bilinear(ra[xa] | alpha_fill, ra[xb] | alpha_fill, rb[xa] | alpha_fill, rb[xb] | alpha_fill,
                  static_cast<std::uint64_t>(fx & 255), static_cast<std::uint64_t>(fy & 255));
}

// ---- Channel arithmetic ----

struct Rgba {
  std::uint32_t c[4];  // r, g, b, a
};

inline Rgba Unpack(std::uint32_t argb) {
  return Rgba{{(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24}};
}

inline std::uint32_t Pack(const Rgba& v) { return (v.c[3] << 24) | (v.c[0] << 16) | (v.c[1] << 8) | v.c[2]; }

inline std::uint32_t RoundDiv255(std::uint32_t x) { return (x + 127) / 255; }

inline std::uint32_t Factor(DWORD blend, int channel, const Rgba& s, const Rgba& d) {
  bool alpha = channel == 3;
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return s.c[alpha ? 3 : channel];
    case D3DBLEND_INVSRCCOLOR: return 255 - s.c[alpha ? 3 : channel];
    case D3DBLEND_SRCALPHA: return s.c[3];
    case D3DBLEND_INVSRCALPHA: return 255 - s.c[3];
    case D3DBLEND_DESTALPHA: return d.c[3];
    case D3DBLEND_INVDESTALPHA: return 255 - d.c[3];
    case D3DBLEND_DESTCOLOR: return d.c[alpha ? 3 : channel];
    case D3DBLEND_INVDESTCOLOR: return 255 - d.c[alpha ? 3 : channel];
    default: return 0;
  }
}

inline std::uint32_t BlendGeneral(DWORD src_blend, DWORD dst_blend, std::uint32_t src, std::uint32_t dst) {
  Rgba s = Unpack(src), d = Unpack(dst), out;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = s.c[i] * Factor(src_blend, i, s, d) + d.c[i] * Factor(dst_blend, i, s, d);
    out.c[i] = std::min<std::uint32_t>(255, RoundDiv255(v));
  }
  return Pack(out);
}

// ---- Triangle set-up ----

struct Plane {
  double a = 0, b = 0, c = 0;  // value = (a + c * y) + b * x
  double Row(double y) const { return a + c * y; }
};

inline bool SamePlane(const Plane& a, const Plane& b) { return a.a == b.a && a.b == b.b && a.c == b.c; }

// Fixed-point edge: E(x, y) = A * x + B * y + C with x, y in 1/256 pixel; drawn when E + bias >= 0.
struct Edge {
  std::int64_t a, b, c;
  std::int64_t bias;
  std::int64_t At(std::int64_t px, std::int64_t py) const { return a * px + b * py + c + bias; }
};

struct Triangle {
  Edge edges[3];
  int min_x, min_y, max_x, max_y;  // pixel bounds, inclusive, already clipped
  double x0, y0;
  bool affine;
  bool flat_color;
  Rgba flat;
  Plane w;            // rhw (perspective only)
  Plane color[4];     // r, g, b, a (times rhw when perspective)
  Plane tex[kMaxStages][2];  // texel units for fixed-function stages; normalised under a pixel shader
};

constexpr double kCoordLimit = 1 << 20;

inline double ClampCoord(float v) {
  if (!(v == v)) return 0;  // NaN
  return std::clamp(static_cast<double>(v), -kCoordLimit, kCoordLimit);
}

Plane MakePlane(const double* x, const double* y, const double* f, double area) {
  Plane p;
  double d1 = f[1] - f[0], d2 = f[2] - f[0];
  p.b = (d1 * (y[2] - y[0]) - d2 * (y[1] - y[0])) / area;
  p.c = (d2 * (x[1] - x[0]) - d1 * (x[2] - x[0])) / area;
  p.a = f[0] - p.b * x[0] - p.c * y[0];
  if (d1 == 0 && d2 == 0) {
    p.a = f[0];
    p.b = p.c = 0;
  }
  return p;
}

bool SetUp(const RasterState& st, const RasterVertex* v0, const RasterVertex* v1, const RasterVertex* v2,
           Triangle* t) {
  const RasterVertex* v[3] = {v0, v1, v2};
  if (v0->rhw <= 0 || v1->rhw <= 0 || v2->rhw <= 0) return false;
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(ClampCoord(v[i]->x) * 256.0);
    Y[i] = std::llround(ClampCoord(v[i]->y) * 256.0);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return false;
  // Positive area runs clockwise on the screen (y down).
  if (st.cull == D3DCULL_CCW && area < 0) return false;
  if (st.cull == D3DCULL_CW && area > 0) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    std::int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    Edge& e = t->edges[i];
    // E(P) = dx * (Py - Yi) - dy * (Px - Xi)
    e.a = -dy;
    e.b = dx;
    e.c = dy * X[i] - dx * Y[i];
    bool top_left = dy < 0 || (dy == 0 && dx > 0);
    e.bias = top_left ? 0 : -1;
  }
  std::int64_t minx = std::min({X[0], X[1], X[2]}), maxx = std::max({X[0], X[1], X[2]});
  std::int64_t miny = std::min({Y[0], Y[1], Y[2]}), maxy = std::max({Y[0], Y[1], Y[2]});
  // Pixel centres inside the bounds: ceil(min / 256) .. floor(max / 256).
  auto ceil_div = [](std::int64_t a) { return a >= 0 ? (a + 255) / 256 : -((-a) / 256); };
  auto floor_div = [](std::int64_t a) { return a >= 0 ? a / 256 : -((-a + 255) / 256); };
  t->min_x = static_cast<int>(std::max<std::int64_t>(ceil_div(minx), st.clip.left));
  t->max_x = static_cast<int>(std::min<std::int64_t>(floor_div(maxx), st.clip.right - 1));
  t->min_y = static_cast<int>(std::max<std::int64_t>(ceil_div(miny), st.clip.top));
  t->max_y = static_cast<int>(std::min<std::int64_t>(floor_div(maxy), st.clip.bottom - 1));
  if (t->min_x > t->max_x || t->min_y > t->max_y) return false;

  double x[3], y[3], rhw[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<double>(X[i]) / 256.0;
    y[i] = static_cast<double>(Y[i]) / 256.0;
    rhw[i] = v[i]->rhw;
  }
  double darea = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  t->x0 = x[0];
  t->y0 = y[0];
  t->affine = rhw[0] == rhw[1] && rhw[1] == rhw[2];
  double q[3] = {1, 1, 1};
  if (!t->affine) {
    for (int i = 0; i < 3; ++i) q[i] = rhw[i];
    t->w = MakePlane(x, y, rhw, darea);
  }
  t->flat_color = true;
  for (int c = 0; c < 4; ++c) {
    if (v[0]->color[c] != v[1]->color[c] || v[0]->color[c] != v[2]->color[c]) t->flat_color = false;
  }
  if (t->flat_color) {
    for (int c = 0; c < 4; ++c) {
      t->flat.c[c] = static_cast<std::uint32_t>(std::clamp(std::lround(v[0]->color[c]), 0L, 255L));
    }
  } else {
    for (int c = 0; c < 4; ++c) {
      double f[3] = {v[0]->color[c] * q[0], v[1]->color[c] * q[1], v[2]->color[c] * q[2]};
      t->color[c] = MakePlane(x, y, f, darea);
    }
  }
  for (int s = 0; s < kMaxStages; ++s) {
    if (s >= st.coord_sets) break;
    double sw = 1, sh = 1;
    if (st.pixel_shader == nullptr) {
      const PixelStore* tex = st.stages[s].texture;
      if (tex == nullptr) continue;
      sw = tex->width;
      sh = tex->height;
    }
    double fu[3], fv[3];
    for (int i = 0; i < 3; ++i) {
      fu[i] = static_cast<double>(v[i]->tex[s][0]) * sw * q[i];
      fv[i] = static_cast<double>(v[i]->tex[s][1]) * sh * q[i];
    }
    t->tex[s][0] = MakePlane(x, y, fu, darea);
    t->tex[s][1] = MakePlane(x, y, fv, darea);
  }
  return true;
}

// Pixel range [*x0, *x1] of row py inside the triangle (empty when x0 > x1).
void RowSpan(const Triangle& t, int py, int* x0, int* x1) {
  std::int64_t lo = t.min_x, hi = t.max_x;
  std::int64_t fx = static_cast<std::int64_t>(t.min_x) * 256, fy = static_cast<std::int64_t>(py) * 256;
  for (const Edge& e : t.edges) {
    std::int64_t v = e.At(fx, fy);
    std::int64_t s = e.a * 256;  // change per pixel step
    if (s > 0) {
      if (v < 0) lo = std::max(lo, t.min_x + (-v + s - 1) / s);
    } else if (s < 0) {
      if (v < 0) {
        hi = lo - 1;
        break;
      }
      hi = std::min(hi, t.min_x + v / (-s));
    } else if (v < 0) {
      hi = lo - 1;
      break;
    }
  }
  *x0 = static_cast<int>(lo);
  *x1 = static_cast<int>(hi);
}

// ---- General per-pixel path ----

struct PixelContext {
  const RasterState* st;
  const Triangle* t;
};

void ShaderSample(void* context, int stage, float u, float v, float out[4]) {
  const StageState& s = static_cast<const RasterState*>(context)->stages[stage];
  std::uint32_t texel = 0xFFFFFFFFu;
  if (s.texture) texel = SampleTexelSpace(s, static_cast<double>(u) * s.texture->width,
                                          static_cast<double>(v) * s.texture->height);
  out[0] = static_cast<float>((texel >> 16) & 255) / 255.0f;
  out[1] = static_cast<float>((texel >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>(texel & 255) / 255.0f;
  out[3] = static_cast<float>(texel >> 24) / 255.0f;
}

inline std::uint32_t Arg(DWORD arg, const Rgba& tex, const Rgba& current, const Rgba& diffuse, int ch) {
  switch (arg & 0xF) {
    case D3DTA_TEXTURE: return tex.c[ch];
    case D3DTA_CURRENT: return current.c[ch];
    case D3DTA_DIFFUSE: return diffuse.c[ch];
    default: return 255;
  }
}

inline std::uint32_t Op(DWORD op, std::uint32_t a, std::uint32_t b) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return RoundDiv255(a * b);
    default: return a;
  }
}

// The source colour of one pixel (before blending), as 0xAARRGGBB.
std::uint32_t ShadePixel(const RasterState& st, const Triangle& t, int px, int py) {
  double x = px, y = py;
  double inv_w = 1;
  if (!t.affine) inv_w = 1.0 / (t.w.Row(y) + t.w.b * x);
  Rgba diffuse;
  if (t.flat_color) {
    diffuse = t.flat;
  } else {
    for (int c = 0; c < 4; ++c) {
      diffuse.c[c] = ChannelOf((t.color[c].Row(y) + t.color[c].b * x) * inv_w);
    }
  }
  if (st.pixel_shader) {
    PixelShaderInput in;
    for (int s = 0; s < kMaxStages; ++s) {
      in.coords[s][0] = in.coords[s][1] = in.coords[s][2] = 0;
      in.coords[s][3] = 1;
      if (s < st.coord_sets) {
        in.coords[s][0] = static_cast<float>((t.tex[s][0].Row(y) + t.tex[s][0].b * x) * inv_w);
        in.coords[s][1] = static_cast<float>((t.tex[s][1].Row(y) + t.tex[s][1].b * x) * inv_w);
      }
    }
    for (int c = 0; c < 4; ++c) in.diffuse[c] = static_cast<float>(diffuse.c[c]) / 255.0f;
    in.constants = st.ps_constants;
    in.sample = ShaderSample;
    in.context = const_cast<RasterState*>(&st);
    float out[4];
    RunPixelShader(*st.pixel_shader, in, out);
    Rgba r;
    for (int c = 0; c < 4; ++c) r.c[c] = static_cast<std::uint32_t>(std::lround(out[c] * 255.0f));
    return Pack(r);
  }
  Rgba current = diffuse;
  for (int s = 0; s < kMaxStages; ++s) {
    const StageState& stage = st.stages[s];
    if (stage.color_op == D3DTOP_DISABLE) break;
    Rgba tex{{255, 255, 255, 255}};
    if (stage.texture) {
      double tu = 0, tv = 0;
      if (s < st.coord_sets) {
        tu = (t.tex[s][0].Row(y) + t.tex[s][0].b * x) * inv_w;
        tv = (t.tex[s][1].Row(y) + t.tex[s][1].b * x) * inv_w;
      }
      tex = Unpack(SampleTexelSpace(stage, tu, tv));
    }
    Rgba next;
    for (int c = 0; c < 3; ++c) {
      next.c[c] = Op(stage.color_op, Arg(stage.color_arg1, tex, current, diffuse, c),
                     Arg(stage.color_arg2, tex, current, diffuse, c));
    }
    if (stage.alpha_op == D3DTOP_DISABLE) {
      next.c[3] = current.c[3];
    } else {
      next.c[3] = Op(stage.alpha_op, Arg(stage.alpha_arg1, tex, current, diffuse, 3),
                     Arg(stage.alpha_arg2, tex, current, diffuse, 3));
    }
    current = next;
  }
  return Pack(current);
}

inline void WritePixel(const RasterState& st, std::uint8_t* p, std::uint32_t src) {
  D3DFORMAT f = st.target->format;
  if (st.blend) src = BlendGeneral(st.src_blend, st.dst_blend, src, ReadTexel(f, p));
  WriteTexel(f, p, src);
}

void ShaderSpan(const RasterState& st, const Triangle& t, int py, int x0, int x1);

void GeneralSpan(const RasterState& st, const Triangle& t, int py, int x0, int x1) {
  if (st.pixel_shader != nullptr && st.pixel_shader->compiled && g_fast_paths.load(std::memory_order_relaxed)) {
    ShaderSpan(st, t, py, x0, x1);
    return;
  }
  PixelStore& target = *st.target;
  std::uint8_t* row = target.Row(py);
  for (int px = x0; px <= x1; ++px) {
    WritePixel(st, row + px * target.bytes_per_texel, ShadePixel(st, t, px, py));
  }
}

// ---- Specialised span loops for the common 2-D draw ----
// Pre-transformed (any rhw: projected draws sample per pixel), one colour (or, unprojected, a
// colour interpolated per pixel), stage 0 texture (A8R8G8B8 or X8R8G8B8, or
// none: a row of opaque white texels, as an unbound texture reads) modulated by (or selected
// over) the diffuse colour, stage 1 off, no pixel shader, blending off, SRCALPHA/INVSRCALPHA
// or SRCCOLOR/ONE (the additive draw), a 32-bit target.

enum class Combine { kSelect, kModulate };

// How the source meets the target: replaced, blended over by its alpha (SRCALPHA/INVSRCALPHA),
// added weighted by itself (SRCCOLOR/ONE: each channel min(255, d + s * s / 255), which is
// what the general blend's rounding of s * s + d * 255 comes to), or weighted by its alpha
// alone (SRCALPHA/ZERO: the blend over a target of 0).
enum class FastBlend { kNone, kOver, kAdd, kScale };

struct FastParams {
  Rgba diffuse;
  FastBlend blend;
  bool target_alpha;  // A8R8G8B8 target
  bool texture_alpha; // A8R8G8B8 texture
  Combine combine;
  bool linear;
  bool untextured;    // stage 0 has no texture
  bool perspective;   // the vertices' rhw differ
  bool gradient;      // the colour differs between the vertices: worked out per pixel
  bool select_color;  // the stage takes the texture colour alone
  bool select_alpha;  // the stage takes the texture alpha alone
};

inline std::uint32_t CombineTexel(std::uint32_t tex, const FastParams& p) {
  if (!p.texture_alpha) tex |= 0xFF000000u;
  if (p.combine == Combine::kSelect) return tex;
  Rgba t = Unpack(tex);
  for (int c = 0; c < 4; ++c) t.c[c] = Div255(t.c[c] * p.diffuse.c[c]);
  return Pack(t);
}

inline std::uint32_t BlendOver(std::uint32_t s, std::uint32_t d, bool target_alpha) {
  std::uint32_t a = s >> 24, ia = 255 - a;
  std::uint32_t r = Div255(((s >> 16) & 255) * a + ((d >> 16) & 255) * ia);
  std::uint32_t g = Div255(((s >> 8) & 255) * a + ((d >> 8) & 255) * ia);
  std::uint32_t b = Div255((s & 255) * a + (d & 255) * ia);
  std::uint32_t out_a = target_alpha ? Div255(a * a + (d >> 24) * ia) : 0;
  return (out_a << 24) | (r << 16) | (g << 8) | b;
}

inline std::uint32_t BlendAddSquare(std::uint32_t s, std::uint32_t d, bool target_alpha) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t c = (s >> shift) & 255;
    out |= std::min<std::uint32_t>(255, ((d >> shift) & 255) + Div255(c * c)) << shift;
  }
  return target_alpha ? out : (out & 0x00FFFFFFu);
}

inline std::uint32_t FinishPixel(std::uint32_t src, std::uint32_t* dst, const FastParams& p) {
  if (p.blend != FastBlend::kNone) {
    std::uint32_t d = *dst;
    if (!p.target_alpha) d |= 0xFF000000u;
    if (p.blend == FastBlend::kScale) return BlendOver(src, 0, p.target_alpha);
    return p.blend == FastBlend::kOver ? BlendOver(src, d, p.target_alpha) : BlendAddSquare(src, d, p.target_alpha);
  }
  return p.target_alpha ? src : (src & 0x00FFFFFFu);
}

// The texel columns of every pixel column of an axis-aligned draw (u changes along x only, v
// along y only): the same for every row, so worked out once a triangle. Each entry is what the
// per-pixel path computes for that column.
struct ColumnTable {
  int min_x = 0;
  // What the entries follow from: u at column 0 and its step, the texture width, the address
  // mode and the filter. A table with the same of these holds the entries of any columns it
  // covers.
  double row_u = 0, step_u = 0;
  int width = 0, max_x = -1;
  DWORD address_u = 0;
  bool linear = false;
  std::vector<int> xa;            // point: the texel column; bilinear: the first of the two
  std::vector<int> xb;            // bilinear: the second column
  std::vector<std::uint64_t> w4;  // bilinear: the weight of xb, in four 16-bit lanes
  // bilinear: 16-bit weights (256 - w, w) of the column pair (xa, the column after xa); w is 0
  // where xa and xb are the same column (clamped), which gives the same sum.
  std::vector<std::uint32_t> wpair;
};

constexpr int kColumnPadding = 8;

bool AxisAligned(const Triangle& t) { return t.tex[0][0].c == 0.0 && t.tex[0][1].b == 0.0; }

// Whether `table` gives the triangle's columns exactly as a table built for it would.
bool TableServes(const ColumnTable& table, const Triangle& t, const StageState& stage, bool linear) {
  const Plane& pu = t.tex[0][0];
  return table.linear == linear && table.width == stage.texture->width && table.address_u == stage.address_u &&
         table.step_u == pu.b && table.row_u == pu.Row(t.min_y) && table.min_x <= t.min_x && table.max_x >= t.max_x;
}

void BuildColumnTable(const Triangle& t, const StageState& stage, bool linear, ColumnTable* table) {
  const Plane& pu = t.tex[0][0];
  const int width = stage.texture->width;
  const double row_u = pu.Row(t.min_y);
  const int n = t.max_x - t.min_x + 1;
  table->min_x = t.min_x;
  table->max_x = t.max_x;
  table->row_u = row_u;
  table->step_u = pu.b;
  table->width = width;
  table->address_u = stage.address_u;
  table->linear = linear;
  // Entries run on past the last column, repeating it, so that a last group of eight pixels
  // reads inside the table.
  table->xa.resize(n + kColumnPadding);
  if (linear) {
    table->xb.resize(n + kColumnPadding);
    table->w4.resize(n + kColumnPadding);
    table->wpair.resize(n + kColumnPadding);
  }
  for (int i = 0; i < n + kColumnPadding; ++i) {
    if (i >= n) {
      table->xa[i] = table->xa[n - 1];
      if (linear) {
        table->xb[i] = table->xb[n - 1];
        table->w4[i] = table->w4[n - 1];
        table->wpair[i] = table->wpair[n - 1];
      }
      continue;
    }
    double tu = row_u + pu.b * static_cast<double>(t.min_x + i);
    if (linear) {
      std::int64_t fx = LinearPosition(tu);
      int x0 = static_cast<int>(fx >> 8);
      table->xa[i] = AddressIndex(x0, width, stage.address_u);
      table->xb[i] = AddressIndex(x0 + 1, width, stage.address_u);
      table->w4[i] = static_cast<std::uint64_t>(fx & 255) * 0x0001000100010001ull;
      auto w = static_cast<std::uint32_t>(table->xa[i] == table->xb[i] ? 0 : fx & 255);
      table->wpair[i] = (w << 16) | (256 - w);
    } else {
      table->xa[i] = AddressIndex(static_cast<int>(FloorToInt(tu)), width, stage.address_u);
    }
  }
}

// A bilinear texel from two vertically weighted columns (16-bit lanes b, g, r, a, each
// t(ya) * (256 - wy) + t(yb) * wy) and the horizontal weight: the same sum, rounded, as
// Bilinear.
inline std::uint32_t Horizontal(std::uint64_t va, std::uint64_t vb, std::uint32_t wx) {
  std::uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    auto a = static_cast<std::uint32_t>((va >> (16 * k)) & 0xFFFF);
    auto b = static_cast<std::uint32_t>((vb >> (16 * k)) & 0xFFFF);
    out |= ((a * (256 - wx) + b * wx + 0x8000) >> 16) << (8 * k);
  }
  return out;
}

#if defined(__SSE2__)
// Modulation by the diffuse colour, the blend with the target and the store, four pixels at
// a time given as two registers of 16-bit channels.
class Sse2Finisher {
 public:
  explicit Sse2Finisher(const FastParams& p)
      : modulate_(p.combine == Combine::kModulate),
        blend_(p.blend),
        diffuse_(_mm_set_epi16(static_cast<short>(p.diffuse.c[3]), static_cast<short>(p.diffuse.c[0]),
                               static_cast<short>(p.diffuse.c[1]), static_cast<short>(p.diffuse.c[2]),
                               static_cast<short>(p.diffuse.c[3]), static_cast<short>(p.diffuse.c[0]),
                               static_cast<short>(p.diffuse.c[1]), static_cast<short>(p.diffuse.c[2]))),
        target_fill_(_mm_set1_epi32(p.target_alpha ? 0 : static_cast<int>(0xFF000000u))),
        keep_mask_(_mm_set1_epi32(p.target_alpha ? -1 : 0x00FFFFFF)) {}

  static __m128i Div255(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  }

  void Store4(__m128i slo, __m128i shi, std::uint32_t* dst) const {
    const __m128i zero = _mm_setzero_si128();
    if (modulate_) {
      slo = Div255(_mm_mullo_epi16(slo, diffuse_));
      shi = Div255(_mm_mullo_epi16(shi, diffuse_));
    }
    __m128i out;
    if (blend_ == FastBlend::kAdd) {
      __m128i d = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)), target_fill_);
      out = _mm_adds_epu8(_mm_packus_epi16(Div255(_mm_mullo_epi16(slo, slo)), Div255(_mm_mullo_epi16(shi, shi))), d);
    } else if (blend_ == FastBlend::kOver || blend_ == FastBlend::kScale) {
      const __m128i c255 = _mm_set1_epi16(255);
      auto alpha_of = [](__m128i x) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF); };
      __m128i d = blend_ == FastBlend::kScale
                      ? zero
                      : _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)), target_fill_);
      __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
      __m128i alo = alpha_of(slo), ahi = alpha_of(shi);
      __m128i rlo = Div255(_mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo))));
      __m128i rhi = Div255(_mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi))));
      out = _mm_packus_epi16(rlo, rhi);
    } else {
      out = _mm_packus_epi16(slo, shi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_and_si128(out, keep_mask_));
  }

 private:
  bool modulate_;
  FastBlend blend_;
  __m128i diffuse_;
  __m128i target_fill_;
  __m128i keep_mask_;
};
#endif

#if defined(__x86_64__)
// Eight pixels a step on processors with AVX2 (chosen at run time; the SSE2 loops and the
// per-pixel ends take what is left). Same integer arithmetic as the loops above.
#define TAMSEL_AVX2 __attribute__((target("avx2")))

std::atomic<bool> g_avx2_allowed{true};

bool UseAvx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported && g_avx2_allowed.load(std::memory_order_relaxed);
}

struct Avx2Constants {
  __m256i diffuse, target_fill, keep_mask, texture_fill;
  bool modulate;
  FastBlend blend;
};

TAMSEL_AVX2 inline Avx2Constants MakeAvx2Constants(const FastParams& p) {
  Avx2Constants k;
  const auto d = [&](int c) { return static_cast<short>(p.diffuse.c[c]); };
  k.diffuse = _mm256_setr_epi16(d(2), d(1), d(0), d(3), d(2), d(1), d(0), d(3), d(2), d(1), d(0), d(3), d(2), d(1),
                                d(0), d(3));
  k.target_fill = _mm256_set1_epi32(p.target_alpha ? 0 : static_cast<int>(0xFF000000u));
  k.keep_mask = _mm256_set1_epi32(p.target_alpha ? -1 : 0x00FFFFFF);
  k.texture_fill = _mm256_set1_epi32(p.texture_alpha ? 0 : static_cast<int>(0xFF000000u));
  k.modulate = p.combine == Combine::kModulate;
  k.blend = p.blend;
  return k;
}

TAMSEL_AVX2 inline __m256i Div255Avx2(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

TAMSEL_AVX2 inline __m256i ModulateAvx2(__m256i s, const Avx2Constants& k) {
  return k.modulate ? Div255Avx2(_mm256_mullo_epi16(s, k.diffuse)) : s;
}

TAMSEL_AVX2 inline __m256i BlendOverAvx2(__m256i s, __m256i d) {
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return Div255Avx2(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)));
}

// Pixels 0-3 and 4-7 as 16-bit channels in r0 and r1: modulate, blend with dst, store.
TAMSEL_AVX2 inline void Store8Avx2(__m256i r0, __m256i r1, std::uint32_t* dst, const Avx2Constants& k) {
  r0 = ModulateAvx2(r0, k);
  r1 = ModulateAvx2(r1, k);
  if (k.blend == FastBlend::kAdd) {
    const __m256i d = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), k.target_fill);
    const __m256i s = _mm256_packus_epi16(Div255Avx2(_mm256_mullo_epi16(r0, r0)), Div255Avx2(_mm256_mullo_epi16(r1, r1)));
    const __m256i out = _mm256_adds_epu8(_mm256_permute4x64_epi64(s, 0xD8), d);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_and_si256(out, k.keep_mask));
    return;
  }
  if (k.blend == FastBlend::kOver || k.blend == FastBlend::kScale) {
    // Eight opaque source pixels blend to themselves and eight clear ones leave the target as
    // it is (the blend sums give exactly that), so such groups skip the sums.
    const __m256i s = _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8);
    const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alpha = _mm256_and_si256(s, alpha_mask);
    if (_mm256_testc_si256(alpha, alpha_mask)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_and_si256(s, k.keep_mask));
      return;
    }
    const __m256i d = k.blend == FastBlend::kScale
                          ? _mm256_setzero_si256()
                          : _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), k.target_fill);
    if (_mm256_testz_si256(alpha, alpha)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_and_si256(d, k.keep_mask));
      return;
    }
    r0 = BlendOverAvx2(r0, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)));
    r1 = BlendOverAvx2(r1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)));
  }
  __m256i out = _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_and_si256(out, k.keep_mask));
}

TAMSEL_AVX2 inline void Store8Avx2(__m256i texels, std::uint32_t* dst, const Avx2Constants& k) {
  texels = _mm256_or_si256(texels, k.texture_fill);
  Store8Avx2(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(texels)),
             _mm256_cvtepu8_epi16(_mm256_extracti128_si256(texels, 1)), dst, k);
}

// Each returns how many pixels it did (a multiple of eight).
TAMSEL_AVX2 int ContiguousAvx2(const std::uint32_t* src, std::uint32_t* dst, int count, const FastParams& p) {
  const Avx2Constants k = MakeAvx2Constants(p);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    Store8Avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), dst + i, k);
  }
  return i;
}

TAMSEL_AVX2 int GatherAvx2(const std::uint32_t* src, const int* xa, std::uint32_t* dst, int count,
                           const FastParams& p) {
  const Avx2Constants k = MakeAvx2Constants(p);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // Separate loads: faster than the gather instruction on the processors measured.
    const int* x = xa + i;
    __m256i texels = _mm256_setr_epi32(static_cast<int>(src[x[0]]), static_cast<int>(src[x[1]]),
                                       static_cast<int>(src[x[2]]), static_cast<int>(src[x[3]]),
                                       static_cast<int>(src[x[4]]), static_cast<int>(src[x[5]]),
                                       static_cast<int>(src[x[6]]), static_cast<int>(src[x[7]]));
    Store8Avx2(texels, dst + i, k);
  }
  return i;
}

// Vertical weighting of `columns` texel columns into v; returns how many it did.
// v has room for eight entries past `columns`: the last few columns are read from a copy and
// written as a whole group.
TAMSEL_AVX2 int VerticalAvx2(const std::uint32_t* ra, const std::uint32_t* rb, std::uint32_t wy, std::uint32_t fill,
                             std::uint64_t* v, int columns) {
  const __m256i fill8 = _mm256_set1_epi32(static_cast<int>(fill));
  const __m256i iyv = _mm256_set1_epi16(static_cast<short>(256 - wy)), wyv = _mm256_set1_epi16(static_cast<short>(wy));
  std::uint32_t last_a[8] = {}, last_b[8] = {};
  int c = 0;
  for (; c < columns; c += 8) {
    const std::uint32_t *pa = ra + c, *pb = rb + c;
    if (columns - c < 8) {
      std::copy_n(pa, columns - c, last_a);
      std::copy_n(pb, columns - c, last_b);
      pa = last_a;
      pb = last_b;
    }
    __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa)), fill8);
    __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb)), fill8);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)), iyv),
                                  _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)), wyv));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)), iyv),
                                  _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)), wyv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + c), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + c + 4), hi);
  }
  return columns;
}

// The smallest and largest column of a span.
TAMSEL_AVX2 void ColumnRangeAvx2(const int* xa, const int* xb, int count, int* low, int* high) {
  __m256i mn = _mm256_set1_epi32(xa[0]), mx = mn;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xa + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xb + i));
    mn = _mm256_min_epi32(mn, _mm256_min_epi32(a, b));
    mx = _mm256_max_epi32(mx, _mm256_max_epi32(a, b));
  }
  __m128i m = _mm_min_epi32(_mm256_castsi256_si128(mn), _mm256_extracti128_si256(mn, 1));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
  m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
  __m128i n = _mm_max_epi32(_mm256_castsi256_si128(mx), _mm256_extracti128_si256(mx, 1));
  n = _mm_max_epi32(n, _mm_shuffle_epi32(n, 0x4E));
  n = _mm_max_epi32(n, _mm_shuffle_epi32(n, 0xB1));
  int lo = _mm_cvtsi128_si32(m), hi = _mm_cvtsi128_si32(n);
  for (; i < count; ++i) {
    lo = std::min(lo, std::min(xa[i], xb[i]));
    hi = std::max(hi, std::max(xa[i], xb[i]));
  }
  *low = lo;
  *high = hi;
}

// Each vertically weighted column beside the one after it, channel by channel: pairs[2c] and
// pairs[2c + 1] hold (v[c].b, v[c + 1].b, v[c].g, ...) for c below `columns`; the last column's
// neighbour is `last_next`. v has room for eight entries past `columns`, and pairs for four
// columns past them: the last group runs whole, its pairs past the span unused.
TAMSEL_AVX2 void PairsAvx2(std::uint64_t* v, int columns, std::uint64_t last_next, std::uint64_t* pairs) {
  v[columns] = last_next;
  int c = 0;
  for (; c < columns; c += 4) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + c));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + c + 1));
    __m256i lo = _mm256_unpacklo_epi16(a, b);  // pairs c, c + 2
    __m256i hi = _mm256_unpackhi_epi16(a, b);  // pairs c + 1, c + 3
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + 2 * c), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + 2 * c + 4), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

// Four pixels from their column pairs (pairs indexed by texel column) with one multiply-add a
// channel: (v - 32768) * (256 - w) + (next - 32768) * w, plus 32768 * 256 back and the rounding
// half, shifted down 16: the same sum as Bilinear's.
TAMSEL_AVX2 inline __m256i PairHorizontal4(const std::uint64_t* pairs, const int* xa, const std::uint32_t* wpair) {
  auto at = [pairs](int c) { return reinterpret_cast<const __m128i*>(pairs + 2 * static_cast<std::ptrdiff_t>(c)); };
  __m256i a = _mm256_loadu2_m128i(at(xa[2]), at(xa[0]));
  __m256i b = _mm256_loadu2_m128i(at(xa[3]), at(xa[1]));
  __m256i w = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(wpair)));
  __m256i wa = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
  __m256i wb = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
  const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000)), back = _mm256_set1_epi32(32768 * 256 + 32768);
  __m256i sa = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_xor_si256(a, flip), wa), back), 16);
  __m256i sb = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_xor_si256(b, flip), wb), back), 16);
  return _mm256_packus_epi32(sa, sb);  // pixels 0, 1 | 2, 3
}

// Instantiated per modulate and blend switch, so the loop carries no test of them.
template <bool Modulate, FastBlend Blend>
TAMSEL_AVX2 int PairSpanAvx2(const std::uint64_t* pairs, const int* xa, const std::uint32_t* wpair, std::uint32_t* dst,
                             int count, const FastParams& p) {
  Avx2Constants k = MakeAvx2Constants(p);
  k.modulate = Modulate;
  k.blend = Blend;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    Store8Avx2(PairHorizontal4(pairs, xa + i, wpair + i), PairHorizontal4(pairs, xa + i + 4, wpair + i + 4), dst + i, k);
  }
  if (i < count) {
    // The last few pixels on a copy; the lanes past the span read padding or later columns
    // of the table (texel columns, so inside the pairs) and are dropped.
    std::uint32_t part[8] = {};
    const int n = count - i;
    std::copy_n(dst + i, n, part);
    Store8Avx2(PairHorizontal4(pairs, xa + i, wpair + i), PairHorizontal4(pairs, xa + i + 4, wpair + i + 4), part, k);
    std::copy_n(part, n, dst + i);
    i = count;
  }
  return i;
}

int PairSpanAvx2(const std::uint64_t* pairs, const int* xa, const std::uint32_t* wpair, std::uint32_t* dst, int count,
                 const FastParams& p) {
  const bool modulate = p.combine == Combine::kModulate;
  switch (p.blend) {
    case FastBlend::kOver:
      return modulate ? PairSpanAvx2<true, FastBlend::kOver>(pairs, xa, wpair, dst, count, p)
                      : PairSpanAvx2<false, FastBlend::kOver>(pairs, xa, wpair, dst, count, p);
    case FastBlend::kAdd:
      return modulate ? PairSpanAvx2<true, FastBlend::kAdd>(pairs, xa, wpair, dst, count, p)
                      : PairSpanAvx2<false, FastBlend::kAdd>(pairs, xa, wpair, dst, count, p);
    case FastBlend::kScale:
      return modulate ? PairSpanAvx2<true, FastBlend::kScale>(pairs, xa, wpair, dst, count, p)
                      : PairSpanAvx2<false, FastBlend::kScale>(pairs, xa, wpair, dst, count, p);
    case FastBlend::kNone:
      break;
  }
  return modulate ? PairSpanAvx2<true, FastBlend::kNone>(pairs, xa, wpair, dst, count, p)
                  : PairSpanAvx2<false, FastBlend::kNone>(pairs, xa, wpair, dst, count, p);
}
#endif

// A straight run of texels, one a pixel.
void ContiguousSpan(const std::uint32_t* src, std::uint32_t* dst, int count, const FastParams& p) {
  const std::uint32_t fill = p.texture_alpha ? 0u : 0xFF000000u;
  int i = 0;
#if defined(__x86_64__)
  if (UseAvx2()) i = ContiguousAvx2(src, dst, count, p);
#endif
#if defined(__SSE2__)
  const Sse2Finisher finish(p);
  const __m128i zero = _mm_setzero_si128();
  const __m128i fill4 = _mm_set1_epi32(static_cast<int>(fill));
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), fill4);
    finish.Store4(_mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero), dst + i);
  }
#endif
  for (; i < count; ++i) dst[i] = FinishPixel(CombineTexel(src[i] | fill, p), dst + i, p);
}

// Point sampling through the column table: texel xa[i] of one texture row.
void GatherSpan(const std::uint32_t* src, const int* xa, std::uint32_t* dst, int count, const FastParams& p) {
  const std::uint32_t fill = p.texture_alpha ? 0u : 0xFF000000u;
  int i = 0;
#if defined(__x86_64__)
  if (UseAvx2()) i = GatherAvx2(src, xa, dst, count, p);
#endif
#if defined(__SSE2__)
  const Sse2Finisher finish(p);
  const __m128i zero = _mm_setzero_si128();
  const __m128i fill4 = _mm_set1_epi32(static_cast<int>(fill));
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_set_epi32(static_cast<int>(src[xa[i + 3]]), static_cast<int>(src[xa[i + 2]]),
                              static_cast<int>(src[xa[i + 1]]), static_cast<int>(src[xa[i]]));
    s = _mm_or_si128(s, fill4);
    finish.Store4(_mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero), dst + i);
  }
#endif
  for (; i < count; ++i) dst[i] = FinishPixel(CombineTexel(src[xa[i]] | fill, p), dst + i, p);
}

// Bilinear sampling through the column table between texture rows ra (weight 256 - wy) and rb
// (weight wy): the columns the span reads are weighted vertically once, then each pixel mixes
// its two columns. Integer sums throughout, so the result is Bilinear's to the bit.
void BilinearSpan(const std::uint32_t* ra, const std::uint32_t* rb, std::uint32_t wy, const int* xa, const int* xb,
                  const std::uint64_t* w4, const std::uint32_t* wpair, int width, bool wrap, std::uint32_t* dst,
                  int count, const FastParams& p) {
  const std::uint32_t fill = p.texture_alpha ? 0u : 0xFF000000u;
  int cmin = xa[0], cmax = xa[0];
#if defined(__x86_64__)
  const bool avx2 = UseAvx2();
#endif
  if (!wrap) {
    // Clamped columns follow the pixels in one direction: the ends of the span bound them.
    cmin = std::min({xa[0], xa[count - 1], xb[0], xb[count - 1]});
    cmax = std::max({xa[0], xa[count - 1], xb[0], xb[count - 1]});
  } else
#if defined(__x86_64__)
  if (avx2) {
    ColumnRangeAvx2(xa, xb, count, &cmin, &cmax);
  } else
#endif
  {
    for (int i = 0; i < count; ++i) {
      cmin = std::min(cmin, std::min(xa[i], xb[i]));
      cmax = std::max(cmax, std::max(xa[i], xb[i]));
    }
  }
  const int columns = cmax - cmin + 1;
  thread_local std::vector<std::uint64_t> vbuf;
  if (static_cast<int>(vbuf.size()) < columns + 8) vbuf.resize(static_cast<std::size_t>(columns) + 8);
  std::uint64_t* v = vbuf.data();
  const std::uint32_t iy = 256 - wy;
  int c = 0;
#if defined(__x86_64__)
  if (avx2) c = VerticalAvx2(ra + cmin, rb + cmin, wy, fill, v, columns);
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i fill4 = _mm_set1_epi32(static_cast<int>(fill));
  const __m128i iyv = _mm_set1_epi16(static_cast<short>(iy)), wyv = _mm_set1_epi16(static_cast<short>(wy));
  for (; c + 4 <= columns; c += 4) {
    __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + cmin + c)), fill4);
    __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + cmin + c)), fill4);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), iyv),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wyv));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), iyv),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wyv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + c), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + c + 2), hi);
  }
#endif
  for (; c < columns; ++c) {
    std::uint32_t a = ra[cmin + c] | fill, b = rb[cmin + c] | fill;
    std::uint64_t out = 0;
    for (int k = 0; k < 4; ++k) {
      std::uint64_t lane = ((a >> (8 * k)) & 255) * iy + ((b >> (8 * k)) & 255) * wy;
      out |= lane << (16 * k);
    }
    v[c] = out;
  }
  int i = 0;
#if defined(__x86_64__)
  if (avx2) {
    // Pairs by texel column; a wrapping span that reaches the last column pairs it with column 0.
    thread_local std::vector<std::uint64_t> pairs;
    if (static_cast<int>(pairs.size()) < 2 * width + 8) pairs.resize(2 * static_cast<std::size_t>(width) + 8);
    std::uint64_t last_next = wrap && cmin == 0 && cmax == width - 1 ? v[0] : v[columns - 1];
    PairsAvx2(v, columns, last_next, pairs.data() + 2 * static_cast<std::size_t>(cmin));
    i = PairSpanAvx2(pairs.data(), xa, wpair, dst, count, p);
  }
#endif
#if defined(__SSE2__)
  const Sse2Finisher finish(p);
  const __m128i c255 = _mm_set1_epi16(255), c256 = _mm_set1_epi16(256), c128 = _mm_set1_epi16(128);
  // Two pixels: sum = A * 256 + B from the high and low bytes of the column values, each part
  // within 16 bits; (sum + 32768) >> 16 = (A + (B >> 8) + 128) >> 8.
  auto two = [&](int k) {
    __m128i va = _mm_set_epi64x(static_cast<long long>(v[xa[k + 1] - cmin]), static_cast<long long>(v[xa[k] - cmin]));
    __m128i vb = _mm_set_epi64x(static_cast<long long>(v[xb[k + 1] - cmin]), static_cast<long long>(v[xb[k] - cmin]));
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w4 + k));
    __m128i iw = _mm_sub_epi16(c256, w);
    __m128i a = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(va, 8), iw), _mm_mullo_epi16(_mm_srli_epi16(vb, 8), w));
    __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(va, c255), iw), _mm_mullo_epi16(_mm_and_si128(vb, c255), w));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, _mm_srli_epi16(b, 8)), c128), 8);
  };
  for (; i + 4 <= count; i += 4) finish.Store4(two(i), two(i + 2), dst + i);
#endif
  for (; i < count; ++i) {
    std::uint32_t texel = Horizontal(v[xa[i] - cmin], v[xb[i] - cmin], static_cast<std::uint32_t>(w4[i] & 0xFFFF));
    dst[i] = FinishPixel(CombineTexel(texel, p), dst + i, p);
  }
}

// One row of an affine draw that is not axis-aligned: its texel coordinates and (for an
// interpolated colour) its colour channels, each a value at column 0 and a step a column.
struct SlantedRow {
  double row_u = 0, step_u = 0, row_v = 0, step_v = 0;
  double row_c[4] = {}, step_c[4] = {};
  int first_c = 0, last_c = 0;  // the channels the colour modulates
};

SlantedRow MakeSlantedRow(const Triangle& t, const FastParams& p, int py) {
  const double y = py;
  SlantedRow row;
  row.row_u = t.tex[0][0].Row(y);
  row.step_u = t.tex[0][0].b;
  row.row_v = t.tex[0][1].Row(y);
  row.step_v = t.tex[0][1].b;
  if (p.gradient) {
    for (int c = 0; c < 4; ++c) {
      row.row_c[c] = t.color[c].Row(y);
      row.step_c[c] = t.color[c].b;
    }
    row.first_c = p.select_color ? 3 : 0;
    row.last_c = p.select_alpha ? 3 : 4;
  }
  return row;
}

// The first pixels of a slanted span drawn eight at a time where the processor allows, to the
// bit as the per-pixel loops below; returns how many it did.
int SlantedSpanWide(const StageState& stage, const SlantedRow& row, int x0, std::uint32_t* dst, int count,
                    const FastParams& p);

// A draw whose colour is interpolated: each pixel's colour worked out from the colour planes
// as the per-pixel path does, then the texel (or white) combined and blended as above.
void GradientSpan(const RasterState& st, const Triangle& t, const FastParams& p, int py, int x0, int x1) {
  const StageState& stage = st.stages[0];
  const SlantedRow row = MakeSlantedRow(t, p, py);
  const std::uint32_t fill = p.texture_alpha ? 0u : 0xFF000000u;
  auto* dst = reinterpret_cast<std::uint32_t*>(st.target->Row(py));
  int px = x0;
  if (!p.untextured) px += SlantedSpanWide(stage, row, x0, dst + x0, x1 - x0 + 1, p);
  for (; px <= x1; ++px) {
    const double x = px;
    std::uint32_t texel = 0xFFFFFFFFu;
    if (!p.untextured) {
      const double tu = row.row_u + row.step_u * x, tv = row.row_v + row.step_v * x;
      texel = p.linear ? SampleLinear32(*stage.texture, stage.address_u, stage.address_v, tu, tv, fill)
                       : SamplePoint32(*stage.texture, stage.address_u, stage.address_v, tu, tv, fill);
    }
    Rgba s = Unpack(texel);
    for (int c = row.first_c; c < row.last_c; ++c) {
      s.c[c] = Div255(s.c[c] * ChannelOf(row.row_c[c] + row.step_c[c] * x));
    }
    dst[px] = FinishPixel(Pack(s), dst + px, p);
  }
}

// Returns false when the span needs the general path after all.
bool FastSpan(const RasterState& st, const Triangle& t, const FastParams& p, const ColumnTable* table, int py,
              int x0, int x1) {
  if (p.gradient) {
    GradientSpan(st, t, p, py, x0, x1);
    return true;
  }
  if (p.untextured) {
    thread_local std::vector<std::uint32_t> white;
    const int count = x1 - x0 + 1;
    if (static_cast<int>(white.size()) < count) white.assign(static_cast<std::size_t>(count), 0xFFFFFFFFu);
    ContiguousSpan(white.data(), reinterpret_cast<std::uint32_t*>(st.target->Row(py)) + x0, count, p);
    return true;
  }
  const StageState& stage = st.stages[0];
  const PixelStore& tex = *stage.texture;
  const Plane& pu = t.tex[0][0];
  const Plane& pv = t.tex[0][1];
  double y = py;
  double row_u = pu.Row(y), row_v = pv.Row(y);
  auto* dst = reinterpret_cast<std::uint32_t*>(st.target->Row(py)) + x0;
  int count = x1 - x0 + 1;
  if (p.perspective) {
    // The coordinates divided by the interpolated rhw at each pixel, as the per-pixel path does.
    const std::uint32_t fill = p.texture_alpha ? 0u : 0xFF000000u;
    const double row_w = t.w.Row(y);
    for (int i = 0; i < count; ++i) {
      double x = x0 + i;
      double inv_w = 1.0 / (row_w + t.w.b * x);
      double tu = (row_u + pu.b * x) * inv_w, tv = (row_v + pv.b * x) * inv_w;
      std::uint32_t texel = p.linear ? SampleLinear32(tex, stage.address_u, stage.address_v, tu, tv, fill)
                                     : SamplePoint32(tex, stage.address_u, stage.address_v, tu, tv, fill);
      dst[i] = FinishPixel(CombineTexel(texel, p), dst + i, p);
    }
    return true;
  }
  if (pu.b == 1.0 && pv.b == 0.0) {
    // One texel a pixel along the row: a straight run of the texture row. Bilinear sampling
    // lands there too when every sample falls on a texel centre (weights 0).
    int tx0, tx1, ty;
    bool run;
    if (p.linear) {
      std::int64_t f0 = LinearPosition(row_u + pu.b * x0), f1 = LinearPosition(row_u + pu.b * x1);
      std::int64_t fy = LinearPosition(row_v);
      run = (f0 & 255) == 0 && (fy & 255) == 0 && f1 - f0 == static_cast<std::int64_t>(count - 1) * 256;
      tx0 = static_cast<int>(f0 >> 8);
      tx1 = static_cast<int>(f1 >> 8);
      ty = static_cast<int>(fy >> 8);
    } else {
      tx0 = static_cast<int>(FloorToInt(row_u + pu.b * x0));
      tx1 = static_cast<int>(FloorToInt(row_u + pu.b * x1));
      ty = static_cast<int>(FloorToInt(row_v));
      run = tx1 - tx0 == count - 1;
    }
    if (run && tx0 >= 0 && tx1 < tex.width && ty >= 0 && ty < tex.height) {
      ContiguousSpan(reinterpret_cast<const std::uint32_t*>(tex.Row(ty)) + tx0, dst, count, p);
      return true;
    }
  }
  if (table != nullptr) {
    // v is row_v along the whole row (pv.b is 0), as the per-pixel path computes it.
    const int k = x0 - table->min_x;
    if (p.linear) {
      std::int64_t fy = LinearPosition(row_v + pv.b * x0);
      int y0 = static_cast<int>(fy >> 8);
      const auto* ra = reinterpret_cast<const std::uint32_t*>(tex.Row(AddressIndex(y0, tex.height, stage.address_v)));
      const auto* rb =
          reinterpret_cast<const std::uint32_t*>(tex.Row(AddressIndex(y0 + 1, tex.height, stage.address_v)));
      BilinearSpan(ra, rb, static_cast<std::uint32_t>(fy & 255), table->xa.data() + k, table->xb.data() + k,
                   table->w4.data() + k, table->wpair.data() + k, tex.width, stage.address_u == D3DTADDRESS_WRAP, dst,
                   count, p);
    } else {
      int ty = AddressIndex(static_cast<int>(FloorToInt(row_v + pv.b * x0)), tex.height, stage.address_v);
      GatherSpan(reinterpret_cast<const std::uint32_t*>(tex.Row(ty)), table->xa.data() + k, dst, count, p);
    }
    return true;
  }
  const std::uint32_t alpha_fill = p.texture_alpha ? 0u : 0xFF000000u;
  for (int i = SlantedSpanWide(stage, MakeSlantedRow(t, p, py), x0, dst, count, p); i < count; ++i) {
    double x = x0 + i;
    double tu = row_u + pu.b * x, tv = row_v + pv.b * x;
    std::uint32_t texel = p.linear ? SampleLinear32(tex, stage.address_u, stage.address_v, tu, tv, alpha_fill)
                                   : SamplePoint32(tex, stage.address_u, stage.address_v, tu, tv, alpha_fill);
    dst[i] = FinishPixel(CombineTexel(texel, p), dst + i, p);
  }
  return true;
}

// ---- Pixel-shader spans ----
// The compiled program over batches of pixels: the inputs ShadePixel hands the interpreter, the
// same sampling, the same rounding and blend, so the pixels are the per-pixel path's.

// Channel n of a texel as the interpreter reads it: n / 255 in float.
struct UnitTable {
  float v[256];
  UnitTable() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const UnitTable kUnit;

inline void StoreUnitTexel(std::uint32_t texel, float* const rgba[4], int i) {
  rgba[0][i] = kUnit.v[(texel >> 16) & 255];
  rgba[1][i] = kUnit.v[(texel >> 8) & 255];
  rgba[2][i] = kUnit.v[texel & 255];
  rgba[3][i] = kUnit.v[texel >> 24];
}

template <bool kWrap>
inline int FixedAddressIndex(int i, int size) {
  return kWrap ? WrapIndex(i, size) : (i < 0 ? 0 : (i >= size ? size - 1 : i));
}

// Samples of a 32-bit texture with the address modes fixed, so the loops carry no per-sample
// mode switch; a batch whose samples share one v (a row of an axis-aligned draw) finds its
// texture rows once. The same indices and sums as SamplePoint32 and SampleLinear32; a bilinear
// sample with both weights 0 is its first texel, which Bilinear gives exactly.
template <bool kWrapU, bool kWrapV>
void SamplePointBatch32(const PixelStore& tex, const float* u, const float* v, int count, std::uint32_t fill,
                        float* const rgba[4]) {
  const double w = tex.width, h = tex.height;
  auto column = [&](int i) {
    return FixedAddressIndex<kWrapU>(static_cast<int>(FloorToInt(static_cast<double>(u[i]) * w)), tex.width);
  };
  auto row = [&](int i) {
    return reinterpret_cast<const std::uint32_t*>(
        tex.Row(FixedAddressIndex<kWrapV>(static_cast<int>(FloorToInt(static_cast<double>(v[i]) * h)), tex.height)));
  };
  bool one_row = true;
  for (int i = 1; i < count; ++i) one_row &= v[i] == v[0];
  if (one_row) {
    const std::uint32_t* r = row(0);
    for (int i = 0; i < count; ++i) StoreUnitTexel(r[column(i)] | fill, rgba, i);
    return;
  }
  for (int i = 0; i < count; ++i) StoreUnitTexel(row(i)[column(i)] | fill, rgba, i);
}

template <bool kWrapU, bool kWrapV>
void SampleLinearBatch32(const PixelStore& tex, const float* u, const float* v, int count, std::uint32_t fill,
                         float* const rgba[4]) {
  const double w = tex.width, h = tex.height;
  bool one_row = true;
  for (int i = 1; i < count; ++i) one_row &= v[i] == v[0];
  const std::uint32_t *ra = nullptr, *rb = nullptr;
  std::uint64_t wy = 0;
  auto rows = [&](int i) {
    const std::int64_t fy = LinearPosition(static_cast<double>(v[i]) * h);
    const int y0 = static_cast<int>(fy >> 8);
    ra = reinterpret_cast<const std::uint32_t*>(tex.Row(FixedAddressIndex<kWrapV>(y0, tex.height)));
    rb = reinterpret_cast<const std::uint32_t*>(tex.Row(FixedAddressIndex<kWrapV>(y0 + 1, tex.height)));
    wy = static_cast<std::uint64_t>(fy & 255);
  };
  if (one_row) rows(0);
  for (int i = 0; i < count; ++i) {
    if (!one_row) rows(i);
    const std::int64_t fx = LinearPosition(static_cast<double>(u[i]) * w);
    const int x0 = static_cast<int>(fx >> 8);
    const auto wx = static_cast<std::uint64_t>(fx & 255);
    const int xa = FixedAddressIndex<kWrapU>(x0, tex.width);
    std::uint32_t texel;
    if (wx == 0 && wy == 0) {
      texel = ra[xa] | fill;
    } else {
      const int xb = FixedAddressIndex<kWrapU>(x0 + 1, tex.width);
      texel = Bilinear(ra[xa] | fill, ra[xb] | fill, rb[xa] | fill, rb[xb] | fill, wx, wy);
    }
    StoreUnitTexel(texel, rgba, i);
  }
}

#if defined(__x86_64__)
// Eight samples a step on processors with AVX2: the same double positions, the same indices
// and the same integer bilinear sums as the loops above, and channel n read as n / 255 in
// float. A group of eight whose positions are beyond +-2^30 (or not numbers) is left to the
// loops above, which alone follow the 64-bit conversions there.
TAMSEL_AVX2 inline bool FloorLanes(__m256d lo, __m256d hi, __m256i* out) {
  const __m256d top = _mm256_set1_pd(1073741824.0), bottom = _mm256_set1_pd(-1073741824.0);
  const __m256d inside = _mm256_and_pd(
      _mm256_and_pd(_mm256_cmp_pd(lo, top, _CMP_LT_OQ), _mm256_cmp_pd(lo, bottom, _CMP_GT_OQ)),
      _mm256_and_pd(_mm256_cmp_pd(hi, top, _CMP_LT_OQ), _mm256_cmp_pd(hi, bottom, _CMP_GT_OQ)));
  if (_mm256_movemask_pd(inside) != 15) return false;
  *out = _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_floor_pd(hi)), _mm256_cvttpd_epi32(_mm256_floor_pd(lo)));
  return true;
}

// floor(t * size) for point samples, LinearPosition(t * size) for bilinear ones.
template <bool kLinear>
TAMSEL_AVX2 inline bool PositionLanes(const float* t, double size, __m256i* out) {
  const __m256d s = _mm256_set1_pd(size);
  __m256d lo = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(t)), s);
  __m256d hi = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(t + 4)), s);
  if constexpr (kLinear) {
    const __m256d half = _mm256_set1_pd(0.5), steps = _mm256_set1_pd(256.0);
    lo = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(lo, half), steps), half);
    hi = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(hi, half), steps), half);
  }
  return FloorLanes(lo, hi, out);
}

// PositionLanes in float, eight lanes a step, for a power-of-two size: t * size is then exact
// in float as in double, and so are the bilinear position's steps (- 0.5, * 256, + 0.5) while
// |t * size| < 2^15, so the floors are the same. False, with nothing done, where a lane is
// past that (or not a number); PositionLanes then decides.
template <bool kLinear>
TAMSEL_AVX2 inline bool PositionLanesFloat(const float* t, float size, __m256i* out) {
  __m256 x = _mm256_mul_ps(_mm256_loadu_ps(t), _mm256_set1_ps(size));
  const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
  if (_mm256_movemask_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(32768.0f), _CMP_LT_OQ)) != 0xFF) return false;
  if constexpr (kLinear) {
    const __m256 half = _mm256_set1_ps(0.5f);
    x = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(x, half), _mm256_set1_ps(256.0f)), half);
  }
  *out = _mm256_cvttps_epi32(_mm256_floor_ps(x));
  return true;
}

// Either way, the float one where the size allows.
template <bool kLinear>
TAMSEL_AVX2 inline bool AnyPositionLanes(const float* t, int size, bool power_of_two, __m256i* out) {
  return (power_of_two && PositionLanesFloat<kLinear>(t, static_cast<float>(size), out)) ||
         PositionLanes<kLinear>(t, size, out);
}

// i - size * floor(i / size): exact in double for indices of this size, so WrapIndex's value.
TAMSEL_AVX2 inline __m128i WrapHalf(__m128i i, __m256d size) {
  const __m256d d = _mm256_cvtepi32_pd(i);
  const __m256d q = _mm256_floor_pd(_mm256_div_pd(d, size));
  return _mm256_cvttpd_epi32(_mm256_sub_pd(d, _mm256_mul_pd(q, size)));
}

template <bool kWrap>
TAMSEL_AVX2 inline __m256i AddressLanes(__m256i i, int size) {
  if constexpr (kWrap) {
    const __m256d s = _mm256_set1_pd(size);
    return _mm256_set_m128i(WrapHalf(_mm256_extracti128_si256(i, 1), s), WrapHalf(_mm256_castsi256_si128(i), s));
  } else {
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), _mm256_set1_epi32(size - 1));
  }
}

// Texels at `index` (in texels from the first row, below `count`), with the alpha fill; eight
// neighbours in a row (an unscaled draw) in one load, eight within the eight texels from the
// first lane's (a slightly scaled one) in one load and a shuffle.
TAMSEL_AVX2 inline __m256i FetchLanes(const std::uint32_t* base, __m256i index, __m256i fill, int count) {
  const int first = _mm256_cvtsi256_si32(index);
  const __m256i row = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(row, index)) == -1) {
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first)), fill);
  }
  const __m256i offset = _mm256_sub_epi32(index, _mm256_set1_epi32(first));
  const __m256i seven = _mm256_set1_epi32(7);
  if (first <= count - 8 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(offset, seven), offset)) == -1) {
    const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first));
    return _mm256_or_si256(_mm256_permutevar8x32_epi32(window, offset), fill);
  }
  alignas(32) int at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  const __m256i texels = _mm256_setr_epi32(
      static_cast<int>(base[at[0]]), static_cast<int>(base[at[1]]), static_cast<int>(base[at[2]]),
      static_cast<int>(base[at[3]]), static_cast<int>(base[at[4]]), static_cast<int>(base[at[5]]),
      static_cast<int>(base[at[6]]), static_cast<int>(base[at[7]]));
  return _mm256_or_si256(texels, fill);
}

// Channel `shift` of four texels weighed as Bilinear weighs it, as a value 0..255 a lane. The
// weights pair as a * (256 - w) + b * w = a * 256 + (b - a) * w: the same integers, one
// product each.
TAMSEL_AVX2 inline __m256i BilinearValue(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wx, __m256i wy,
                                         int shift) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i m = _mm256_set1_epi32(255);
  const __m256i c00 = _mm256_and_si256(_mm256_srl_epi32(t00, count), m);
  const __m256i c10 = _mm256_and_si256(_mm256_srl_epi32(t10, count), m);
  const __m256i c01 = _mm256_and_si256(_mm256_srl_epi32(t01, count), m);
  const __m256i c11 = _mm256_and_si256(_mm256_srl_epi32(t11, count), m);
  const __m256i top = _mm256_add_epi32(_mm256_slli_epi32(c00, 8), _mm256_mullo_epi32(_mm256_sub_epi32(c10, c00), wx));
  const __m256i low = _mm256_add_epi32(_mm256_slli_epi32(c01, 8), _mm256_mullo_epi32(_mm256_sub_epi32(c11, c01), wx));
  const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_mullo_epi32(_mm256_sub_epi32(low, top), wy));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(0x8000)), 16);
}

// The same, back in its place of the texel.
TAMSEL_AVX2 inline __m256i BilinearChannel(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wx, __m256i wy,
                                           int shift) {
  return _mm256_sll_epi32(BilinearValue(t00, t10, t01, t11, wx, wy, shift), _mm_cvtsi32_si128(shift));
}

// n / 255 in float for n in 0..255, in float steps: n * 0x1.01p-8 is exact (nine significant
// bits by eight), and adding n * 0x1.010102p-24, the rest of 1 / 255, rounds to the quotient's
// float for every n (no n / 255 lies near a rounding midpoint); fused or not, the sum is the same.
TAMSEL_AVX2 inline __m256 UnitLanes(__m256i channel) {
  const __m256 n = _mm256_cvtepi32_ps(_mm256_and_si256(channel, _mm256_set1_epi32(255)));
  const __m256 high = _mm256_mul_ps(n, _mm256_set1_ps(0x1.01p-8f));
  return _mm256_add_ps(high, _mm256_mul_ps(n, _mm256_set1_ps(0x1.010102p-24f)));
}

TAMSEL_AVX2 inline void StoreUnitLanes(__m256i texels, float* const rgba[4], int i) {
  _mm256_storeu_ps(rgba[0] + i, UnitLanes(_mm256_srli_epi32(texels, 16)));
  _mm256_storeu_ps(rgba[1] + i, UnitLanes(_mm256_srli_epi32(texels, 8)));
  _mm256_storeu_ps(rgba[2] + i, UnitLanes(texels));
  _mm256_storeu_ps(rgba[3] + i, UnitLanes(_mm256_srli_epi32(texels, 24)));
}

// PlaneCoords four at a time; returns how many it did.
TAMSEL_AVX2 int PlaneCoordsAvx2(double row, double b, int start, const double* inv_w, int n, float* out) {
  const __m256d r = _mm256_set1_pd(row), slope = _mm256_set1_pd(b);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(start + i), _mm_setr_epi32(0, 1, 2, 3)));
    __m256d value = _mm256_add_pd(r, _mm256_mul_pd(slope, x));
    if (inv_w != nullptr) value = _mm256_mul_pd(value, _mm256_loadu_pd(inv_w + i));
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(value));
  }
  return i;
}

// The rows of positions fy, in texels from the first row (bilinear: the second row and the weight too).
template <bool kLinear, bool kWrapV>
TAMSEL_AVX2 inline void RowLanes(__m256i fy, int height, __m256i pitch, __m256i* ra, __m256i* rb, __m256i* wy) {
  const __m256i y0 = kLinear ? _mm256_srai_epi32(fy, 8) : fy;
  *ra = _mm256_mullo_epi32(AddressLanes<kWrapV>(y0, height), pitch);
  if constexpr (kLinear) {
    *rb = _mm256_mullo_epi32(AddressLanes<kWrapV>(_mm256_add_epi32(y0, _mm256_set1_epi32(1)), height), pitch);
    *wy = _mm256_and_si256(fy, _mm256_set1_epi32(255));
  }
}

// Returns how many samples it did from the start; a group it leaves ends the run.
template <bool kLinear, bool kWrapU, bool kWrapV>
TAMSEL_AVX2 int SampleBatch32Avx2(const PixelStore& tex, const float* u, const float* v, int count,
                                  std::uint32_t fill, float* const rgba[4]) {
  if (count < 8 || tex.pitch % 4 != 0 || static_cast<std::int64_t>(tex.pitch / 4) * tex.height > 0x7FFFFFFF) {
    return 0;
  }
  const auto* base = reinterpret_cast<const std::uint32_t*>(tex.Row(0));
  const int texel_count = tex.pitch > 0 ? tex.pitch / 4 * tex.height : 0;
  const bool pow2_w = tex.width > 0 && (tex.width & (tex.width - 1)) == 0;
  const bool pow2_h = tex.height > 0 && (tex.height & (tex.height - 1)) == 0;
  const __m256i pitch = _mm256_set1_epi32(tex.pitch / 4), fill8 = _mm256_set1_epi32(static_cast<int>(fill));
  const __m256i one = _mm256_set1_epi32(1), weight = _mm256_set1_epi32(255);
  // The texture rows (first and second, in texels from the first row) and their weight; a batch
  // on one row (an axis-aligned draw) finds them once.
  __m256i ra{}, rb{}, wy{};
  bool one_row = true;
  int k = 1;
  for (const __m256 first = _mm256_set1_ps(v[0]); one_row && k + 8 <= count; k += 8) {
    one_row = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(v + k), first, _CMP_EQ_OQ)) == 0xFF;
  }
  for (; one_row && k < count; ++k) one_row = v[k] == v[0];
  if (one_row) {
    float same[8];
    std::fill_n(same, 8, v[0]);
    __m256i fy;
    if (!AnyPositionLanes<kLinear>(same, tex.height, pow2_h, &fy)) return 0;
    RowLanes<kLinear, kWrapV>(fy, tex.height, pitch, &ra, &rb, &wy);
  }
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i fx, fy;
    if (!AnyPositionLanes<kLinear>(u + i, tex.width, pow2_w, &fx)) break;
    if (!one_row) {
      if (!AnyPositionLanes<kLinear>(v + i, tex.height, pow2_h, &fy)) break;
      RowLanes<kLinear, kWrapV>(fy, tex.height, pitch, &ra, &rb, &wy);
    }
    const __m256i x0 = kLinear ? _mm256_srai_epi32(fx, 8) : fx;
    const __m256i xa = AddressLanes<kWrapU>(x0, tex.width);
    __m256i texels = FetchLanes(base, _mm256_add_epi32(ra, xa), fill8, texel_count);
    if constexpr (kLinear) {
      const __m256i wx = _mm256_and_si256(fx, weight);
      if (!_mm256_testz_si256(_mm256_or_si256(wx, wy), _mm256_or_si256(wx, wy))) {
        // Texels of weight 0 in every lane (the second row where all wy are 0, the second
        // column where all wx are), are not fetched: any texel there adds nothing.
        const bool second_row = !_mm256_testz_si256(wy, wy), second_column = !_mm256_testz_si256(wx, wx);
        const __m256i xb = AddressLanes<kWrapU>(_mm256_add_epi32(x0, one), tex.width);
        const __m256i t10 = second_column ? FetchLanes(base, _mm256_add_epi32(ra, xb), fill8, texel_count) : texels;
        const __m256i t01 = second_row ? FetchLanes(base, _mm256_add_epi32(rb, xa), fill8, texel_count) : texels;
        const __m256i t11 =
            second_row && second_column ? FetchLanes(base, _mm256_add_epi32(rb, xb), fill8, texel_count) : t01;
        // Each channel's value goes to its row as it is, without packing it into a texel first.
        static constexpr int kShift[4] = {16, 8, 0, 24};
        for (int c = 0; c < 4; ++c) {
          _mm256_storeu_ps(rgba[c] + i, UnitLanes(BilinearValue(texels, t10, t01, t11, wx, wy, kShift[c])));
        }
        continue;
      }
    }
    StoreUnitLanes(texels, rgba, i);
  }
  return i;
}

TAMSEL_AVX2 inline __m256i AddressAnyLanes(__m256i i, int size, bool wrap) {
  return wrap ? AddressLanes<true>(i, size) : AddressLanes<false>(i, size);
}

// ChannelOf, four at a time.
TAMSEL_AVX2 inline __m128i ChannelLanes(__m256d v) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d whole = _mm256_floor_pd(v);
  const __m256d up = _mm256_and_pd(_mm256_cmp_pd(_mm256_sub_pd(v, whole), half, _CMP_GE_OQ), _mm256_set1_pd(1.0));
  __m256d r = _mm256_min_pd(_mm256_add_pd(whole, up), _mm256_set1_pd(255.0));
  r = _mm256_and_pd(r, _mm256_cmp_pd(v, half, _CMP_GE_OQ));
  return _mm256_cvttpd_epi32(r);
}

// The slanted span eight pixels a step: the positions in double as the per-pixel loops have
// them, the texels and bilinear sums of SampleLinear32 / SamplePoint32, the colour of
// ChannelOf, then the span loops' modulation and blend. A group whose positions are out of
// range ends the run. A last group of fewer than eight works on a copy of its pixels.
template <bool kLinear, bool kGradient>
TAMSEL_AVX2 int SlantedSpanAvx2(const StageState& stage, const SlantedRow& row, int x0, std::uint32_t* dst, int count,
                                const FastParams& p) {
  const PixelStore& tex = *stage.texture;
  if (tex.pitch % 4 != 0 || static_cast<std::int64_t>(tex.pitch / 4) * tex.height > 0x7FFFFFFF) return 0;
  const bool wrap_u = stage.address_u == D3DTADDRESS_WRAP, wrap_v = stage.address_v == D3DTADDRESS_WRAP;
  const auto* base = reinterpret_cast<const std::uint32_t*>(tex.Row(0));
  const __m256i pitch = _mm256_set1_epi32(tex.pitch / 4);
  const int texel_count = tex.pitch > 0 ? tex.pitch / 4 * tex.height : 0;
  const __m256i fill = _mm256_set1_epi32(p.texture_alpha ? 0 : static_cast<int>(0xFF000000u));
  Avx2Constants k = MakeAvx2Constants(p);
  if constexpr (kGradient) k.modulate = false;
  const __m256d ru = _mm256_set1_pd(row.row_u), su = _mm256_set1_pd(row.step_u);
  const __m256d rv = _mm256_set1_pd(row.row_v), sv = _mm256_set1_pd(row.step_v);
  const __m256d half = _mm256_set1_pd(0.5), steps = _mm256_set1_pd(256.0);
  const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
  std::uint32_t part[8] = {};
  int i = 0;
  for (; i < count; i += 8) {
    const int n = std::min(8, count - i);
    std::uint32_t* out = dst + i;
    if (n < 8) {
      std::copy_n(dst + i, n, part);
      out = part;
    }
    const __m256d xlo = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x0 + i), lane));
    const __m256d xhi = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x0 + i + 4), lane));
    __m256d ulo = _mm256_add_pd(ru, _mm256_mul_pd(su, xlo)), uhi = _mm256_add_pd(ru, _mm256_mul_pd(su, xhi));
    __m256d vlo = _mm256_add_pd(rv, _mm256_mul_pd(sv, xlo)), vhi = _mm256_add_pd(rv, _mm256_mul_pd(sv, xhi));
    if constexpr (kLinear) {
      ulo = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(ulo, half), steps), half);
      uhi = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(uhi, half), steps), half);
      vlo = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(vlo, half), steps), half);
      vhi = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(vhi, half), steps), half);
    }
    __m256i fx, fy;
    if (!FloorLanes(ulo, uhi, &fx) || !FloorLanes(vlo, vhi, &fy)) break;
    __m256i texels;
    if constexpr (kLinear) {
      const __m256i one = _mm256_set1_epi32(1), weight = _mm256_set1_epi32(255);
      const __m256i cx = _mm256_srai_epi32(fx, 8), cy = _mm256_srai_epi32(fy, 8);
      const __m256i xa = AddressAnyLanes(cx, tex.width, wrap_u);
      const __m256i xb = AddressAnyLanes(_mm256_add_epi32(cx, one), tex.width, wrap_u);
      const __m256i ra = _mm256_mullo_epi32(AddressAnyLanes(cy, tex.height, wrap_v), pitch);
      const __m256i rb = _mm256_mullo_epi32(AddressAnyLanes(_mm256_add_epi32(cy, one), tex.height, wrap_v), pitch);
      const __m256i t00 = FetchLanes(base, _mm256_add_epi32(ra, xa), fill, texel_count);
      const __m256i t10 = FetchLanes(base, _mm256_add_epi32(ra, xb), fill, texel_count);
      const __m256i t01 = FetchLanes(base, _mm256_add_epi32(rb, xa), fill, texel_count);
      const __m256i t11 = FetchLanes(base, _mm256_add_epi32(rb, xb), fill, texel_count);
      const __m256i wx = _mm256_and_si256(fx, weight), wy = _mm256_and_si256(fy, weight);
      texels = _mm256_setzero_si256();
      for (int shift = 0; shift < 32; shift += 8) {
        texels = _mm256_or_si256(texels, BilinearChannel(t00, t10, t01, t11, wx, wy, shift));
      }
    } else {
      const __m256i ya = _mm256_mullo_epi32(AddressAnyLanes(fy, tex.height, wrap_v), pitch);
      texels = FetchLanes(base, _mm256_add_epi32(ya, AddressAnyLanes(fx, tex.width, wrap_u)), fill, texel_count);
    }
    if constexpr (kGradient) {
      // Channels the colour leaves alone are modulated by 255, which changes nothing.
      static constexpr int kShift[4] = {16, 8, 0, 24};
      __m256i colour = _mm256_set1_epi32(-1);
      for (int c = row.first_c; c < row.last_c; ++c) {
        const __m256d rc = _mm256_set1_pd(row.row_c[c]), sc = _mm256_set1_pd(row.step_c[c]);
        const __m256i value = _mm256_set_m128i(ChannelLanes(_mm256_add_pd(rc, _mm256_mul_pd(sc, xhi))),
                                               ChannelLanes(_mm256_add_pd(rc, _mm256_mul_pd(sc, xlo))));
        const __m128i shift = _mm_cvtsi32_si128(kShift[c]);
        colour = _mm256_or_si256(_mm256_andnot_si256(_mm256_sll_epi32(_mm256_set1_epi32(255), shift), colour),
                                 _mm256_sll_epi32(value, shift));
      }
      const __m256i r0 = Div255Avx2(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(texels)),
                                                       _mm256_cvtepu8_epi16(_mm256_castsi256_si128(colour))));
      const __m256i r1 = Div255Avx2(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(texels, 1)),
                                                       _mm256_cvtepu8_epi16(_mm256_extracti128_si256(colour, 1))));
      Store8Avx2(r0, r1, out, k);
    } else {
      Store8Avx2(texels, out, k);
    }
    if (n < 8) std::copy_n(part, n, dst + i);
  }
  return std::min(i, count);
}
#endif

template <bool kLinear>
void SampleBatch32(const StageState& s, const float* u, const float* v, int count, std::uint32_t fill,
                   float* const rgba[4]) {
  const bool wrap_u = s.address_u == D3DTADDRESS_WRAP, wrap_v = s.address_v == D3DTADDRESS_WRAP;
  auto run = [&](auto wrap_u_tag, auto wrap_v_tag) {
    constexpr bool kU = decltype(wrap_u_tag)::value, kV = decltype(wrap_v_tag)::value;
#if defined(__x86_64__)
    if (UseAvx2()) {
      const int done = SampleBatch32Avx2<kLinear, kU, kV>(*s.texture, u, v, count, fill, rgba);
      if (done == count) return;
      float* const rest[4] = {rgba[0] + done, rgba[1] + done, rgba[2] + done, rgba[3] + done};
      if constexpr (kLinear) {
        SampleLinearBatch32<kU, kV>(*s.texture, u + done, v + done, count - done, fill, rest);
      } else {
        SamplePointBatch32<kU, kV>(*s.texture, u + done, v + done, count - done, fill, rest);
      }
      return;
    }
#endif
    if constexpr (kLinear) {
      SampleLinearBatch32<kU, kV>(*s.texture, u, v, count, fill, rgba);
    } else {
      SamplePointBatch32<kU, kV>(*s.texture, u, v, count, fill, rgba);
    }
  };
  if (wrap_u) {
    if (wrap_v) {
      run(std::true_type{}, std::true_type{});
    } else {
      run(std::true_type{}, std::false_type{});
    }
  } else if (wrap_v) {
    run(std::false_type{}, std::true_type{});
  } else {
    run(std::false_type{}, std::false_type{});
  }
}

int SlantedSpanWide(const StageState& stage, const SlantedRow& row, int x0, std::uint32_t* dst, int count,
                    const FastParams& p) {
#if defined(__x86_64__)
  if (UseAvx2()) {
    if (p.linear) {
      return p.gradient ? SlantedSpanAvx2<true, true>(stage, row, x0, dst, count, p)
                        : SlantedSpanAvx2<true, false>(stage, row, x0, dst, count, p);
    }
    return p.gradient ? SlantedSpanAvx2<false, true>(stage, row, x0, dst, count, p)
                      : SlantedSpanAvx2<false, false>(stage, row, x0, dst, count, p);
  }
#else
  (void)stage, (void)row, (void)x0, (void)dst, (void)count, (void)p;
#endif
  return 0;
}

void ShaderSampleBatch(void* context, int stage, const float* u, const float* v, int count, float* const rgba[4]) {
  const StageState& s = static_cast<const RasterState*>(context)->stages[stage];
  if (s.texture == nullptr) {
    for (int c = 0; c < 4; ++c) std::fill_n(rgba[c], count, 1.0f);
    return;
  }
  const PixelStore& tex = *s.texture;
  const double w = tex.width, h = tex.height;
  const bool wide = tex.format == D3DFMT_A8R8G8B8 || tex.format == D3DFMT_X8R8G8B8;
  const std::uint32_t fill = tex.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  const bool linear = s.filter == D3DTEXF_LINEAR;
  if (wide && count > 0) {
    if (linear) {
      SampleBatch32<true>(s, u, v, count, fill, rgba);
    } else {
      SampleBatch32<false>(s, u, v, count, fill, rgba);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const double tu = static_cast<double>(u[i]) * w, tv = static_cast<double>(v[i]) * h;
    StoreUnitTexel(SampleTexelSpace(s, tu, tv), rgba, i);
  }
}

// (row + b * x) * inv_w[i] at x = start + i, in float; inv_w null for an affine draw, whose
// factor 1 changes nothing.
void PlaneCoords(double row, double b, int start, const double* inv_w, int n, float* out) {
  // Constant along the row (b is 0, so b * x is 0 and row + 0 is row unless row is 0 itself).
  if (b == 0.0 && inv_w == nullptr && row != 0.0) {
    std::fill_n(out, n, static_cast<float>(row));
    return;
  }
  int i = 0;
#if defined(__x86_64__)
  if (UseAvx2()) i = PlaneCoordsAvx2(row, b, start, inv_w, n, out);
#endif
  for (; i < n; ++i) {
    const double value = row + b * static_cast<double>(start + i);
    out[i] = static_cast<float>(inv_w != nullptr ? value * inv_w[i] : value);
  }
}

void ShaderSpan(const RasterState& st, const Triangle& t, int py, int x0, int x1) {
  thread_local PixelBatch batch;
  const ShaderProgram& program = *st.pixel_shader;
  PreparePixelBatch(program, st.ps_constants, &batch);
  batch.sample = ShaderSampleBatch;
  batch.context = const_cast<RasterState*>(&st);
#if defined(__x86_64__)
  batch.wide = UseAvx2();
#endif
  const int coord_mask = PixelShaderCoordMask(program);
  const bool diffuse = PixelShaderReadsDiffuse(program);
  PixelStore& target = *st.target;
  const bool wide = target.format == D3DFMT_A8R8G8B8 || target.format == D3DFMT_X8R8G8B8;
  // Blends with a shorter exact form on 32-bit targets; the rest through BlendGeneral.
  enum class Write { kCopy, kOver, kAdd, kGeneral } write = Write::kGeneral;
  if (wide) {
    if (!st.blend || (st.src_blend == D3DBLEND_ONE && st.dst_blend == D3DBLEND_ZERO)) {
      write = Write::kCopy;
    } else if (st.src_blend == D3DBLEND_SRCALPHA && st.dst_blend == D3DBLEND_INVSRCALPHA) {
      write = Write::kOver;
    } else if (st.src_blend == D3DBLEND_ONE && st.dst_blend == D3DBLEND_ONE) {
      write = Write::kAdd;
    }
  }
  const bool target_alpha = target.format == D3DFMT_A8R8G8B8;
  const double y = py;
  std::uint8_t* row = target.Row(py);
  // A coordinate whose plane an earlier stage has too (taps offset along the other axis) is
  // copied from that stage's row rather than worked out again: -1 where none has.
  int same_as[kMaxStages][2];
  for (int s = 0; s < kMaxStages; ++s) {
    for (int k = 0; k < 2; ++k) {
      same_as[s][k] = -1;
      if (!(coord_mask & (1 << s)) || s >= st.coord_sets) continue;
      for (int e = 0; e < s && same_as[s][k] < 0; ++e) {
        if ((coord_mask & (1 << e)) && e < st.coord_sets && SamePlane(t.tex[e][k], t.tex[s][k])) same_as[s][k] = e;
      }
    }
  }
  double inv_w[kPixelBatch];
  std::uint32_t colours[kPixelBatch];
  for (int start = x0; start <= x1; start += kPixelBatch) {
    const int n = std::min(kPixelBatch, x1 - start + 1);
    if (!t.affine) {
      for (int i = 0; i < n; ++i) inv_w[i] = 1.0 / (t.w.Row(y) + t.w.b * (start + i));
    }
    for (int s = 0; s < kMaxStages; ++s) {
      if (!(coord_mask & (1 << s))) continue;
      float* u = batch.Coords(s, 0);
      float* v = batch.Coords(s, 1);
      if (s >= st.coord_sets) {
        std::fill_n(u, n, 0.0f);
        std::fill_n(v, n, 0.0f);
        continue;
      }
      for (int k = 0; k < 2; ++k) {
        float* out = k == 0 ? u : v;
        if (same_as[s][k] >= 0) {
          std::copy_n(batch.Coords(same_as[s][k], k), n, out);
          continue;
        }
        const Plane& plane = t.tex[s][k];
        PlaneCoords(plane.Row(y), plane.b, start, t.affine ? nullptr : inv_w, n, out);
      }
    }
    if (diffuse) {
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
          std::uint32_t d = t.flat.c[c];
          if (!t.flat_color) {
            double value = t.color[c].Row(y) + t.color[c].b * (start + i);
            if (!t.affine) value *= inv_w[i];
            d = static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
          }
          batch.Diffuse(c)[i] = static_cast<float>(d) / 255.0f;
        }
      }
    }
    RunPixelShaderBatch(program, n, &batch, colours);
    std::uint8_t* p = row + static_cast<std::ptrdiff_t>(start) * target.bytes_per_texel;
    auto* dst = reinterpret_cast<std::uint32_t*>(p);
    switch (write) {
      case Write::kCopy:
        for (int i = 0; i < n; ++i) dst[i] = target_alpha ? colours[i] : colours[i] & 0x00FFFFFFu;
        break;
      case Write::kOver:
        for (int i = 0; i < n; ++i) {
          const std::uint32_t d = target_alpha ? dst[i] : dst[i] | 0xFF000000u;
          dst[i] = BlendOver(colours[i], d, target_alpha);
        }
        break;
      case Write::kAdd: {
        int i = 0;
#if defined(__SSE2__)
        // Each channel min(255, source + destination): the saturating byte add, four pixels a step.
        const __m128i alpha = _mm_set1_epi32(target_alpha ? 0 : static_cast<int>(0xFF000000u));
        const __m128i keep = _mm_set1_epi32(target_alpha ? -1 : 0x00FFFFFF);
        for (; i + 4 <= n; i += 4) {
          const __m128i d = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), alpha);
          const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_adds_epu8(c, d), keep));
        }
#endif
        for (; i < n; ++i) {
          const std::uint32_t d = target_alpha ? dst[i] : dst[i] | 0xFF000000u;
          std::uint32_t sum = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            sum |= std::min<std::uint32_t>(255, ((colours[i] >> shift) & 255) + ((d >> shift) & 255)) << shift;
          }
          dst[i] = target_alpha ? sum : sum & 0x00FFFFFFu;
        }
        break;
      }
      case Write::kGeneral:
        for (int i = 0; i < n; ++i) WritePixel(st, p + i * target.bytes_per_texel, colours[i]);
        break;
    }
  }
}

bool IsTextureArg(DWORD a) { return (a & 0xF) == D3DTA_TEXTURE; }
bool IsDiffuseArg(DWORD a) { return (a & 0xF) == D3DTA_DIFFUSE || (a & 0xF) == D3DTA_CURRENT; }

// Whether the draw fits the specialised loops, and with which parameters.
bool FastParamsFor(const RasterState& st, const Triangle& t, FastParams* p) {
  if (!g_fast_paths.load(std::memory_order_relaxed)) return false;
  if (st.pixel_shader || (!t.flat_color && !t.affine)) return false;
  D3DFORMAT tf = st.target->format;
  if (tf != D3DFMT_X8R8G8B8 && tf != D3DFMT_A8R8G8B8) return false;
  FastBlend blend = FastBlend::kNone;
  if (st.blend) {
    if (st.src_blend == D3DBLEND_SRCALPHA && st.dst_blend == D3DBLEND_INVSRCALPHA) {
      blend = FastBlend::kOver;
    } else if (st.src_blend == D3DBLEND_SRCCOLOR && st.dst_blend == D3DBLEND_ONE) {
      blend = FastBlend::kAdd;
    } else if (st.src_blend == D3DBLEND_SRCALPHA && st.dst_blend == D3DBLEND_ZERO) {
      blend = FastBlend::kScale;
    } else {
      return false;
    }
  }
  const StageState& s0 = st.stages[0];
  const bool untextured = s0.texture == nullptr;
  if (!untextured && st.coord_sets < 1) return false;
  if (!untextured && s0.texture->format != D3DFMT_A8R8G8B8 && s0.texture->format != D3DFMT_X8R8G8B8) return false;
  if (st.stages[1].color_op != D3DTOP_DISABLE) return false;
  if (s0.filter != D3DTEXF_POINT && s0.filter != D3DTEXF_LINEAR) return false;
  bool color_select = s0.color_op == D3DTOP_SELECTARG1 && IsTextureArg(s0.color_arg1);
  bool color_mod = s0.color_op == D3DTOP_MODULATE &&
                   ((IsTextureArg(s0.color_arg1) && IsDiffuseArg(s0.color_arg2)) ||
                    (IsTextureArg(s0.color_arg2) && IsDiffuseArg(s0.color_arg1)));
  bool alpha_select = s0.alpha_op == D3DTOP_SELECTARG1 && IsTextureArg(s0.alpha_arg1);
  bool alpha_mod = s0.alpha_op == D3DTOP_MODULATE &&
                   ((IsTextureArg(s0.alpha_arg1) && IsDiffuseArg(s0.alpha_arg2)) ||
                    (IsTextureArg(s0.alpha_arg2) && IsDiffuseArg(s0.alpha_arg1)));
  if (!(color_select || color_mod) || !(alpha_select || alpha_mod)) return false;
  p->gradient = !t.flat_color;
  p->select_color = color_select;
  p->select_alpha = alpha_select;
  p->diffuse = p->gradient ? Rgba{{255, 255, 255, 255}} : t.flat;
  if (color_select) p->diffuse.c[0] = p->diffuse.c[1] = p->diffuse.c[2] = 255;
  if (alpha_select) p->diffuse.c[3] = 255;
  bool white = p->diffuse.c[0] == 255 && p->diffuse.c[1] == 255 && p->diffuse.c[2] == 255 && p->diffuse.c[3] == 255;
  p->combine = white && !p->gradient ? Combine::kSelect : Combine::kModulate;
  p->blend = blend;
  p->target_alpha = tf == D3DFMT_A8R8G8B8;
  p->texture_alpha = untextured || s0.texture->format == D3DFMT_A8R8G8B8;
  p->linear = s0.filter == D3DTEXF_LINEAR;
  p->untextured = untextured;
  p->perspective = !t.affine;
  return true;
}

// A set-up triangle with the loop that draws it and, for scaled axis-aligned draws, the
// texel columns of its pixel columns.
struct PreparedTriangle {
  Triangle t;
  FastParams fp;
  bool fast = false;
  bool has_table = false;
  ColumnTable table;
  // The table drawn with: its own, or one of an earlier triangle of the batch that fits (the
  // layers of a frame and the two halves of a quad mostly share theirs).
  const ColumnTable* use_table = nullptr;
  // Whether the next triangle is drawn exactly as this one would draw its pixels (the two
  // halves of a quad, mostly): their spans of a row may then be drawn as one.
  bool joins_next = false;
};

// Whether the general loops (ShadePixel, ShaderSpan) give every pixel of q from p's planes: they
// read nothing else of a triangle.
bool SameShading(const Triangle& p, const Triangle& q) {
  if (p.affine != q.affine || p.flat_color != q.flat_color) return false;
  if (!p.affine && !SamePlane(p.w, q.w)) return false;
  for (int c = 0; c < 4; ++c) {
    if (p.flat_color ? p.flat.c[c] != q.flat.c[c] : !SamePlane(p.color[c], q.color[c])) return false;
  }
  for (int s = 0; s < kMaxStages; ++s) {
    if (!SamePlane(p.tex[s][0], q.tex[s][0]) || !SamePlane(p.tex[s][1], q.tex[s][1])) return false;
  }
  return true;
}

// Whether a span of q's pixels drawn with p's set-up (and the other way round) gives q's pixels.
bool SameSetUp(const PreparedTriangle& p, const PreparedTriangle& q) {
  if (!p.fast && !q.fast) return SameShading(p.t, q.t);
  if (!p.fast || !q.fast || p.fp.gradient || q.fp.gradient || p.fp.perspective || q.fp.perspective) return false;
  if (p.use_table != q.use_table || !p.t.flat_color || !q.t.flat_color) return false;
  for (int c = 0; c < 4; ++c) {
    if (p.t.flat.c[c] != q.t.flat.c[c]) return false;
  }
  if (p.fp.untextured) return true;
  for (int k = 0; k < 2; ++k) {
    const Plane &a = p.t.tex[0][k], &b = q.t.tex[0][k];
    if (a.a != b.a || a.b != b.b || a.c != b.c) return false;
  }
  return true;
}

std::atomic<bool> g_fuse_taps{true};

// Source index of a point sample from a coordinate plane that changes along one axis only:
// the float coordinate ShaderSpan hands the sampler and the texel SamplePoint32 takes.
int PointIndex(const Plane& plane, double at_row, double at, int size, DWORD address) {
  const auto coordinate = static_cast<float>(plane.Row(at_row) + plane.b * at);
  return AddressIndex(static_cast<int>(FloorToInt(static_cast<double>(coordinate) * size)), size, address);
}

// Whether the triangles draw every pixel of the clip rectangle exactly once.
bool CoversClip(const RasterState& st, const PreparedTriangle* items, std::size_t count) {
  const int width = st.clip.right - st.clip.left;
  for (int py = st.clip.top; py < st.clip.bottom; ++py) {
    int covered = 0, low = st.clip.right, high = st.clip.left - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const Triangle& t = items[i].t;
      if (py < t.min_y || py > t.max_y) continue;
      int x0, x1;
      RowSpan(t, py, &x0, &x1);
      if (x0 > x1) continue;
      covered += x1 - x0 + 1;
      low = std::min(low, x0);
      high = std::max(high, x1);
    }
    // Spans inside the clip adding up to its width from its first to its last column cannot
    // overlap.
    if (covered != width || low != st.clip.left || high != st.clip.right - 1) return false;
  }
  return true;
}

// Works out whether a prepared draw is a tap draw, and its tables.
void AnalyseTaps(const RasterState& st, const PreparedTriangle* items, std::size_t count, TapDraw* out) {
  out->valid = false;
  if (!g_fuse_taps.load(std::memory_order_relaxed) || !g_fast_paths.load(std::memory_order_relaxed)) return;
  TapSumShape shape;
  if (count == 0 || st.pixel_shader == nullptr || !PixelShaderTapSum(*st.pixel_shader, &shape)) return;
  const D3DFORMAT tf = st.target->format;
  if (tf != D3DFMT_A8R8G8B8 && tf != D3DFMT_X8R8G8B8) return;
  if (!st.blend || (st.src_blend == D3DBLEND_ONE && st.dst_blend == D3DBLEND_ZERO)) {
    out->add = false;
  } else if (st.src_blend == D3DBLEND_ONE && st.dst_blend == D3DBLEND_ONE) {
    out->add = true;
  } else {
    return;
  }
  const PixelStore* source = st.stages[shape.stage[0]].texture;
  if (source == nullptr || (source->format != D3DFMT_A8R8G8B8 && source->format != D3DFMT_X8R8G8B8)) return;
  for (int j = 0; j < shape.taps; ++j) {
    const int s = shape.stage[j];
    const StageState& stage = st.stages[s];
    if (stage.texture != source || stage.filter == D3DTEXF_LINEAR || s >= st.coord_sets) return;
    for (std::size_t i = 0; i < count; ++i) {
      // Columns from x alone, rows from y alone.
      const Triangle& t = items[i].t;
      if (!t.affine || t.tex[s][0].c != 0.0 || t.tex[s][1].b != 0.0) return;
    }
    for (int c = 0; c < 4; ++c) {
      const int w = shape.weight[j][c];
      out->weight[j][c] = st.ps_constants != nullptr ? st.ps_constants[w / 4][w % 4] : 0.0f;
    }
  }
  if (!CoversClip(st, items, count)) return;
  const RECT& clip = st.clip;
  const int width = clip.right - clip.left, height = clip.bottom - clip.top;
  // Each tap's columns and rows; the axis where all taps agree carries the lanes. Triangles
  // whose planes differ in their last bits must still give every pixel the same texel, as the
  // pixel may be either's.
  std::vector<int> columns[4], rows[4], other;
  bool same_columns = true, same_rows = true;
  // The table of a plane with the address mode; where an earlier triangle or tap has the same
  // plane and mode (mostly), its table is the same.
  const auto table = [&](int j, std::size_t i, int k, std::vector<int>* out) {
    const int s = shape.stage[j];
    const Plane& plane = items[i].t.tex[s][k];
    const DWORD address = k == 0 ? st.stages[s].address_u : st.stages[s].address_v;
    const int size = k == 0 ? source->width : source->height;
    const auto same = [&](int e, std::size_t f) {
      const int r = shape.stage[e];
      return SamePlane(items[f].t.tex[r][k], plane) &&
             (k == 0 ? st.stages[r].address_u : st.stages[r].address_v) == address;
    };
    if (i > 0 && same(j, 0)) return true;  // the first triangle's table, which is there
    for (int e = 0; e < j && i == 0; ++e) {
      if (same(e, 0)) {
        *out = k == 0 ? columns[e] : rows[e];
        return false;
      }
    }
    out->resize(static_cast<std::size_t>(k == 0 ? width : height));
    for (int n = 0; n < static_cast<int>(out->size()); ++n) {
      // Column planes have c = 0, row planes b = 0: the same at every row or column.
      (*out)[n] = k == 0 ? PointIndex(plane, clip.top, clip.left + n, size, address)
                         : PointIndex(plane, clip.top + n, clip.left, size, address);
    }
    return false;
  };
  for (int j = 0; j < shape.taps; ++j) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!table(j, i, 0, i == 0 ? &columns[j] : &other) && i > 0 && other != columns[j]) return;
      if (!table(j, i, 1, i == 0 ? &rows[j] : &other) && i > 0 && other != rows[j]) return;
    }
    same_columns = same_columns && columns[j] == columns[0];
    same_rows = same_rows && rows[j] == rows[0];
  }
  if (!same_columns && !same_rows) return;
  out->along_x = !same_columns;
  out->lanes = std::move(out->along_x ? rows[0] : columns[0]);
  for (int j = 0; j < 4; ++j) out->lines[j].clear();
  for (int j = 0; j < shape.taps; ++j) out->lines[j] = std::move(out->along_x ? columns[j] : rows[j]);
  out->target = st.target;
  out->clip = clip;
  out->source = source;
  out->fill = source->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  out->taps = shape.taps;
  out->valid = true;
}

}  // namespace

std::uint32_t SampleTexelSpace(const StageState& stage, double tu, double tv) {
  if (stage.texture == nullptr) return 0xFFFFFFFFu;
  if (stage.filter == D3DTEXF_LINEAR) return SampleLinear(*stage.texture, stage.address_u, stage.address_v, tu, tv);
  return SamplePoint(*stage.texture, stage.address_u, stage.address_v, tu, tv);
}

struct PreparedDraw::Triangles {
  std::vector<PreparedTriangle> items;
  std::size_t count = 0;  // items in use; the rest keep their memory for later draws
};

PreparedDraw::PreparedDraw() : triangles_(std::make_unique<Triangles>()) {}
PreparedDraw::~PreparedDraw() = default;

bool PreparedDraw::Prepare(const RasterState& st, const RasterVertex* v, D3DPRIMITIVETYPE type, UINT count,
                           const PreparedDraw* earlier) {
  state_ = st;
  if (st.pixel_shader) {
    shader_ = *st.pixel_shader;
    state_.pixel_shader = &shader_;
  }
  if (st.ps_constants) {
    std::memcpy(constants_, st.ps_constants, sizeof(constants_));
    state_.ps_constants = constants_;
  }
  triangles_->count = 0;
  taps_.valid = false;
  min_y_ = 0;
  max_y_ = -1;
  area_ = 0;
  if (st.target == nullptr || st.clip.left >= st.clip.right || st.clip.top >= st.clip.bottom) return false;
  std::vector<PreparedTriangle>& items = triangles_->items;
  for (UINT i = 0; i < count; ++i) {
    const RasterVertex *a, *b, *c;
    switch (type) {
      case D3DPT_TRIANGLELIST:
        a = &v[3 * i], b = &v[3 * i + 1], c = &v[3 * i + 2];
        break;
      case D3DPT_TRIANGLESTRIP:
        // Every second triangle runs the other way round, so the winding of a strip is even.
        if (i % 2 == 0) {
          a = &v[i], b = &v[i + 1], c = &v[i + 2];
        } else {
          a = &v[i + 1], b = &v[i], c = &v[i + 2];
        }
        break;
      case D3DPT_TRIANGLEFAN:
        a = &v[0], b = &v[i + 1], c = &v[i + 2];
        break;
      default:
        return false;
    }
    if (triangles_->count == items.size()) items.emplace_back();
    PreparedTriangle& p = items[triangles_->count];
    if (!SetUp(state_, a, b, c, &p.t)) continue;
    p.fast = FastParamsFor(state_, p.t, &p.fp);
    // Scaled axis-aligned draws look their texel columns up, worked out once here.
    p.has_table = p.fast && !p.fp.untextured && !p.fp.perspective && !p.fp.gradient && AxisAligned(p.t) &&
                  !(p.t.tex[0][0].b == 1.0 && !p.fp.linear);
    if (triangles_->count == 0) {
      min_y_ = p.t.min_y;
      max_y_ = p.t.max_y;
    } else {
      min_y_ = std::min(min_y_, p.t.min_y);
      max_y_ = std::max(max_y_, p.t.max_y);
    }
    area_ += static_cast<std::int64_t>(p.t.max_x - p.t.min_x + 1) * (p.t.max_y - p.t.min_y + 1);
    ++triangles_->count;
  }
  // Tables are looked up once the triangles stay where they are: the triangle before (in this
  // draw, or the last of the draw before) is the one whose table mostly fits.
  const StageState& stage = state_.stages[0];
  const ColumnTable* before = nullptr;
  if (earlier != nullptr && earlier->triangles_->count > 0) {
    before = earlier->triangles_->items[earlier->triangles_->count - 1].use_table;
  }
  for (std::size_t i = 0; i < triangles_->count; ++i) {
    PreparedTriangle& p = items[i];
    p.use_table = nullptr;
    p.joins_next = false;
    if (!p.has_table) continue;
    if (before != nullptr && TableServes(*before, p.t, stage, p.fp.linear)) {
      p.use_table = before;
    } else {
      BuildColumnTable(p.t, stage, p.fp.linear, &p.table);
      p.use_table = &p.table;
    }
    before = p.use_table;
  }
  for (std::size_t i = 0; i + 1 < triangles_->count; ++i) {
    if (SameSetUp(items[i], items[i + 1])) items[i++].joins_next = true;
  }
  AnalyseTaps(state_, items.data(), triangles_->count, &taps_);
  return triangles_->count > 0;
}

void PreparedDraw::DrawRows(int first, int last) const {
  const auto span = [this](const PreparedTriangle& p, int py, int x0, int x1) {
    if (!(p.fast && FastSpan(state_, p.t, p.fp, p.use_table, py, x0, x1))) GeneralSpan(state_, p.t, py, x0, x1);
  };
  for (std::size_t i = 0; i < triangles_->count; ++i) {
    const PreparedTriangle& p = triangles_->items[i];
    if (p.joins_next) {
      // Rows where the two spans meet are drawn as one; the rest each on its own, in order.
      const PreparedTriangle& q = triangles_->items[++i];
      const int y1 = std::min(last, std::max(p.t.max_y, q.t.max_y));
      for (int py = std::max(first, std::min(p.t.min_y, q.t.min_y)); py <= y1; ++py) {
        int a0 = 0, a1 = -1, b0 = 0, b1 = -1;
        if (py >= p.t.min_y && py <= p.t.max_y) RowSpan(p.t, py, &a0, &a1);
        if (py >= q.t.min_y && py <= q.t.max_y) RowSpan(q.t, py, &b0, &b1);
        if (a0 <= a1 && b0 <= b1 && (a1 + 1 == b0 || b1 + 1 == a0)) {
          span(p, py, std::min(a0, b0), std::max(a1, b1));
          continue;
        }
        if (a0 <= a1) span(p, py, a0, a1);
        if (b0 <= b1) span(q, py, b0, b1);
      }
      continue;
    }
    const int y1 = std::min(last, p.t.max_y);
    for (int py = std::max(first, p.t.min_y); py <= y1; ++py) {
      int x0, x1;
      RowSpan(p.t, py, &x0, &x1);
      if (x0 > x1) continue;
      span(p, py, x0, x1);
    }
  }
}

void FillRows(PixelStore* target, const RECT& r, std::uint32_t argb, int first, int last) {
  first = std::max<int>(first, r.top);
  last = std::min<int>(last, r.bottom - 1);
  if (target == nullptr || r.left >= r.right || first > last) return;
  std::uint8_t pixel[4] = {};
  WriteTexel(target->format, pixel, argb);
  const int bpp = target->bytes_per_texel;
  // One row is written texel by texel and the others copied from it: a clear is mostly whole
  // rows, and a row copy is one bulk move (and one range check under the sanitizers).
  std::uint8_t* row0 = target->Row(first) + r.left * bpp;
  if (bpp == 4) {
    std::uint32_t v;
    std::memcpy(&v, pixel, 4);
    std::fill_n(reinterpret_cast<std::uint32_t*>(row0), r.right - r.left, v);
  } else {
    std::uint8_t* p = row0;
    for (int x = r.left; x < r.right; ++x, p += bpp) std::memcpy(p, pixel, bpp);
  }
  const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * bpp;
  for (int y = first + 1; y <= last; ++y) std::memcpy(target->Row(y) + r.left * bpp, row0, bytes);
}

void SetFastPathsEnabled(bool enabled) { g_fast_paths = enabled; }

void SetTapSumsFused(bool fused) { g_fuse_taps = fused; }

bool TapSumsFused() { return g_fuse_taps.load(std::memory_order_relaxed) && g_fast_paths.load(std::memory_order_relaxed); }

bool WideVectorsInUse() {
#if defined(__x86_64__)
  return UseAvx2();
#else
  return false;
#endif
}

void SetWideVectorsAllowed(bool allowed) {
#if defined(__x86_64__)
  g_avx2_allowed = allowed;
#else
  (void)allowed;
#endif
}

}  // namespace platform::d3d8
