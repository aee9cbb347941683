/*
 * Checks the save slot record of CGameData: its byte layout, date stamp, scene stack, and what
 * Load does with cut, damaged or refused files. Records go through CArchive, which packs them on
 * Save, so the tests compare either unpacked bytes with a hand-built record or raw files with each
 * other. A Load that fails is expected to leave a cleared record, and the debug output lines tell
 * which reason applied. The wall clock, the write failure switch and those lines are shared by the
 * process, so they are set or cleared right around the step under test.
 */
#include "talk/game_data.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "files/archive.h"
#include "platform/kernel/files.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/shell.h"
#include "talk_test_support.h"

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::File::CArchive;

namespace {

// Gives the record as it would be stored, before packing, without touching the disk; comparing two
// of these compares everything that a save holds.
std::vector<uint8_t> Store(CGameData& data) {
  CArchive archive(true);
  archive.Transfer(data);
  return archive.GetBuffer();
}

// Seconds of a local date and time, for the test clock.
int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  // tm counts years from 1900 and months from 0, so March 2020 becomes 120 and 2. With tm_isdst at
  // -1 mktime works out daylight saving itself, and since it takes the fields as local time, the
  // expected stamp holds in any time zone.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

}  // namespace

TEST(GameData, SaveSlotIsWrittenInItsLayout) {
  UserDataFolder dir;
  CGameData data;
  // An empty string takes 4 bytes, its length. The 11000 strings and 20000 ints make 124000 bytes;
  // the other 3628 are the saved flag, the caption, the talk data and the scene count.
  EXPECT_EQ(Store(data).size(), 127628u);  // a cleared record

  data.caption = "第1章";
  data.SetScenarioString(999, "s");
  data.SetSystemString(100, "sel\\plate.bmp");
  data.SetSystemInt(6, 2);
  data.SetScenarioInt(5000, 3);
  data.talk->scriptName = "scr\\a.txt";
  data.talk->commandId = 7;
  data.PushScene(1, "a.nut", "main");
  // A negative kind with empty names is an ordinary entry and must come back as the top of the
  // stack.
  data.PushScene(-2, "", "");
  const std::string path = dir.Win("data\\save\\save001.sav");
  ASSERT_TRUE(data.Save(path.c_str(), false));  // the folders are made on the way
  EXPECT_TRUE(data.saved);

  TalkManagerData talk;
  talk.scriptName = "scr\\a.txt";
  talk.commandId = 7;
  // The talk part is written by its own Transfer, so this test fixes its place in the record and
  // not its inner layout.
  CArchive talk_bytes(true);
  talk_bytes.Transfer(talk);
  ByteWriter w;
  // The leading 1 is the saved flag, which Save sets before it writes. The counts around each
  // filled entry add up to the whole block: 999 and 1 scenario strings, then 100, 1 and 9899
  // system strings.
  w.U8(1).Str("第1章").EmptyStrings(999).Str("s");
  w.EmptyStrings(100).Str("sel\\plate.bmp").EmptyStrings(9899);
  w.Repeat(6, 0).I32(2).Repeat(9993, 0);           // system ints come first ...
  w.Repeat(5000, 0).I32(3).Repeat(4999, 0);        // ... then the scenario ints
  w.Bytes(talk_bytes.GetBuffer());
  // The number of scenes comes first, then the entries from the bottom of the stack to the top.
  w.I32(2).I32(1).Str("a.nut").Str("main").I32(-2).Str("").Str("");
  const std::vector<uint8_t> stored = Unpacked(path);
  EXPECT_EQ(stored, w.bytes());

  // Loaded and saved again: the same file.
  const std::vector<uint8_t> file = dir.ReadBytes("data/save/save001.sav");
  CGameData back;
  // This scene must be gone after Load; if entries were appended, the stack would hold three.
  back.PushScene(9, "old", "old");
  ASSERT_TRUE(back.Load(path.c_str()));
  EXPECT_EQ(Store(back), stored);
  ASSERT_EQ(back.scenes.size(), 2u);
  EXPECT_EQ(back.scenes[0].function, "main");
  EXPECT_EQ(back.GetTopScene()->kind, -2);
  ASSERT_TRUE(back.Save(path.c_str(), false));
  EXPECT_EQ(dir.ReadBytes("data/save/save001.sav"), file);

  // A save that cannot be written leaves the slot as it was.
  back.caption = "other";
  platform::SetFileWriteFailure(true);
  EXPECT_FALSE(back.Save(path.c_str(), false));
  platform::SetFileWriteFailure(false);
  EXPECT_EQ(dir.ReadBytes("data/save/save001.sav"), file);

  // A missing slot clears the record.
  EXPECT_FALSE(back.Load(dir.Win("data\\save\\save002.sav").c_str()));
  EXPECT_FALSE(back.saved);
  EXPECT_EQ(back.caption, "");
  EXPECT_TRUE(back.scenes.empty());
  EXPECT_EQ(back.talk->scriptName, "");
}

