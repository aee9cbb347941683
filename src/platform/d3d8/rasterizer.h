// The software rasterizer of the Direct3D 8 stand-in.
//
// Rules (the pixels the SDK's drawing expects depend on them):
// - Screen vertices are in pixels of the target; pixel (i, j) has its centre at (i, j).
// - Coverage by edge functions in fixed point with 8 fractional bits; a centre on an edge is
//   drawn for top and left edges only, so triangles sharing an edge never draw a pixel twice.
// - Colour and texture coordinates are interpolated perspective-correctly (linear when every
//   vertex has the same rhw), evaluated at the pixel centre.
// - Point sampling takes texel floor(u * W); bilinear weighs the four texels around
//   u * W - 0.5 with 8-bit weights. Clamp limits, wrap repeats the texel index.
// - Channels are 8-bit integers between operations: each stage result and the blend are
//   rounded to nearest (x * y / 255), so the specialised span loops give exactly the result
//   of the general per-pixel path.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/resources.h"
#include "platform/d3d8/shader.h"

namespace platform::d3d8 {

constexpr int kMaxStages = 8;

struct RasterVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  float color[4] = {255, 255, 255, 255};  // r, g, b, a in 0..255
  float tex[kMaxStages][2] = {};
};

struct StageState {
  const PixelStore* texture = nullptr;
  DWORD color_op = D3DTOP_DISABLE;
  DWORD color_arg1 = D3DTA_TEXTURE;
  DWORD color_arg2 = D3DTA_CURRENT;
  DWORD alpha_op = D3DTOP_DISABLE;
  DWORD alpha_arg1 = D3DTA_TEXTURE;
  DWORD alpha_arg2 = D3DTA_CURRENT;
  DWORD address_u = D3DTADDRESS_WRAP;
  DWORD address_v = D3DTADDRESS_WRAP;
  DWORD filter = D3DTEXF_POINT;
};

struct RasterState {
  PixelStore* target = nullptr;
  RECT clip{};  // viewport within the target, right and bottom exclusive
  bool blend = false;
  DWORD src_blend = D3DBLEND_ONE;
  DWORD dst_blend = D3DBLEND_ZERO;
  DWORD cull = D3DCULL_CCW;
  StageState stages[kMaxStages];
  int coord_sets = 0;  // texture-coordinate sets the vertices carry
  const ShaderProgram* pixel_shader = nullptr;
  const float (*ps_constants)[4] = nullptr;
};

// A draw whose every pixel of its viewport is a weighted sum of point-sampled taps of one
// 32-bit texture (PixelShaderTapSum), each tap's texel column a function of the pixel's column
// and its texel row one of the pixel's row, and which replaces the target's pixels or adds to
// them (ONE/ZERO or ONE/ONE). Along one axis, the lane axis, every tap reads the same source
// index; along the other, the tap axis, each tap reads its own source line. A run of such draws
// may be drawn in one pass (TapSumRun) with the pixels of drawing them one by one.
struct TapDraw {
  bool valid = false;
  PixelStore* target = nullptr;
  RECT clip{};
  const PixelStore* source = nullptr;
  std::uint32_t fill = 0;  // alpha forced on (X8R8G8B8 sources)
  bool add = false;        // ONE/ONE onto the target, else replacing it
  bool along_x = false;    // taps move along x (lanes are rows), else along y (lanes are columns)
  int taps = 0;
  float weight[4][4] = {};  // per tap (in the order summed), per channel r, g, b, a
  // Per lane from the clip's first one: the source index on the lane axis.
  std::vector<int> lanes;
  // Per position on the tap axis from the clip's first one: each tap's source line.
  std::vector<int> lines[4];
};

// A draw call set up for drawing later, in row bands on any threads: its triangles with their
// span loops and column tables, and copies of the device state it reads (the pixel shader and
// its constants). Drawing its rows in any order and in any pieces gives the pixels of drawing
// the whole call at once, so the bands of a frame may share the call out.
class PreparedDraw {
 public:
  PreparedDraw();
  ~PreparedDraw();
  PreparedDraw(const PreparedDraw&) = delete;
  PreparedDraw& operator=(const PreparedDraw&) = delete;

  // Sets a triangle list or strip (fans also) of transformed vertices up; false when no pixel
  // of the target is reached. A prepared draw is reused: its memory stays for the next one.
  // `earlier`, when given, is the draw before in the same batch, kept as it is until this one
  // is drawn: tables of its that fit are shared rather than worked out again.
  bool Prepare(const RasterState& state, const RasterVertex* vertices, D3DPRIMITIVETYPE type, UINT count,
               const PreparedDraw* earlier = nullptr);
  // Draws the rows first..last (inclusive) of every triangle, in the call's order.
  void DrawRows(int first, int last) const;

  int min_y() const { return min_y_; }
  int max_y() const { return max_y_; }
  // Pixels of the triangles' bounds: what the call costs, roughly.
  std::int64_t area() const { return area_; }
  // The draw as a tap draw; not valid when it is not one.
  const TapDraw& taps() const { return taps_; }

 private:
  struct Triangles;
  RasterState state_;
  ShaderProgram shader_;
  float constants_[8][4] = {};
  std::unique_ptr<Triangles> triangles_;
  int min_y_ = 0, max_y_ = -1;
  std::int64_t area_ = 0;
  TapDraw taps_;
};

// Fills a rectangle of the target (already clipped) with a colour, rows first..last only.
void FillRows(PixelStore* target, const RECT& rect, std::uint32_t argb, int first, int last);

// Samples a stage at texel-space coordinates (u * W, v * H), as 0xAARRGGBB.
std::uint32_t SampleTexelSpace(const StageState& stage, double tu, double tv);

// Switches for tests and benchmarks (the thread count: raster_threads.h).
void SetFastPathsEnabled(bool enabled);
// Whether loops may use AVX2 where the processor has it (else SSE2 only).
void SetWideVectorsAllowed(bool allowed);
// Whether loops use AVX2 now (the processor has it and it is allowed).
bool WideVectorsInUse();
// Whether runs of tap draws are drawn in one pass (TapSumRun); on by default. With the fast
// paths off they never are.
void SetTapSumsFused(bool fused);
bool TapSumsFused();

}  // namespace platform::d3d8
