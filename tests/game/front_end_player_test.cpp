// The front end as a player meets it, in the real player on the sample game: the first start
// with its window-size choice and question, the logo with its holds cut by presses, the title
// and its main menu, and into a new game; then a second start in the same user folder, which
// opens at the saved size on the logo, and leaves through the title's Quit.
#include "game/player_run.h"

namespace gametest {
namespace {

class FrontEndPlayerTest : public PlayerRunTest {};

// The start-up screen's sheet of sizes (cells 120 x 40) at (248 + 127 (i % 3), 345 + 48 (i / 3)).
constexpr int kSizeX = 248, kSizeY = 345;

TEST_F(FrontEndPlayerTest, FirstStartChoosesTheSizeThenLogoTitleAndANewGameAndTheSecondStartKeepsIt) {
  const std::string first =
      "20 move 258 355\n"
      "40 shot\n"
      "55 shot\n"
      "62 down left\n"  // size 0: chosen, the pulse runs
      "63 up left\n"
      "70 shot\n"
      "95 shot\n"
      "100 move 348 466\n"  // OK
      "100 down left\n"
      "101 up left\n"
      "158 shot\n"
      "160 move 468 352\n"  // yes
      "160 down left\n"
      "161 up left\n"
      "340 shot\n"
      "350 key_down VK_SPACE\n"  // cuts the logo's first hold
      "351 key_up VK_SPACE\n"
      "450 key_down VK_SPACE\n"  // and its second
      "451 key_up VK_SPACE\n"
      "520 shot\n"
      "600 shot\n"
      "630 key_down VK_SPACE\n"  // the prompt: the main menu flips in
      "631 key_up VK_SPACE\n"
      "645 shot\n"
      "700 shot\n"
      "720 move 580 383\n"  // Start: a new game (the prologue not yet seen)
      "720 down left\n"
      "721 up left\n"
      "900 shot\n"
      "901 close\n";
  ASSERT_EQ(Run("first", first), 0) << Stderr();
  int w = 0, h = 0;
  // The start-up screen at 800 x 600; size 0 under the mouse shows its mouse-over cell and
  // the preview of the desktop.
  ASSERT_TRUE(ShotSize(40, w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(ShowsCell(40, "obj\\a001_001.bmp", 0, 1, 120, 40, kSizeX, kSizeY));
  EXPECT_TRUE(ShowsCell(40, "obj\\a001_001.bmp", 1, 0, 120, 40, kSizeX + 127, kSizeY));
  // The desktop box of the preview (300 x 168.75 at (250, 120)), below its label, faded in.
  EXPECT_TRUE(ShowsColour(55, 262, 280, CellColour("obj\\a004_002.bmp", 0, 0)));
  // Chosen: the selected cell, OK enabled (its normal cell, no longer the disabled one).
  EXPECT_TRUE(ShowsCell(95, "obj\\a001_001.bmp", 0, 2, 120, 40, kSizeX, kSizeY));
  EXPECT_TRUE(ShowsCell(95, "obj\\a001_002.bmp", 0, 0, 144, 40, 328, 456));
  // The question in the 1280 x 720 window: yes and no.
  ASSERT_TRUE(ShotSize(158, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_TRUE(ShowsCell(158, "obj\\a003_002.bmp", 0, 0, 324, 80, 306, 312));
  EXPECT_TRUE(ShowsCell(158, "obj\\a003_002.bmp", 1, 0, 324, 80, 650, 312));
  // The logo: the emblem halves in place, centred at (518, 269) and (518, 395).
  EXPECT_TRUE(ShowsCell(340, "obj\\b000_000.bmp", 0, 0, 240, 120, 518 - 120, 269 - 60));
  EXPECT_TRUE(ShowsCell(340, "obj\\b000_000.bmp", 1, 0, 240, 120, 518 - 120, 395 - 60));
  // The title, then its main menu: six buttons at (480, 363 + 46 i).
  EXPECT_TRUE(ShowsColour(600, 1000, 330, CellColour("obj\\d000_000.bmp", 0, 0)));
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(ShowsCell(700, "obj\\d000_004.bmp", i, 0, 320, 40, 480, 363 + 46 * i)) << i;
  }
  // Mid-flip the cards are not all in place yet.
  bool all_in_place = true;
  for (int i = 0; i < 6; ++i) all_in_place &= static_cast<bool>(ShowsCell(645, "obj\\d000_004.bmp", i, 0, 320, 40, 480, 363 + 46 * i));
  EXPECT_FALSE(all_in_place);
  // The new game: the prologue's background.
  EXPECT_TRUE(ShowsColour(900, 960, 200, CellColour("bg\\bg_000_001_000.bmp", 0, 0)));
  EXPECT_NE(Log().find("scr\\ep_00_00_00.txt"), std::string::npos) << Log();

  // The second start: no size choice, the saved 1280 x 720 at once, the logo (its first start
  // is recorded); through the title's Quit and yes, the player ends with 0.
  const std::string second =
      "30 shot\n"
      "150 key_down VK_SPACE\n"
      "151 key_up VK_SPACE\n"
      "250 key_down VK_SPACE\n"
      "251 key_up VK_SPACE\n"
      "420 key_down VK_SPACE\n"
      "421 key_up VK_SPACE\n"
      "500 shot\n"
      "510 move 580 613\n"  // Quit
      "510 down left\n"
      "511 up left\n"
      "565 shot\n"
      "700 shot\n"
      "570 move 468 352\n"  // yes
      "570 down left\n"
      "571 up left\n"
      "800 close\n";
  ASSERT_EQ(Run("second", second), 0) << Stderr();
  ASSERT_TRUE(ShotSize(30, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(ShowsCell(30, "obj\\a000_000.bmp", 0, 0, 800, 600, 0, 0));
  EXPECT_TRUE(ShowsCell(500, "obj\\d000_004.bmp", 5, 0, 320, 40, 480, 363 + 46 * 5));
  EXPECT_TRUE(ShowsCell(565, "obj\\a003_002.bmp", 0, 0, 324, 80, 306, 312));
  // Ended by the quit, long before the close line.
  EXPECT_FALSE(ShotSize(700, w, h));
}

}  // namespace
}  // namespace gametest
