/*
 * Checks how CConfigData keeps its settings, marks, strings and listeners in memory and carries
 * them through cfg.sav and read.sav. Each test works in a UserDataFolder, fills the files under it
 * through Save, CArchive or plain text, and then looks at the getters, the bytes on disk and the
 * debug output lines. Expected records are put together by hand with ByteWriter, so a change of
 * field order or width shows up as a byte difference. The debug lines, the write failure switch
 * and the initializer script are shared by the whole process, so tests clear the lines before the
 * step they watch and undo the switches afterwards.
 */
#include "talk/config_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_initializer.h"
#include "files/archive.h"
#include "platform/kernel/files.h"
#include "platform/kernel/kernel.h"
#include "talk_test_support.h"

using namespace LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::File::CArchive;

namespace {

// Several listeners write to one log, so the log shows the order across all of them. The id goes
// in before the callback runs, so a listener that changes the list is already recorded by then.
// The log is borrowed and has to outlive the listener.
class Listener : public INotifyUpdateConfig {
 public:
  explicit Listener(std::vector<int>* log, int id) : log_(log), id_(id) {}
  void OnUpdateConfig(CConfigData& config) override {
    log_->push_back(id_);
    if (on_call) on_call(config);
  }
  // May be empty, in which case the listener only logs; assigning nullptr brings it back to that
  // state.
  std::function<void(CConfigData&)> on_call;

 private:
  std::vector<int>* log_;
  int id_;
};

}  // namespace

TEST(ConfigData, FirstStartHasTheDefaults) {
  UserDataFolder dir;
  CConfigData config;
  // With no cfg.sav in the folder Load reports false, yet the object is usable afterwards: the
  // values checked below are in place without a call to Reset.
  EXPECT_FALSE(config.Load());
  struct Expect {
    int index;
    int32_t value;
  };
  // The first element names the type so that the list is deduced as one of Expect; the others can
  // then be plain braces. The rows probe both edges of the run from 100 to 198, which holds 100,
  // then 199 with its own 80 and 200 back at 0.
  for (Expect e : {Expect{0, 0}, {1, 1}, {2, 1}, {4, 50}, {5, 50}, {6, 100}, {8, 60}, {9, 60}, {10, 80}, {12, 100},
                   {13, 1}, {14, 1}, {15, 2}, {21, 1}, {24, 1}, {30, 1}, {50, -1}, {60, 60}, {100, 100}, {198, 100},
                   {199, 80}, {200, 0}, {999, 0}})
    EXPECT_EQ(config.GetSetting(e.index), e.value) << e.index;
  EXPECT_EQ(config.GetGlobalData(CConfigData::kGlobalResetMark), 1);
  EXPECT_EQ(config.GetGlobalData(CConfigData::kGlobalContentOverride), 0);
  EXPECT_EQ(config.GetScreenWidth(), 0);

  // SetDefault touches the settings only.
  config.SetSetting(4, 7);
  config.SetGlobalData(9, 9);
  config.SetDefault();
  EXPECT_EQ(config.GetSetting(4), 50);
  EXPECT_EQ(config.GetGlobalData(9), 9);

  // Block access refuses indices outside the blocks.
  EXPECT_FALSE(config.SetSetting(1000, 1));
  // The refused calls sit just outside each block: 1000 for settings, global strings and play view
  // marks, 10000 for CG marks, and negatives for global data and sound marks. Getters with such an
  // index give 0 or an empty string.
  EXPECT_FALSE(config.SetGlobalData(-1, 1));
  EXPECT_FALSE(config.SetGlobalString(1000, "x"));
  EXPECT_FALSE(config.SetCgSeenMark(10000, 1));
  EXPECT_FALSE(config.SetPlayViewMark(1000, 1));
  EXPECT_FALSE(config.SetSoundHeardMark(-5, 1));
  EXPECT_EQ(config.GetSetting(-1), 0);
  EXPECT_EQ(config.GetGlobalString(5000), "");
}

