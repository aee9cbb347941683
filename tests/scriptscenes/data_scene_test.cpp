// The save and load screen on a 3 x 2 page: slot files and their places, saving (with and
// without the overwrite box), loading behind the fade, the hovered slot's details, and slot
// files that are missing, broken or cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "layout_screens_fixture.h"

namespace scripttest {
namespace {

using SS::CExecuteDataScene;
using SS::DataSceneGlyph;
using SS::DataSlotSummary;
using SS::SceneKind_Load;
using SS::SceneKind_Save;

// Runs the save and load scene frame by frame with simulated mouse and key input, and checks both
// the scene's state and the files on disk. A test writes its slot files first and then opens the
// scene, because the page reads summaries and thumbnails when it is shown. The scene's getters
// take a place on the current page, counted from 0, while files are numbered from 1: on the 3 x 2
// page, place k of sub-page p is file p * 6 + k + 1. Places are 100 pixels apart across and 60
// down, so the pointer at 50, 30 is on place 0 and at 150, 30 on place 1.
class DataSceneTest : public LayoutScreensTest {
 protected:
  void SetUp() override {
    LayoutScreensTest::SetUp();
    WriteFile("cfg/DataScene.ini", DataSceneIni(3, 2));
    WritePicture("sys/box.bmp", 300, 150, {0x0000FF});
    // The overwrite box has a layout file of its own. Its second button starts at 220, 100, so the
    // click at 260, 120 in the overwrite test lands 40 pixels right of and 20 below that corner.
    WriteFile("cfg/MessageBox.ini",
              "#msgbox_moresave\nsys\\box.bmp\n100 50\n1 1\n0 0\n"
              "sys\\btn.bmp\n120 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n"
              "sys\\btn.bmp\n220 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n##\n");
  }
  // A saved slot with the given date, time and phase, and a thumbnail unless told otherwise.
  void WriteSlot(int s, const std::vector<int32_t>& system = {2009, 3, 5, 14, 5, 9, 3}, bool thumbnail = true) {
    LumoGameSDK4th::GameLibrary::CGameData record;
    // The entries are year, month, day, hour, minute, second and phase, in that order; the default
    // is 5 March 2009, 14:05:09, phase 3.
    for (size_t i = 0; i < system.size(); ++i) record.SetSystemInt(static_cast<int>(i), system[i]);
    // A failed assertion here leaves only this helper, without writing the thumbnail; the calling
    // test runs on with the failure recorded.
    ASSERT_TRUE(record.Save(SS::DataSlotPath(s, false).c_str(), false));
    char name[32];
    std::snprintf(name, sizeof name, "save%03d.bmp", s);
    if (thumbnail) WritePicture(folder_.SaveFile(name), 154, 87, {0xC0C0C0});
  }
  // The standard file calls need the full path on the host, while WritePicture takes the name
  // without the host folder.
  std::filesystem::path HostSave(const char* name) {
    return std::filesystem::path(folder_.host()) / folder_.SaveFile(name);
  }
  // Steps until the condition holds, at most n frames; the frames it took, or -1.
  int StepUntil(const std::function<bool()>& done, int n) {
    // The condition is tested after each frame and not before the first, so one that already holds
    // still costs a frame and gives 1.
    for (int i = 1; i <= n; ++i) {
      StepFrame();
      if (done()) return i;
    }
    // A negative result fails a lower bound such as the 55 in the fade test, so running out of
    // frames cannot pass for a quick finish.
    return -1;
  }
};

TEST_F(DataSceneTest, SubPageTwoStartsAtSlotThirteenAtTheFrontOrigin) {
  // Only file 13 exists, so place 0 is empty on the first sub-page and saved on sub-page 2, where
  // 2 * 6 + 0 + 1 = 13.
  WriteSlot(13);
  auto* scene = Open<CExecuteDataScene>(SceneKind_Save);
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(scene->GetSlot(0).saved);
  scene->ShowPage(2);
  EXPECT_EQ(scene->GetSubPage(), 2);
  EXPECT_TRUE(scene->GetSlot(0).saved);
  for (int k = 1; k < 6; ++k) EXPECT_FALSE(scene->GetSlot(k).saved) << k;
  // The grid starts again at its origin on this sub-page: place 3 opens the second row at y 12 +
  // 60, and place 2 is the third column at x 12 + 2 * 100.
  EXPECT_EQ(scene->GetFrontFrame(0)->GetPosition().x, 12);
  EXPECT_EQ(scene->GetFrontFrame(0)->GetPosition().y, 12);
  EXPECT_EQ(scene->GetFrontFrame(3)->GetPosition().x, 12);
  EXPECT_EQ(scene->GetFrontFrame(3)->GetPosition().y, 72);
  EXPECT_EQ(scene->GetFrontFrame(2)->GetPosition().x, 212);
  EXPECT_TRUE(scene->GetThumbnail(0)->created_);
  EXPECT_EQ(scene->GetThumbnail(0)->x_, 14);
  EXPECT_FALSE(scene->GetThumbnail(1)->created_);
  // Place 6 is one past the last of the page, so it has no button.
  EXPECT_EQ(scene->GetFrontFrame(6)->button_, nullptr);
}

TEST_F(DataSceneTest, AClickOnAnEmptySlotSavesOnTheNextFrameAndShowsAtOnce) {
  auto* scene = Open<CExecuteDataScene>(SceneKind_Save);
  ASSERT_NE(scene, nullptr);
  StepFrame("0 move 50 30\n");
  StepFrame("0 down left\n");
  int pendingSeen = 0;
  // The flag is read between frames. One sighting means the request waits for exactly one frame;
  // two would be a late save and none a save inside the click's own frame. The limit of 3 ends the
  // loop when nothing gets saved.
  for (int i = 0; i < 3 && !scene->GetSlot(0).saved; ++i) {
    if (scene->IsSavePending()) ++pendingSeen;
    StepFrame(i == 0 ? "0 up left\n" : "");
  }
  EXPECT_EQ(pendingSeen, 1);
  EXPECT_TRUE(scene->GetSlot(0).saved);
  EXPECT_TRUE(scene->GetThumbnail(0)->created_);
  ASSERT_TRUE(std::filesystem::exists(HostSave("save001.sav")));
  // A 24-bit picture of the thumbnail's size.
  std::ifstream bmp(HostSave("save001.bmp"), std::ios::binary);
  ASSERT_TRUE(bmp.good());
  std::vector<unsigned char> head(30);
  bmp.read(reinterpret_cast<char*>(head.data()), 30);
  // Bitmap header fields are little-endian: the width is at byte 18, the height at 22 and the bits
  // per pixel at 28. The bytes are unsigned, so joining them by shifts brings in no stray sign
  // bits.
  auto le32 = [&](int o) { return head[o] | head[o + 1] << 8 | head[o + 2] << 16 | head[o + 3] << 24; };
  EXPECT_EQ(le32(18), TheFrame().GetThumbnailWidth());
  EXPECT_EQ(le32(22), TheFrame().GetThumbnailHeight());
  EXPECT_EQ(head[28], 24);
}

TEST_F(DataSceneTest, AUsedSlotAsksTheOverwriteBoxOnlyWithConfirmationsOn) {
  struct Row {
    int confirm;
    bool boxOpens;
  };
  for (const Row& row : {Row{0, false}, Row{1, true}}) {
    // Written anew for each pass, because the pass without confirmations saves over this slot.
    WriteSlot(1);
    auto* scene = Open<CExecuteDataScene>(SceneKind_Save);
    ASSERT_NE(scene, nullptr);
    // Changed after the scene is open, so the test also relies on the setting being read at the
    // click and not at opening.
    TheFrame().GetConfigData().SetSetting(14, row.confirm);
    StepFrame("0 move 50 30\n");
    StepFrame("0 down left\n");
    StepFrame("0 up left\n");
    EXPECT_EQ(scene->GetParts()->Box()->IsOpen(), row.boxOpens) << row.confirm;
    EXPECT_EQ(scene->GetParts()->Box()->GetKind() == SS::kMessageBoxMoreSave, row.boxOpens);
    if (row.boxOpens) {
      // While the box slides in, no frame takes the mouse.
      StepFrames(20);
      EXPECT_EQ(scene->GetHoveredSlot(), 0);  // the value from before the box
      // "No" closes it and unselects every frame.
      Click(260, 120);
      // Closing takes frames too, so the box is given time before its state is read.
      StepFrames(20);
      EXPECT_FALSE(scene->GetParts()->Box()->IsOpen());
      EXPECT_FALSE(scene->GetFrontFrame(0)->IsSelected());
    }
  }
}

TEST_F(DataSceneTest, InLoadModeEmptySlotsTakeNoHoverAndNoClick) {
  WriteSlot(2);
  auto* scene = Open<CExecuteDataScene>(SceneKind_Load);
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->GetFrontFrame(0)->IsDisabled());
  EXPECT_TRUE(scene->GetBackFrame(0)->IsDisabled());
  EXPECT_FALSE(scene->GetFrontFrame(1)->IsDisabled());
  Click(50, 30);
  // -1 stands for no hovered slot, and a disabled place gives it even with the pointer on top.
  EXPECT_EQ(scene->GetHoveredSlot(), -1);
  EXPECT_FALSE(scene->IsLoadFading());
  StepFrame("0 move 150 30\n");
  EXPECT_EQ(scene->GetHoveredSlot(), 1);
}

TEST_F(DataSceneTest, ALoadFadesSixtyFramesReturnsAndRebuildsTheSavedPlay) {
  MakeFrame();
  TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
  StepFrame();
  // 42 goes into the saved record and 7 replaces it in the running play, so the value tells which
  // of the two is in force at each check below.
  TheFrame().GetGameData().SetScenarioInt(5, 42);
  ASSERT_TRUE(TheFrame().SaveGameData(SS::DataSlotPath(1, false).c_str()));
  TheFrame().GetGameData().SetScenarioInt(5, 7);
  TheFrame().CallBuiltinScene(SceneKind_Load, 0, 0);
  StepFrame();
  auto* scene = Scene_<CExecuteDataScene>(SceneKind_Load);
  ASSERT_NE(scene, nullptr);
  Click(50, 30);
  ASSERT_TRUE(scene->IsLoadFading());
  EXPECT_EQ(scene->GetTargetSlot(), 0);
  // No input during the fade: another slot, the cancel key and the sub-page buttons do nothing.
  StepFrame("0 move 150 30\n");
  EXPECT_EQ(scene->GetHoveredSlot(), 0);
  StepFrame("0 key_down ESCAPE\n");
  StepFrame("0 key_up ESCAPE\n");
  EXPECT_EQ(CurrentKind(), SceneKind_Load);
  // Still 7: neither the click nor the running fade has applied the record yet.
  EXPECT_EQ(TheFrame().GetGameData().GetScenarioInt(5), 7);
  // The three input frames above have already used part of the fade, which leaves about 57 of its
  // 60 frames; the bounds allow a few either way.
  const int took = StepUntil([&] { return CurrentKind() != SceneKind_Load; }, 80);
  EXPECT_GE(took, 55);
  EXPECT_LE(took, 62);
  // CurrentKind gives -1000 while no scene is current, so having left the load screen does not yet
  // mean that the next scene is in place.
  StepFrames(2);
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Normal);
  EXPECT_EQ(TheFrame().GetGameData().GetScenarioInt(5), 42);
  // Calling the load screen pushed an entry of its own. The restored stack is the one saved before
  // that call, with the script scene alone.
  ASSERT_EQ(TheFrame().GetGameData().scenes.size(), 1u);
  EXPECT_EQ(TheFrame().GetGameData().scenes[0].scriptFile, "pg\\s.nut");
}

