// The movie layer on the application's window: a generated movie with sound plays to its end
// and reports it, pauses while the window is minimised or inactive and resumes after, and a
// movie that cannot be opened leaves an empty layer that holds nothing up.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../../platform/dshow/movie_fixture.h"
#include "../../talk_window_fixture.h"
#include "audio/direct_show.h"
#include "talk/layers/talk_cg_image_manager.h"
#include "talk/layers/talk_cg_image_movie.h"

namespace talktest {
namespace {

using namespace LumoGameSDK4th::GameLibrary;

class MovieLayerTest : public TalkWindowTest {
 protected:
  void SetUp() override {
    TalkWindowTest::SetUp();
    platform::SetDebugOutputEcho(false);
  }
  void TearDown() override {
    TalkWindowTest::TearDown();
    platform::ResetDirectShowForTest();
    EXPECT_EQ(platform::LiveFilterGraphs(), 0);
  }
  // Ten frames a second with a tone, 162 x 120; one second unless told.
  static std::string ToneMovie(int seconds = 1) {
    moviegen::Options o = movietest::SilentOptions();
    o.audio = true;
    o.frames = 10 * seconds;
    return movietest::MovieFolder::Get().Movie("tone" + std::to_string(seconds) + "s.avi", o);
  }
  static bool PlaysToItsEnd(ITalkCgImageTaskBase* layer) {
    return WaitFor([layer] { return layer->IsEffectFinished(); });
  }
};

TEST_F(MovieLayerTest, PlaysWithItsSoundToTheEndAndDrawsScaled) {
  Config().SetSetting(kConfigEffectVolume, 60);
  CTalkCgImageMovie movie;
  movie.SetConfig(&Config());
  ASSERT_TRUE(movie.Load(ToneMovie().c_str()));
  EXPECT_EQ(movie.GetType(), kCgTypeMovie);
  ASSERT_TRUE(movie.GetMovie()->IsOpen());
  EXPECT_TRUE(movie.HasEffect());
  EXPECT_FALSE(movie.IsEffectFinished());
  IBasicAudio* audio = movie.GetMovie()->GetBasicAudio();
  ASSERT_NE(audio, nullptr);
  LONG volume = 0;
  ASSERT_EQ(audio->get_Volume(&volume), S_OK);
  EXPECT_EQ(volume, CTalkCgImageMovie::VolumeOf(60));
  EXPECT_LT(CTalkCgImageMovie::VolumeOf(60), 0);
  EXPECT_EQ(CTalkCgImageMovie::VolumeOf(100), 0);
  EXPECT_EQ(CTalkCgImageMovie::VolumeOf(0), -10000);

  ASSERT_TRUE(PlaysToItsEnd(&movie));
  // The last frame stays; 162 x 120 is drawn at 1.25 times its size.
  Present(0xFF000000u, [&] { movie.Draw(); });
  // The pattern's lower half: red on the left, blue on the right.
  EXPECT_GT(Pixel(190, 140) & 0xFFu, 160u);
  EXPECT_GT(Pixel(30, 140) >> 16, 160u);
  EXPECT_EQ(Pixel(210, 160), 0u);
}

TEST_F(MovieLayerTest, PausesWhileMinimisedOrInactiveAndResumesAfter) {
  CTalkCgImageMovie movie;
  movie.SetConfig(&Config());
  // Long enough that it is still playing at the end however slowly the test runs.
  ASSERT_TRUE(movie.Load(ToneMovie(20).c_str()));
  LumoGameSDK4th::Base::Multimedia::CMovieTexture* m = movie.GetMovie();
  const HWND window = host_.GetWindowHandle();
  EXPECT_FALSE(m->IsPaused());
  ShowWindow(window, SW_MINIMIZE);
  Frame();
  EXPECT_TRUE(m->IsPaused());
  // Activated while still minimised: stays paused.
  SendMessageA(window, WM_ACTIVATE, 1, 0);
  EXPECT_TRUE(m->IsPaused());
  ShowWindow(window, SW_RESTORE);
  Frame();
  SendMessageA(window, WM_ACTIVATE, 1, 0);
  EXPECT_FALSE(m->IsPaused());
  SendMessageA(window, WM_ACTIVATE, 0, 0);
  EXPECT_TRUE(m->IsPaused());
  EXPECT_FALSE(movie.IsEffectFinished());
  SendMessageA(window, WM_ACTIVATE, 1, 0);
  EXPECT_FALSE(m->IsPaused());
}

TEST_F(MovieLayerTest, AMovieThatCannotBeOpenedLeavesAnEmptyFinishedLayer) {
  CTalkCgImageMovie movie;
  movie.SetConfig(&Config());
  EXPECT_TRUE(movie.Load("movie\\none.avi"));
  EXPECT_FALSE(movie.GetMovie()->IsOpen());
  EXPECT_TRUE(movie.IsEffectFinished());
  SendMessageA(host_.GetWindowHandle(), WM_ACTIVATE, 0, 0);
  EXPECT_FALSE(movie.GetMovie()->IsPaused());
  Present(0xFF102030u, [&] { movie.Draw(); });
  EXPECT_EQ(Pixel(5, 5), 0x102030u);
}

// A damaged movie (not a movie at all, or cut off in its header) leaves the same empty layer,
// and a line names the file.
TEST_F(MovieLayerTest, ADamagedMovieIsNamedInALine) {
  std::string whole;
  movietest::MovieFolder::Get().Movie("silent.avi", movietest::SilentOptions());
  {
    std::ifstream in(movietest::MovieFolder::Get().Host("silent.avi"), std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(whole.size(), 64u);
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"garbage.avi", std::string(4096, 'x')},
      {"cut.avi", whole.substr(0, 40)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(movietest::MovieFolder::Get().Host(c.name), std::ios::binary) << c.bytes;
    platform::ClearDebugOutputLines();
    CTalkCgImageMovie movie;
    movie.SetConfig(&Config());
    const std::string file = movietest::MovieFolder::Get().Win(c.name);
    EXPECT_TRUE(movie.Load(file.c_str()));
    EXPECT_FALSE(movie.GetMovie()->IsOpen());
    EXPECT_TRUE(movie.IsEffectFinished());
    EXPECT_TRUE(HasDebugLine("CTalkCgImageMovie::Load() 動画を開けません : " + file));
  }
}

TEST_F(MovieLayerTest, TheMovieLayerOfTheManagerReleasesTheWaitWhenPlayed) {
  Config();
  CTalkCgImageManager manager(&Config(), nullptr);
  ASSERT_TRUE(manager.BeginMovie(CTalkCgImageManager::kZangekiLayer, true, ToneMovie().c_str()));
  ITalkCgImageTaskBase* layer = manager.FindLayer(CTalkCgImageManager::kZangekiLayer);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->HasEffect());
  EXPECT_FALSE(layer->IsEffectFinished());
  EXPECT_TRUE(PlaysToItsEnd(layer));
  ASSERT_TRUE(manager.BeginMovie(4, true, "none.avi"));
  EXPECT_TRUE(manager.FindLayer(4)->IsEffectFinished());
}

}  // namespace
}  // namespace talktest
