// The staff roll in the real player, started through its seam (TAMSEL_START_SCENE=14:4: a new
// game whose main scene runs the roll first) in the 800 x 450 window. Once the roll has been
// seen to its end (global 50), a click cuts it short: the music fades, the screen whitens, and
// the director takes over with the new game's first script.
#include "game/player_run.h"

namespace gametest {
namespace {

class StaffRollPlayerTest : public PlayerRunTest {};

TEST_F(StaffRollPlayerTest, AClickEndsASeenRollAndTheDirectorPlaysOn) {
  WriteConfig([](GameSdk::Talk::CConfigData& config) { config.SetGlobalData(50, 1); });
  const std::string input =
      "30 shot\n"   // the white fade-in, a quarter through
      "150 shot\n"  // the opening: the black backdrop over the frame picture
      "160 down left\n"
      "161 up left\n"
      "220 shot\n"                 // whitening (60 of 120 frames)
      "0 wait 400 120 7098C8\n"  // the prologue's background, through its fade
      "0 shot\n"
      "5 close\n";
  ASSERT_EQ(Run("roll", input, {"TAMSEL_START_SCENE=14:4"}), 0) << Stderr();
  // The white overlay over the black backdrop: 255 - 30 x 255 / 120 of white.
  EXPECT_TRUE(ShowsColour(30, 400, 225, 0xC4C4C4, 8));
  EXPECT_TRUE(ShowsColour(150, 100, 100, 0x000000));
  EXPECT_TRUE(ShowsColour(150, 700, 400, 0x000000));
  // Half-way to white after the click (the roll would run on past frame 7500 without it).
  EXPECT_TRUE(ShowsColour(220, 100, 100, 0x808080, 12));
  // The prologue's background soon after: the roll's 7500 frames were cut short.
  const std::vector<int> frames = ShotFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_LT(frames[3], 600);
  EXPECT_TRUE(ShowsColour(frames[3], 700, 60, 0x7098C8));
  const std::string log = Log();
  EXPECT_NE(log.find("scr\\ep_00_00_00.txt"), std::string::npos) << log;
  // The roll leaves itself marked seen.
  GameSdk::Talk::CConfigData config;
  ASSERT_TRUE(ReadConfig(config));
  EXPECT_EQ(config.GetGlobalData(50), 1);
}

}  // namespace
}  // namespace gametest