TEST_F(DataSceneTest, ASlotBrokenAfterThePageWasShownLeavesThePlayAsItWas) {
  MakeFrame();
  TheFrame().JumpScriptScene("pg\\s.nut", "scene", 0, 0);
  StepFrame();
  ASSERT_TRUE(TheFrame().SaveGameData(SS::DataSlotPath(1, false).c_str()));
  TheFrame().GetGameData().SetScenarioInt(5, 7);
  TheFrame().CallBuiltinScene(SceneKind_Load, 0, 0);
  StepFrame();
  auto* scene = Scene_<CExecuteDataScene>(SceneKind_Load);
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->GetSlot(0).saved);
  // The damage comes after the page has taken its summary, so the slot still accepts a click and
  // the failure appears only when the load itself is tried.
  std::ofstream(HostSave("save001.sav"), std::ios::binary | std::ios::trunc) << "broken";
  Click(50, 30);
  ASSERT_TRUE(scene->IsLoadFading());
  StepUntil([&] { return CurrentKind() != SceneKind_Load; }, 80);
  StepFrames(2);
  EXPECT_TRUE(HasDebugLine("cannot be read"));
  EXPECT_EQ(CurrentKind(), SS::SceneKind_Normal);
  EXPECT_EQ(TheFrame().GetGameData().GetScenarioInt(5), 7);
  // The load screen's entry is gone and the script's remains, so the play goes on from where it
  // called the screen.
  EXPECT_EQ(TheFrame().GetGameData().scenes.size(), 1u);
}

