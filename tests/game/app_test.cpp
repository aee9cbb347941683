// The game's application object and its frame loop, run in the test process.
#include <gtest/gtest.h>

#include "game_runner.h"

namespace gametest {
namespace {

class AppTest : public GameRunnerTest {};

TEST_F(AppTest, AFirstStartOpensEightHundredBySixHundredAndAsksForTheStartUpScene) {
  Start();
  int width = 0, height = 0;
  App().GetClientSize(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  const GameSdk::Talk::CConfigData& config = App().m_ConfigData;
  EXPECT_EQ(config.GetSetting(50), 12);
  EXPECT_EQ(config.GetSetting(51), 12);
  EXPECT_EQ(config.GetSetting(52), 1);
  EXPECT_EQ(config.GetSetting(53), 2);
  EXPECT_EQ(App().m_RequestedWindowMode, 12);
  Frame();
  // The start-up scene is not built yet: its id gives a black frame and one line naming it.
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_StartUp);
  EXPECT_TRUE(HasDebugLine("no scene for id 4"));
  ASSERT_TRUE(Shot());
  EXPECT_EQ(shot_width_, 800);
  EXPECT_EQ(Pixel(400, 300), 0u);
}

}  // namespace
}  // namespace gametest
