// Loading a 1280x720 bitmap with its ".alp" plane into a texture (file read, conversion,
// tiling), and drawing a screen of tiled textures: the full-screen background, three
// character-sized pictures over it and a message window, as a talk scene draws every frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "gfx3d/texture_multi.h"
#include "platform/d3d8/d3d8_test_hooks.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "../bench_window.h"

namespace {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

// The benchmarks here share one lazily built stage: a scratch folder with three generated
// pictures, and a bench window with its Direct3D device. The stage makes that folder the current
// one, so the pictures are written and loaded by bare file names, and TheStage() has to run before
// a texture is created from them. One benchmark creates and destroys its texture in each
// iteration; the other loads its three textures before the timed loop, so that only clearing,
// drawing and presenting count.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Writes a w x h 24-bit bitmap and its ".alp" plane under the name (in the current folder).
void WritePicture(const std::string& base, int w, int h) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 500 gives 1500, which needs no
  // padding, while 501 would give 1503, rounded up to 1504.
  const int pitch = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pitch * h);
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  // A positive height marks a bitmap stored from the bottom up, so y = 0 in the loop below is its
  // lowest row.
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::vector<char> bmp(fh.bfSize, 0);
  std::memcpy(bmp.data(), &fh, sizeof(fh));
  std::memcpy(bmp.data() + sizeof(fh), &ih, sizeof(ih));
  // The plane has no header and no row padding: one byte a pixel, w * h in all.
  std::vector<char> alp(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* p = bmp.data() + fh.bfOffBits + static_cast<std::size_t>(y) * pitch + 3 * x;
      p[0] = static_cast<char>(x);
      p[1] = static_cast<char>(y);
      p[2] = static_cast<char>(x ^ y);
      // A third of the pixels are opaque and the others take a varying value: (0, 0) gives 255,
      // (1, 0) gives 7.
      alp[static_cast<std::size_t>(y) * w + x] = static_cast<char>((x + y) % 3 == 0 ? 255 : (x * 7 + y) & 255);
    }
  // The temporary streams close at the end of their statements, so both files are complete on
  // return.
  std::ofstream(base + ".bmp", std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  std::ofstream(base + ".alp", std::ios::binary).write(alp.data(), static_cast<std::streamsize>(alp.size()));
}

// A headless window of the screen's size with its device, and the pictures on disk.
struct Stage {
  HWND window = nullptr;
  g3::CD3DDevice* device = nullptr;
  std::string folder;

  Stage() {
    // mkdtemp overwrites the X's in place, so the name must be a writable array and not a literal.
    char tmpl[] = "/tmp/tamsel-bench-XXXXXX";
    folder = mkdtemp(tmpl);
    std::filesystem::current_path(folder);
    WritePicture("bg", kWidth, kHeight);
    WritePicture("chara", 500, 700);
    WritePicture("window", 1200, 220);
    window = benchsupport::OpenBenchWindow("TextureBench", kWidth, kHeight);
    g3::CDirect3D8Manager::GetInstance()->Initialize(window);
    device = g3::CDirect3D8Manager::GetInstance()->GetDirect3D8(window)->GetDevice();
  }
  ~Stage() {
    g3::CDirect3D8Manager::GetInstance()->Finalize(window);
    g3::SetCurrentWindowForTest(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, ec);
  }
};

// Built on the first call and destroyed at program exit, so the set-up falls before the timed loop
// of whichever benchmark runs first.
Stage& TheStage() {
  static Stage stage;
  return stage;
}

void BM_LoadScreenPictureWithAlpha(benchmark::State& state) {
  TheStage();
  for (auto _ : state) {
    // Declared inside the loop, so releasing the texture is part of the measured time as well.
    g3::CTextureMulti texture;
    if (!texture.CreateFromFile("bg.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) state.SkipWithError("load");
    benchmark::DoNotOptimize(texture.GetTile(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LoadScreenPictureWithAlpha)->Unit(benchmark::kMillisecond);

void BM_DrawScreenOfTiledTextures(benchmark::State& state) {
  Stage& stage = TheStage();
  g3::CTextureMulti bg, chara, window;
  bg.CreateFromFile("bg.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  chara.CreateFromFile("chara.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  window.CreateFromFile("window.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  std::size_t tiles = 0;
  for (g3::ITexture* t : {static_cast<g3::ITexture*>(&bg), static_cast<g3::ITexture*>(&chara),
                          static_cast<g3::ITexture*>(&window)})
    tiles += static_cast<std::size_t>(t->GetTileCount().cx * t->GetTileCount().cy);
  for (auto _ : state) {
    stage.device->ClearTarget(0xFF000000u);
    stage.device->BeginScene();
    bg.Draw(0, 0, 0xFFFFFFFFu);
    // One 500-pixel-wide texture is drawn three times at steps of 350, so neighbours overlap by
    // 150 pixels and those columns are drawn twice.
    chara.Draw(40, 20, 0xFFFFFFFFu);
    chara.Draw(390, 20, 0xFFFFFFFFu);
    chara.Draw(740, 20, 0xFFFFFFFFu);
    window.Draw(40, 480, 0xE0FFFFFFu);
    stage.device->EndScene();
    stage.device->Present();
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time also covers work done on other threads, which the CPU time of the benchmark's
// own thread would miss.
BENCHMARK(BM_DrawScreenOfTiledTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