TEST_F(DataSceneTest, DetailGlyphsLeaveTheTensOfSmallValuesEmpty) {
  DataSlotSummary slot;
  slot.saved = true;
  const int32_t values[] = {2009, 3, 5, 14, 5, 9, 6};
  std::copy(std::begin(values), std::end(values), slot.system);
  // Each row holds the display, the glyph and the place within that display; glyphs 0 to 9 are
  // digits and 10 to 12 signs. The slot number is padded, 7 giving 0, 0, 7, but date and time are
  // not: month 3 stands at place 5 with its tens place 6 left out, and minute 5 at place 3 without
  // place 4. Hour 14 has both digits, 1 at place 1 and 4 at place 0.
  const std::vector<DataSceneGlyph> want = {
      {0, 0, 2}, {0, 0, 1}, {0, 7, 0},                                       // slot 7
      {1, 2, 3}, {1, 0, 2}, {1, 0, 1}, {1, 9, 0}, {1, 10, 4},                // 2009 and its sign
      {1, 3, 5}, {1, 11, 7}, {1, 5, 8}, {1, 12, 10},                         // month, day: no tens
      {2, 1, 1}, {2, 4, 0}, {2, 10, 2}, {2, 5, 3}, {2, 11, 5}, {2, 9, 6}, {2, 12, 8},  // 14:05:09
      {3, 6, -1},                                                            // phase glyph 6
  };
  EXPECT_EQ(SS::DataSceneDetailGlyphs(7, slot), want);
  // A phase outside the glyph table draws nothing.
  for (int32_t phase : {-1, 200, 300}) {
    slot.system[6] = phase;
    const auto glyphs = SS::DataSceneDetailGlyphs(7, slot);
    // 200 is the first value past the table, and -1 lies just below it. Without a phase entry the
    // list ends with the time, which is display 2.
    EXPECT_NE(glyphs.back().display, 3) << phase;
  }
  // A damaged record's entries below 0, down to the least value: their digits are left out,
  // the signs stay; a slot number below 0 likewise (-1: tens and hundreds 0, units left out).
  std::fill(std::begin(slot.system), std::end(slot.system), INT32_MIN);
  // INT32_MIN has no positive counterpart, so negating it would overflow. -7 adds an ordinary
  // negative value: its remainder by 10 is -7, which is no digit glyph either.
  slot.system[1] = -7;
  const std::vector<DataSceneGlyph> signs = {{0, 0, 2},  {0, 0, 1},  {1, 10, 4}, {1, 11, 7},
                                             {1, 12, 10}, {2, 10, 2}, {2, 11, 5}, {2, 12, 8}};
  EXPECT_EQ(SS::DataSceneDetailGlyphs(-1, slot), signs);
}