TEST(GameData, StampWritesTheLocalDateAndTime) {
  UserDataFolder dir;
  platform::SetWallTimeForTest(LocalSeconds(2020, 3, 4, 9, 5, 3));
  CGameData data;
  // Index 0 lies in the stamped range and index 6 just behind it. A save without a stamp must keep
  // the 77, and one with a stamp must still keep the 8.
  data.SetSystemInt(0, 77);
  data.SetSystemInt(6, 8);
  ASSERT_TRUE(data.Save(dir.Win("a.sav").c_str(), false));
  EXPECT_EQ(data.GetSystemInt(0), 77);
  ASSERT_TRUE(data.Save(dir.Win("a.sav").c_str(), true));
  platform::SetWallTimeForTest(-1);
  // Seven ints: year, month, day, hour, minute and second as written by the stamp, then the
  // untouched one. The month is stored from 1, unlike in tm.
  std::vector<int32_t> stamp(data.systemInts.begin(), data.systemInts.begin() + 7);
  EXPECT_EQ(stamp, (std::vector<int32_t>{2020, 3, 4, 9, 5, 3, 8}));
  CGameData back;
  ASSERT_TRUE(back.Load(dir.Win("a.sav").c_str()));
  EXPECT_EQ(back.GetSystemInt(5), 3);
}

TEST(GameData, SceneStackAndCopies) {
  CGameData data;
  EXPECT_EQ(data.GetTopScene(), nullptr);
  data.PopScene();  // nothing to remove
  data.PushScene(1, "a", "f");
  data.PushScene(2, "b", "g");
  data.ResetSceneStack(3, "c", "h");
  ASSERT_EQ(data.scenes.size(), 1u);
  EXPECT_EQ(data.GetTopScene()->scriptFile, "c");
  data.PushScene(4, "d", "i");
  data.PopScene();
  EXPECT_EQ(data.GetTopScene()->kind, 3);

  // An Assign that cleared its target before copying would lose the scene here.
  data.Assign(data);  // onto itself: the stack stays
  EXPECT_EQ(data.scenes.size(), 1u);

  CGameData other;
  other.caption = "c";
  other.saved = true;
  other.SetSystemString(9999, "last");
  other.talk->skipMode = true;
  // The other record has no scenes, so its empty stack replaces the one entry held here.
  data.Assign(other);
  EXPECT_TRUE(data.scenes.empty());
  EXPECT_EQ(data.GetSystemString(9999), "last");
  EXPECT_TRUE(data.talk->skipMode);
  EXPECT_EQ(Store(data), Store(other));

  EXPECT_FALSE(data.SetSystemString(10000, "x"));
  EXPECT_FALSE(data.SetScenarioString(1000, "x"));
  EXPECT_FALSE(data.SetScenarioInt(-1, 1));
  EXPECT_EQ(data.GetSystemInt(10000), 0);
  data.ClearSceneStack();
  data.Clear();
  // Back to the length of a cleared record, so no text of the copied strings is left.
  EXPECT_EQ(Store(data).size(), 127628u);
}

