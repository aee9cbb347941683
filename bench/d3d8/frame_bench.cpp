// Frames of the software device at 1280x720 as the talk scene draws them, present included: a
// clear, eight full-screen textured layers (diffuse-modulated, alpha-blended over the target)
// and the present to a headless window. Unscaled layers are point-sampled; magnified layers
// (the top-left quarter of the picture twice as large) show what filtering costs.
//
// References are timed in the same iterations, so that both sides see the same machine load:
// x_pixman is pixman doing the same frame on one core (a fill, eight OVER composites with a
// solid mask for the diffuse colour and the same transform and filter, and a copy for the
// present), x_1thread is our frame on one thread (for thread counts above one). Both are
// reference time over our time (above 1: faster than the reference), from the medians of the
// iterations, as is median_ms; a loaded machine's stalls move the mean (the time column) more.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/d3d8/raster_threads.h"
#include "platform/window/window.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 8;
constexpr DWORD kDiffuse = 0xC0F0E0D0u;
constexpr DWORD kClear = 0xFF204060u;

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

LRESULT Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND Window() {
  static HWND window = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FrameBench";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "FrameBench", "bench", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr,
                             nullptr);
    ShowWindow(w, SW_SHOW);
    return w;
  }();
  return window;
}

struct Scene {
  IDirect3D8* object = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DTexture8* texture = nullptr;
  float scale;

  Scene(DWORD filter, float layer_scale) : scale(layer_scale) {
    object = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{kWidth, kHeight, D3DFMT_X8R8G8B8, 1, 0, D3DSWAPEFFECT_COPY, nullptr, TRUE};
    object->CreateDevice(0, D3DDEVTYPE_HAL, Window(), 0x44, &pp, &device);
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
  }
  ~Scene() {
    device->SetTexture(0, nullptr);
    texture->Release();
    device->Release();
    object->Release();
  }
  void DrawLayer() {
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
  void Frame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 0, 0);
    device->BeginScene();
    for (int i = 0; i < kLayers; ++i) DrawLayer();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The same frame through pixman on one core.
struct PixmanFrame {
  std::vector<std::uint32_t> picture = Picture();
  std::vector<std::uint32_t> target = std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kHeight);
  std::vector<std::uint32_t> shown = std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kHeight);
  pixman_image_t* src;
  pixman_image_t* mask;
  pixman_image_t* out;
  pixman_image_t* window;
  pixman_color_t clear{0x2020, 0x4040, 0x6060, 0xFFFF};

  // filter 0: unscaled; 1 nearest, 2 bilinear: the top-left quarter magnified twice, the edge
  // repeated outwards as the device's clamp does.
  explicit PixmanFrame(int filter) {
    src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, picture.data(), kWidth * 4);
    out = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
    window = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, shown.data(), kWidth * 4);
    if (filter != 0) {
      pixman_transform_t half;
      pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
      pixman_image_set_transform(src, &half);
      pixman_image_set_filter(src, filter == 1 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
      pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    }
    pixman_color_t c{0xF0F0, 0xE0E0, 0xD0D0, 0xC0C0};
    mask = pixman_image_create_solid_fill(&c);
  }
  ~PixmanFrame() {
    pixman_image_unref(mask);
    pixman_image_unref(window);
    pixman_image_unref(out);
    pixman_image_unref(src);
  }
  void Frame() {
    pixman_box32_t all{0, 0, kWidth, kHeight};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, out, &clear, 1, &all);
    for (int i = 0; i < kLayers; ++i) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, out, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, out, nullptr, window, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
};

// Times `frame` on `threads` threads in each iteration, then (for other counts than one) the
// same frame on one thread and `reference` when given, so that all see the same load. Sets the
// counters threads, median_ms and x_1thread; returns our median and the reference's (seconds).
template <class Frame, class Reference>
std::pair<double, double> TimeMatched(benchmark::State& state, int threads, Frame frame, Reference reference) {
  platform::SetD3D8RasterThreads(threads);
  std::vector<double> ours, single, theirs;
  for (auto _ : state) {
    double t0 = Now();
    frame();
    double t1 = Now();
    state.SetIterationTime(t1 - t0);
    ours.push_back(t1 - t0);
    if (threads != 1) {
      platform::SetD3D8RasterThreads(1);
      t0 = Now();
      frame();
      single.push_back(Now() - t0);
      platform::SetD3D8RasterThreads(threads);
    }
    t0 = Now();
    if (reference()) theirs.push_back(Now() - t0);
  }
  const double median = Median(ours);
  state.counters["threads"] = platform::d3d8::RasterThreadCount();
  state.counters["median_ms"] = median * 1e3;
  if (threads != 1) state.counters["x_1thread"] = Median(single) / median;
  platform::SetD3D8RasterThreads(0);
  return {median, Median(theirs)};
}

