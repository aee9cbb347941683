// The title's extras in the real player on the sample game, with a user folder in which
// everything has been seen, heard and read (the sample's "complete" save): the gallery with its
// thumbnails, then through the menu bar the replay list and the music room, and out by cancel.
// Then the full-screen viewer over a gallery where only some pictures have been seen.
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
      "505 move 191 577\n"  // group 1's tab: its thumbnails come in a wave
      "505 down left\n"
      "506 up left\n"
      "508 move 1194 371\n"  // the bar's music room button, during the wave
      "512 shot\n"
      "540 down left\n"  // the music room
      "541 up left\n"
      "620 shot\n"
      "640 move 1194 161\n"  // the bar: the load screen
      "640 down left\n"
      "641 up left\n"
      "720 shot\n"
      "740 move 1194 441\n"  // the bar: the configuration
      "740 down left\n"
      "741 up left\n"
      "820 shot\n"
      "840 key_down VK_ESCAPE\n"
      "841 key_up VK_ESCAPE\n"
      "920 close\n";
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
  // The replay list: the same grid with each entry's own thumbnail (named by its start step),
  // the bar's replay button selected.
  for (int k = 0; k < 12; ++k) {
    const std::string thumb = "thumb\\rp" + std::to_string(10000 + 100 * k) + ".bmp";
    EXPECT_TRUE(ShowsColour(500, SlotX(k), SlotY(k), CellColour(thumb, 0, 0))) << k;
  }
  EXPECT_TRUE(ShowsCell(500, "obj\\e001_001.bmp", 3, 2, 166, 60, 1114, 61 + 70 * 3));
  // The bar follows the mouse through the wave of group 1's thumbnails: the music room button
  // under it shows its mouse-over cell.
  EXPECT_TRUE(ShowsCell(512, "obj\\e001_001.bmp", 4, 1, 166, 60, 1114, 61 + 70 * 4));
  // The music room: six heard tracks in columns of two, the player's buttons, the bar's music
  // button selected.
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(ShowsCell(620, "obj\\g000_001.bmp", i, 0, 270, 44, 163 + 279 * (i / 2), 108 + 47 * (i % 2))) << i;
  }
  EXPECT_TRUE(ShowsCell(620, "obj\\g003_001.bmp", 2, 0, 64, 64, 443 + 70 * 2, 614));
  EXPECT_TRUE(ShowsCell(620, "obj\\e001_001.bmp", 4, 2, 166, 60, 1114, 61 + 70 * 4));
  // The load screen and the configuration: the emblem (obj\e000_001.bmp, cells 64 x 64; the
  // load's cell 1, the configuration's 5) at rest with its corner at (22, 18), and the
  // configuration's slider fills (obj\h001_006.bmp) on their tracks from the left end.
  EXPECT_TRUE(ShowsCell(720, "obj\\e000_001.bmp", 1, 0, 64, 64, 22, 18));
  EXPECT_TRUE(ShowsCell(720, "obj\\e001_001.bmp", 1, 2, 166, 60, 1114, 61 + 70));
  EXPECT_TRUE(ShowsCell(820, "obj\\e000_001.bmp", 5, 0, 64, 64, 22, 18));
  for (const auto& [x, y] : {std::pair{88, 321}, std::pair{624, 323}}) {
    EXPECT_TRUE(ShowsColour(820, x + 8, y + 12, CellColour("obj\\h001_006.bmp", 0, 0))) << x << "," << y;
  }
}


