// The triangle breaks: the cell grid, the fixed seed, the flight of each cell, and the texels
// beyond the picture that the last cells show.
#include <cmath>

#include "gfx3d/d3d_device.h"
#include "trans_test_support.h"
#include "transitions/trans3d_triangle_break.h"

namespace transtest {
namespace {

using namespace g3;

class TriangleBreakTest : public TransTest {
 protected:
  std::vector<platform::DrawRecord> Logged(ITexture* scene, const std::function<bool()>& draw) {
    BeginFrame(scene);
    platform::SetD3D8DrawLog(true);
    platform::ClearD3D8DrawLog();
    EXPECT_TRUE(draw());
    std::vector<platform::DrawRecord> log = platform::D3D8DrawLog();
    platform::SetD3D8DrawLog(false);
    EndFrame();
    return log;
  }
};

TEST_F(TriangleBreakTest, EqualLevelsDrawEqualFrames) {
  auto picture = MakeCoded(1);
  for (bool random : {false, true}) {
    const auto first = Logged(nullptr, [&] { return DrawTransTriangleBreak(false, random, false, device_, picture.get(), 300); });
    const std::vector<std::uint32_t> pixels = frame_.pixels;
    const auto second = Logged(nullptr, [&] { return DrawTransTriangleBreak(false, random, false, device_, picture.get(), 300); });
    EXPECT_EQ(frame_.pixels, pixels);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].vertex_bytes, second[i].vertex_bytes) << i;
  }
}

TEST_F(TriangleBreakTest, CellsHardlyMoveAtTheFirstLevel) {
  auto picture = MakeCoded(1);
  for (bool random : {false, true}) {
    const auto log = Logged(nullptr, [&] { return DrawTransTriangleBreak(false, random, true, device_, picture.get(), 1); });
    // 4 x 3 cells of two triangles, each drawn alone.
    ASSERT_EQ(log.size(), 24u);
    const float corners[2][3][2] = {{{0, 0}, {64, 0}, {0, 64}}, {{64, 0}, {64, 64}, {0, 64}}};
    for (std::size_t i = 0; i < log.size(); ++i) {
      ASSERT_EQ(log[i].vertices.size(), 3u);
      const float x0 = static_cast<float>(i / 2 % 4 * 64), y0 = static_cast<float>(i / 8 * 64);
      for (int v = 0; v < 3; ++v) {
        EXPECT_NEAR(log[i].vertices[v].x, x0 + corners[i % 2][v][0], 1.6) << i << "/" << v;
        EXPECT_NEAR(log[i].vertices[v].y, y0 + corners[i % 2][v][1], 1.6) << i << "/" << v;
      }
      EXPECT_EQ(log[i].vertices[0].diffuse, 0xFFFFFFFFu);  // fade: 255 - (1 >> 2)
      EXPECT_EQ(log[i].render_states[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    }
  }
  EXPECT_EQ(device_->GetRenderState(), static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(TriangleBreakTest, RadialCellsFlyAwayFromTheCentre) {
  // 194 wide: the cell at x0 = 64 has its centre one pixel left of the screen centre and flies
  // along the x axis, whatever its height.
  auto picture = MakeCoded(1, 194, 192);
  const int progress = 1022;
  const auto log = Logged(nullptr, [&] { return DrawTransTriangleBreak(false, false, false, device_, picture.get(), progress); });
  ASSERT_EQ(log.size(), 4u * 3u * 2u);
  const float radius = std::sqrt(static_cast<float>(97 * 97 * 2));
  // The cell centre is the midpoint of the first triangle's last two corners.
  auto centre = [&](int column, int row, float* x, float* y) {
    const platform::DrawRecord& r = log[static_cast<std::size_t>(2 * (row * 4 + column))];
    *x = (r.vertices[1].x + r.vertices[2].x) / 2;
    *y = (r.vertices[1].y + r.vertices[2].y) / 2;
  };
  float x = 0, y = 0;
  centre(1, 0, &x, &y);
  EXPECT_NEAR(x, 96 + (radius - std::sqrt(1.0f + 64 * 64)) * progress / 1024, 0.01);
  EXPECT_NEAR(y, 32, 0.01);
  // Any other cell along its own direction from the centre (atan2 of dy and dx + 1).
  centre(3, 2, &x, &y);
  const int dx = 224 - 97, dy = 160 - 96;
  const double phi = std::atan2(dy, dx + 1.0);
  const double f = (radius - std::sqrt(static_cast<float>(dx * dx + dy * dy))) * progress / 1024;
  EXPECT_NEAR(x, 224 + std::cos(phi) * f, 0.01);
  EXPECT_NEAR(y, 160 + std::sin(phi) * f, 0.01);
}

TEST_F(TriangleBreakTest, LastCellsShowTheClearedTexelsBeyondThePicture) {
  // A pooled capture of 160 x 100 (texture 256 x 128) whose picture area was cleared to red.
  CD3DTexture* capture = device_->GetTexturePool()->CreateTexture(kBackBufferFormat, false, 160, 100);
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(device_->SetRenderTargetTexture(capture));
  const CD3DViewport area(0, 0, 160, 100);
  device_->SetViewport(&area);
  device_->ClearTarget(0xFFFF0000u);
  device_->DefaultRenderTargetAndZBuffer();
  device_->DefaultViewport();
  auto white = MakeSolid(0xFFFFFFFFu);
  CTextureSingleInD3DWrapperNonOwner picture(capture);
  // 3 x 2 cells: the right column and the bottom row reach past the picture.
  const auto log = Logged(white.get(), [&] { return DrawTransTriangleBreak(false, true, false, device_, &picture, 1); });
  EXPECT_EQ(log.size(), 12u);
  EXPECT_EQ(Pixel(100, 50), 0xFF0000u);
  EXPECT_EQ(Pixel(170, 50), 0x000000u);
  EXPECT_EQ(Pixel(100, 110), 0x000000u);
  EXPECT_EQ(Pixel(220, 50), 0xFFFFFFu);
  EXPECT_EQ(Pixel(100, 150), 0xFFFFFFu);
  device_->ReleasePoolTexture(capture);
}

TEST_F(TriangleBreakTest, EndsAndNullArguments) {
  auto from = MakeCoded(1), to = MakeCoded(2);
  EXPECT_TRUE(Logged(to.get(), [&] { return DrawTransTriangleBreak(false, false, false, device_, from.get(), 1023); }).empty());
  EXPECT_EQ(Pixel(40, 40), Coded(2, 40, 40));
  EXPECT_TRUE(Logged(from.get(), [&] { return DrawTransTriangleBreak(true, true, true, device_, to.get(), 0); }).empty());
  EXPECT_EQ(Pixel(40, 40), Coded(1, 40, 40));
  Logged(from.get(), [&] { return DrawTransTriangleBreak(true, false, true, device_, to.get(), 1023); });
  EXPECT_EQ(Pixel(40, 40), Coded(2, 40, 40));
  EXPECT_FALSE(DrawTransTriangleBreak(false, false, false, nullptr, from.get(), 500));
  EXPECT_FALSE(DrawTransTriangleBreak(false, false, false, device_, nullptr, 500));
}

}  // namespace
}  // namespace transtest
