// Shared by the screen-transition tests: a device on a headless window of a known size,
// pictures made in memory (each texel coding its own position, or one colour), one frame of the
// task control's transition protocol, and the blend the device computes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../gfx3d/test_support.h"
#include "gfx3d/texture_single.h"
#include "transitions/transiter_3d.h"

namespace transtest {

namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

// The colour of texel (x, y) of coded picture `id`: red x, green y, blue id.
inline DWORD Coded(int id, int x, int y) {
  return (static_cast<DWORD>(x & 255) << 16) | (static_cast<DWORD>(y & 255) << 8) | static_cast<DWORD>(id);
}

// s over d at the alpha, as the device rounds each channel: (s a + d (255 - a) + 127) / 255.
DWORD Blend(DWORD s, DWORD d, int alpha);

// The figures of the device a test asks for (applied before the device is made).
struct DeviceFigures {
  DWORD texture_memory = 256u << 20;
  bool hardware_tnl = true;
  DWORD max_texture = 2048;
  DWORD max_texture_height = 0;  // 0: as max_texture
  DWORD pixel_shader = 0xFFFF0104u;
  DWORD blend_stages = 8;
  bool depth_buffer = false;
};

class TransTest : public gfx3dtest::WindowTest {
 public:
  static constexpr int kWidth = 256;
  static constexpr int kHeight = 192;

 protected:

  void SetUp() override;
  void TearDown() override;

  // Makes the device again with these figures.
  void RemakeDevice(const DeviceFigures& figures);

  // A managed picture of w x h, texel (x, y) = Coded(id, x, y), opaque. Pictures that a
  // transition copies the render target into must have the back buffer's format.
  std::unique_ptr<g3::CTextureSingle> MakeCoded(int id, int w = kWidth, int h = kHeight,
                                                D3DFORMAT format = D3DFMT_A8R8G8B8);
  // The same in one colour (ARGB).
  std::unique_ptr<g3::CTextureSingle> MakeSolid(DWORD argb, int w = kWidth, int h = kHeight);
  // Writes the texels again (a picture loses them with a reset device).
  static void FillCoded(g3::CTextureSingle* picture, int id);
  static void FillSolid(g3::CTextureSingle* picture, DWORD argb);

  // Clears the back buffer to opaque black, draws the scene when given and begins the scene.
  void BeginFrame(g3::ITexture* scene = nullptr);
  // Ends the scene, presents and keeps the presented frame.
  void EndFrame();
  // One frame of the task control's protocol: each scene drawn between its Begin and End, then
  // the transiter's Draw at the level; presented. False when Draw failed.
  bool RunFrame(g3::ITransiter3D* transiter, g3::ITexture* from, g3::ITexture* to, int level);
  // A pixel of the last presented frame, 0x00RRGGBB.
  DWORD Pixel(int x, int y) const;
  // Writes the last presented frame as a BMP when TAMSEL_TRANS_SHOTS names a folder.
  void Shot(const std::string& name) const;

  g3::CD3DDevice* device_ = nullptr;
  platform::PresentedFrame frame_;
};

}  // namespace transtest
