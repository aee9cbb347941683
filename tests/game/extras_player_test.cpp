// The title's extras in the real player on the sample game, with a user folder in which
// everything has been seen, heard and read (the sample's "complete" save): the gallery with its
// thumbnails, then through the menu bar the replay list and the music room, and out by cancel.
// Then the full-screen viewer over a gallery where only some pictures have been seen.
#include <algorithm>
#include <filesystem>

#include "game/player_run.h"

namespace gametest {
namespace {

constexpr float kViewerScale = 0.625f;

class ExtrasPlayerTest : public PlayerRunTest {
 protected:
  void CompleteSave() {
    RunShell("mkdir -p '" + root_ + "/data/TamselSample/save' && cp '" TAMSEL_FIXTURES_DIR "/complete/save/'* '" +
             root_ + "/data/TamselSample/save/'");
  }
  // Where slot k of the thumbnail grid shows its picture's fill.
  static int SlotX(int k) { return 362 + 240 * (k % 3) + 60; }
  static int SlotY(int k) { return 91 + 150 * (k / 3) + 60; }
};

TEST_F(ExtrasPlayerTest, GalleryReplayListAndMusicRoomFromTheTitlesExtras) {
  CompleteSave();
  const std::string input =
      "100 key_down VK_SPACE\n"  // the title's prompt: the main menu
      "101 key_up VK_SPACE\n"
      "200 move 580 475\n"  // extras
      "200 down left\n"
      "201 up left\n"
      "260 move 614 475\n"  // the gallery
      "260 down left\n"
      "261 up left\n"
      "400 shot\n"
      "420 move 1194 301\n"  // the bar: the replay list
      "420 down left\n"
      "421 up left\n"
      "500 shot\n"
      "540 move 1194 371\n"  // the bar: the music room
      "540 down left\n"
      "541 up left\n"
      "620 shot\n"
      "640 key_down VK_ESCAPE\n"
      "641 key_up VK_ESCAPE\n"
      "720 close\n";
  ASSERT_EQ(Run("extras", input, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  int w = 0, h = 0;
  ASSERT_TRUE(ShotSize(400, w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // The gallery: group 0's tab selected, the others not; its first page of twelve pictures,
  // every one unlocked (its thumbnail shown); the bar's gallery button selected.
  EXPECT_TRUE(ShowsCell(400, "obj\\f001_000.bmp", 0, 2, 104, 75, 31, 540));
  EXPECT_TRUE(ShowsCell(400, "obj\\f001_000.bmp", 1, 0, 104, 75, 139, 540));
  const char* const thumbs[12] = {"thumb\\cg000.bmp",     "thumb\\cg000_001.bmp", "thumb\\cg000_002.bmp",
                                  "thumb\\cg000_003.bmp", "thumb\\cg000_004.bmp", "thumb\\cg000_005.bmp",
                                  "thumb\\cg000_006.bmp", "thumb\\cg000_007.bmp", "thumb\\cg000_008.bmp",
                                  "thumb\\cg000_009.bmp", "thumb\\cg000_010.bmp", "thumb\\cg000_011.bmp"};
  for (int k = 0; k < 12; ++k) EXPECT_TRUE(ShowsColour(400, SlotX(k), SlotY(k), CellColour(thumbs[k], 0, 0))) << k;
  EXPECT_TRUE(ShowsCell(400, "obj\\e001_001.bmp", 2, 2, 166, 60, 1114, 61 + 70 * 2));
  // The replay list: the same grid with the replay thumbnails, the bar's replay button selected.
  for (int k = 0; k < 12; ++k) {
    EXPECT_TRUE(ShowsColour(500, SlotX(k), SlotY(k), CellColour("thumb\\replay000.bmp", 0, 0))) << k;
  }
  EXPECT_TRUE(ShowsCell(500, "obj\\e001_001.bmp", 3, 2, 166, 60, 1114, 61 + 70 * 3));
  // The music room: six heard tracks in columns of two, the player's buttons, the bar's music
  // button selected.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(ShowsCell(620, "obj\\g000_001.bmp", i, 0, 270, 44, 163 + 279 * (i / 2), 108 + 47 * (i % 2))) << i;
  }
  EXPECT_TRUE(ShowsCell(620, "obj\\g003_001.bmp", 2, 0, 64, 64, 443 + 70 * 2, 614));
  EXPECT_TRUE(ShowsCell(620, "obj\\e001_001.bmp", 4, 2, 166, 60, 1114, 61 + 70 * 4));
}


// The viewer at 800 x 450 (F = 0.625) over a gallery where group 1's entries 0, 2 (the 1920-wide
// panorama) and 3 (1280 wide) and group 2's entry 1 are seen, group 1's entry 1 and group 2's
// entry 0 not: every way of stepping passes over the unseen ones, and only the panorama pans.
TEST_F(ExtrasPlayerTest, TheViewerStepsOverSeenPicturesOnlyAndPansTheWideOne) {
  WriteConfig([](GameSdk::Talk::CConfigData& config) {
    for (int key : {1000, 1002, 1003, 2001}) config.SetCgSeenMark(key, 1);
  });
  // Button g of the panel at (106 g + 279, 643), cells 100 x 48: its middle on screen.
  auto button = [](int g) {
    return std::to_string(static_cast<int>((106 * g + 279 + 50) * kViewerScale)) + " " +
           std::to_string(static_cast<int>((643 + 24) * kViewerScale));
  };
  const std::string input =
      "0 wait 68 372 433D54 300\n"  // the gallery on group 0: its tab selected
      "0 move 105 360\n"            // group 1's tab
      "0 down left\n"
      "1 up left\n"
      "2 wait 563 94 4E8B93\n"  // its third thumbnail, the panorama's
      "5 move 563 94\n"
      "5 down left\n"
      "6 up left\n"
      "7 move 0 100\n"
      "8 wait 300 300 70A4AA\n"  // the viewer on the panorama, at its left end
      "0 shot\n"
      "1 move 400 100\n"
      "2 shot\n"
      "3 move 799 100\n"
      "4 shot\n"
      "5 move 400 100\n"
      "6 down left\n"  // a click above the panel: the next seen picture, 1280 wide
      "7 up left\n"
      "11 shot\n"
      "12 move 799 100\n"
      "13 shot\n"
      "14 down left\n"  // the next: group 2's entry 0 is passed over
      "15 up left\n"
      "19 shot\n"
      "20 wheel 1\n"  // the wheel rolled away from the player: back, the same way
      "24 shot\n"
      "25 wheel 1\n"
      "26 wheel 1\n"  // and past group 1's entry 1 to its entry 0
      "30 shot\n"
      "31 move " + button(3) + "\n"  // the next entry: entry 1 is unseen, so the panorama
      "31 down left\n"
      "32 up left\n"
      "36 shot\n"
      "37 move " + button(2) + "\n"  // auto play: a step after 300 frames
      "37 down left\n"
      "38 up left\n"
      "332 shot\n"
      "342 shot\n"
      "343 close\n";
  ASSERT_EQ(Run("viewer", input, {"TAMSEL_START_SCENE=9"}), 0) << Stderr();
  std::vector<int> frames;
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/viewer")) {
    frames.push_back(std::stoi(entry.path().stem().string()));
  }
  std::sort(frames.begin(), frames.end());
  ASSERT_EQ(frames.size(), 11u);
  // The panorama's three cells (640 wide, 400 on screen) drawn shifted left by mouse x / 800 of
  // its 400 extra pixels: those of its cells whose probe is on screen.
  auto panorama = [&](int frame, int mouse_x) {
    const float shift = static_cast<float>(mouse_x) / 800.0f * 400.0f;
    for (int c = 0; c < 3; ++c) {
      const float left = static_cast<float>(c) * 400.0f - shift;
      if (left + 300.0f < 0.0f || left + 300.0f >= 800.0f) continue;
      EXPECT_TRUE(ShowsCell(frame, "cg\\cg_001_002_000.bmp", c, 0, 640, 720, left, 0, kViewerScale))
          << "frame " << frame << " mouse " << mouse_x << " cell " << c;
    }
  };
  auto shows = [&](int frame, const char* picture) {
    return ShowsCell(frame, picture, 0, 0, 1, 1, 0, 0, kViewerScale);
  };
  // Left, middle and right.
  panorama(frames[0], 0);
  panorama(frames[1], 400);
  panorama(frames[2], 799);
  // The 1280-wide picture stays put wherever the mouse is: its right edge shows, never black.
  for (int frame : {frames[3], frames[4]}) {
    EXPECT_TRUE(shows(frame, "cg\\cg_001_016_005.bmp")) << frame;
    EXPECT_TRUE(ShowsColour(frame, 797, 300, CellColour("cg\\cg_001_016_005.bmp", 0, 0))) << frame;
    EXPECT_TRUE(ShowsColour(frame, 2, 300, CellColour("cg\\cg_001_016_005.bmp", 0, 0))) << frame;
  }
  // The click: group 2's entry 1. The wheel back: the 1280-wide one, then group 1's entry 0.
  EXPECT_TRUE(shows(frames[5], "cg\\cg_002_001_000.bmp"));
  EXPECT_TRUE(shows(frames[6], "cg\\cg_001_016_005.bmp"));
  EXPECT_TRUE(shows(frames[7], "cg\\cg_001_000_000.bmp"));
  // The next-entry button: the panorama (panned with the mouse on the button).
  panorama(frames[8], static_cast<int>((106 * 3 + 279 + 50) * kViewerScale));
  // Auto play: still the panorama just before its 300 frames, the 1280-wide one just after.
  panorama(frames[9], static_cast<int>((106 * 2 + 279 + 50) * kViewerScale));
  EXPECT_TRUE(shows(frames[10], "cg\\cg_001_016_005.bmp"));
}

}  // namespace
}  // namespace gametest
