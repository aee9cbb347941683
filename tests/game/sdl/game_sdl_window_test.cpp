// The game's frame loop on a real window of the sdl backend (under the virtual display in CI):
// size changes, full screen and back, and a lost device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game_runner.h"

namespace gametest {
namespace {

class GameSdlWindowTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    platform::SetBackendKindForTest(platform::BackendKind::kSdl);
    platform::SetDebugOutputEcho(false);
    // One raster thread: see the device's own window test.
    platform::SetD3D8RasterThreads(1);
    GameRunnerTest::SetUp();
  }
};

TEST_F(GameSdlWindowTest, SizesFullScreenAndALostDeviceInARealWindow) {
  Start("2");
  Frames(2);
  int width = 0, height = 0;
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  App().m_RequestedWindowMode = 0;
  Frames(2);
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 1280);
  App().m_ConfigData.SetSetting(0, 32);
  App().ApplyConfig();
  Frames(2);
  EXPECT_EQ(App().GetFullScreenMode(), 32);
  App().m_ConfigData.SetSetting(0, 0);
  App().ApplyConfig();
  Frames(2);
  EXPECT_EQ(App().GetFullScreenMode(), 0);
  const int64_t drawn = App().GetDrawnFrames();
  platform::LoseD3D8Device(nullptr, 2);
  Frames(6);
  EXPECT_FALSE(App().m_DrawFrame.IsLost());
  EXPECT_GT(App().GetDrawnFrames(), drawn);
}

}  // namespace
}  // namespace gametest
