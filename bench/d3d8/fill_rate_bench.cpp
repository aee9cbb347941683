// Full-screen (1280x720) textured, diffuse-modulated, alpha-blended quads onto an X8R8G8B8
// target: our device's fill rate beside pixman's OVER composite of the same pictures (source
// with a solid mask for the diffuse colour), and the time of a frame of eight such layers.
// x_pixman is always against pixman's unscaled OVER on one core; magnified draws also give
// x_pixman_scaled, against pixman's magnification with the same filter.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <time.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr DWORD kDiffuse = 0xC0F0E0D0u;

double g_pixman_rate = 0;  // pixels a second, single core
double g_pixman_scaled_rate[3] = {};  // the same, magnified twice, by filter (1 point, 2 bilinear)

// <chrono> cannot be compiled with the Shift-JIS execution character set; the monotonic clock.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

std::vector<std::uint32_t> Picture() {
  std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t seed = 12345;
  for (auto& v : p) {
    seed = seed * 1664525u + 1013904223u;
    std::uint32_t a = (seed >> 24) % 3 == 0 ? 255 : (seed >> 24);
    v = (a << 24) | (seed & 0xFFFFFF);
  }
  return p;
}

struct Scene {
  IDirect3D8* object = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = nullptr;

  explicit Scene(DWORD filter) {
    object = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{kWidth, kHeight, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
    object->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device);
    device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT lr;
    texture->LockRect(0, &lr, nullptr, 0);
    auto pic = Picture();
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, &pic[static_cast<std::size_t>(y) * kWidth],
                  kWidth * 4);
    }
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(0x144);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 0, 0);
  }
  ~Scene() {
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
    object->Release();
  }
  // scale 2 shows the top-left quarter of the picture magnified twice (bilinear's work).
  void DrawLayer(float scale = 1) {
    const float u = 1 / scale;
    struct V {
      float x, y, z, rhw;
      DWORD c;
      float u, v;
    } q[4] = {{-0.5f, -0.5f, 0, 1, kDiffuse, 0, 0},
              {kWidth - 0.5f, -0.5f, 0, 1, kDiffuse, u, 0},
              {-0.5f, kHeight - 0.5f, 0, 1, kDiffuse, 0, u},
              {kWidth - 0.5f, kHeight - 0.5f, 0, 1, kDiffuse, u, u}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  }
};

// pixman's OVER of the picture with the solid mask, unscaled (filter 0) or the top-left quarter
// magnified twice (filter 1 nearest, 2 bilinear; the edge repeated outwards as the device's
// clamp does). Returns pixels a second.
double RunPixmanOver(benchmark::State& state, int filter) {
  auto pic = Picture();
  std::vector<std::uint32_t> dst(static_cast<std::size_t>(kWidth) * kHeight, 0xFF204060u);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pic.data(), kWidth * 4);
  pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
  if (filter != 0) {
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &half);
    pixman_image_set_filter(src, filter == 1 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  }
  pixman_color_t c{0xF0F0, 0xE0E0, 0xD0D0, 0xC0C0};
  pixman_image_t* mask = pixman_image_create_solid_fill(&c);
  double start = Now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, out, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
    ++frames;
  }
  double seconds = Now() - start;
  state.counters["Mpix/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  pixman_image_unref(mask);
  pixman_image_unref(out);
  pixman_image_unref(src);
  return frames * double(kWidth) * kHeight / seconds;
}

void BM_PixmanOver(benchmark::State& state) { g_pixman_rate = RunPixmanOver(state, 0); }
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixmanOverScaled(benchmark::State& state) {
  const int filter = static_cast<int>(state.range(0));
  g_pixman_scaled_rate[filter] = RunPixmanOver(state, filter);
}
BENCHMARK(BM_PixmanOverScaled)->ArgName("filter")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: filter (1 point, 2 bilinear), raster threads (1, or 0 for automatic), scale (1
// unscaled, 2 magnified).
void BM_DeviceLayer(benchmark::State& state) {
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(1)));
  Scene scene(static_cast<DWORD>(state.range(0)));
  double start = Now();
  std::int64_t frames = 0;
  const float scale = static_cast<float>(state.range(2));
  for (auto _ : state) {
    scene.DrawLayer(scale);
    ++frames;
  }
  double seconds = Now() - start;
  double rate = frames * double(kWidth) * kHeight / seconds;
  state.counters["Mpix/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  if (g_pixman_rate > 0) state.counters["x_pixman"] = rate / g_pixman_rate;
  // Magnified draws also beside pixman's magnification with the same filter.
  double same = g_pixman_scaled_rate[state.range(0) == 1 ? 1 : 2];
  if (state.range(2) != 1 && same > 0) state.counters["x_pixman_scaled"] = rate / same;
  platform::SetD3D8RasterThreads(0);
}
BENCHMARK(BM_DeviceLayer)
    ->ArgNames({"filter", "threads", "scale"})
    ->Args({1, 1, 1})
    ->Args({2, 1, 1})
    ->Args({1, 0, 1})
    ->Args({2, 0, 1})
    ->Args({1, 1, 2})
    ->Args({2, 1, 2})
    ->Args({2, 0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame: clear, eight full-screen layers. Arguments as above.
void BM_FrameOfEightLayers(benchmark::State& state) {
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(1)));
  Scene scene(static_cast<DWORD>(state.range(0)));
  for (auto _ : state) {
    scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 0, 0);
    for (int i = 0; i < 8; ++i) scene.DrawLayer();
  }
  platform::SetD3D8RasterThreads(0);
}
BENCHMARK(BM_FrameOfEightLayers)
    ->ArgNames({"filter", "threads"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
