// Shared by the texture tests: a device on a window of known size, pictures made in memory or
// written as bitmap files with ".alp" planes, and reading back the presented frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../files/temp_folder.h"
#include "gfx2d/image_file.h"
#include "gfx3d/d3d_texture.h"
#include "test_support.h"

namespace gfx3dtest {

// A picture as 0xAARRGGBB pixels, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<DWORD> argb;

  Picture(int w, int h, const std::function<DWORD(int, int)>& color);
  DWORD At(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
  // A 24-bit bottom-up bitmap of the colour channels.
  std::vector<uint8_t> Bmp() const;
  // The ".alp" plane: alpha bytes, rows top-down.
  std::vector<uint8_t> Alp() const;
};

// A decoded picture held in memory (24 bits and an alpha plane), named like a file.
class MemoryImage : public LumoGameSDK4th::Base::Graphics::Graphics2D::IImageFile {
 public:
  MemoryImage(const Picture& picture, bool alphaPlane, std::string name = "memory.bmp");
  bool Load(const char*) override { return true; }
  void Release() override {}
  BYTE* GetBits() override { return pixels_.data(); }
  BYTE* GetAlphaBits() override { return alpha_.empty() ? nullptr : alpha_.data(); }
  int GetBitCount() override { return 24; }
  SIZE* GetSize(SIZE* size) override;
  int GetPitch() override { return pitch_; }
  int GetAlphaPitch() override { return alpha_.empty() ? 0 : width_; }
  bool Draw(HDC, int, int, int, int, int, int) override { return false; }
  bool IsLoaded() override { return true; }
  std::string GetFileName() override { return name_; }

 private:
  int width_, height_, pitch_;
  std::vector<BYTE> pixels_;
  std::vector<BYTE> alpha_;
  std::string name_;
};

class TextureTest : public WindowTest {
 protected:
  static constexpr int kWidth = 96;
  static constexpr int kHeight = 64;

  void SetUp() override;
  void TearDown() override;

  // Makes the device again, so that changed figures of the stand-in apply.
  void RemakeDevice();
  // Clears the back buffer to the colour and begins the scene.
  void BeginFrame(DWORD clear = 0xFF000000u);
  // Ends the scene, presents and keeps the presented frame.
  void EndFrame();
  // A pixel of the last presented frame as 0x00RRGGBB.
  DWORD Pixel(int x, int y) const;
  // Every texel of a texture's level 0 as 0xAARRGGBB, top row first (default pool too).
  std::vector<uint32_t> ReadTexels(g3::CD3DTexture* texture);
  int AllocatedBytes();

  g3::CD3DDevice* device_ = nullptr;
  platform::PresentedFrame frame_;
};

// The colour a channel blend gives on the frame: round(x / 255), saturated.
inline DWORD Div255(DWORD x) { return std::min<DWORD>(255, (x + 127) / 255); }

}  // namespace gfx3dtest
