// The game's own talk scene as inner task 1.
#include <gtest/gtest.h>

#include "game/game_talk_scene.h"
#include "game_runner.h"

namespace gametest {
namespace {

class GameTalkSceneTest : public GameRunnerTest {};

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

namespace gametest {
namespace {

// The size-change broadcast around a typing message: the working files are written, read back
// and deleted, and the story resumes in the same script; a file that cannot be written (a folder
// in its place) leaves the records in memory, so the story still goes on in the same script.
TEST_F(GameTalkSceneTest, ASizeChangeParksThePlayStateEvenWhenTheWriteFails) {
  WriteMessageStory("00_00_00", "The first message of the prologue");
  Start("14");
  Frames(5);
  ASSERT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_00_00_00.txt");
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    const std::filesystem::path file = folder_.SaveFile("save00.sav");
    if (blocked) std::filesystem::create_directories(file);
    const int step = Step();
    CChangeWindowManager::GetInstance()->NotifyBeforeChange();
    if (!blocked) {
      EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
    CChangeWindowManager::GetInstance()->NotifyAfterChange();
    EXPECT_FALSE(std::filesystem::exists(folder_.SaveFile("save00s.sav")));
    if (!blocked) {
      EXPECT_FALSE(std::filesystem::exists(file));
    }
    Frames(3);
    EXPECT_EQ(Step(), step);
    EXPECT_EQ(App().m_TalkManager->GetScriptName(), "scr\\ep_00_00_00.txt");
    EXPECT_EQ(Data().GetSystemInt(kSystemTaskId), GameMainTaskId_Talk);
  }
}

}  // namespace
}  // namespace gametest
