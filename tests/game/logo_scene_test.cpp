// The logo scene on the fixed clock: frames per step with and without key presses, the emblem's
// slide, and the hand-over to the title without a transition of its own.
#include <map>

#include "game/game_runner.h"
#include "game/logo_scene.h"

namespace gametest {
namespace {

class LogoSceneTest : public GameRunnerTest {
 protected:
  CLogoScene* Logo() {
    return dynamic_cast<CLogoScene*>(App().m_SceneControl->GetTaskControl()->GetTask(SceneId_Logo));
  }
  // Runs the logo from the seam with the given input lines on the given frames (counted from
  // the logo's first update); the frames each step lasted.
  // Without input the frame loop adds nothing: `direct` drives the scene's update alone.
  std::map<int, int> Run(const std::map<int, std::string>& input, std::vector<int>* offsets = nullptr,
                         bool direct = false) {
    Start("5");
    std::map<int, int> frames;
    int n = 0;
    EXPECT_GE(FramesUntil([&] { return Logo() != nullptr && Logo()->GetStep() != 0; }, 10), 0);
    frames[0] = 1;
    while (Logo() != nullptr && Logo()->GetStep() != 51 && n < 2000) {
      const int step = Logo()->GetStep();
      auto it = input.find(n);
      if (direct) {
        Logo()->Update();
      } else {
        Frame(it == input.end() ? "" : it->second);
      }
      ++n;
      if (Logo() == nullptr) break;
      ++frames[step];
      if (offsets != nullptr && (step == 5 || step == 10)) offsets->push_back(Logo()->GetEmblemOffset());
    }
    return frames;
  }
};

TEST_F(LogoSceneTest, StepsLastTheirFramesAndOnlyFreshPressesCutTheHolds) {
  std::vector<int> offsets;
  const std::map<int, int> plain = Run({}, &offsets, true);
  // The step a frame ends in is counted: 5 runs 60, 10 until emblem (50) and text (35 after
  // step 40 of the emblem) are both in place, the holds 300 and 600, the fade 60.
  EXPECT_EQ(plain, (std::map<int, int>{{0, 1}, {5, 60}, {10, 74}, {20, 300}, {30, 60}, {40, 600}, {50, 60}}));
  // The emblem halves stand 35 apart while fading in, then slide in fast and settle slowly.
  EXPECT_EQ(offsets.front(), 35);
  EXPECT_EQ(offsets[59], 35);
  EXPECT_EQ(offsets.back(), 0);
  EXPECT_GT(offsets[59] - offsets[69], 3 * (offsets[99] - offsets[109]));
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Logo);
  EXPECT_EQ(Logo()->GetFinalFade(), 255);
  Frames(2);
  EXPECT_EQ(App().m_SceneControl->GetCurrentScene(), SceneId_Title);
  Stop();

  // Presses in steps 5, 10 and 30 do nothing; one in 20 and one in 40 cut the holds; a key held
  // from step 20 into step 40 counts once.
  const std::map<int, int> cut = Run({{10, "0 key_down SPACE\n"},
                                      {11, "0 key_up SPACE\n"},
                                      {100, "0 key_down SPACE\n"},
                                      {101, "0 key_up SPACE\n"},
                                      {150, "0 key_down SPACE\n"},
                                      {151, "0 key_up SPACE\n"},
                                      {200, "0 key_down SPACE\n"},
                                      {240, "0 key_up SPACE\n"},
                                      {250, "0 key_down SPACE\n"},
                                      {251, "0 key_up SPACE\n"}});
  // Step 20 began at frame 134 (60 + 74): the press at 150 ends it in its 17th frame; the
  // fade (60) ends at 211; the key held from 200 does not cut step 40 (from 211), the press at 250 does.
  EXPECT_EQ(cut, (std::map<int, int>{{0, 1}, {5, 60}, {10, 74}, {20, 17}, {30, 60}, {40, 40}, {50, 60}}));
}

}  // namespace
}  // namespace gametest