TEST_F(DataSceneTest, TheHoveredSlotShowsItsDetails) {
  WriteSlot(7, {2009, 3, 5, 14, 5, 9, 6});
  WriteSlot(8, {2009, 3, 5, 14, 5, 9, 300});
  auto* scene = Open<CExecuteDataScene>(SceneKind_Save);
  ASSERT_NE(scene, nullptr);
  // Sub-page 1 begins at file 1 * 6 + 1 = 7, which puts slots 7, 8 and 9 in the top row; slot 9
  // has no file.
  scene->ShowPage(1);
  StepFrame("0 move 50 30\n");
  ASSERT_EQ(scene->GetHoveredSlot(), 0);
  const auto& drawn = scene->GetDrawnDetails();
  ASSERT_FALSE(drawn.empty());
  // Index 2 is the units digit of the slot number, after its hundreds and tens.
  EXPECT_EQ(drawn[2].glyph, 7);
  EXPECT_EQ(drawn.back(), (DataSceneGlyph{3, 6, -1}));
  // Slot 8's phase 300 is not drawn, and the screen goes on.
  StepFrame("0 move 150 30\n");
  ASSERT_EQ(scene->GetHoveredSlot(), 1);
  EXPECT_EQ(scene->GetDrawnDetails()[2].glyph, 8);
  EXPECT_NE(scene->GetDrawnDetails().back().display, 3);
  // An empty slot shows nothing.
  StepFrame("0 move 250 30\n");
  EXPECT_TRUE(scene->GetDrawnDetails().empty());
}

TEST_F(DataSceneTest, MissingOrBrokenFilesGiveEmptySlotsOrNoThumbnail) {
  // Slot 1 has no picture, slot 2 a bad record beside a good picture, and slot 3 a good record
  // beside a bad picture. A bad record disables the slot, while a bad or absent picture costs only
  // the thumbnail.
  WriteSlot(1, {2009, 3, 5, 14, 5, 9, 3}, false);
  WriteSlot(2);
  std::ofstream(HostSave("save002.sav"), std::ios::binary | std::ios::trunc) << "not a save";
  WriteSlot(3);
  std::ofstream(HostSave("save003.bmp"), std::ios::binary | std::ios::trunc) << "not a picture";
  auto* scene = Open<CExecuteDataScene>(SceneKind_Load);
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->GetSlot(0).saved);
  EXPECT_FALSE(scene->GetThumbnail(0)->created_);
  EXPECT_FALSE(scene->GetSlot(1).saved);
  EXPECT_TRUE(scene->GetFrontFrame(1)->IsDisabled());
  EXPECT_TRUE(scene->GetSlot(2).saved);
  EXPECT_FALSE(scene->GetThumbnail(2)->created_);
}