// Round trip of both files: the unpacked contents must equal a hand-built record, and loading and
// saving again must give the same packed bytes.
TEST(ConfigData, CfgSavIsWrittenInItsLayoutAndReadBackAlike) {
  UserDataFolder dir;
  CConfigData config;
  config.Reset();
  config.SetSetting(4, 75);
  // Values are placed at the last index of the settings, global strings and sound marks, so a
  // block written one entry short or long would shift or lose them.
  config.SetSetting(999, -3);
  config.SetGlobalData(4, 1);
  config.SetGlobalString(0, "first");
  config.SetGlobalString(999, "桜");
  config.SetCgSeenMark(2003, 1);
  config.SetPlayViewMark(7, 1);
  config.SetSoundHeardMark(999, 1);
  config.GetReadChecker().Add("scr\\a.txt", 2);
  ASSERT_TRUE(config.Save());

  ByteWriter w;
  // The settings open the record as 1000 ints: the defaults with this test's two changes laid over
  // them. Index 4 therefore expects 75 instead of 50, and 999 expects -3 instead of 0.
  for (int i = 0; i < 1000; ++i) {
    int32_t v = 0;
    switch (i) {
      case 1: case 2: case 13: case 14: case 21: case 24: case 30: v = 1; break;
      case 4: v = 75; break;
      case 5: v = 50; break;
      case 6: case 12: v = 100; break;
      case 8: case 9: case 60: v = 60; break;
      case 10: case 199: v = 80; break;
      case 15: v = 2; break;
      case 50: v = -1; break;
      case 999: v = -3; break;
      default: v = i >= 100 && i < 199 ? 100 : 0;
    }
    w.I32(v);
  }
  // Index 4 was set above; the 1 at index 3 is already there after Reset.
  for (int i = 0; i < 10000; ++i) w.I32(i == 3 || i == 4 ? 1 : 0);
  // All 1000 strings are stored, empty ones too: "first", 998 empty ones and the last make up the
  // block.
  w.Str("first").EmptyStrings(998).Str("桜");
  for (int i = 0; i < 10000; ++i) w.I32(i == 2003 ? 1 : 0);
  for (int i = 0; i < 1000; ++i) w.I32(i == 7 ? 1 : 0);
  for (int i = 0; i < 1000; ++i) w.I32(i == 999 ? 1 : 0);
  EXPECT_EQ(Unpacked(dir.Win("data\\Tamsel\\save\\cfg.sav")), w.bytes());
  // The same Save also writes the read marks, into a file of their own beside cfg.sav.
  EXPECT_EQ(Unpacked(dir.Win("data\\Tamsel\\save\\read.sav")),
            ByteWriter().I32(1).Str("scr\\a.txt").I32(1).I32(2).I32(2).bytes());

  // These are the packed bytes as they lie on disk, kept for the comparisons after the second save
  // and after the failed one.
  const std::vector<uint8_t> cfg = dir.ReadBytes(dir.SaveFile("cfg.sav"));
  const std::vector<uint8_t> read = dir.ReadBytes(dir.SaveFile("read.sav"));
  CConfigData back;
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetSetting(4), 75);
  EXPECT_EQ(back.GetGlobalString(999), "桜");
  // The name was added with a backslash and is found with a slash, so the lookup treats the two as
  // the same.
  EXPECT_TRUE(back.GetReadChecker().IsRead(2, "scr/a.txt"));
  ASSERT_TRUE(back.Save());
  EXPECT_EQ(dir.ReadBytes(dir.SaveFile("cfg.sav")), cfg);
  EXPECT_EQ(dir.ReadBytes(dir.SaveFile("read.sav")), read);

  // A save that cannot be written leaves both files as they were.
  back.SetSetting(4, 1);
  // Both parts are changed before the failing save; otherwise a file that was rewritten in spite
  // of the failure would have the same bytes and go unnoticed.
  back.GetReadChecker().Add("scr\\b.txt", 9);
  platform::SetFileWriteFailure(true);
  EXPECT_FALSE(back.Save());
  // The switch has to be off again here, since the shortened file below is written for real.
  platform::SetFileWriteFailure(false);
  EXPECT_EQ(dir.ReadBytes(dir.SaveFile("cfg.sav")), cfg);
  EXPECT_EQ(dir.ReadBytes(dir.SaveFile("read.sav")), read);

  // A file cut short is corrupt: said, and the game starts afresh with the defaults.
  CArchive shortened(true);
  // Eight bytes unpack well but end inside the settings, which alone take 4000. Setting 0 must
  // read 0 afterwards and not the 16 stored here, which shows that nothing of a partly read record
  // is kept.
  shortened.GetBuffer() = ByteWriter().I32(16).I32(0).bytes();
  ASSERT_TRUE(shortened.Save(dir.Win("data\\Tamsel\\save\\cfg.sav").c_str()));
  platform::ClearDebugOutputLines();
  EXPECT_FALSE(back.Load());
  EXPECT_EQ(back.GetSetting(0), 0);
  EXPECT_EQ(back.GetSetting(4), 50);
  EXPECT_EQ(back.GetGlobalString(999), "");
  bool told = false;
  for (const std::string& line : platform::DebugOutputLines())
    told = told || (line.find("CConfigData::Load()") != std::string::npos && line.find("cfg.sav") != std::string::npos);
  EXPECT_TRUE(told);

  // Bytes that do not unpack are said too; no file at all is a quiet first start.
  auto said = [] {
    for (const std::string& line : platform::DebugOutputLines())
      if (line.find("CConfigData::Load()") != std::string::npos) return true;
    return false;
  };
  // This text replaces the whole file, so the unpacking itself fails, unlike the shortened record
  // above that unpacked and then ran out.
  std::ofstream(dir.SaveFile("cfg.sav"), std::ios::binary | std::ios::trunc) << "not a packed block";
  platform::ClearDebugOutputLines();
  EXPECT_FALSE(back.Load());
  EXPECT_TRUE(said());
  std::filesystem::remove(dir.SaveFile("cfg.sav"));
  platform::ClearDebugOutputLines();
  EXPECT_FALSE(back.Load());
  EXPECT_FALSE(said());
}

