/*
 * Checks the record of script command ids already read, held as inclusive ranges under each
 * script's name. Add is driven with ids in several orders and the ranges compared, then IsRead is
 * asked with both slash styles. Save and Load are checked byte for byte through a user data
 * folder, and Load again on hand-built buffers whose counts promise more than follows. Each test
 * makes its own checker, so no state passes between them.
 */
#include "talk/script_read_checker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/archive.h"
#include "platform/kernel/files.h"
#include "talk_test_support.h"

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::File::CArchive;

namespace {
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Turns one file's ranges into plain pairs, so EXPECT_EQ can compare and print them. An index past
// the stored files throws from at().
Ranges RangesOf(const CScriptReadChecker& checker, size_t file = 0) {
  Ranges out;
  for (const auto& r : checker.GetFiles().at(file).ranges) out.emplace_back(r.from, r.to);
  return out;
}

}  // namespace

TEST(ScriptReadChecker, AddsGrowAndMergeRanges) {
  struct Case {
    std::vector<uint32_t> ids;
    Ranges ranges;
  };
  const Case cases[] = {
      {{5, 6, 7}, {{5, 7}}},
      {{5, 6, 7, 9}, {{5, 7}, {9, 9}}},
      {{5, 6, 7, 9, 8}, {{5, 9}}},                 // 5-7 grows to 5-8, then 9-9 takes it in
      {{5, 6, 7, 1, 2, 3, 4}, {{1, 7}}},           // 5-7 grows down to 4-7, then 1-3 takes it in
      {{5, 6, 7, 6, 5}, {{5, 7}}},                 // ids already read change nothing
      {{10, 1, 20, 11, 2, 19}, {{10, 11}, {1, 2}, {19, 20}}},
      {{0xFFFFFFFE, 0xFFFFFFFF, 0}, {{0xFFFFFFFE, 0xFFFFFFFF}, {0, 0}}},  // no wrap at the top
  };
  for (const Case& c : cases) {
    CScriptReadChecker checker;
    for (uint32_t id : c.ids) checker.Add("scr\\a.txt", id);
    EXPECT_EQ(RangesOf(checker), c.ranges) << ::testing::PrintToString(c.ids);
    // Asks for each id after all merges, so the lookup also meets ranges out of ascending order,
    // such as 10-11, 1-2, 19-20.
    for (uint32_t id : c.ids) EXPECT_TRUE(checker.IsRead(id, "scr\\a.txt"));
  }
}

TEST(ScriptReadChecker, NamesMatchWithEitherSlashButNotAnyCase) {
  CScriptReadChecker checker;
  checker.Add("scene\\a.txt", 3);
  checker.Add("scene/a.txt", 4);
  EXPECT_EQ(checker.GetFiles().size(), 1u);
  EXPECT_EQ(checker.GetFiles()[0].name, "scene\\a.txt");  // as first given
  EXPECT_TRUE(checker.IsRead(4, "scene\\a.txt"));
  EXPECT_TRUE(checker.IsRead(3, "scene/a.txt"));
  EXPECT_FALSE(checker.IsRead(3, "Scene\\a.txt"));
  EXPECT_FALSE(checker.IsRead(5, "scene\\a.txt"));
  EXPECT_FALSE(checker.IsRead(3, "never.txt"));
  checker.Clear();
  EXPECT_FALSE(checker.IsRead(3, "scene\\a.txt"));
}

TEST(ScriptReadChecker, ReadSavIsWrittenInItsLayoutAndReadBack) {
  UserDataFolder dir;
  CScriptReadChecker checker;
  checker.Add("scr\\a.txt", 2);
  checker.Add("scr\\a.txt", 3);
  checker.Add("scr\\a.txt", 0xFFFFFFFE);  // the end-of-script mark
  checker.Add("b", 7);
  const std::string path = dir.Win("save\\read.sav");
  ASSERT_TRUE(checker.Save(path));
  // Layout: file count, then for each file its name, its range count and a from/to pair per range.
  // Ids 2 and 3 share the pair 2, 3, while the single id 0xFFFFFFFE takes a pair with equal ends.
  const std::vector<uint8_t> expected =
      ByteWriter().I32(2).Str("scr\\a.txt").I32(2).I32(2).I32(3).I32(0xFFFFFFFE).I32(0xFFFFFFFE).Str("b").I32(1).I32(7).I32(7).bytes();
  EXPECT_EQ(Unpacked(path), expected);

  CScriptReadChecker back;
  back.Add("other", 1);
  ASSERT_TRUE(back.Load(path));  // replaces what it held
  EXPECT_EQ(back.GetFiles().size(), 2u);
  EXPECT_TRUE(back.IsRead(0xFFFFFFFE, "scr/a.txt"));
  EXPECT_FALSE(back.IsRead(1, "other"));
  const std::vector<uint8_t> file = dir.ReadBytes("save/read.sav");
  ASSERT_TRUE(back.Save(path));
  EXPECT_EQ(dir.ReadBytes("save/read.sav"), file);

  // A failed write leaves the file as it was.
  back.Add("c", 1);
  // The checker now holds a third file, c, so a write that got through would change the bytes
  // compared below.
  platform::SetFileWriteFailure(true);
  EXPECT_FALSE(back.Save(path));
  platform::SetFileWriteFailure(false);
  EXPECT_EQ(dir.ReadBytes("save/read.sav"), file);

  // A failed Load returns false and leaves the checker empty, without the entries it held before.
  EXPECT_FALSE(back.Load(dir.Win("save\\missing.sav")));
  EXPECT_TRUE(back.GetFiles().empty());
}

TEST(ScriptReadChecker, DamagedCountsReadOnlyTheEntriesThereAre) {
  UserDataFolder dir;
  struct Case {
    const char* what;
    std::vector<uint8_t> content;
    size_t files;
    size_t ranges_of_first;
  };
  const Case cases[] = {
      {"file count 0xFFFFFFFF, nothing behind", ByteWriter().I32(0xFFFFFFFF).bytes(), 0, 0},
      {"range count 0xFFFFFFFF, one range behind",
       ByteWriter().I32(1).Str("a").I32(0xFFFFFFFF).I32(1).I32(2).bytes(), 1, 1},
      {"file count 3, one file behind", ByteWriter().I32(3).Str("a").I32(0).bytes(), 1, 0},
  };
  for (const Case& c : cases) {
    // The bytes go through CArchive's own Save, so only the counts inside are off; Load still
    // returns true and keeps the entries it could read.
    CArchive out(true);
    out.GetBuffer() = c.content;
    ASSERT_TRUE(out.Save(dir.Win("bad.sav").c_str()));
    CScriptReadChecker checker;
    ASSERT_TRUE(checker.Load(dir.Win("bad.sav")));
    ASSERT_EQ(checker.GetFiles().size(), c.files) << c.what;
    if (c.files > 0) {
      EXPECT_EQ(checker.GetFiles()[0].ranges.size(), c.ranges_of_first) << c.what;
    }
  }
}
