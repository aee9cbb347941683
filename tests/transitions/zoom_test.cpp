// The zoom and rotate-zoom transitions: where the picture's corners land, at what alpha, and
// the filter, cull and depth states around the draw.
#include <cmath>

#include "core/sin_table.h"
#include "trans_test_support.h"
#include "transitions/trans3d_zoom.h"

namespace transtest {
namespace {

using namespace g3;

// Table entries are scaled by 65536 and 512 units make a full turn, so entry 64 (45 degrees) gives
// about 0.707 and entry 127 almost 1. Expected scales use this table and not std::sin, so they
// carry the same rounding as its entries.
float TableSin(int a) { return static_cast<float>(LumoGameSDK4th::Base::Math::CSinTable::Entry(a)) / 65536.0f; }

class ZoomTest : public TransTest {
 protected:
  void SetUp() override {
    TransTest::SetUp();
    from_ = MakeCoded(1);
    to_ = MakeCoded(2);
  }
  // The pictures are released before the base class tears its part down, the reverse of SetUp.
  void TearDown() override {
    from_.reset();
    to_.reset();
    TransTest::TearDown();
  }
  // Draws the transition over the outgoing scene with the draw log on.
  std::vector<platform::DrawRecord> Logged(const std::function<bool()>& draw, bool* result = nullptr) {
    // The frame is begun before the log goes on, and the log is copied and switched off before the
    // frame ends, so the records hold just what draw itself drew.
    BeginFrame(from_.get());
    platform::SetD3D8DrawLog(true);
    platform::ClearD3D8DrawLog();
    const bool drawn = draw();
    if (result != nullptr) *result = drawn;
    std::vector<platform::DrawRecord> log = platform::D3D8DrawLog();
    platform::SetD3D8DrawLog(false);
    EndFrame();
    return log;
  }
  // Reads the filter the device has now, after the draw; the log's stage_states show the one in
  // force during it.
  DWORD StageFilter() {
    DWORD filter = 0;
    device_->GetDirect3DDevice8()->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
    return filter;
  }
  std::unique_ptr<CTextureSingle> from_, to_;
};

// The top-left and bottom-right corners of a quad scaled by s about the screen centre.
void ExpectCentredQuad(const platform::DrawRecord& r, float s, const char* what) {
  // A failed ASSERT leaves only this helper, so the calling test goes on.
  ASSERT_EQ(r.vertices.size(), 4u) << what;
  const float cx = TransTest::kWidth / 2.0f, cy = TransTest::kHeight / 2.0f;
  // Direct3D 8 puts pixel centres on whole coordinates, hence the half pixel: at s = 1 the corners
  // are (-0.5, -0.5) and (width - 0.5, height - 0.5), which lays texels exactly on pixels.
  EXPECT_NEAR(r.vertices[0].x, cx - cx * s - 0.5f, 1e-3) << what;
  EXPECT_NEAR(r.vertices[0].y, cy - cy * s - 0.5f, 1e-3) << what;
  EXPECT_NEAR(r.vertices[3].x, cx + cx * s - 0.5f, 1e-3) << what;
  EXPECT_NEAR(r.vertices[3].y, cy + cy * s - 0.5f, 1e-3) << what;
}

TEST_F(ZoomTest, ZoomsGrowOutOfAndShrinkIntoTheCentre) {
  struct Case {
    TransZoomMember member;
    int level;
    float scale;
    DWORD alpha;
  };
  // A growing picture's table index is level / 8, a shrinking one's (1024 - level) / 8: level 256
  // gives 768 / 8 = 96. The fading members' alpha is the same quantity / 4, as 512 / 4 = 128.
  const Case cases[] = {
      {TransZoomMember::kZoom1, 8, TableSin(1), 255},       // about 0.0123
      {TransZoomMember::kZoom1, 1016, TableSin(127), 255},  // about 0.99992
      {TransZoomMember::kZoomFade1, 512, TableSin(64), 128},
      {TransZoomMember::kZoom2, 256, TableSin(96), 255},    // q = 768
      {TransZoomMember::kZoomFade2, 1022, 0.0f, 0},         // q / 8 = 0: gone, alpha 0
  };
  for (const Case& c : cases) {
    const bool incoming = c.member == TransZoomMember::kZoom1 || c.member == TransZoomMember::kZoomFade1;
    const auto log = Logged([&] { return DrawTransZoom(c.member, device_, incoming ? to_.get() : from_.get(), c.level); });
    ASSERT_EQ(log.size(), 1u) << c.level;
    ExpectCentredQuad(log[0], c.scale, "zoom");
    EXPECT_EQ(log[0].vertices[0].diffuse, (c.alpha << 24) | 0xFFFFFFu) << c.level;
    EXPECT_EQ(log[0].stage_states[0][D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_POINT));
  }
  // Zoom1 at the middle: the incoming picture's centre texel on the screen's centre pixel, the
  // outgoing scene around it.
  BeginFrame(from_.get());
  // At 512 the scale is about 0.707, so some 15% of the screen stays uncovered on each side and
  // the pixel at (2, 2) still shows the outgoing scene.
  EXPECT_TRUE(DrawTransZoom(TransZoomMember::kZoom1, device_, to_.get(), 512));
  EndFrame();
  EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), Coded(2, kWidth / 2, kHeight / 2));
  EXPECT_EQ(Pixel(2, 2), Coded(1, 2, 2));
}

