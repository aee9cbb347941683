/*
 * Gives the transition tests a device, generated pictures and whole frames whose pixels can be
 * compared exactly. SetUp sizes the window and makes a default device, which RemakeDevice can
 * replace within a test. A frame then runs through RunFrame, or through BeginFrame and EndFrame
 * around a test's own draws. Both ways end in EndFrame, which fills frame_, the copy that Pixel
 * and Shot read.
 */
#include "trans_test_support.h"

#include <algorithm>
#include <cstdlib>

#include "platform/window/backend.h"

namespace transtest {

DWORD Blend(DWORD s, DWORD d, int alpha) {
  DWORD out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const DWORD sc = (s >> shift) & 255, dc = (d >> shift) & 255;
    const DWORD a = static_cast<DWORD>(alpha);
    // The weights add up to 255, so alpha 0 gives d and 255 gives s exactly. For s = 200, d = 40,
    // alpha = 128: (25600 + 5080 + 127) / 255 = 120.
    out |= std::min<DWORD>(255, (sc * a + dc * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

void TransTest::SetUp() {
  WindowTest::SetUp();
  MoveWindow(window_, 0, 0, kWidth, kHeight, FALSE);
  RemakeDevice(DeviceFigures{});
}

void TransTest::TearDown() {
  device_ = nullptr;
  g3::SetDeviceDepthBufferForTest(false);
  platform::SetD3D8DrawLog(false);
  WindowTest::TearDown();
}

void TransTest::RemakeDevice(const DeviceFigures& figures) {
  g3::CDirect3D8Manager::GetInstance()->Finalize(window_);
  platform::SetDirectDrawVideoMemory(figures.texture_memory, figures.texture_memory);
  platform::D3D8Figures& f = platform::D3D8Config();
  f.hardware_tnl = figures.hardware_tnl;
  f.max_texture_width = figures.max_texture;
  // With max_texture 512 and height 0 the limit is 512 x 512.
  f.max_texture_height = figures.max_texture_height != 0 ? figures.max_texture_height : figures.max_texture;
  f.pixel_shader_version = figures.pixel_shader;
  f.max_blend_stages = figures.blend_stages;
  // Frames are presented back to back, not paced by a display.
  f.vsync_pacing = false;
  g3::SetDeviceDepthBufferForTest(figures.depth_buffer);
  device_ = MakeDevice();
  ASSERT_NE(device_, nullptr);
  platform::ClearPresentedFrames();
  Lines();
}

namespace {

// Writes tile (0, 0) only, as 32-bit texels, so the whole picture must fit in that tile. Rows are
// stepped by the pitch in bytes, which can exceed the width times four.
template <typename Texel>
void Fill(g3::CTextureSingle* picture, Texel&& texel) {
  g3::CD3DTexture* tile = picture->GetTile(0, 0);
  ASSERT_TRUE(tile->Lock());
  const SIZE size = picture->GetSize();
  for (int y = 0; y < size.cy; ++y) {
    auto* row = reinterpret_cast<DWORD*>(tile->GetBits() + static_cast<std::size_t>(y) * tile->GetPitch());
    for (int x = 0; x < size.cx; ++x) row[x] = texel(x, y);
  }
  tile->Unlock();
}

}  // namespace

void TransTest::FillCoded(g3::CTextureSingle* picture, int id) {
  // Coded leaves the top byte zero, so opacity is added here: id 40 at (10, 37) becomes
  // 0xFF0A2528.
  Fill(picture, [id](int x, int y) { return 0xFF000000u | Coded(id, x, y); });
}

void TransTest::FillSolid(g3::CTextureSingle* picture, DWORD argb) {
  Fill(picture, [argb](int, int) { return argb; });
}

std::unique_ptr<g3::CTextureSingle> TransTest::MakeCoded(int id, int w, int h, D3DFORMAT format) {
  auto picture = std::make_unique<g3::CTextureSingle>();
  EXPECT_TRUE(picture->Create(w, h, format, D3DPOOL_MANAGED, false));
  FillCoded(picture.get(), id);
  return picture;
}

std::unique_ptr<g3::CTextureSingle> TransTest::MakeSolid(DWORD argb, int w, int h) {
  auto picture = std::make_unique<g3::CTextureSingle>();
  EXPECT_TRUE(picture->Create(w, h, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  FillSolid(picture.get(), argb);
  return picture;
}

void TransTest::BeginFrame(g3::ITexture* scene) {
  device_->ClearTarget(0xFF000000u);
  device_->BeginScene();
  if (scene != nullptr) scene->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
}

void TransTest::EndFrame() {
  device_->EndScene();
  ASSERT_TRUE(device_->Present());
  ASSERT_TRUE(platform::GetLastPresentedFrame(&frame_));
  ASSERT_EQ(frame_.width, kWidth);
  ASSERT_EQ(frame_.height, kHeight);
}

bool TransTest::RunFrame(g3::ITransiter3D* transiter, g3::ITexture* from, g3::ITexture* to, int level) {
  device_->ClearTarget(0xFF000000u);
  device_->BeginScene();
  // Begin and End results are ignored. When a scene is not captured, it lands on the back buffer,
  // where the incoming one covers the outgoing.
  transiter->BeginFrom();
  device_->ClearTarget(0xFF000000u);
  from->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
  transiter->EndFrom();
  transiter->BeginTo();
  device_->ClearTarget(0xFF000000u);
  to->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
  transiter->EndTo();
  const bool drawn = transiter->Draw(level);
  EndFrame();
  return drawn;
}

DWORD TransTest::Pixel(int x, int y) const {
  // The top byte is masked off to match Coded and Blend; x and y must lie inside the frame.
  return frame_.pixels[static_cast<std::size_t>(y) * frame_.width + x] & 0x00FFFFFFu;
}

void TransTest::Shot(const std::string& name) const {
  const char* folder = std::getenv("TAMSEL_TRANS_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  platform::WriteBmp24(std::string(folder) + "/" + name + ".bmp", frame_.pixels, frame_.width, frame_.height);
}

}  // namespace transtest
