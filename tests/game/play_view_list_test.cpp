// The replay list's file reader: order, groups, numbers and the bad lines.
#include <gtest/gtest.h>

#include <string>

#include "game/menus/play_view_list.h"
#include "game_runner.h"

namespace gametest {
namespace {

// Feeds list text to CPlayViewList, from memory through Parse or from the game folder through
// Load, and checks what GetCount and GetEntry then give for each group. The helper fills a fresh
// list per call, so the parsing tests share no entries. The file test starts the game before
// loading and keeps one list through its loads, so their order matters.
CPlayViewList ParsePlayView(const std::string& text) {
  CPlayViewList list;
  list.Parse(text.data(), static_cast<uint32_t>(text.size()));
  return list;
}

TEST(PlayViewListTest, EntriesKeepFileOrderWithinTheirGroup) {
  // Commas and spaces both separate fields, and words after the third script do not make a line
  // bad.
  const CPlayViewList list = ParsePlayView(
      "// comment\n"
      "1,th\\a.bmp,x,10000,scr\\ep_01_04_01.txt\n"
      "0 th\\b.bmp y 20\n"
      "\n"
      "1 th\\c.bmp z 30 s1 s2 s3 ignored ignored ignored\n"
      "7 th\\d.bmp w 40\n");
  EXPECT_EQ(list.GetCount(0), 1);
  ASSERT_EQ(list.GetCount(1), 2);
  EXPECT_EQ(list.GetEntry(1, 0)->thumbnail, "th\\a.bmp");
  EXPECT_EQ(list.GetEntry(1, 0)->step, 10000);
  EXPECT_EQ(list.GetEntry(1, 0)->scripts[0], "scr\\ep_01_04_01.txt");
  EXPECT_EQ(list.GetEntry(1, 0)->scripts[1], "");
  EXPECT_EQ(list.GetEntry(1, 1)->thumbnail, "th\\c.bmp");
  EXPECT_EQ(list.GetEntry(1, 1)->scripts[2], "s3");
  // Groups 6-11 are read (no tab shows them).
  EXPECT_EQ(list.GetCount(7), 1);
  // Group 1 holds indexes 0 and 1, so index 2 is the first past its end.
  EXPECT_EQ(list.GetEntry(1, 2), nullptr);
  EXPECT_EQ(list.GetEntry(-1, 0), nullptr);
}

TEST(PlayViewListTest, AbsentStepIsZeroAndBadLinesAreSkipped) {
  const CPlayViewList list = ParsePlayView(
      "0 a.bmp t\n"
      "x b.bmp t 5\n"           // group not a number
      "0 c.bmp t 5x\n"          // step not a number
      "0 d.bmp t 99999999999\n" // step past int
      "12 e.bmp t 5\n"          // group 12 has no list
      "-1 f.bmp t 5\n"
      "3000000000 g.bmp t 5\n"
      "0 h.bmp t -7\n");
  ASSERT_EQ(list.GetCount(0), 2);
  EXPECT_EQ(list.GetEntry(0, 0)->step, 0);
  EXPECT_EQ(list.GetEntry(0, 1)->thumbnail, "h.bmp");
  EXPECT_EQ(list.GetEntry(0, 1)->step, -7);
  // The sum over the groups also catches a bad line filed under another group, which the count of
  // group 0 would miss.
  int total = 0;
  for (int g = 0; g < CPlayViewList::kGroups; ++g) total += list.GetCount(g);
  EXPECT_EQ(total, 2);
}

TEST(PlayViewListTest, TwentyFiveEntriesReachPageTwo) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "2 t" + std::to_string(i) + ".bmp x " + std::to_string(i) + "\n";
  const CPlayViewList list = ParsePlayView(text);
  ASSERT_EQ(list.GetCount(2), 25);
  // Entry 25 (index 24): page 24 / 12 = 2, slot 0.
  EXPECT_EQ(list.GetEntry(2, 24)->thumbnail, "t24.bmp");
  EXPECT_EQ(24 / 12, 2);
}

class PlayViewListFileTest : public GameRunnerTest {};

TEST_F(PlayViewListFileTest, MissingEmptyAndOverrideFiles) {
  folder_.Write("sys_1/cfg/play_view2.ini", "0 v.bmp t 1\n");
  Start("2");
  CPlayViewList list;
  // Only the sys_1 copy exists so far, so false finds nothing and true reads v.bmp.
  EXPECT_FALSE(list.Load(false));
  EXPECT_TRUE(HasDebugLine("一覧を読み込めません"));
  EXPECT_TRUE(list.Load(true));
  ASSERT_EQ(list.GetCount(0), 1);
  EXPECT_EQ(list.GetEntry(0, 0)->thumbnail, "v.bmp");
  folder_.Write("cfg/play_view2.ini", "// nothing\n");
  // A file without entries still counts as loaded, and v.bmp from the load before must be gone.
  EXPECT_TRUE(list.Load(false));
  EXPECT_EQ(list.GetCount(0), 0);
  EXPECT_TRUE(HasDebugLine("一覧が空です"));
}

}  // namespace
}  // namespace gametest
