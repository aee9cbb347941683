/*
 * Builds test pictures in memory and runs the frame cycle that the texture tests share. A Picture
 * yields bitmap bytes and an alpha plane, and MemoryImage serves both through the image interface.
 * BeginFrame and EndFrame bracket the draws; EndFrame stores the presented frame, from which Pixel
 * reads, so Pixel has no valid data before the first EndFrame.
 */
#include "texture_fixture.h"

#include <algorithm>

namespace gfx3dtest {

Picture::Picture(int w, int h, const std::function<DWORD(int, int)>& color) : width(w), height(h) {
  argb.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) argb[static_cast<std::size_t>(y) * w + x] = color(x, y);
}

std::vector<uint8_t> Picture::Bmp() const {
  // Bitmap rows are padded to multiples of 4 bytes: 2 pixels take 6 bytes and get a pitch of 8.
  const int pitch = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pitch * height);
  ih.biSize = sizeof(ih);
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::vector<uint8_t> out(fh.bfSize, 0);
  std::memcpy(out.data(), &fh, sizeof(fh));
  std::memcpy(out.data() + sizeof(fh), &ih, sizeof(ih));
  for (int y = 0; y < height; ++y) {
    // The file holds the bottom row first, so the picture's top row is written last.
    uint8_t* row = out.data() + fh.bfOffBits + static_cast<std::size_t>(height - 1 - y) * pitch;
    for (int x = 0; x < width; ++x) {
      const DWORD c = At(x, y);
      row[3 * x] = static_cast<uint8_t>(c);
      row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return out;
}

std::vector<uint8_t> Picture::Alp() const {
  std::vector<uint8_t> out(argb.size());
  for (std::size_t i = 0; i < argb.size(); ++i) out[i] = static_cast<uint8_t>(argb[i] >> 24);
  return out;
}

MemoryImage::MemoryImage(const Picture& picture, bool alphaPlane, std::string name)
    : width_(picture.width), height_(picture.height), pitch_((picture.width * 3 + 3) & ~3), name_(std::move(name)) {
  const std::vector<uint8_t> bmp = picture.Bmp();
  // Cuts off both headers, so the bits begin with the bottom row, as a bitmap loader would hand
  // them over.
  pixels_.assign(bmp.begin() + sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER), bmp.end());
  if (alphaPlane) alpha_ = picture.Alp();
}

SIZE* MemoryImage::GetSize(SIZE* size) {
  *size = SIZE{width_, height_};
  return size;
}

void TextureTest::SetUp() {
  WindowTest::SetUp();
  // Presents need not wait for the 60 Hz tick here; nothing below checks the pacing.
  platform::D3D8Config().vsync_pacing = false;
  // Resized before the device is made, because EndFrame requires presented frames of exactly this
  // size.
  MoveWindow(window_, 0, 0, kWidth, kHeight, FALSE);
  device_ = MakeDevice();
  ASSERT_NE(device_, nullptr);
  platform::ClearPresentedFrames();
  Lines();
}

void TextureTest::TearDown() {
  // The base TearDown finalizes the device, so the pointer is dropped first.
  device_ = nullptr;
  WindowTest::TearDown();
}

void TextureTest::RemakeDevice() {
  // Finalizing ends the old device: pointers to it taken earlier must not be used afterwards.
  g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  device_ = MakeDevice();
  ASSERT_NE(device_, nullptr);
  Lines();
}

void TextureTest::BeginFrame(DWORD clear) {
  ASSERT_TRUE(device_->ClearTarget(clear));
  ASSERT_TRUE(device_->BeginScene());
}

void TextureTest::EndFrame() {
  ASSERT_TRUE(device_->EndScene());
  ASSERT_TRUE(device_->Present());
  ASSERT_TRUE(platform::GetLastPresentedFrame(&frame_));
  ASSERT_EQ(frame_.width, kWidth);
  ASSERT_EQ(frame_.height, kHeight);
}

DWORD TextureTest::Pixel(int x, int y) const {
  return frame_.pixels[static_cast<std::size_t>(y) * frame_.width + x] & 0x00FFFFFFu;
}

std::vector<uint32_t> TextureTest::ReadTexels(g3::CD3DTexture* texture) {
  IDirect3DSurface8* surface = texture->GetSurface();
  if (surface == nullptr) return {};
  std::vector<uint32_t> texels = platform::ReadD3D8Surface(surface);
  // GetSurface hands out a counted reference, which is given back once the texels have been
  // copied.
  surface->Release();
  return texels;
}

int TextureTest::AllocatedBytes() { return g3::CD3DDeviceReference::GetD3DDeviceCaps()->GetAllocatedTextureBytes(); }

}  // namespace gfx3dtest
