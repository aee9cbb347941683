// The effect layers under the talk runner: the story's movie wait (IsZangekiWait) holds while
// the slash effect or the movie on layer 100001 plays and lets the story go on once it has
// ended; a movie that cannot be opened holds nothing.
#include <gtest/gtest.h>

#include "../../../platform/dshow/movie_fixture.h"
#include "../../talk_runner.h"
#include "talk/layers/talk_cg_image_manager.h"

namespace talktest {
namespace {

using LumoGameSDK4th::GameLibrary::CTalkCgImageManager;
using LumoGameSDK4th::GameLibrary::ITalkCgImageTaskBase;

class EffectWaitTest : public TalkRunnerTest {
 protected:
  void TearDown() override {
    TalkRunnerTest::TearDown();
    platform::ResetDirectShowForTest();
  }
  // Steps (real time, bounded) until the story has ended; false when it did not.
  bool PlaysOut() {
    return WaitFor(
        [this] {
          Step();
          return Manager().IsScriptEnded();
        });
  }
  static constexpr char kStory[] = "IsZangekiWait\nComment\n";
};

TEST_F(EffectWaitTest, TheSlashHoldsTheStoryToItsEnd) {
  draw_ = true;
  // Variant 1 runs 18 frames; as the slash command does, a transition brings the layer in.
  ASSERT_TRUE(Pictures().LoadZangeki(1, 0, 8));
  ASSERT_TRUE(Pictures().StartTransition(0, 0));
  ASSERT_TRUE(Play(kStory));
  const int frames = StepUntil([this] { return Manager().IsScriptEnded(); }, 100);
  EXPECT_GE(frames, 18);
  EXPECT_LE(frames, 22);
  ITalkCgImageTaskBase* slash = Pictures().FindLayer(CTalkCgImageManager::kZangekiLayer);
  ASSERT_NE(slash, nullptr);
  EXPECT_TRUE(slash->IsEffectFinished());
}

TEST_F(EffectWaitTest, TheMovieWaitEndsWhenTheMovieHasPlayed) {
  moviegen::Options o = movietest::SilentOptions();
  o.frames = 20;  // two seconds
  const std::string movie = movietest::MovieFolder::Get().Movie("wait2s.avi", o);
  ASSERT_TRUE(Pictures().BeginMovie(CTalkCgImageManager::kZangekiLayer, true, movie.c_str()));
  ASSERT_TRUE(Play(kStory));
  Steps(3);
  EXPECT_FALSE(Manager().IsScriptEnded());
  EXPECT_TRUE(PlaysOut());
}

TEST_F(EffectWaitTest, AMovieThatCannotBeOpenedLeavesTheStoryGoing) {
  ASSERT_TRUE(Pictures().BeginMovie(CTalkCgImageManager::kZangekiLayer, true, "movie\\none.avi"));
  ASSERT_TRUE(Play(kStory));
  EXPECT_GE(StepUntil([this] { return Manager().IsScriptEnded(); }, 5), 0);
}

}  // namespace
}  // namespace talktest
