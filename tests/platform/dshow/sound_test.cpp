#include <gtest/gtest.h>

#include <cmath>

#include "movie_fixture.h"

namespace movietest {
namespace {

struct Levels {
  double left_rms = 0;
  double right_rms = 0;
  int left_crossings = 0;  // upward zero crossings of the left channel
  std::size_t frames = 0;
};

// Plays `milliseconds` of the running movie and measures what the mixer made of it.
Levels Listen(DWORD milliseconds) {
  platform::PumpSoundMixer();
  platform::ClearSoundCapture();
  for (DWORD t = 0; t < milliseconds; t += 20) Step(20);
  platform::PumpSoundMixer();
  std::vector<std::int16_t> s = platform::SoundCapture();
  Levels l;
  l.frames = s.size() / 2;
  double sl = 0, sr = 0;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    sl += static_cast<double>(s[i]) * s[i];
    sr += static_cast<double>(s[i + 1]) * s[i + 1];
    if (i >= 2 && s[i - 2] < 0 && s[i] >= 0) ++l.left_crossings;
  }
  if (l.frames > 0) {
    l.left_rms = std::sqrt(sl / l.frames);
    l.right_rms = std::sqrt(sr / l.frames);
  }
  return l;
}

TEST_F(MovieTest, TheMoviesToneReachesTheMixerWithVolumeAndBalance) {
  Graph g;
  ASSERT_EQ(g.Build(Tone()), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  Listen(100);  // past the decoder's start-up

  // A 0.5 full-scale sine: RMS 0.5 x 32767 / sqrt(2), on both channels of the mono source,
  // at 441 Hz after conversion to 44.1 kHz.
  const double full = 0.5 * 32767.0 / std::sqrt(2.0);
  Levels l = Listen(400);
  EXPECT_EQ(l.frames, 400u * 441u / 10u);
  EXPECT_NEAR(l.left_rms, full, full * 0.1);
  EXPECT_NEAR(l.right_rms, full, full * 0.1);
  EXPECT_NEAR(l.left_crossings, 441 * 4 / 10, 3);

  struct Case {
    LONG volume;
    LONG balance;
    double left;  // expected fraction of the full level
    double right;
  };
  for (const Case& c : {Case{-600, 0, 0.501, 0.501}, Case{0, 10000, 0.0, 1.0}, Case{0, -10000, 1.0, 0.0},
                        Case{-10000, 0, 0.0, 0.0}, Case{0, 0, 1.0, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " balance " << c.balance);
    ASSERT_EQ(g.audio->put_Volume(c.volume), S_OK);
    ASSERT_EQ(g.audio->put_Balance(c.balance), S_OK);
    l = Listen(200);
    EXPECT_NEAR(l.left_rms, full * c.left, full * 0.1);
    EXPECT_NEAR(l.right_rms, full * c.right, full * 0.1);
  }

  // Paused and stopped movies are silent.
  ASSERT_EQ(g.control->Pause(), S_OK);
  l = Listen(200);
  EXPECT_LT(l.left_rms, 1.0);
  ASSERT_EQ(g.control->Run(), S_OK);
  l = Listen(200);
  EXPECT_NEAR(l.left_rms, full, full * 0.1);
  ASSERT_EQ(g.control->Stop(), S_OK);
  platform::PumpSoundMixer();
  platform::ClearSoundCapture();
  platform::AdvanceManualClock(200);
  platform::PumpSoundMixer();
  std::vector<std::int16_t> after = platform::SoundCapture();
  double peak = 0;
  for (std::int16_t v : after) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  EXPECT_EQ(peak, 0.0);
}

TEST_F(MovieTest, TheSoundEndsWithTheMovie) {
  Graph g;
  ASSERT_EQ(g.Build(Tone()), S_OK);
  ASSERT_EQ(g.position->put_StopTime(0.5), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(platform::SettleManualClock(1));
  Levels before = Listen(400);
  EXPECT_GT(before.left_rms, 1000.0);
  Listen(200);  // the stop time passes
  EXPECT_TRUE(g.Completed());
  Levels after = Listen(400);
  EXPECT_LT(after.left_rms, 1.0);
}

}  // namespace
}  // namespace movietest
