// The shared layout-file reader and the object pools.
#include <gtest/gtest.h>

#include <climits>

#include "scriptscenes/layout_file_reader.h"
#include "scriptscenes/script_task_pool.h"

namespace {

namespace S = LumoGameSDK4th::GameFrameWithScript;

// The reader tests pass text in with SetText, move with NextBlock to the next line that starts
// with one of the keywords, and then read that block's fields in order. NextBlock answers with the
// keyword's index in the caller's list, or -1 at the end of the text. The pool tests add keyed
// entries and follow them from live to dead to deleted, using an object that counts its own
// destruction. An entry marked dead disappears from Find at once but stays in the list until Reap
// or Clear.
TEST(LayoutFileReader, BlocksMayFollowEachOtherAndEndEarly) {
  S::CLayoutFileReader r;
  r.SetText(
      "// comment line\n"
      "stray 1 2\n"
      "#second_block\n"
      "pic\\a.bmp\n"
      "10,20\n"
      "##\n"
      "#first_longer\n"
      "b.bmp\n"
      "##x ends too\n"
      "#second\n"
      "c.bmp  // trailing comment\n"
      "-5 7\n"
      "2 3\n"
      "1\n");
  const std::vector<const char*> keys{"#first", "#second"};
  S::LayoutCellBlock cell;
  // "#second_block" begins with "#second", so the answer is 1, that keyword's place in the list.
  ASSERT_EQ(r.NextBlock(keys), 1);
  EXPECT_FALSE(r.ReadCellBlock(&cell));  // ends at "##" after the place
  EXPECT_EQ(cell.file, "pic\\a.bmp");
  EXPECT_EQ(cell.x, 10);
  EXPECT_EQ(cell.y, 20);
  EXPECT_EQ(cell.columns, 0);
  // The line after "##" is an ordinary line: the next block opens right there (prefix match).
  ASSERT_EQ(r.NextBlock(keys), 0);
  S::LayoutCellBlock other;
  EXPECT_FALSE(r.ReadCellBlock(&other));
  EXPECT_EQ(other.file, "b.bmp");
  // "##x ends too" closed the block: the end mark is also matched by its beginning only.
  EXPECT_FALSE(r.InBlock());
  ASSERT_EQ(r.NextBlock(keys), 1);
  S::LayoutCellBlock third;
  EXPECT_TRUE(r.ReadCellBlock(&third));  // the end of the text ends it after the last field
  EXPECT_EQ(third.file, "c.bmp");
  EXPECT_EQ(third.x, -5);
  EXPECT_EQ(third.rows, 3);
  EXPECT_EQ(third.column, 1);
  EXPECT_EQ(third.row, 0);  // a missing second token reads 0
  EXPECT_EQ(r.NextBlock(keys), -1);
}

TEST(LayoutFileReader, ButtonBlocksShortAndLongAndGlyphs) {
  S::CLayoutFileReader r;
  r.SetText("#b\nbtn.bmp\n1 2\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\nhelp.bmp\n7 8\n0 0\n0 0\n3\n##\n#g\nd.bmp 11 1 4 0\n##\n");
  // The index follows the caller's list and not the text: "#b" comes first in the text but second
  // in the list.
  ASSERT_EQ(r.NextBlock({"#g", "#b"}), 1);
  S::LayoutButtonBlock b;
  ASSERT_TRUE(r.ReadButtonBlock(&b, true));
  EXPECT_EQ(b.columns, 5);
  EXPECT_EQ(b.cells[4][0], 4);
  // The help fields follow the five cells: the file, its place (7, 8), two more pairs and then the
  // motion 3.
  EXPECT_EQ(b.help_file, "help.bmp");
  EXPECT_EQ(b.help_y, 8);
  EXPECT_EQ(b.help_motion, 3);
  r.SkipToBlockEnd();
  ASSERT_EQ(r.NextBlock({"#g", "#b"}), 0);
  S::LayoutGlyph g;
  ASSERT_TRUE(r.ReadGlyph(&g));
  EXPECT_EQ(g.file, "d.bmp");
  // A glyph keeps its fields on a single line: after the file come 11 and 1 for the grid, then 4
  // and 0 for the cell.
  EXPECT_EQ(g.columns, 11);
  EXPECT_EQ(g.column, 4);
}

TEST(LayoutFileReader, NumbersReadAsPercentD) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"12", 12}, {"-3", -3}, {"+4", 4}, {"7px", 7}, {"x", 0}, {"", 0},
               {"99999999999999", INT_MAX}, {"-99999999999999", INT_MIN}};
  // Leading digits count and the rest is ignored, so "7px" gives 7; text without a number gives 0,
  // and values beyond the int range stop at its ends.
  for (const auto& c : cases) EXPECT_EQ(S::CLayoutFileReader::ParseInt(c.text), c.value) << c.text;
}

struct Counted {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  // The counter lives outside the object, so it can still be read after the object is deleted.
  ~Counted() { ++*deaths_; }
  int* deaths_;
};

TEST(GameScriptTaskPool, FirstLiveEntryAndReap) {
  int deaths = 0;
  S::CGameScript_TaskPool<Counted> pool;
  using Entry = S::CGameScript_TaskPool<Counted>::Entry;
  pool.Add(nullptr);
  EXPECT_TRUE(pool.Entries().empty());
  pool.Add(std::make_unique<Entry>(5, std::make_unique<Counted>(&deaths)));
  Counted* first = pool.Find(5);
  ASSERT_NE(first, nullptr);
  pool.Add(std::make_unique<Entry>(5, std::make_unique<Counted>(&deaths)));
  Counted* second = pool.Find(5);
  EXPECT_NE(second, first);  // the older entry died; two entries, one live
  EXPECT_EQ(pool.Entries().size(), 2u);
  pool.MarkDead(5);
  EXPECT_EQ(pool.Find(5), nullptr);  // gone for Find at once, deleted only by the reap
  EXPECT_EQ(deaths, 0);
  pool.Reap();
  // Both entries of key 5 go together: the first was marked dead by the second Add, the second by
  // MarkDead.
  EXPECT_EQ(deaths, 2);
  EXPECT_TRUE(pool.Entries().empty());
  pool.Add(std::make_unique<Entry>(1, std::make_unique<Counted>(&deaths)));
  pool.Add(std::make_unique<Entry>(2, std::make_unique<Counted>(&deaths)));
  // Keys outside the directly indexed range: negative, sound keys, the int ends.
  for (int key : {-1, 100000, 65536, INT_MAX, INT_MIN}) {
    pool.Add(std::make_unique<Entry>(key, std::make_unique<Counted>(&deaths)));
    EXPECT_NE(pool.Find(key), nullptr) << key;
  }
  // Keys 1 and 2 plus the five from the loop.
  EXPECT_EQ(pool.LiveCount(), 7u);
  pool.MarkDead(100000);
  EXPECT_EQ(pool.Find(100000), nullptr);
  EXPECT_EQ(pool.LiveCount(), 6u);
  pool.MarkAllDead();
  EXPECT_EQ(pool.Find(1), nullptr);
  EXPECT_EQ(pool.Find(-1), nullptr);
  EXPECT_EQ(pool.LiveCount(), 0u);
  pool.Clear();
  // Two deaths from the earlier reap plus the seven entries added since. Clear deletes dead
  // entries as well, including 100000, which was never reaped.
  EXPECT_EQ(deaths, 9);
}

}  // namespace
