// The draw frame: the per-frame calls, and recovery of a lost device from within them.
#include "gfx3d/direct3d_draw_frame.h"
#include "gfx3d/restore_3d_resource.h"
#include "test_support.h"

namespace gfx3dtest {
namespace {

using ::testing::ElementsAre;

// Drives the draw frame through whole drawing cycles and through a device loss that the platform
// layer stages on demand. Each test builds its own frame, then judges it by return values, by the
// pixels of the last presented picture, or by the log of a registered recording resource. That
// resource is registered by hand, so it has to be unregistered before it and its log go out of
// scope.
class DrawFrameTest : public WindowTest {};

TEST_F(DrawFrameTest, FrameClearsAndPresentsTheColour) {
  g3::CDirect3DDrawFrame frame;
  ASSERT_TRUE(frame.Initialize());
  ASSERT_NE(frame.GetD3DDevice(), nullptr);
  platform::ClearPresentedFrames();
  // No depth buffer: the target is cleared, the result is false.
  EXPECT_FALSE(frame.Clear(0xFF336699u));
  ASSERT_TRUE(frame.BeginScene());
  EXPECT_TRUE(frame.EndScene());
  ASSERT_TRUE(frame.Present());
  platform::PresentedFrame presented;
  ASSERT_TRUE(platform::GetLastPresentedFrame(&presented));
  EXPECT_EQ(presented.window, window_);
  ASSERT_FALSE(presented.pixels.empty());
  // The mask drops the top byte, so the colour 0xFF336699 is compared as 0x336699 whatever alpha
  // the picture holds.
  EXPECT_EQ(presented.pixels.front() & 0xFFFFFFu, 0x336699u);
  EXPECT_EQ(presented.pixels.back() & 0xFFFFFFu, 0x336699u);
  EXPECT_TRUE(frame.Present(0, 0, 4, 4));
}

TEST_F(DrawFrameTest, LostDeviceIsResetFromWithinTheFrame) {
  g3::CDirect3DDrawFrame frame;
  ASSERT_TRUE(frame.Initialize());
  std::vector<std::string> log;
  RecordingResource texture(&log, "t");
  g3::RegisterRestore3DResource(&texture);
  IDirect3DDevice8* raw = frame.GetD3DDevice()->GetDirect3DDevice8();
  // With -1 the loss lasts until EndD3D8DeviceLoss is called, so resets fail until then; with 0
  // the first reset already succeeds.
  platform::LoseD3D8Device(raw, -1);
  // BeginScene fails, finds the device lost and runs the reset, which cannot happen yet.
  EXPECT_FALSE(frame.BeginScene());
  EXPECT_THAT(log, ElementsAre("t:lost"));
  EXPECT_TRUE(frame.IsLost());
  // A repeated failed reset must not send the lost callback again, so the log still holds one
  // entry.
  EXPECT_FALSE(frame.Reset());
  EXPECT_THAT(log, ElementsAre("t:lost"));
  // The loss ends: the next frame's reset restores every registered resource once.
  platform::EndD3D8DeviceLoss(raw);
  ASSERT_TRUE(frame.IsLost());
  ASSERT_TRUE(frame.Reset());
  EXPECT_THAT(log, ElementsAre("t:lost", "t:reset"));
  EXPECT_FALSE(frame.IsLost());
  frame.Clear(0xFF00FF00u);
  ASSERT_TRUE(frame.BeginScene());
  frame.EndScene();
  ASSERT_TRUE(frame.Present());
  platform::PresentedFrame presented;
  ASSERT_TRUE(platform::GetLastPresentedFrame(&presented));
  EXPECT_EQ(presented.pixels.front() & 0xFFFFFFu, 0x00FF00u);
  g3::UnregisterRestore3DResource(&texture);
}

TEST_F(DrawFrameTest, PresentOnALostDeviceResetsAtOnce) {
  g3::CDirect3DDrawFrame frame;
  ASSERT_TRUE(frame.Initialize());
  std::vector<std::string> log;
  RecordingResource texture(&log, "t");
  g3::RegisterRestore3DResource(&texture);
  platform::LoseD3D8Device(frame.GetD3DDevice()->GetDirect3DDevice8(), 0);
  // False reports the failed present even though the recovery inside the call succeeded.
  EXPECT_FALSE(frame.Present());
  EXPECT_THAT(log, ElementsAre("t:lost", "t:reset"));
  EXPECT_FALSE(frame.IsLost());
  g3::UnregisterRestore3DResource(&texture);
}

TEST_F(DrawFrameTest, UninitialisedFrameDoesNothing) {
  g3::SetCurrentWindowForTest(nullptr);
  {
    // The inner scope destroys the frame while there is still no current window, before the window
    // is put back.
    g3::CDirect3DDrawFrame frame;
    EXPECT_FALSE(frame.Initialize());
    EXPECT_FALSE(frame.Clear(0));
    EXPECT_FALSE(frame.BeginScene());
    EXPECT_FALSE(frame.Present());
    EXPECT_FALSE(frame.IsLost());
  }
  g3::SetCurrentWindowForTest(window_);
}

}  // namespace
}  // namespace gfx3dtest