// The viewer at 800 x 450 (F = 0.625) over a gallery where group 1's entries 0, 2 (the 1920-wide
// panorama) and 3 (1280 wide) and group 2's entry 1 are seen, group 1's entry 1 and group 2's
// entry 0 not: every way of stepping passes over the unseen ones (the panel's buttons pressed with
// the mouse and with Return, the decide key of this configuration), and only the panorama pans.
TEST_F(ExtrasPlayerTest, TheViewerStepsOverSeenPicturesOnlyAndPansTheWideOne) {
  WriteConfig([](GameSdk::Talk::CConfigData& config) {
    for (int key : {1000, 1002, 1003, 2001}) config.SetCgSeenMark(key, 1);
    config.SetSetting(20, 1);  // "Return is OK": Return is the decide key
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
      "2 wait 563 94 324984\n"  // its third thumbnail, the panorama's
      "5 move 563 94\n"
      "5 down left\n"
      "6 up left\n"
      "7 move 0 100\n"
      "8 wait 300 300 324984\n"  // the viewer on the panorama, at its left end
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
      "31 move " + button(3) + "\n"  // Return on the next entry: entry 1 is unseen, so the panorama
      "31 key_down VK_RETURN\n"
      "32 key_up VK_RETURN\n"
      "36 shot\n"
      "37 move " + button(2) + "\n"  // Return on auto play: a step after 300 frames
      "37 key_down VK_RETURN\n"
      "38 key_up VK_RETURN\n"
      "332 shot\n"
      "342 shot\n"
      "343 close\n";
  ASSERT_EQ(Run("viewer", input, {"TAMSEL_START_SCENE=9"}), 0) << Stderr();
  const std::vector<int> frames = ShotFrames();
  ASSERT_EQ(frames.size(), 11u);
  // The panorama's three cells (640 wide, 400 on screen) drawn shifted left by mouse x / 800 of
  // its 400 extra pixels: those of its cells whose probe is on screen.
  auto panorama = [&](int frame, int mouse_x) {
    const float shift = static_cast<float>(mouse_x) / 800.0f * 400.0f;
    for (int c = 0; c < 3; ++c) {
      const float left = static_cast<float>(c) * 400.0f - shift;
      const float probe = left + static_cast<float>(Probe("cg\\cg_001_002_000.bmp", c, 0).x - c * 640) * kViewerScale;
      if (probe < 0.0f || probe >= 800.0f) continue;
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

// A scene replay started from the game: the save screen opened from the message window, the
// menu bar to the replay list, the first choice's replay (step 10000) played to its end on the
// replay talk system with the one option global 400 allows, back on the list, and the bar's
// return into the story at the message it had reached.
TEST_F(ExtrasPlayerTest, AReplayFromTheGameComesBackToTheListAndTheBarReturnsToTheStory) {
  WriteConfig([](GameSdk::Talk::CConfigData& config) { config.SetGlobalData(400, 2); });
  // Everything read: the replays are unlocked.
  RunShell("cp '" TAMSEL_FIXTURES_DIR "/complete/save/read.sav' '" + root_ + "/data/TamselSample/save/'");
  std::string input =
      "0 wait 10 400 3E577D 600\n"  // the prologue's first message
      "40 move 400 300\n"           // on to its second, Yui's
      "40 down left\n"
      "41 up left\n"
      "42 wait 400 255 C08070 300\n"  // Yui, in
      "60 shot\n"
      "65 move 562 435\n"  // the message window's Save
      "65 down left\n"
      "66 up left\n"
      "17 wait 773 197 765070\n"  // the save screen's bar
      "0 shot\n"
      "5 move 746 188\n"  // the bar's scene replay
      "5 down left\n"
      "6 up left\n"
      "7 wait 264 94 6B3030\n"  // the list
      "0 shot\n"
      "5 move 264 94\n"
      "5 down left\n"
      "6 up left\n"
      "7 wait 400 255 C08070 300\n"  // the replay: its picture and first message
      "0 shot\n"
      "5 key_down VK_CONTROL\n"      // skip to the choice
      "1 wait 450 217 5A5878 300\n"  // option 1 alone, in the middle
      "0 key_up VK_CONTROL\n"
      "0 shot\n"
      "5 move 400 205\n"
      "5 down left\n"
      "6 up left\n"
      "7 wait 780 100 E0A070 300\n"  // its branch, 01_04_03
      "0 shot\n"
      "5 key_down VK_CONTROL\n"     // skip to its end: the replay ends
      "1 wait 264 94 6B3030 600\n"  // back on the list
      "0 key_up VK_CONTROL\n"
      "5 shot\n"
      "10 move 740 415\n"  // the bar's return
      "10 down left\n"
      "11 up left\n"
      "12 wait 400 255 C08070 300\n"  // the story again, Yui in
      "30 shot\n"
      "31 close\n";
  ASSERT_EQ(Run("replay", input, {"TAMSEL_START_SCENE=14"}), 0) << Stderr();
  const std::vector<int> frames = ShotFrames();
  ASSERT_EQ(frames.size(), 8u);
  const int story = frames[0], save = frames[1], list = frames[2], replay = frames[3], choice = frames[4],
            branch = frames[5], back = frames[6], story_again = frames[7];
  // The bar (button i at (1114, 61 + 70 i)): the save screen's save button selected, then the
  // list's replay button.
  auto bar_selected = [&](int frame, int i) {
    return ShowsCell(frame, "obj\\e001_001.bmp", i, 2, 166, 60, 1114 * kViewerScale,
                     static_cast<float>(61 + 70 * i) * kViewerScale, kViewerScale);
  };
  EXPECT_TRUE(bar_selected(save, 0));
  EXPECT_TRUE(bar_selected(list, 3));
  // The replay skips what a replay leaves out (IsPlayView): its first message is on the roof
  // (01_04_01's background), and the one option global 400 allows stands alone in the middle.
  EXPECT_TRUE(ShowsColour(replay, 100, 100, CellColour("bg\\bg_000_002_000.bmp", 0, 0)));
  EXPECT_TRUE(ShowsCell(choice, "obj\\l000_000.bmp", 1, 0, 324, 80, (640 - 162) * kViewerScale, 288 * kViewerScale,
                        kViewerScale));
  EXPECT_FALSE(ShowsCell(choice, "obj\\l000_000.bmp", 0, 0, 324, 80, 306 * kViewerScale, 288 * kViewerScale,
                         kViewerScale));
  EXPECT_TRUE(ShowsColour(branch, 780, 100, CellColour("bg\\bg_000_005_000.bmp", 0, 0)));
  // Back on the list, its replay button still the bar's selection.
  EXPECT_TRUE(bar_selected(back, 3));
  // The story where it was: Yui and her message, the window text and all, pixel for pixel (left
  // of the click-wait mark); a story started over would show the first message without her.
  int differing = 0;
  for (int y = 330; y < 420; ++y) {
    for (int x = 0; x < 700; ++x) differing += Pixel(story, x, y) != Pixel(story_again, x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  // The log: the prologue, the replay's scripts (not the other branch), then the prologue's
  // state given back to the main talk system.
  const std::string log = Log();
  const size_t prologue = log.find("scr\\ep_00_00_00.txt");
  const size_t before = log.find("scr\\ep_01_04_01.txt");
  const size_t result = log.find("scr\\ep_01_04_03.txt");
  ASSERT_NE(prologue, std::string::npos) << log;
  EXPECT_NE(before, std::string::npos) << log;
  EXPECT_NE(result, std::string::npos) << log;
  EXPECT_LT(prologue, before);
  EXPECT_LT(before, result);
  EXPECT_GT(log.rfind("scr\\ep_00_00_00.txt"), result) << log;
  EXPECT_EQ(log.find("scr\\ep_01_04_02.txt"), std::string::npos) << log;
  // Both records parked on the way in; the request left in the settings, cleared once the
  // list closed.
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/data/TamselSample/save/play_view.sav"));
  EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/data/TamselSample/save/play_view2.sav"));
  GameSdk::Talk::CConfigData config;
  ASSERT_TRUE(ReadConfig(config));
  EXPECT_EQ(config.GetGlobalData(202), 10000);
  EXPECT_EQ(config.GetGlobalData(201), 0);
  EXPECT_EQ(config.GetSetting(36), -1);
}

}  // namespace
}  // namespace gametest