TEST_F(ZoomTest, EndsDrawWholePicturesOrNothing) {
  bool result = false;
  // At these ends the picture has no size left, and not even an empty quad may reach the device.
  EXPECT_TRUE(Logged([&] { return DrawTransZoom(TransZoomMember::kZoomFade2, device_, from_.get(), 1023); }).empty());
  EXPECT_TRUE(Logged([&] { return DrawTransZoom(TransZoomMember::kZoom1, device_, to_.get(), 0); }).empty());
  const auto whole = Logged([&] { return DrawTransZoom(TransZoomMember::kRotateZoom1, device_, to_.get(), 1023); },
                            &result);
  EXPECT_TRUE(result);
  ASSERT_EQ(whole.size(), 1u);
  ExpectCentredQuad(whole[0], 1.0f, "opaque end");
  EXPECT_EQ(whole[0].vertices[0].diffuse, 0xFFFFFFFFu);
  EXPECT_FALSE(DrawTransZoom(TransZoomMember::kZoom1, nullptr, to_.get(), 512));
  EXPECT_FALSE(DrawTransZoom(TransZoomMember::kZoom1, device_, nullptr, 512));
}

TEST_F(ZoomTest, Zoom3SwapsTwoGrowingPictures) {
  CTrans3DZoom3 zoom;
  // At level 1 the incoming picture is drawn although its alpha is still 0. Its scale is 1.5 -
  // 0.0123 / 2, about 1.494.
  const auto log = Logged([&] { return zoom.DrawFromTo(device_, from_.get(), to_.get(), 1); });
  ASSERT_EQ(log.size(), 2u);
  ExpectCentredQuad(log[0], 1.0f, "outgoing at 1");
  EXPECT_EQ(log[0].vertices[0].diffuse, 0xFFFFFFFFu);
  ExpectCentredQuad(log[1], 1.5f - TableSin(255) / 2.0f, "incoming at about 1.494");
  EXPECT_EQ(log[1].vertices[0].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(log[1].stage_states[0][D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
  // Linear filtering belongs to the draw alone; the device must be back at point afterwards.
  EXPECT_EQ(StageFilter(), static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(ZoomTest, RotateZoomSpinsWithTheEasedAngle) {
  const auto log = Logged([&] { return DrawTransZoom(TransZoomMember::kRotateZoom1, device_, to_.get(), 512); });
  ASSERT_EQ(log.size(), 1u);
  // Scale 0.5, angle (Sin(64) >> 6) & 511 = 212 units: the top-left corner (-w/2, -h/2) turned.
  const double a = 212 * 2 * 3.14159265358979 / 512, s = 0.5;
  // Sin(64) is about 46341; shifted right by 6 that is 724, and 724 & 511 leaves 212 units, about
  // 149 degrees. The rotation is taken about the screen centre, before the scale and the half
  // pixel are applied.
  const double x = -kWidth / 2.0, y = -kHeight / 2.0;
  EXPECT_NEAR(log[0].vertices[0].x, kWidth / 2.0 + (x * std::cos(a) - y * std::sin(a)) * s - 0.5, 0.05);
  EXPECT_NEAR(log[0].vertices[0].y, kHeight / 2.0 + (x * std::sin(a) + y * std::cos(a)) * s - 0.5, 0.05);
  EXPECT_EQ(log[0].stage_states[0][D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(StageFilter(), static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(ZoomTest, TumblingMembersDrawInDepthWithoutCullingAndLeaveCcw) {
  for (TransZoomMember m : {TransZoomMember::kRotateZoom3, TransZoomMember::kRotateZoomFade4}) {
    // The growing member shows the incoming picture, the fading one the outgoing.
    ITexture* picture = m == TransZoomMember::kRotateZoom3 ? to_.get() : from_.get();
    const auto log = Logged([&] { return DrawTransZoom(m, device_, picture, 300); });
    ASSERT_EQ(log.size(), 1u);
    // A tumbling quad can turn its back to the viewer, and with culling on it would vanish there.
    // These are the states during the draw; the checks on device_ below are about what is left
    // behind.
    EXPECT_EQ(log[0].render_states[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(log[0].render_states[D3DRS_ZENABLE], 0u);
    // Tilted out of the screen plane: the corners are projected, not all at one depth.
    EXPECT_NE(log[0].vertices[0].rhw, log[0].vertices[3].rhw);
    EXPECT_EQ(device_->GetRenderState(), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_FALSE(device_->IsZBufferEnabled());
    EXPECT_FALSE(device_->IsZBufferWriteEnabled());
  }
}

}  // namespace
}  // namespace transtest