TEST(GameData, DamagedSceneCountReadsOnlyTheEntriesThereAre) {
  UserDataFolder dir;
  CGameData data;
  data.PushScene(1, "a", "b");
  CArchive archive(true);
  archive.Transfer(data);
  std::vector<uint8_t> bytes = archive.GetBuffer();
  // The count, then the one entry: its kind and two strings of one byte.
  const size_t count_at = bytes.size() - 4 - (4 + 5 + 5);
  ASSERT_EQ(bytes[count_at], 1);
  // As a signed number the first is -1 and the second the greatest int, so both a negative and a
  // huge count are tried.
  for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    // The count is stored low byte first, so 0x7FFFFFFF becomes FF FF FF 7F.
    for (int i = 0; i < 4; ++i) bytes[count_at + i] = static_cast<uint8_t>(count >> (8 * i));
    CArchive out(true);
    out.GetBuffer() = bytes;
    ASSERT_TRUE(out.Save(dir.Win("bad.sav").c_str()));
    CGameData back;
    // Only the count is wrong and the one entry is whole, so Load succeeds with what is there.
    ASSERT_TRUE(back.Load(dir.Win("bad.sav").c_str()));
    ASSERT_EQ(back.scenes.size(), 1u) << count;
    EXPECT_EQ(back.scenes[0].kind, 1);
    EXPECT_EQ(back.scenes[0].function, "b");
  }
}

// A save that is there but does not unpack, and one whose record stops early, are named; a
// whole one is not.
TEST(GameData, ACutOrDamagedSaveIsNamed) {
  UserDataFolder dir;
  CGameData data;
  data.PushScene(1, "scene\\talk.nut", "run");
  data.talk->scriptName = "scr\\a.txt";
  ASSERT_TRUE(data.Save(dir.Win("whole.sav").c_str(), false));
  const std::vector<uint8_t> packed = dir.ReadBytes("whole.sav");
  // Half of the packed bytes, so the unpacking fails.
  dir.Write("packed_cut.sav", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2));
  CArchive unpacked(false);
  ASSERT_TRUE(unpacked.Load(dir.Win("whole.sav").c_str()));
  CArchive cut(true);
  // Half of the unpacked record, which is then packed properly: it unpacks without trouble, and
  // only reading the fields finds the end too early.
  cut.GetBuffer().assign(unpacked.GetBuffer().begin(), unpacked.GetBuffer().begin() + unpacked.GetBuffer().size() / 2);
  ASSERT_TRUE(cut.Save(dir.Win("record_cut.sav").c_str()));
  const struct {
    const char* file;
    bool loads;
    const char* line;  // null: none
  } kCases[] = {
      {"whole.sav", true, nullptr},
      {"packed_cut.sav", false, "CGameData::Load() ファイルが壊れています"},
      {"record_cut.sav", false, "CGameData::Load() ファイルが途中で切れています"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    platform::ClearDebugOutputLines();
    CGameData back;
    EXPECT_EQ(back.Load(dir.Win(c.file).c_str()), c.loads);
    bool told = false;
    for (const std::string& line : platform::DebugOutputLines()) told = told || line.find("CGameData::Load()") != std::string::npos;
    if (c.line == nullptr) {
      EXPECT_FALSE(told);
      continue;
    }
    bool named = false;
    for (const std::string& line : platform::DebugOutputLines())
      named = named || (line.find(c.line) != std::string::npos && line.find(c.file) != std::string::npos);
    EXPECT_TRUE(named);
  }
}