TEST(ConfigData, ReadsThePictureReplaySoundAndVoiceLists) {
  UserDataFolder dir;
  // A key is the group times 1000 plus a running number. The two sets of group 2 give 2000 to 2002
  // and then 2003 and 2004; group 3 gives 3000, and 3001 in its second set even though two refused
  // groups stand between them.
  dir.Write("cfg/cg_view.ini", Utf8(u8R"(// pictures
#p 2 thumb\a.bmp big\a.bmp x y
pic 0 cg\a0.bmp
pic 1 cg\a1.bmp cg\a1b.bmp
pic 2 cg\a2.bmp
##
#p 2 thumb\b.bmp
pic 0 cg\b0.bmp
pic 1 cg\b1.bmp
##
#p 9
##
#p 3 thumb\c.bmp
pic 0 cg\c0.bmp
##
#p -1 thumb\d.bmp
pic 0 cg\d0.bmp
##
#p 2147483647 thumb\e.bmp
pic 0 cg\e0.bmp
##
#p 3 thumb\f.bmp
pic 0 cg\f0.bmp
##
)"));
  // Four of the five lines are entries; the one without #p is passed over.
  dir.Write("cfg/play_view_room.ini", "#p 1 t0 p0\nnot an entry\n#p 2 t1 p1\n#p 1 t2 p2\n#p page t3\n");
  // The first line fills every column: file, button picture, caption, two grid numbers and ten
  // cells. The other two have only a file name and are still entries, and the third repeats the
  // first name to test marking by name.
  dir.Write("cfg/sound_view.ini",
            "bgm\\01.ogg btn01.bmp cap01.bmp 3 2 0 0 1 0 2 0 0 1 1 1\nbgm\\02.ogg\nbgm\\01.ogg\n");
  // The volume of a type lies in setting 100 plus the type. Type 950 would need setting 1050 and
  // type -200 setting -100, both outside the block of 1000.
  dir.Write("cfg/voice_type.ini", "#type 1\na\n##\n#type 2\nab\nb\n##\n#type 950\nhuge\n##\n#type -200\nneg\n##\n");
  CConfigData config;
  config.Reset();

  // Keys run on within a group and start again when the group changes, also over an empty set.
  // Groups below 0 or beyond the greatest the galleries can walk are left out, with a line.
  ASSERT_EQ(config.GetCgSets().size(), 4u);
  std::vector<int32_t> keys;
  for (const auto& set : config.GetCgSets())
    for (const auto& p : set.pictures) keys.push_back(p.key);
  EXPECT_EQ(keys, (std::vector<int32_t>{2000, 2001, 2002, 2003, 2004, 3000, 3001}));
  // One more than the highest listed group, 3. The empty group 9 adds neither a set nor to this
  // number.
  EXPECT_EQ(config.GetCgGroupNum(), 4);
  EXPECT_EQ(config.GetCgCountInGroup(2), 2);
  EXPECT_EQ(config.GetCgCountInGroup(9), 0);
  ASSERT_NE(config.GetCgEntry(2, 1), nullptr);
  // The second argument counts sets within the group from 0, so this is the set that starts with
  // thumb\b.bmp. The texts are the words after the group number.
  EXPECT_EQ(config.GetCgEntry(2, 1)->texts[0], "thumb\\b.bmp");
  EXPECT_EQ(config.GetCgEntry(2, 0)->texts[3], "y");
  EXPECT_EQ(config.GetCgEntry(2, 2), nullptr);
  // The second name is compared when there is one; a key outside the mark block is no mark.
  config.SetCgSeen("cg\\a1.bmp");
  // Picture 2001 has two names, so showing only cg\a1.bmp does not mark it; cg\a1b.bmp below does.
  EXPECT_EQ(config.GetCgSeenMark(2001), 0);
  config.SetCgSeen("cg\\a1b.bmp");
  config.SetCgSeen("cg\\b1.bmp");
  config.SetCgSeen("cg\\d0.bmp");
  EXPECT_EQ(config.GetCgSeenMark(2001), 1);
  EXPECT_EQ(config.GetCgSeenMark(2004), 1);
  EXPECT_EQ(config.GetCgSeenMark(-1000), 0);

  EXPECT_EQ(config.GetPlayViewEntries().size(), 4u);
  // This entry is on page 1, so its number 2 is its place in the list counted from 0 and not its
  // page.
  EXPECT_EQ(config.GetPlayViewEntries()[2].number, 2);
  EXPECT_EQ(config.GetPlayViewEntries()[2].texts[1], "p2");
  EXPECT_EQ(config.GetPlayViewCountInPage(1), 2);
  EXPECT_EQ(config.GetPlayViewCountInPage(0), 1);  // a number that does not read is 0

  ASSERT_EQ(config.GetSoundEntries().size(), 3u);
  const CConfigData::SoundEntry& s = config.GetSoundEntries()[0];
  EXPECT_EQ(s.buttonPicture, "btn01.bmp");
  EXPECT_EQ(config.GetSoundCaption(0), "cap01.bmp");
  EXPECT_EQ(s.grid[0], 3);
  EXPECT_EQ(s.cells[9], 1);
  EXPECT_EQ(config.GetSoundFileName(1), "bgm\\02.ogg");
  EXPECT_EQ(config.GetSoundFileName(3), "");
  EXPECT_TRUE(config.IsNoSoundHeard());
  config.SetSoundHeard("bgm\\01.ogg");  // every entry of that name
  EXPECT_EQ(config.GetSoundHeardMark(0), 1);
  EXPECT_EQ(config.GetSoundHeardMark(1), 0);
  EXPECT_EQ(config.GetSoundHeardMark(2), 1);
  EXPECT_FALSE(config.IsNoSoundHeard());

  // The longest prefix wins; types whose volume setting would lie outside the block count as 0.
  struct Voice {
    const char* path;
    int type;
  };
  // voice\abc.ogg fits both "a" and "ab" and takes type 2 from the longer one. Prefixes are
  // matched against the file name without its folder, in either slash style, so a\xyz.ogg finds
  // nothing and gets 0.
  for (Voice v : {Voice{"voice\\abc.ogg", 2}, {"voice/a.ogg", 1}, {"xyz.ogg", 0}, {"ba.ogg", 2}, {"huge.ogg", 0},
                  {"neg.ogg", 0}, {"a\\xyz.ogg", 0}})
    EXPECT_EQ(config.GetVoiceType(v.path), v.type) << v.path;
  config.SetSetting(102, 40);
  EXPECT_EQ(config.GetVoiceTypeVolume(2), 40);
  // Type 5000 points past the settings and -101 at index -1, so both answer with setting 100. Type
  // 99 still falls inside, on setting 199 with its default of 80.
  EXPECT_EQ(config.GetVoiceTypeVolume(5000), 100);  // as type 0
  EXPECT_EQ(config.GetVoiceTypeVolume(-101), 100);
  EXPECT_EQ(config.GetVoiceTypeVolume(99), 80);
}

TEST(ConfigData, MissingListsAreEmpty) {
  UserDataFolder dir;
  CConfigData config;
  EXPECT_TRUE(config.GetCgSets().empty());
  // The group number is 1 and not 0 when there are no sets at all.
  EXPECT_EQ(config.GetCgGroupNum(), 1);
  EXPECT_TRUE(config.GetSoundEntries().empty());
  EXPECT_TRUE(config.IsNoSoundHeard());
  EXPECT_EQ(config.GetVoiceType("voice\\a.ogg"), 0);
}

TEST(ConfigData, ScreenSizesFollowTheWindowSizeMode) {
  UserDataFolder dir;
  CConfigData config;
  config.Reset();
  struct Mode {
    int mode, width, height;
  };
  // The order of the rows matters: 5 and -1 are no known modes and expect 800 by 600 only because
  // mode 12 ran just before them.
  for (Mode m : {Mode{0, 1280, 720}, {1, 1024, 576}, {2, 800, 450}, {10, 1280, 960}, {11, 1024, 768}, {12, 800, 600},
                 {5, 800, 600}, {-1, 800, 600}}) {  // other values leave the size as it was
    config.SetSetting(kConfigWindowSize, m.mode);
    config.UpdateScreenSize();
    EXPECT_EQ(config.GetScreenWidth(), m.width) << m.mode;
    EXPECT_EQ(config.GetScreenHeight(), m.height) << m.mode;
  }
}

TEST(ConfigData, ListenersAreToldInOrderAndMayComeAndGoDuringABroadcast) {
  UserDataFolder dir;
  CConfigData config;
  std::vector<int> log;
  // All four share one log; d stays unlisted until the callback of a adds it.
  Listener a(&log, 1), b(&log, 2), c(&log, 3), d(&log, 4);
  config.AddListener(&a);
  config.AddListener(&b);
  config.AddListener(&a);  // already listed
  config.RemoveListener(&d);  // not listed
  // Adding a twice must not have it told twice, and removing the unlisted d must change nothing,
  // so the log is 1, 2.
  config.NotifyUpdate();
  EXPECT_EQ(log, (std::vector<int>{1, 2}));

  // a adds d (told in the same walk) and removes b (not told any more).
  a.on_call = [&](CConfigData& cfg) {
    cfg.AddListener(&d);
    cfg.RemoveListener(&b);
  };
  // The list is now a, b, c. While a is being told, b leaves before its turn and d joins at the
  // end, so the walk gives 1, 3, 4.
  config.AddListener(&c);
  log.clear();
  config.NotifyUpdate();
  EXPECT_EQ(log, (std::vector<int>{1, 3, 4}));
  a.on_call = nullptr;
  log.clear();
  // The changes made during the walk last: without any callback the same three are told again.
  config.NotifyUpdate();
  EXPECT_EQ(log, (std::vector<int>{1, 3, 4}));

  // Assign copies the stored blocks only.
  CConfigData copy;
  copy.Reset();
  copy.SetSetting(4, 99);
  copy.SetGlobalString(3, "g");
  // The screen size and the listeners do not belong to the stored blocks, so the width of 1 and
  // the three listeners must survive the Assign.
  config.SetScreenSize(1, 2);
  config.Assign(copy);
  EXPECT_EQ(config.GetSetting(4), 99);
  EXPECT_EQ(config.GetGlobalString(3), "g");
  EXPECT_EQ(config.GetScreenWidth(), 1);
  log.clear();
  config.NotifyUpdate();
  EXPECT_EQ(log.size(), 3u);
}

// Every setting of cfg.sav is brought into the range its setting allows, so that a damaged or
// edited file cannot ask the talk system for billions of text steps a frame.
TEST(ConfigData, SettingsOutsideTheirRangesAreBroughtBackOnLoad) {
  UserDataFolder dir;
  const struct {
    int32_t stored;
    std::vector<std::pair<int, int32_t>> want;  // index, value after Load
  } kCases[] = {
      {INT32_MAX,
       {{0, 0}, {1, 1}, {4, 100}, {5, 100}, {6, 100}, {8, 100}, {11, 4}, {12, 200}, {20, 1}, {50, -1}, {51, 0},
        {52, 1}, {53, 2}, {100, 100}, {199, 100}, {200, 3}, {3, INT32_MAX}, {999, INT32_MAX}}},
      {INT32_MIN,
       {{0, 0}, {1, 0}, {4, 0}, {8, 0}, {11, 0}, {12, 0}, {50, -1}, {51, 0}, {53, 0}, {150, 0}, {3, INT32_MIN}}},
      {24, {{0, 24}, {4, 24}, {12, 24}, {50, -1}, {51, 0}, {11, 4}}},
      {11, {{0, 0}, {50, 11}, {51, 11}, {11, 4}, {1, 1}}},
  };
  // The loop writes cfg.sav through CArchive before any CConfigData has saved, so the folder is
  // made here.
  std::filesystem::create_directories(dir.host() + "/data/Tamsel/save");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    // A whole record (a shorter one is corrupt) whose settings all hold the value.
    CArchive file(true);
    CConfigData whole;
    whole.Serialize(file);
    const std::vector<uint8_t> settings = ByteWriter().Repeat(CConfigData::kSettingCount, c.stored).bytes();
    // The settings are the first block of the record, so overwriting its first 4000 bytes changes
    // all of them and leaves the later blocks, and with them the length, intact.
    std::copy(settings.begin(), settings.end(), file.GetBuffer().begin());
    ASSERT_TRUE(file.Save(dir.Win("data\\Tamsel\\save\\cfg.sav").c_str()));
    platform::ClearDebugOutputLines();
    CConfigData config;
    // Values out of range do not make the file corrupt: Load still succeeds and only leaves a
    // line.
    ASSERT_TRUE(config.Load());
    for (const auto& [index, value] : c.want) EXPECT_EQ(config.GetSetting(index), value) << index;
    bool told = false;
    for (const std::string& line : platform::DebugOutputLines()) told = told || line.find("CConfigData::Load()") != std::string::npos;
    EXPECT_TRUE(told);
  }
  // Values in range are kept as stored, with no line.
  CConfigData sane;
  sane.Reset();
  ASSERT_TRUE(sane.Save());
  platform::ClearDebugOutputLines();
  CConfigData back;
  ASSERT_TRUE(back.Load());
  for (int i = 0; i < CConfigData::kSettingCount; ++i) EXPECT_EQ(back.GetSetting(i), sane.GetSetting(i)) << i;
  // Stricter than the check in the loop: no line of any kind may appear, whoever writes it.
  EXPECT_TRUE(platform::DebugOutputLines().empty());
}

