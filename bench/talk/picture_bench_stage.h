// What the talk picture benchmarks share: pictures written as 24-bit bitmaps with an optional
// ".alp" plane, and a 1280 x 720 window with its device, a configuration with effects on and
// a texture pool, in a scratch folder that is the current folder while it lives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "gfx3d/app_link.h"
#include "gfx3d/d3d_device.h"
#include "gfx3d/direct3d8.h"
#include "objects/texture_pool.h"
#include "talk/config_data.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "../bench_window.h"

namespace benchsupport {

inline void WriteLe(std::FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

// "base.bmp" of one colour (0xRRGGBB) and, when `alpha` is given, "base.alp" with its values.
inline void WriteBenchPicture(const std::string& base, int w, int h, uint32_t rgb,
                              const std::function<unsigned char(int x, int y)>& alpha = nullptr) {
  const std::filesystem::path parent = std::filesystem::path(base).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  const int pitch = (w * 3 + 3) & ~3;
  std::FILE* f = std::fopen((base + ".bmp").c_str(), "wb");
  std::fputs("BM", f);
  WriteLe(f, 54 + static_cast<uint32_t>(pitch * h), 4);
  WriteLe(f, 0, 4);
  WriteLe(f, 54, 4);
  WriteLe(f, 40, 4);
  WriteLe(f, static_cast<uint32_t>(w), 4);
  WriteLe(f, static_cast<uint32_t>(h), 4);
  WriteLe(f, 1, 2);
  WriteLe(f, 24, 2);
  for (int i = 0; i < 6; ++i) WriteLe(f, 0, 4);
  std::vector<unsigned char> row(static_cast<std::size_t>(pitch), 0);
  for (int x = 0; x < w; ++x) {
    row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(rgb & 0xFF);
    row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>((rgb >> 8) & 0xFF);
    row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>((rgb >> 16) & 0xFF);
  }
  for (int y = 0; y < h; ++y) std::fwrite(row.data(), 1, row.size(), f);
  std::fclose(f);
  if (!alpha) return;
  f = std::fopen((base + ".alp").c_str(), "wb");
  std::vector<unsigned char> plane(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) plane[static_cast<std::size_t>(x)] = alpha(x, y);
    std::fwrite(plane.data(), 1, plane.size(), f);
  }
  std::fclose(f);
}

// A bench stage at 1280 x 720 with a configuration with effects on and a texture pool. Built
// once per program (a function-local static); the pictures are written by the benchmark after.
struct PictureBenchStage : BenchStage {
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  PictureBenchStage(const char* folderName, const char* windowClass)
      : BenchStage(folderName, windowClass, kWidth, kHeight) {
    config.SetScreenSize(kWidth, kHeight);
    config.SetSetting(LumoGameSDK4th::GameLibrary::kConfigScreenEffects, 1);
  }
  ~PictureBenchStage() { pool.Clear(); }

  // Loads, places and shows pictures at once, each {layer, file, x} on row y.
  struct Shown {
    int layer;
    const char* file;
    int x;
  };
  static void Show(LumoGameSDK4th::GameLibrary::CTalkCgImageManager* manager, std::initializer_list<Shown> pictures,
                   int y) {
    for (const Shown& p : pictures) {
      manager->LoadImage(p.layer, true, p.file);
      manager->SetPosition(p.layer, p.x, y);
      manager->FinishShow(p.layer);
    }
  }

  // One whole frame of the manager: update, draw and present.
  void Frame(LumoGameSDK4th::GameLibrary::CTalkCgImageManager* manager) {
    device->ClearTarget(0xFF000000u);
    device->BeginScene();
    manager->Update();
    manager->Draw();
    device->EndScene();
    device->Present();
  }

  LumoGameSDK4th::GameLibrary::CConfigData config;
  LumoGameSDK4th::GameBase::CTexturePool pool;
};

}  // namespace benchsupport
