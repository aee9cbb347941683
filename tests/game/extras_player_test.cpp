// The title's extras in the real player on the sample game, with a user folder in which
// everything has been seen, heard and read (the sample's "complete" save): the gallery with its
// thumbnails, then through the menu bar the replay list and the music room, and out by cancel.
#include <filesystem>

#include "game/player_run.h"

namespace gametest {
namespace {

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

}  // namespace
}  // namespace gametest