// A cfg.sav written by a newer version holds more after this version's record: that part is
// written back as it was read, behind this version's own changes.
TEST(ConfigData, WhatANewerVersionStoredPastTheRecordIsWrittenBack) {
  UserDataFolder dir;
  std::filesystem::create_directories(dir.host() + "/data/Tamsel/save");
  const std::string path = dir.Win("data\\Tamsel\\save\\cfg.sav");
  CConfigData record;
  record.Reset();
  record.SetGlobalString(999, "桜");
  CArchive plain(true);
  record.Serialize(plain);
  // Mixed ints, a string and a single odd byte, so the tail has no length that a reader could take
  // for whole ints.
  const std::vector<uint8_t> tail = ByteWriter().I32(3).Str("newer").I32(-1).U8(0x5A).bytes();
  CArchive longer(true);
  longer.GetBuffer() = ByteWriter().Bytes(plain.GetBuffer()).Bytes(tail).bytes();
  ASSERT_TRUE(longer.Save(path.c_str()));

  CConfigData config;
  ASSERT_TRUE(config.Load());
  EXPECT_EQ(config.GetGlobalString(999), "桜");
  config.SetSetting(4, 75);
  ASSERT_TRUE(config.Save());
  CArchive changed(true);
  config.Serialize(changed);
  // Serialize gives this version's record alone; Save puts the tail behind it. The change to
  // setting 4 must be in the first part while the tail stays as it was.
  EXPECT_EQ(Unpacked(path), ByteWriter().Bytes(changed.GetBuffer()).Bytes(tail).bytes());

  // The part belongs to the file it came from: an ordinary file loaded next is written alone.
  ASSERT_TRUE(plain.Save(path.c_str()));
  ASSERT_TRUE(config.Load());
  ASSERT_TRUE(config.Save());
  // The 75 set before is gone too, because Load replaced it with the value stored in the plain
  // record.
  EXPECT_EQ(Unpacked(path), plain.GetBuffer());
}