// Every file a save names is opened on restore: a name leading out of the game folder, whichever
// slash, an absolute path or a drive, refuses the whole save with a line naming the file and the
// name, like a broken one. Dots within a name and empty names are no way out.
TEST(GameData, ASaveNamingAFileOutsideTheGameIsRefusedWithALine) {
  using Place = std::string& (*)(CGameData&);
  const struct {
    const char* kind;
    Place place;
  } kKinds[] = {
      {"script", [](CGameData& d) -> std::string& { return d.talk->scriptName; }},
      {"scene script", [](CGameData& d) -> std::string& { return d.scenes.back().scriptFile; }},
      {"picture", [](CGameData& d) -> std::string& { return d.talk->pictures.layers.back().fileName; }},
      {"particle picture",
       [](CGameData& d) -> std::string& { return d.talk->pictures.layers.back().particleInfo.pictureNames[4]; }},
      {"music", [](CGameData& d) -> std::string& { return d.talk->sounds.Get(0, 0)->file; }},
      {"effect", [](CGameData& d) -> std::string& { return d.talk->sounds.Get(1, 29)->file; }},
      {"voice", [](CGameData& d) -> std::string& { return d.talk->sounds.Get(2, 3)->file; }},
      {"message voice", [](CGameData& d) -> std::string& { return d.talk->messages.current.voiceFile; }},
      {"logged voice", [](CGameData& d) -> std::string& { return d.talk->messages.log.back().voiceFile; }},
      {"choice picture", [](CGameData& d) -> std::string& { return d.talk->choices.files[19]; }},
  };
  // A part that is exactly two dots is refused wherever it stands, even in bg/.. which climbs no
  // higher than the game folder. Dots that belong to a longer part, as in ..a or a..b, are
  // allowed.
  const struct {
    const char* name;
    bool inside;
  } kNames[] = {
      {"..\\..\\..\\etc\\passwd", false}, {"../../etc/passwd", false}, {"bg\\..\\..\\x.bmp", false},
      {"bg/..", false},                    {"/etc/passwd", false},      {"\\windows\\x.bmp", false},
      {"C:\\x.bmp", false},                {"c:x.ogg", false},          {"bg\\a..b.bmp", true},
      {"..a\\b.ogg", true},                {"", true},
  };
  CGameData data;
  // The scene, layer and log entry must exist before the loop, because the places above use back()
  // on those lists.
  data.PushScene(1, "scene\\talk.nut", "run");
  data.talk->scriptName = "scr\\a.txt";
  data.talk->pictures.layers.emplace_back().fileName = "bg\\a.bmp";
  data.talk->messages.log.emplace_back().voiceFile = "v\\a.ogg";
  for (const auto& kind : kKinds) {
    std::string& place = kind.place(data);
    const std::string good = place;
    for (const auto& name : kNames) {
      SCOPED_TRACE(std::string(kind.kind) + " " + name.name);
      place = name.name;
      // The result is the address of the offending string inside the record, or null when every
      // name is allowed.
      EXPECT_EQ(data.FindNameOutsideFolder(), name.inside ? nullptr : &place);
    }
    // With the good name back, the next kind is the only one that can be refused.
    place = good;
  }
  ASSERT_EQ(data.FindNameOutsideFolder(), nullptr);

  // Through the file: refused and cleared, with the line; the file itself is left alone.
  UserDataFolder dir;
  data.talk->sounds.Get(2, 3)->file = "..\\..\\..\\etc\\passwd";
  // Save does not look at the names, so the record can be written with the bad one; the refusal is
  // made by Load.
  ASSERT_TRUE(data.Save(dir.Win("slot.sav").c_str(), false));
  const std::vector<uint8_t> file = dir.ReadBytes("slot.sav");
  platform::ClearDebugOutputLines();
  CGameData back;
  EXPECT_FALSE(back.Load(dir.Win("slot.sav").c_str()));
  EXPECT_FALSE(back.saved);
  EXPECT_TRUE(back.scenes.empty());
  EXPECT_EQ(back.talk->scriptName, "");
  EXPECT_EQ(back.talk->sounds.Get(2, 3)->file, "");
  bool named = false;
  for (const std::string& line : platform::DebugOutputLines()) {
    // The line carries the reason, the slot file and the name as it was stored.
    named = named || (line.find("CGameData::Load() ゲームの外のファイルを指しています") != std::string::npos &&
                      line.find("slot.sav : ..\\..\\..\\etc\\passwd") != std::string::npos);
  }
  EXPECT_TRUE(named);
  EXPECT_EQ(dir.ReadBytes("slot.sav"), file);
}