void ThreadCounts(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 2, 4, 8, 0}) b->Arg(threads);
}

// Arguments: scale (1 unscaled, 2 magnified), filter (1 point, 2 bilinear), threads (0: all).
void BM_Frame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  const DWORD filter = static_cast<DWORD>(state.range(1));
  platform::SetD3D8RasterThreads(static_cast<int>(state.range(2)));
  Scene scene(filter, scale);
  PixmanFrame pixman(scale == 1 ? 0 : static_cast<int>(filter));
  auto [ours, theirs] = TimeMatched(state, static_cast<int>(state.range(2)), [&] { scene.Frame(); }, [&] {
    pixman.Frame();
    return true;
  });
  state.counters["x_pixman"] = theirs / ours;
}
BENCHMARK(BM_Frame)
    ->ArgNames({"scale", "filter", "threads"})
    ->Args({1, 1, 1})
    ->Args({1, 1, 2})
    ->Args({1, 1, 4})
    ->Args({1, 1, 8})
    ->Args({1, 1, 0})
    ->Args({2, 2, 1})
    ->Args({2, 2, 2})
    ->Args({2, 2, 4})
    ->Args({2, 2, 8})
    ->Args({2, 2, 0})
    ->Args({2, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Many small draws, as a message window of text is drawn: a clear, one draw a glyph (a 24x24
// cell of a small picture, alpha-blended) in 28 lines of 52, and the present. Threads must not
// make it slower than one thread (x_1thread, matched iterations as in BM_Frame).
void BM_SmallDraws(benchmark::State& state) {
  constexpr int kCell = 24, kColumns = 52, kLines = 28;
  const int threads = static_cast<int>(state.range(0));
  platform::SetD3D8RasterThreads(threads);
  Scene scene(D3DTEXF_POINT, 1);
  auto frame = [&] {
    scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 0, 0);
    scene.device->BeginScene();
    struct V {
      float x, y, z, rhw;
      DWORD c;
      float u, v;
    };
    for (int line = 0; line < kLines; ++line) {
      for (int column = 0; column < kColumns; ++column) {
        const float x = column * kCell - 0.5f, y = line * kCell + 12 - 0.5f;
        // A different cell of the picture for each glyph, as an atlas holds them.
        const float u0 = static_cast<float>((line * kColumns + column) % 50 * kCell) / kWidth;
        const float v0 = static_cast<float>((line * kColumns + column) / 50 % 28 * kCell) / kHeight;
        const float du = static_cast<float>(kCell) / kWidth, dv = static_cast<float>(kCell) / kHeight;
        V q[4] = {{x, y, 0, 1, kDiffuse, u0, v0},
                  {x + kCell, y, 0, 1, kDiffuse, u0 + du, v0},
                  {x, y + kCell, 0, 1, kDiffuse, u0, v0 + dv},
                  {x + kCell, y + kCell, 0, 1, kDiffuse, u0 + du, v0 + dv}};
        scene.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
      }
    }
    scene.device->EndScene();
    scene.device->Present(nullptr, nullptr, nullptr, nullptr);
  };
  TimeMatched(state, threads, frame, [] { return false; });
  state.counters["draws"] = kColumns * kLines;
}
BENCHMARK(BM_SmallDraws)
    ->ArgName("threads")
    ->Apply(ThreadCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Present alone: the back buffer (drawn once) to the window and the kept frame. x_copy is one
// plain copy of the frame by pixman, timed in the same iterations, over the present's time
// (medians of the iterations).
void BM_Present(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  platform::SetD3D8RasterThreads(threads);
  Scene scene(D3DTEXF_POINT, 1);
  scene.Frame();
  PixmanFrame pixman(0);
  auto [ours, copy] = TimeMatched(state, threads, [&] { scene.device->Present(nullptr, nullptr, nullptr, nullptr); }, [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, pixman.out, nullptr, pixman.window, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
    return true;
  });
  state.counters["x_copy"] = copy / ours;
}
BENCHMARK(BM_Present)
    ->ArgName("threads")
    ->Apply(ThreadCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // A window without a display: the present's hand-over is measured, not a real screen's.
  setenv("TAMSEL_BACKEND", "headless", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
