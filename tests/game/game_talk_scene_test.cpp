// The game's own talk scene as inner task 1 (the runner's stand-in maker is taken away).
#include <gtest/gtest.h>

#include "game/game_talk_scene.h"
#include "game_runner.h"

namespace gametest {
namespace {

class GameTalkSceneTest : public GameRunnerTest {
 protected:
  void SetUp() override {
    GameRunnerTest::SetUp();
    CGameMainSceneFactory::SetTaskMaker([this](int id) -> IGameMainTask* {
      if (id == GameMainTaskId_Selection) return new RunnerChoiceTask(&pick_);
      return nullptr;
    });
  }
};

// No script is there: each one ends at once and the scene hands over to the director, once per
// script, so the story walks on to the first choice.
TEST_F(GameTalkSceneTest, MissingScriptsArePassedOverOncePerScript) {
  Start("14");
  ASSERT_GE(FramesUntil([&] { return Data().GetSystemInt(kSystemTaskId) == GameMainTaskId_Selection; }, 300), 0);
  EXPECT_GE(Step(), 1005);
  EXPECT_TRUE(HasDebugLine("ep_00_00_00"));
}

// The leave flag keeps the director waiting at the end of a script.
TEST_F(GameTalkSceneTest, TheLeaveFlagHoldsTheDirector) {
  Start("14");
  App().m_ConfigData.SetSetting(kConfigLeaveTalk, 1);
  Frames(20);
  EXPECT_EQ(Step(), 1);
  App().m_ConfigData.SetSetting(kConfigLeaveTalk, 0);
  Frames(5);
  EXPECT_GT(Step(), 1);
}

}  // namespace
}  // namespace gametest
