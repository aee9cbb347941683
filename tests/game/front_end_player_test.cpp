// The front end as a player meets it, in the real player on the sample game: the first start
// with its window-size choice and question (answered no, then yes), the logo with its holds cut
// by presses, the title and its main menu, a new game to its first choice and branch, back to
// the title and out through Quit; then a second start in the same user folder, which opens at
// the saved size on the logo and, the prologue seen, starts after it from the start menu.
#include "game/player_run.h"

namespace gametest {
namespace {

class FrontEndPlayerTest : public PlayerRunTest {
 protected:
  // `over` under `top` drawn with `alpha` of 255, per channel.
  static long Blend(long top, long over, int alpha) {
    long out = 0;
    for (int shift : {0, 8, 16}) {
      const long a = (top >> shift) & 0xFF, b = (over >> shift) & 0xFF;
      out |= ((a * alpha + b * (255 - alpha)) / 255) << shift;
    }
    return out;
  }
};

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
      "160 move 812 352\n"  // no: back to 800 x 600
      "160 down left\n"
      "161 up left\n"
      "190 shot\n"
      "210 move 348 466\n"  // OK once more
      "210 down left\n"
      "211 up left\n"
      "268 shot\n"
      "272 move 468 352\n"  // yes
      "272 down left\n"
      "273 up left\n"
      "452 shot\n"
      "462 key_down VK_SPACE\n"  // cuts the logo's first hold
      "463 key_up VK_SPACE\n"
      "562 key_down VK_SPACE\n"  // and its second
      "563 key_up VK_SPACE\n"
      "632 shot\n"
      "712 shot\n"
      "742 key_down VK_SPACE\n"  // the prompt: the main menu flips in
      "743 key_up VK_SPACE\n"
      "757 shot\n"
      "812 shot\n"
      "832 move 580 383\n"  // Start: a new game (the prologue not yet seen)
      "832 down left\n"
      "833 up left\n"
      "840 wait 16 640 3E577D 300\n"  // the prologue's message window
      "0 shot\n"
      "5 move 804 696\n"  // HideWin: one press hides the window
      "5 down left\n"
      "6 up left\n"
      "40 shot\n"
      "45 move 640 300\n"  // a click brings it back
      "45 down left\n"
      "46 up left\n"
      "80 shot\n"
      "85 key_down VK_CONTROL\n"  // skip to the first choice
      "1 wait 480 352 485878\n"  // option 0 at its own colour: the choice takes clicks
      "0 key_up VK_CONTROL\n"
      "30 shot\n"  // the decorations in place
      "35 move 812 328\n"  // option 1
      "35 down left\n"
      "36 up left\n"
      "1 wait 1248 160 E0A070\n"  // its branch, 01_04_03
      "0 shot\n"
      "32 move 1044 696\n"  // Title, once the pick no longer holds input
      "32 down left\n"
      "33 up left\n"
      "70 shot\n"
      "75 move 468 352\n"  // yes
      "75 down left\n"
      "76 up left\n"
      "1 wait 784 464 708090\n"  // the title's prompt, faded in
      "0 shot\n"
      "5 key_down VK_SPACE\n"
      "6 key_up VK_SPACE\n"
      "70 shot\n"
      "75 move 580 613\n"  // Quit
      "75 down left\n"
      "76 up left\n"
      "130 shot\n"
      "135 move 468 352\n"  // yes: the process ends
      "135 down left\n"
      "136 up left\n"
      "400 shot\n"
      "401 close\n";
  ASSERT_EQ(Run("first", first), 0) << Stderr();
  // The shots after the first wait land where the screen allows: take them in frame order.
  const std::vector<int> frames = ShotFrames();
  ASSERT_EQ(frames.size(), 21u);
  const int message = frames[12], hidden = frames[13], shown_again = frames[14], choice = frames[15],
            branch = frames[16], title_question = frames[17], prompt = frames[18], menu = frames[19],
            quit_question = frames[20];
  // The decoration panels of the question window and of the choice (obj\a003_001.bmp, cells 320 x
  // 360, the second drawn over the first) stand centred at (351, 228) and (695, 228): points of
  // each that neither the question's strip nor the buttons and options cover. The choice draws
  // its plate from (392, 51) over the right panel: there the panel only has to show through it,
  // unlike the plate beside the panel at (1000, 200).
  const long panel = CellColour("obj\\a003_001.bmp", 1, 0);
  auto panels_in_place = [&](int frame) {
    return ShowsColour(frame, 251, 200, panel) && ShowsColour(frame, 700, 200, panel);
  };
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
  // The question in the 1280 x 720 window, twice: yes and no.
  for (int frame : {158, 268}) {
    ASSERT_TRUE(ShotSize(frame, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_TRUE(ShowsCell(frame, "obj\\a003_002.bmp", 0, 0, 324, 80, 306, 312)) << frame;
    EXPECT_TRUE(ShowsCell(frame, "obj\\a003_002.bmp", 1, 0, 324, 80, 650, 312)) << frame;
    EXPECT_TRUE(panels_in_place(frame)) << frame;
  }
  // No: the choice again at 800 x 600, size 0 still selected and OK still enabled.
  ASSERT_TRUE(ShotSize(190, w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(ShowsCell(190, "obj\\a001_001.bmp", 0, 2, 120, 40, kSizeX, kSizeY));
  EXPECT_TRUE(ShowsCell(190, "obj\\a001_001.bmp", 1, 0, 120, 40, kSizeX + 127, kSizeY));
  EXPECT_TRUE(ShowsCell(190, "obj\\a001_002.bmp", 0, 0, 144, 40, 328, 456));
  // The logo: the emblem halves in place, centred at (518, 269) and (518, 395).
  EXPECT_TRUE(ShowsCell(452, "obj\\b000_000.bmp", 0, 0, 364, 56, 518 - 182, 269 - 28));
  EXPECT_TRUE(ShowsCell(452, "obj\\b000_000.bmp", 1, 0, 364, 56, 518 - 182, 395 - 28));
  // The title, then its main menu: six buttons at (480, 363 + 46 i).
  EXPECT_TRUE(ShowsColour(712, 1000, 330, CellColour("obj\\d000_000.bmp", 0, 0)));
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(ShowsCell(812, "obj\\d000_004.bmp", i, 0, 320, 40, 480, 363 + 46 * i)) << i;
  }
  // Mid-flip the cards are not all in place yet.
  bool all_in_place = true;
  for (int i = 0; i < 6; ++i) {
    all_in_place &= static_cast<bool>(ShowsCell(757, "obj\\d000_004.bmp", i, 0, 320, 40, 480, 363 + 46 * i));
  }
  EXPECT_FALSE(all_in_place);
  // The new game: the prologue's background under its message window (sys\msgwin.bmp, 160 of
  // 255 over it), then the first choice with both options in place, then option 1's branch.
  for (int frame : {message, hidden, shown_again, choice, branch, title_question, prompt, menu, quit_question}) {
    ASSERT_TRUE(ShotSize(frame, w, h));
    EXPECT_EQ(w, 1280) << frame;
    EXPECT_EQ(h, 720) << frame;
  }
  const long bg = CellColour("bg\\bg_000_001_000.bmp", 0, 0);
  EXPECT_TRUE(ShowsColour(message, 960, 200, bg));
  const long window = Blend(CellColour("sys\\msgwin.bmp", 0, 0), bg, 160);
  EXPECT_TRUE(ShowsColour(message, 16, 640, window, 2));
  // One press of HideWin (sys\msgbtn.bmp column 10 at (784, 680)) hides the window; a click
  // shows it again.
  EXPECT_TRUE(ShowsColour(hidden, 16, 640, bg));
  EXPECT_TRUE(ShowsColour(shown_again, 16, 640, window, 2));
  EXPECT_TRUE(ShowsCell(choice, "obj\\l000_000.bmp", 0, 0, 324, 80, 306, 288));
  EXPECT_TRUE(ShowsCell(choice, "obj\\l000_000.bmp", 1, 0, 324, 80, 650, 288));
  EXPECT_TRUE(ShowsColour(choice, 251, 200, panel));
  EXPECT_NE(Pixel(choice, 700, 200), Pixel(choice, 1000, 200));
  EXPECT_TRUE(ShowsColour(branch, 1248, 160, CellColour("bg\\bg_000_005_000.bmp", 0, 0)));
  // "Title" asks; yes leads back to the title, whose prompt and menu come again; Quit asks.
  for (int frame : {title_question, quit_question}) {
    EXPECT_TRUE(ShowsCell(frame, "obj\\a003_002.bmp", 0, 0, 324, 80, 306, 312)) << frame;
    EXPECT_TRUE(panels_in_place(frame)) << frame;
  }
  EXPECT_TRUE(ShowsColour(prompt, 1000, 330, CellColour("obj\\d000_000.bmp", 0, 0)));
  EXPECT_TRUE(ShowsCell(prompt, "obj\\d000_003.bmp", 0, 0, 578, 60, 351, 419));
  EXPECT_TRUE(ShowsCell(menu, "obj\\d000_004.bmp", 5, 0, 320, 40, 480, 363 + 46 * 5));
  const std::string log = Log();
  for (const char* script : {"scr\\ep_00_00_00.txt", "scr\\ep_01_04_01.txt", "scr\\ep_01_04_03.txt"}) {
    EXPECT_NE(log.find(script), std::string::npos) << script << "\n" << log;
  }
  EXPECT_EQ(log.find("scr\\ep_01_04_02.txt"), std::string::npos) << log;

  // The second start: no size choice, the saved 1280 x 720 at once, the logo (its first start
  // is recorded); the prologue seen, Start opens the start menu, whose second button starts
  // the story after the prologue (step 1000: chapter 1's first script, which opens with a movie
  // over black).
  const std::string second =
      "30 shot\n"
      "150 key_down VK_SPACE\n"
      "151 key_up VK_SPACE\n"
      "250 key_down VK_SPACE\n"
      "251 key_up VK_SPACE\n"
      "420 key_down VK_SPACE\n"
      "421 key_up VK_SPACE\n"
      "500 shot\n"
      "510 move 580 383\n"  // Start
      "510 down left\n"
      "511 up left\n"
      "515 wait 754 439 527868 120\n"  // the start menu in place
      "0 shot\n"
      "5 move 600 429\n"  // its second button
      "5 down left\n"
      "6 up left\n"
      "1 wait 700 60 000000\n"  // the jump's fade out, then the opening movie over black
      "60 shot\n"  // the game main scene has started its first script
      "61 close\n";
  ASSERT_EQ(Run("second", second), 0) << Stderr();
  ASSERT_TRUE(ShotSize(30, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(ShowsCell(30, "obj\\a000_000.bmp", 0, 0, 800, 600, 0, 0));
  EXPECT_TRUE(ShowsCell(500, "obj\\d000_004.bmp", 0, 0, 320, 40, 480, 363));
  const std::vector<int> second_frames = ShotFrames();
  ASSERT_EQ(second_frames.size(), 4u);
  // The start menu's two buttons at (514, 363 + 46 i), the main menu gone.
  const int start_menu = second_frames[2];
  EXPECT_TRUE(ShowsCell(start_menu, "obj\\d000_005.bmp", 0, 0, 320, 40, 514, 363));
  EXPECT_TRUE(ShowsCell(start_menu, "obj\\d000_005.bmp", 1, 0, 320, 40, 514, 409));
  EXPECT_FALSE(ShowsCell(start_menu, "obj\\d000_004.bmp", 5, 0, 320, 40, 480, 363 + 46 * 5));
  EXPECT_TRUE(ShowsColour(second_frames[3], 700, 60, 0x000000));
  // This run's part of the log: chapter 1 from its first script, no prologue.
  const std::string all = Log();
  ASSERT_NE(all.rfind("### -"), std::string::npos) << all;
  const std::string run = all.substr(all.rfind("### -"));
  EXPECT_NE(run.find("scr\\ep_01_01_00.txt"), std::string::npos) << run;
  EXPECT_EQ(run.find("scr\\ep_00_00_00.txt"), std::string::npos) << run;
}

}  // namespace
}  // namespace gametest
