// The story as a player meets it, in the real player on the sample game started at a new game
// (TAMSEL_START_SCENE=14): the prologue and chapter 1 skipped through with Control held, the
// first choice flying in and flashing, option 1 leading on, "BackSelection" back to the same
// choice, "Title" answered no, and "Exit" answered yes, which ends the process.
//
// The window is 800 x 600 (the 4:3 size of a fresh user folder): every layout figure is the
// 1280-wide one x 0.625. The input script waits for colours rather than counting frames, so the
// run does not depend on how long the skip or the loads take.
#include <filesystem>

#include "game/player_run.h"

namespace gametest {
namespace {

class StoryPlayerTest : public PlayerRunTest {};

constexpr float kStoryScale = 0.625f;
// The message-window buttons of cfg\msgbutton.ini (cells 40 x 32 of sys\msgbtn.bmp), drawn at
// 680 of 720 from the bottom: at 800 x 600 their top is 575.
constexpr int kStoryButtonTop = 575;
constexpr int kStoryBackSelectionX = 430, kStoryExitX = 460, kStoryTitleX = 640;

TEST_F(StoryPlayerTest, ChoiceBackSelectionTitleAndExitInTheRealPlayer) {
  const std::string input =
      "5 key_down VK_CONTROL\n"  // skip: the prologue and chapter 1 page on by themselves
      "0 wait 10 500 5F697D\n"   // the choice's flash starts: its first frame over the message window
      "0 shot\n"
      "0 key_up VK_CONTROL\n"
      "1 wait 300 220 485878\n"  // option 0 at its own colour: state 2, taking clicks
      "0 shot\n"
      "5 move 506 205\n"  // option 1
      "5 down left\n"
      "6 up left\n"
      "1 wait 780 100 E0A070\n"  // 01_04_03's background
      "0 shot\n"
      "32 move 442 585\n"  // BackSelection, after the 30 frames the pick holds input
      "32 down left\n"
      "33 up left\n"
      "70 shot\n"
      "75 move 290 220\n"  // yes
      "75 down left\n"
      "76 up left\n"
      "1 wait 300 220 485878\n"  // the same choice again, through scene 26
      "0 shot\n"
      "5 move 652 585\n"  // Title
      "5 down left\n"
      "6 up left\n"
      "45 shot\n"
      "50 move 506 220\n"  // no
      "50 down left\n"
      "51 up left\n"
      "75 shot\n"
      "80 move 472 585\n"  // Exit
      "80 down left\n"
      "81 up left\n"
      "120 shot\n"
      "125 move 290 220\n"  // yes: the process ends
      "125 down left\n"
      "126 up left\n"
      "400 shot\n"
      "401 close\n";
  ASSERT_EQ(Run("story", input, {"TAMSEL_START_SCENE=14"}), 0) << Stderr();
  // The shots in frame order: the flash, state 2, 01_04_03, question 5, the choice again,
  // question 1, the choice after no, the quit question. Nothing after the quit.
  std::vector<int> frames;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/story")) {
    frames.push_back(std::stoi(entry.path().stem().string()));
  }
  std::sort(frames.begin(), frames.end());
  ASSERT_EQ(frames.size(), 8u);
  const int flash = frames[0], choosing = frames[1], picked = frames[2], back_question = frames[3],
            again = frames[4], title_question = frames[5], title_no = frames[6], quit_question = frames[7];
  // The flash comes right before state 2 (20 frames).
  EXPECT_EQ(choosing - flash, 20);
  EXPECT_FALSE(ShowsCell(flash, "obj\\l000_000.bmp", 0, 0, 324, 80, 306 * kStoryScale, 288 * kStoryScale,
                         kStoryScale));
  // State 2: both options in place (306 and 650 x s, 288 x s).
  for (int frame : {choosing, again}) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(ShowsCell(frame, "obj\\l000_000.bmp", 0, 0, 324, 80, 306 * kStoryScale, 288 * kStoryScale,
                          kStoryScale));
    EXPECT_TRUE(ShowsCell(frame, "obj\\l000_000.bmp", 1, 0, 324, 80, 650 * kStoryScale, 288 * kStoryScale,
                          kStoryScale));
  }
  // BackSelection disabled at the choice: before the first choice was ever made, and again once
  // it led back here.
  for (int frame : {choosing, again}) {
    EXPECT_TRUE(ShowsCell(frame, "sys\\msgbtn.bmp", 8, 4, 40, 32, kStoryBackSelectionX, kStoryButtonTop, kStoryScale))
        << frame;
  }
  // Option 1 played 01_04_03, where BackSelection is enabled, Title and Exit too.
  EXPECT_TRUE(ShowsColour(picked, 780, 100, CellColour("bg\\bg_000_005_000.bmp", 0, 0)));
  EXPECT_TRUE(ShowsCell(picked, "sys\\msgbtn.bmp", 8, 0, 40, 32, kStoryBackSelectionX, kStoryButtonTop, kStoryScale));
  EXPECT_TRUE(ShowsCell(picked, "sys\\msgbtn.bmp", 9, 0, 40, 32, kStoryExitX, kStoryButtonTop, kStoryScale));
  EXPECT_TRUE(ShowsCell(picked, "sys\\msgbtn.bmp", 3, 0, 40, 32, kStoryTitleX, kStoryButtonTop, kStoryScale));
  // Each question: yes at (306, 312) x s, no at (650, 312) x s.
  for (int frame : {back_question, title_question, quit_question}) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(ShowsCell(frame, "obj\\a003_002.bmp", 0, 0, 324, 80, 306 * kStoryScale, 312 * kStoryScale, kStoryScale));
    EXPECT_TRUE(ShowsCell(frame, "obj\\a003_002.bmp", 1, 0, 324, 80, 650 * kStoryScale, 312 * kStoryScale, kStoryScale));
  }
  // Back at the choice, the story replayed 01_04_01 once more and had not gone past it; after no
  // the choice is still up, the question gone.
  EXPECT_TRUE(ShowsCell(title_no, "obj\\l000_000.bmp", 0, 0, 324, 80, 306 * kStoryScale, 288 * kStoryScale,
                        kStoryScale));
  const std::string log = Log();
  size_t plays = 0;
  for (size_t at = log.find("scr\\ep_01_04_01.txt"); at != std::string::npos; at = log.find("scr\\ep_01_04_01.txt", at + 1)) {
    ++plays;
  }
  EXPECT_EQ(plays, 2u) << log;
  // Exit and yes: code 0 above, and the settings written.
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/data/TamselSample/save/cfg.sav"));
}

}  // namespace
}  // namespace gametest