TEST_F(DataSceneTest, ASlotThatCannotBeWrittenKeepsItsOldFiles) {
  // At 10 x 10 this differs from the thumbnail's size, so a picture written over it would change
  // the file size compared below.
  WritePicture(folder_.SaveFile("save001.bmp"), 10, 10, {0x123456});
  // A directory under the record's name keeps it from being opened as a file for writing. It is no
  // readable record either, so place 0 counts as empty and the click saves without asking.
  std::filesystem::create_directories(HostSave("save001.sav"));
  const auto before = std::filesystem::file_size(HostSave("save001.bmp"));
  auto* scene = Open<CExecuteDataScene>(SceneKind_Save);
  ASSERT_NE(scene, nullptr);
  Click(50, 30);
  StepFrames(2);
  EXPECT_TRUE(HasDebugLine("cannot be written"));
  EXPECT_EQ(std::filesystem::file_size(HostSave("save001.bmp")), before);
  EXPECT_FALSE(scene->GetSlot(0).saved);
  // A failed request is dropped, not repeated on each following frame.
  EXPECT_FALSE(scene->IsSavePending());
  // The screen goes on: the next slot still saves.
  Click(150, 30);
  StepFrames(2);
  EXPECT_TRUE(scene->GetSlot(1).saved);
}

TEST_F(DataSceneTest, GridsWithoutSlotsOrAboveTheTableStillOpenPageAndDraw) {
  // 30 x 30 would make 900 places but is cut to the table's 500; 0 x 0 leaves none.
  for (const auto& [columns, rows, slots] : std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {30, 30, 500}}) {
    WriteFile("cfg/DataScene.ini", DataSceneIni(columns, rows));
    WriteSlot(1);
    auto* scene = Open<CExecuteDataScene>(SceneKind_Load);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLayout().grid.SlotCount(), slots);
    scene->ShowPage(1);
    StepFrames(2);
    EXPECT_EQ(CurrentKind(), SceneKind_Load);
    // Place 499 is the last of 500, so it has a button only when the whole table is in use.
    EXPECT_EQ(scene->GetFrontFrame(499)->button_ != nullptr, slots == 500);
  }
}

// Places and steps at the ends of the int range (frames, thumbnails, buttons, the detail
// numbers) are clamped with a line where the file is read: the page opens, takes the mouse and
// draws without the slot arithmetic overflowing.
TEST_F(DataSceneTest, PlacesAtTheIntEndsAreClampedWhereTheFileIsRead) {
  for (const char* n : {"2147483647", "-2147483648"}) {
    SCOPED_TRACE(n);
    // 2147483647 plus a positive step, or -2147483648 plus a negative one, overflows a signed int,
    // so each end is tried in its own pass.
    const std::string pair = std::string(n) + " " + n + "\n";
    std::string text = "#frame\n3 2\nsys\\back.bmp\nsys\\front.bmp\n5 1\n";
    text.append(kFiveCells).append("5 1\n").append(kFiveCells);
    for (int i = 0; i < 6; ++i) text += pair;
    text += "##\n#button_sub_page01\nsys\\btn.bmp\n" + pair + "5 1\n" + kFiveCells + "sys\\none.bmp\n" + pair +
            "0 0\n0 0\n0\n##\n";
    text += "#number_data_no\n";
    for (int i = 0; i < 10; ++i) text += "sys\\btn.bmp 10 1 0 0\n";
    for (int i = 0; i < 3; ++i) text += pair;
    text += "##\n#number_phase\n" + pair + "sys\\btn.bmp 10 1 0 0\n##\n";
    WriteFile("cfg/DataScene.ini", text);
    WriteSlot(1);
    // Cleared in each pass, so that the reader's line checked below must come from the file just
    // written.
    platform::ClearDebugOutputLines();
    auto* scene = Open<CExecuteDataScene>(SceneKind_Load);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(HasDebugLine("CLayoutFileReader: "));
    scene->ShowPage(1);
    StepFrame("0 move 30 30\n");
    StepFrames(2);
    EXPECT_EQ(CurrentKind(), SceneKind_Load);
  }
}

}  // namespace
}  // namespace scripttest