// A cfg.sav or read.sav that would unpack past its largest size, a newer version's record with a
// long tail among them, is kept byte for byte, with a line, as an unreadable one is; a file of
// just the largest size is read and written back with its tail.
TEST(ConfigData, AFileTooLargeToReadIsKeptAsItIs) {
  constexpr uint32_t kLargest = CConfigData::kMaxFileSize;
  CConfigData record;
  record.Reset();
  record.SetGlobalString(999, "桜");
  CArchive plain(true);
  record.Serialize(plain);
  // The total must not be below the record's own length, or resize would cut the record instead of
  // adding a tail.
  const auto with_tail_to = [&](size_t total) {
    std::vector<uint8_t> bytes = plain.GetBuffer();
    bytes.resize(total, 0x5A);
    return bytes;
  };
  // The bytes of a checker without marks, used both as a harmless read.sav and, at the end, to
  // tell that a new mark was written.
  const std::vector<uint8_t> no_reads = [] {
    CScriptReadChecker empty;
    CArchive archive(true);
    empty.Serialize(archive);
    return archive.GetBuffer();
  }();
  // The two limits are tested one at a time. The last case has an ordinary cfg.sav, and Load is
  // expected to succeed although read.sav is too large.
  const struct {
    const char* name;
    std::vector<uint8_t> cfg, read;
    bool loads;
  } cases[] = {
      {"a newer record with a 50 MB tail", with_tail_to(50u << 20), no_reads, false},
      {"one byte past the largest", with_tail_to(kLargest + 1), no_reads, false},
      {"the largest", with_tail_to(kLargest), no_reads, true},
      {"read marks past their largest", plain.GetBuffer(), std::vector<uint8_t>(CScriptReadChecker::kMaxFileSize + 1),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UserDataFolder dir;
    std::filesystem::create_directories(dir.host() + "/data/Tamsel/save");
    const std::string cfg = dir.Win("data\\Tamsel\\save\\cfg.sav"), read = dir.Win("data\\Tamsel\\save\\read.sav");
    for (const auto& [path, bytes] : {std::pair{cfg, &c.cfg}, {read, &c.read}}) {
      CArchive file(true);
      file.GetBuffer() = *bytes;
      ASSERT_TRUE(file.Save(path.c_str()));
    }
    // Packed bytes from the disk, since a file that must be kept is compared byte for byte and not
    // by its contents.
    const std::vector<uint8_t> cfg_before = dir.ReadBytes("data/Tamsel/save/cfg.sav");
    const std::vector<uint8_t> read_before = dir.ReadBytes("data/Tamsel/save/read.sav");
    const bool cfg_too_large = c.cfg.size() > kLargest;
    const bool read_too_large = c.read.size() > CScriptReadChecker::kMaxFileSize;

    // The checks up to the switch back are EXPECTs, which do not leave the test on failure, so the
    // echo is restored in every case.
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
    CConfigData config;
    EXPECT_EQ(config.Load(), c.loads);
    EXPECT_EQ(config.GetGlobalString(999), c.loads ? "桜" : "");
    config.SetSetting(4, 75);
    config.GetReadChecker().Add("scr\\a.bin", 7);
    // Only a kept cfg.sav makes Save return false. A kept read.sav leaves the result true, though
    // Save writes its line for it as well.
    EXPECT_EQ(config.Save(), !cfg_too_large);
    platform::SetDebugOutputEcho(true);
    std::string told;
    for (const std::string& line : platform::DebugOutputLines()) told += line;
    EXPECT_EQ(told.find("CConfigData::Load() ファイルが大きすぎます (上書きしません) : ") != std::string::npos, cfg_too_large)
        << told;
    EXPECT_EQ(told.find("CConfigData::Save() 読めなかったファイルは上書きしません : ") != std::string::npos,
              cfg_too_large || read_too_large)
        << told;
    if (cfg_too_large) {
      EXPECT_TRUE(dir.ReadBytes("data/Tamsel/save/cfg.sav") == cfg_before);
    } else {
      CArchive changed(true);
      config.Serialize(changed);
      std::vector<uint8_t> expected = changed.GetBuffer();
      // The tail is whatever lay behind the plain record in the stored file, which is nothing in
      // the read marks case. Setting 4 is a fixed-width int, so the changed record has the same
      // length.
      expected.insert(expected.end(), c.cfg.begin() + static_cast<std::ptrdiff_t>(plain.GetBuffer().size()),
                      c.cfg.end());
      EXPECT_TRUE(Unpacked(cfg) == expected);
    }
    if (read_too_large) {
      EXPECT_TRUE(dir.ReadBytes("data/Tamsel/save/read.sav") == read_before);
    } else {
      EXPECT_TRUE(Unpacked(read) != no_reads);  // the new mark is written
    }
  }
}

TEST(ConfigData, TheFrameRateIsKeptWithinItsRange) {
  const struct {
    const char* fps;
    int32_t want;
  } kCases[] = {{"60", 60}, {"-60", 0}, {"2147483647", CConfigData::kMaxFrameRate}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fps);
    UserDataFolder dir;
    dir.Write("cfg/init.ini", std::string("FPS ") + c.fps + "\n");
    LumoGameSDK4th::Base::AppFrame::CInitializerScript settings;
    ASSERT_TRUE(settings.Load("cfg\\init.ini"));
    LumoGameSDK4th::Base::AppFrame::SetInitializerScriptForTest(&settings);
    CConfigData config;
    EXPECT_EQ(config.GetFrameRate(), c.want);
    // The script is a local of this pass, so the pointer must be taken back before it is
    // destroyed. The ASSERT on loading comes before the pointer is set and cannot leave it behind.
    LumoGameSDK4th::Base::AppFrame::SetInitializerScriptForTest(nullptr);
  }
}
