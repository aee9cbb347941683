// The begin scene in the game's frame loop: its scene script runs at once, and what the script
// frame saved survives the application's own save at exit.
#include <gtest/gtest.h>

#include "game/begin_scenes.h"
#include "game_runner.h"

namespace gametest {
namespace {

class BeginSceneTest : public GameRunnerTest {};

TEST_F(BeginSceneTest, RunsPgMainAtOnceAndItsConfigurationOutlivesTheApplication) {
  folder_.Write("pg/main.txt",
                "function scene() {\n"
                "  SetGlobalData(7, 77); SetConfigData(4, 61);\n"
                "  while (true) Suspend();\n"
                "}\n");
  Start("0");
  Frames(2);
  auto* begin = dynamic_cast<CBeginScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_Begin));
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->GetFrame().GetConfigData().GetGlobalData(7), 77);
  EXPECT_EQ(begin->GetFrame().GetGameData().scenes.size(), 1u);
  EXPECT_EQ(begin->GetFrame().GetCurrentScriptFile(), "pg\\main.txt");
  // The application's own copy never saw the values; its save at exit must not undo them.
  EXPECT_EQ(App().m_ConfigData.GetGlobalData(7), 0);
  Stop();
  GameSdk::Talk::CConfigData saved;
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.GetGlobalData(7), 77);
  EXPECT_EQ(saved.GetSetting(4), 61);
}

}  // namespace
}  // namespace gametest
