// The sample game's folder as the build made it: every file the game and its own data name is
// there, the settings, lists, scripts and pictures read with the player's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_initializer.h"
#include "audio/audio_file.h"
#include "files/archive.h"
#include "files/file.h"
#include "files/script_reader.h"
#include "gfx2d/image_file.h"
#include "picgen.h"
#include "scenario_check.h"
#include "talk/config_data.h"
#include "talk/game_data.h"
#include "talk/script_command_control.h"

namespace {

namespace fs = std::filesystem;
using LumoGameSDK4th::Base::AppFrame::CInitializerScript;
using LumoGameSDK4th::Base::File::CArchive;
using LumoGameSDK4th::Base::File::CFile;
using LumoGameSDK4th::Base::File::CScriptReader;
using LumoGameSDK4th::Base::Graphics::Graphics2D::CImageFile;
using LumoGameSDK4th::Base::Sound::CAudioFile;
using LumoGameSDK4th::GameLibrary::CConfigData;
using LumoGameSDK4th::GameLibrary::CGameData;
using LumoGameSDK4th::GameLibrary::CScriptCommandControl;
using LumoGameSDK4th::GameLibrary::SCRIPT_COMMAND;

// The files the story, the menus and the screens need, by the program's own names.
const char* const kSampleFiles[] = {
    // settings and lists
    "cfg\\init.ini", "cfg\\msgbutton.ini", "cfg\\msgbutton_replay.ini", "cfg\\cg_view.ini", "cfg\\sound_view.ini",
    "cfg\\play_view2.ini", "cfg\\voice_type.ini",
    // scripts
    "scr\\ep_00_00_00.txt", "scr\\ep_01_04_01.txt", "scr\\ep_01_04_02.txt", "scr\\ep_01_04_03.txt",
    // story
    "sys\\msgwin.bmp", "sys\\msgwin.alp", "sys\\waitmark.bmp", "sys\\msgbtn.bmp", "chr\\chara_a.bmp",
    "chr\\chara_a.alp", "cg\\cg_000_000_000.bmp", "thumb\\cg000.bmp", "thumb\\rp10000.bmp",
    // random backgrounds and their filters
    "bg\\bg_000_000_000.bmp", "bg\\bg_000_001_000.bmp", "bg\\bg_000_002_000.bmp", "bg\\bg_000_003_000.bmp",
    "bg\\bg_000_004_000.bmp", "bg\\bg_000_005_000.bmp", "bg\\bg_000_006_000.bmp", "bg\\bg_000_008_000.bmp",
    "bg\\bg_000_009_000.bmp", "bg\\bg_000_017_000.bmp", "bg\\bg_000_018_000.bmp", "bg\\bg_000_020_000.bmp",
    "bg\\bg_000_022_000.bmp", "bg\\bg_000_023_000.bmp", "bg\\bg_000_025_000.bmp", "obj\\d002_000.bmp",
    "obj\\d002_000.alp", "obj\\d002_001.bmp", "obj\\d002_002.bmp", "obj\\d002_003.bmp", "obj\\d002_004.bmp",
    "obj\\d002_004.alp",
    // start-up, confirmation, logo
    "obj\\a000_000.bmp", "obj\\a001_000.bmp", "obj\\a001_001.bmp", "obj\\a001_002.bmp", "obj\\a001_003.bmp",
    "obj\\a004_001.bmp", "obj\\a004_002.bmp", "obj\\a002_000.bmp", "obj\\a002_001.bmp", "obj\\a002_001.alp",
    "obj\\m000_000.bmp", "obj\\a003_000.bmp", "obj\\a003_002.bmp", "obj\\a003_001.bmp", "obj\\b000_000.bmp",
    "obj\\b000_001.bmp", "obj\\c000_000.bmp", "obj\\c000_001.bmp",
    // title
    "obj\\d000_000.bmp", "obj\\d000_001.bmp", "obj\\d000_002.bmp", "obj\\d000_003.bmp", "obj\\d000_004.bmp",
    "obj\\d000_005.bmp", "obj\\d000_006.bmp", "obj\\d000_007.bmp", "obj\\d001_000.bmp", "obj\\d001_001.bmp",
    "obj\\d001_002.bmp",
    // choice
    "obj\\l000_000.bmp", "obj\\l000_001.bmp", "obj\\l000_002.bmp", "obj\\l000_003.bmp", "obj\\l000_004.bmp",
    "obj\\l000_005.bmp", "obj\\a003_003.bmp",
    // every menu
    "obj\\e001_001.bmp", "obj\\e001_000.bmp", "obj\\e001_002.bmp", "obj\\e000_000.bmp", "obj\\e000_000.alp",
    "obj\\e000_001.bmp", "obj\\e002_002.bmp",
    // configuration and its window-size panel
    "obj\\h000_000.bmp", "obj\\h000_001.bmp", "obj\\h001_000.bmp", "obj\\h002_000.bmp", "obj\\h003_000.bmp",
    "obj\\h004_000.bmp", "obj\\h001_001.bmp", "obj\\h001_002.bmp", "obj\\h003_001.bmp", "obj\\h004_001.bmp",
    "obj\\h004_003.bmp", "obj\\h001_003.bmp", "obj\\h001_010.bmp", "obj\\h001_006.bmp", "obj\\h001_005.bmp",
    "obj\\h001_004.bmp", "obj\\h001_007.bmp", "obj\\h001_008.bmp", "obj\\h002_001.bmp", "obj\\h003_002.bmp",
    "obj\\h004_002.bmp", "obj\\h005_000.bmp", "obj\\h005_001.bmp", "obj\\h001_009.bmp", "obj\\a004_000.bmp",
    // save and load
    "obj\\e002_000.bmp", "obj\\e001_003.bmp", "obj\\e002_001.bmp", "obj\\e003_000.bmp", "obj\\e004_000.bmp",
    // gallery, replay list and viewer
    "obj\\f000_000.bmp", "obj\\f001_000.bmp", "obj\\f000_002.bmp", "obj\\d003_000.bmp", "sc\\sc_000_000_000.bmp",
    "sc\\sc_000_001_000.bmp", "sc\\sc_000_002_000.bmp", "sc\\sc_000_003_000.bmp", "sc\\sc_000_004_000.bmp",
    "obj\\f002_000.bmp", "obj\\i000_003.bmp", "obj\\i000_000.bmp", "obj\\i000_004.bmp", "obj\\i000_001.bmp",
    "obj\\i000_002.bmp",
    // music room
    "obj\\g000_001.bmp", "obj\\g003_001.bmp", "obj\\g001_001.bmp", "obj\\g000_000.bmp", "obj\\g001_000.bmp",
    "obj\\g002_000.bmp", "obj\\g002_001.bmp", "obj\\g002_002.bmp", "obj\\g003_000.bmp", "obj\\g003_002.bmp",
    // sounds
    "sys\\001.ogg", "sys\\002.ogg", "sys\\004.ogg", "bgm\\bgm09.ogg", "bgm\\bgm01.ogg", "bgm\\bgm02.ogg",
    "se\\se_531.ogg", "se\\se_533b.ogg", "se\\se_bun01.ogg", "se\\se_kin01.ogg", "se\\se_707.ogg", "se\\chime.wav",
    "voice\\hra0_0000.ogg", "voice\\hra9_0002.ogg",
    // the opening movie (a loose file) and the first heroine's eye-blink control text
    "movie\\op.avi", "chr\\chara_a_eye.txt", "chr\\chara_a_eye.bmp",
    // the slash effect's sounds
    "se\\se_kin02.ogg", "se\\se_bun02.ogg", "se\\se_nuke25.ogg", "se\\se_gusya.ogg", "se\\se_bakin.ogg",
};

// Every story code the scenario plays, as "scr\ep_" CODE ".txt".
const char* const kStoryCodes[] = {
    "00_00_00", "01_01_00", "01_02_00", "01_03_00", "01_04_00", "01_04_01", "01_04_02", "01_04_03", "01_04_04",
    "01_05_00", "01_05_01", "01_05_02", "01_05_03", "01_05_04", "01_06_00", "01_07_00", "01_07_01", "01_07_02",
    "01_07_03", "01_08_00", "01_09_00", "01_09_01", "01_09_02", "01_10_00", "02_01_00", "02_01_01", "02_01_02",
    "02_01_03", "02_01_04", "02_02_00", "02_03_00", "02_04_00", "02_04_01", "02_05_00", "02_05_01", "02_05_02",
    "02_06_00", "02_07_00", "02_08_00", "02_09_00", "02_10_00", "02_11_00", "02_12_00", "02_13_00", "02_14_00",
    "02_15_00", "02_15_01", "02_16_00", "02_16_01", "02_16_02", "02_17_00", "02_17_01", "03_01_00", "03_02_00",
    "03_03_00", "03_04_00", "03_05_00", "03_06_00", "03_07_00", "03_08_00", "03_09_00", "03_10_00", "03_11_00",
    "03_12_00", "03_13_00", "03_14_00", "03_15_00", "03_15_01", "03_15_02", "03_16_00", "03_17_00", "03_17_01",
    "03_18_00", "03_18_01", "03_19_00", "04_01_00", "04_02_00", "04_03_00", "04_04_00", "04_05_00", "04_06_00",
    "04_07_00", "04_08_00", "04_09_00", "04_10_00", "04_11_00", "04_05_01", "04_11_01", "05_01_00", "05_01_01",
    "05_02_00", "05_02_01", "05_02_02", "05_03_00", "05_03_01", "05_03_02", "05_03_03", "05_04_00", "05_04_01",
    "05_04_02", "05_04_03", "05_05_00", "05_06_00", "05_06_01", "05_07_00", "05_07_01", "05_07_02", "06_01_00",
    "06_02_00", "06_02_01", "06_02_02", "06_03_00", "06_03_01", "06_04_00", "06_04_01", "06_04_02", "06_05_00",
    "06_05_01", "06_06_00", "06_06_01", "06_07_00", "06_07_01", "06_08_00", "06_08_01", "06_08_02", "06_08_03",
    "06_09_00", "06_09_00a", "06_09_00b", "06_09_00c", "06_09_01", "06_09_02", "06_09_03", "06_10_00", "06_10_01",
    "06_10_02", "06_10_03", "06_11_00", "06_12_00", "06_12_01", "06_13_00", "06_13_01", "06_13_02", "06_13_03",
    "06_14_00", "06_14_01", "06_15_00", "06_15_01", "06_15_02", "06_15_03", "06_15_04", "06_15_05", "06_15_06",
    "06_15_07", "06_15_08", "07_00_00", "07_00_01", "07_00_02", "07_00_03", "07_00_04",
};

// The codes played from the extra content's folder ("sys_1\scr\") when it is present.
const char* const kSys1Codes[] = {"03_17_00", "03_17_01", "06_08_01", "06_09_00b"};

// The scene replays: each start step and the script whose end unlocks it (the script the
// replay plays first).
struct ReplayStep {
  int step;
  const char* code;
};
const ReplayStep kReplaySteps[] = {
    {10000, "01_04_01"}, {10100, "01_05_01"}, {10200, "01_07_01"}, {10300, "02_01_01"}, {10400, "02_12_00"},
    {10500, "03_04_00"}, {10600, "04_04_00"}, {10700, "05_02_01"}, {10800, "06_06_00"}, {10900, "06_09_03"},
    {11000, "05_04_03"}, {11100, "03_17_00"}, {20000, "02_03_00"}, {20100, "03_07_00"}, {20200, "04_05_00"},
    {20300, "04_06_00"}, {20400, "04_10_00"}, {20500, "04_11_01"}, {30000, "02_04_01"}, {30100, "05_07_01"},
    {30200, "06_01_00"}, {30300, "06_02_01"}, {30400, "06_03_01"}, {30500, "06_04_01"}, {30600, "06_06_01"},
    {30700, "06_09_02"}, {40000, "02_15_01"}, {40100, "02_16_00"}, {40200, "02_17_00"}, {40300, "05_01_01"},
    {40400, "05_03_03"}, {40500, "05_06_01"}, {40600, "02_17_01"}, {50000, "06_04_02"}, {50100, "06_05_01"},
    {50200, "06_07_01"}, {50300, "06_08_03"}, {50400, "06_09_01"}, {50500, "06_10_01"}, {50600, "06_12_01"},
    {50700, "06_13_03"}, {60000, "06_10_03"}, {60100, "06_13_01"}, {60200, "06_14_01"}, {60300, "07_00_00"},
    {60400, "07_00_02"}, {60500, "07_00_04"},
};

std::string HostName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Whether the player's file layer opens the name: a loose file or an archive member.
bool HasFile(const std::string& name) {
  CFile file;
  return file.Load(name.c_str());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleGame : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    ASSERT_TRUE(fs::is_directory(TAMSEL_GAME_DIR)) << "build the sample_data target first";
    fs::current_path(TAMSEL_GAME_DIR);
  }
  void TearDown() override { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST_F(SampleGame, EveryNamedFileIsThereAndNoOverrideFolder) {
  for (const char* name : kSampleFiles) EXPECT_TRUE(HasFile(name)) << name;
  // Either would switch the game to its content variant, or hold saves the game makes itself.
  EXPECT_FALSE(fs::exists("sys_1"));
  EXPECT_FALSE(fs::exists("sys_1.pak"));
  EXPECT_FALSE(fs::exists("save"));
  // The effects live only in se.pak, one picture and its plane only in one-file archives, so
  // reading them goes through the archive reader.
  EXPECT_TRUE(fs::is_regular_file("se.pak"));
  EXPECT_FALSE(fs::exists("se"));
  EXPECT_TRUE(fs::is_regular_file(HostName("chr\\chara_b98109112.pak")));
  EXPECT_TRUE(fs::is_regular_file(HostName("chr\\chara_b97108112.pak")));
  EXPECT_FALSE(fs::exists(HostName("chr\\chara_b.bmp")));
  EXPECT_FALSE(fs::exists(HostName("chr\\chara_b.alp")));
}

// Every file a settings or list file names (tokens with a known data extension) exists.
TEST_F(SampleGame, SettingsAndListsReadAndNameOnlyFilesThatExist) {
  CInitializerScript settings;
  ASSERT_TRUE(settings.Load("cfg\\init.ini"));
  EXPECT_EQ(settings.GetInt("FPS"), 60);
  EXPECT_EQ(settings.GetInt("WindowWidth"), 1280);
  EXPECT_EQ(settings.GetInt("WindowHeight"), 720);
  EXPECT_FALSE(settings.GetString("AppName").empty());
  // The disabled plates sit in the corner, or their hover area would swallow the clicks.
  EXPECT_EQ(settings.GetInt("MsgWinButtonPlatePosX"), 1280);
  EXPECT_EQ(settings.GetInt("MsgWinButtonPlatePlayViewPosY"), 720);
  for (const char* key : {"MsgWinFilename", "MsgWaitMarkFilename", "MsgButtonDeclFilename", "MsgButtonPlayViewDeclFilename"})
    EXPECT_TRUE(HasFile(settings.GetString(key))) << key << " " << settings.GetString(key);

  for (const auto& entry : fs::directory_iterator("cfg")) {
    const std::string text = ReadText(entry.path().string());
    // Text files are Shift-JIS with no byte-order mark.
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u) << entry.path();
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find_first_of(" \t\r\n", pos);
      const std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() : end + 1;
      for (const char* ext : {".bmp", ".ogg", ".wav", ".ini", ".txt"})
        if (token.size() > 4 && token.ends_with(ext)) {
          EXPECT_TRUE(HasFile(token)) << entry.path() << " names " << token;
        }
    }
  }

  CConfigData config;
  // Six gallery groups, the first with more sets than one page of 12; every picture exists.
  std::map<int, int> sets_per_group;
  for (const CConfigData::CgSet& set : config.GetCgSets()) {
    ++sets_per_group[set.group];
    EXPECT_TRUE(HasFile(set.texts[0])) << set.texts[0];
    for (const CConfigData::CgPicture& picture : set.pictures) {
      EXPECT_TRUE(HasFile(picture.file1)) << picture.file1;
      EXPECT_EQ(picture.file1, picture.file2);
    }
  }
  ASSERT_EQ(sets_per_group.size(), 6u);
  EXPECT_EQ(sets_per_group.begin()->first, 0);
  EXPECT_EQ(sets_per_group.rbegin()->first, 5);
  EXPECT_GT(sets_per_group[0], 12);
  EXPECT_EQ(config.GetCgSets()[0].pictures[0].file1, "cg\\cg_000_000_000.bmp");
  // The music room divides its columns by a third of the track count; every track names its
  // sheets and five cells of its own column.
  const auto& tracks = config.GetSoundEntries();
  ASSERT_GE(tracks.size(), 3u);
  EXPECT_EQ(config.GetSoundFileName(0), "bgm\\bgm09.ogg");
  for (size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_TRUE(HasFile(tracks[i].fileName)) << tracks[i].fileName;
    EXPECT_EQ(tracks[i].buttonPicture, "obj\\g000_001.bmp");
    EXPECT_EQ(tracks[i].grid[0], static_cast<int>(tracks.size()));
    EXPECT_EQ(tracks[i].cells[8], static_cast<int>(i));
    EXPECT_EQ(tracks[i].cells[9], 4);
  }
  EXPECT_EQ(config.GetVoiceType("voice\\hra0_0000.ogg"), 1);
  EXPECT_EQ(config.GetVoiceType("voice\\hrd0_0001.ogg"), 4);
  EXPECT_EQ(config.GetVoiceType("voice\\hra9_0002.ogg"), 99);
}

// Both message-button files declare every button kind the talk scene acts on.
TEST_F(SampleGame, MessageButtonFilesDeclareEveryKindTheTalkSceneUses) {
  const std::set<std::string> kinds = {"Save",     "Load",    "BackSelection", "Skip",     "Auto",     "Config",
                                       "Title",    "Exit",    "HideWin",       "BackText", "NextText", "Voice"};
  for (const char* file : {"cfg\\msgbutton.ini", "cfg\\msgbutton_replay.ini"}) {
    CScriptReader reader;
    ASSERT_TRUE(reader.Load(file)) << file;
    std::set<std::string> declared;
    std::string t[2];
    while (reader.ReadTokens(t, 2)) {
      if (t[0] == "#inner" || t[0] == "#under") {
        EXPECT_TRUE(declared.insert(t[1]).second) << file << " " << t[1];
      }
    }
    EXPECT_EQ(declared, kinds) << file;
  }
}

// The replay list: every replay step of the scenario, in groups 0-5 by its first digit, each
// unlocked by the script that replay plays first, with a thumbnail that exists.
TEST_F(SampleGame, ReplayListHoldsEveryReplayStep) {
  CScriptReader reader;
  ASSERT_TRUE(reader.Load("cfg\\play_view2.ini"));
  std::map<int, std::string> listed;
  std::string t[10];
  while (reader.ReadTokens(t, 10)) {
    if (t[0].empty()) continue;
    const int group = std::stoi(t[0]);
    const int step = std::stoi(t[3]);
    EXPECT_EQ(group, step / 10000 - 1) << step;
    EXPECT_TRUE(HasFile(t[1])) << t[1];
    EXPECT_TRUE(listed.emplace(step, t[4]).second) << "listed twice: " << step;
  }
  EXPECT_EQ(listed.size(), std::size(kReplaySteps));
  for (const ReplayStep& r : kReplaySteps)
    EXPECT_EQ(listed[r.step], std::string("scr\\ep_") + r.code + ".txt") << r.step;
}

}  // namespace

namespace scenariocheck {
void PrintTo(const Problem& p, std::ostream* os) { *os << p.line << ": " << p.text; }
}  // namespace scenariocheck

namespace {

using scenariocheck::Problem;

// A story in small tables, sound as it stands: a run to the choice at step 10, whose options
// lead to a script and to a variant script, both to the staff roll, and a choice replay from
// step 100. Each row gives the line it would have in the tables' file.
struct SmallStory {
  std::vector<ScenarioPlayRun> runs = {
      {{0, 1}, {"00_00_00"}, 10}, {{20, 2}, {"00_00_20"}, 2000}, {{30, 3}, {"sys_1 00_00_30"}, 2000}};
  std::vector<ScenarioChoice> choices = {{{10, 4}, "obj\\c.bmp", 20, 30, -1, false}};
  std::vector<ScenarioStaffRoll> rolls = {{{2000, 5}, 999}};
  std::vector<ScenarioChoiceReplay> replays = {{{100, 6}, "00_00_00", 400, "00_00_20", "00_00_20", 9999}};
  ScenarioTables Tables() const { return {runs, {}, choices, rolls, {}, {}, {}, replays, "obj\\r.bmp"}; }
};

// The step checks name, at the line of a row: a step taken twice (a run over a choice or over its
// result step, a row written twice), with every row that takes it; a step a row leads to that no
// row takes; a choice nothing leads to (from the new game's step, or from the replays' steps).
TEST(DirectorTableChecks, StepsTakenTwiceStepsNoRowTakesAndChoicesNothingLeadsToAreNamed) {
  const std::string kTwice = " rows, and the director plays only the first: ";
  const std::string kStops = ", which no row takes: the story stops there";
  struct Case {
    const char* what;
    void (*change)(SmallStory&);
    std::vector<int> starts;
    std::vector<Problem> problems;
  };
  const Case cases[] = {
      {"sound", [](SmallStory&) {}, {0, 100}, {}},
      {"a run over the choice's step", [](SmallStory& s) { s.runs.push_back({{9, 7}, {"00_00_09", "00_00_10"}, 20}); },
       {0, 100},
       {{4, "step 10 is taken by 2" + kTwice +
                "ScenarioPlayRuns(), the run from step 9 (line 7); kScenarioChoices, the choice at step 10 (line 4)"}}},
      {"a run on the choice's result step", [](SmallStory& s) { s.runs.push_back({{11, 7}, {"00_00_11"}, 20}); },
       {0, 100},
       {{4, "step 11 is taken by 2" + kTwice +
                "ScenarioPlayRuns(), the run from step 11 (line 7); kScenarioChoices, the result of the choice at "
                "step 10 (line 4)"}}},
      {"a row written twice", [](SmallStory& s) { s.runs.push_back({{20, 7}, {"00_00_20"}, 2000}); }, {0, 100},
       {{7, "step 20 is taken by 2" + kTwice +
                "ScenarioPlayRuns(), the run from step 20 (line 2); ScenarioPlayRuns(), the run from step 20 (line 7)"}}},
      {"a staff roll on the director's own step", [](SmallStory& s) { s.rolls.push_back({{999, 7}, 2000}); },
       {0, 100},
       {{7, "step 999 is taken by 2" + kTwice +
                "kScenarioStaffRolls, the staff roll at step 999 (line 7); the director's own step to the title"}}},
      {"a run and an option that lead to steps no row takes",
       [](SmallStory& s) {
         s.runs[1].next = 2001;
         s.choices[0].on1 = 31;
       },
       {0, 100},
       {{4, "kScenarioChoices, the result of the choice at step 10 leads to step 31" + kStops},
        {2, "ScenarioPlayRuns(), the run from step 20 leads to step 2001" + kStops}}},
      {"a run that leads past the choice", [](SmallStory& s) { s.runs[0].next = 20; }, {0, 100},
       {{4, "kScenarioChoices, the choice at step 10: no step leads to it"}}},
      {"a replay no start leads to", [](SmallStory&) {}, {0},
       {{6, "kScenarioChoiceReplays, the choice replay from step 100, its choice at step 110: no step leads to it"},
        {6, "kScenarioChoiceReplays, the choice replay from step 100, its choice at step 120: no step leads to it"},
        {6, "kScenarioChoiceReplays, the choice replay from step 100, its choice at step 130: no step leads to it"}}},
  };
  for (const Case& c : cases) {
    SmallStory story;
    c.change(story);
    EXPECT_EQ(scenariocheck::StepProblems(story.Tables(), c.starts), c.problems) << c.what;
  }
}

// The name check names each picture and script the build will not make, by row and file; the
// extra content's scripts are looked for as its archive's.
TEST(DirectorTableChecks, NamesTheBuildWillNotMakeAreNamedWithTheirRows) {
  const std::set<std::string> all = {"scr\\ep_00_00_00.txt", "scr\\ep_00_00_20.txt", "sys_1\\scr\\ep_00_00_30.txt",
                                     "scr\\ep_staff.txt", "obj\\c.bmp", "obj\\r.bmp"};
  struct Case {
    const char* missing;
    std::vector<Problem> problems;
  };
  const Case cases[] = {
      {"", {}},
      {"obj\\c.bmp",
       {{4, "kScenarioChoices, the choice at step 10: picture obj\\c.bmp: the game folder will hold no obj\\c.bmp"}}},
      {"sys_1\\scr\\ep_00_00_30.txt",
       {{3, "ScenarioPlayRuns(), the run from step 30: script sys_1 00_00_30 (step 30): the extra content will hold "
            "no sys_1\\scr\\ep_00_00_30.txt"}}},
      {"scr\\ep_00_00_20.txt",
       {{2, "ScenarioPlayRuns(), the run from step 20: script 00_00_20 (step 20): the game folder will hold no "
            "scr\\ep_00_00_20.txt"},
        {6, "kScenarioChoiceReplays, the choice replay from step 100: script 00_00_20 (step 140): the game folder "
            "will hold no scr\\ep_00_00_20.txt"},
        {6, "kScenarioChoiceReplays, the choice replay from step 100: script 00_00_20 (step 150): the game folder "
            "will hold no scr\\ep_00_00_20.txt"}}},
      {"scr\\ep_staff.txt",
       {{5, "kScenarioStaffRolls, the staff roll at step 2000: script staff (step 2000): the game folder will hold "
            "no scr\\ep_staff.txt"}}},
      {"obj\\r.bmp", {{0, "kScenarioReplayChoicePicture: picture obj\\r.bmp: the game folder will hold no obj\\r.bmp"}}},
  };
  for (const Case& c : cases) {
    std::set<std::string> made = all;
    made.erase(c.missing);
    const auto problems =
        scenariocheck::NameProblems(SmallStory().Tables(), [&](const std::string& name) { return made.count(name) != 0; });
    EXPECT_EQ(problems, c.problems) << c.missing;
  }
}

// Every story script is played by a row (a run, a replay, an ending, a choice replay, the staff
// roll when there is one). The plain form of a scene the extra content replaces goes with it; the
// extra content's form does not go with the plain one.
TEST(DirectorTableChecks, StoryScriptsNoRowPlaysAreNamed) {
  const std::vector<std::string> played = {"scr\\ep_00_00_00.txt", "scr\\ep_00_00_20.txt",
                                           "sys_1\\scr\\ep_00_00_30.txt", "scr\\ep_00_00_30.txt", "scr\\ep_staff.txt"};
  EXPECT_EQ(scenariocheck::ScriptProblems(SmallStory().Tables(), played), std::vector<Problem>{});
  std::vector<std::string> scripts = played;
  scripts.push_back("scr\\ep_00_00_40.txt");
  scripts.push_back("sys_1\\scr\\ep_00_00_20.txt");
  SmallStory no_roll;
  no_roll.rolls.clear();
  EXPECT_EQ(scenariocheck::ScriptProblems(no_roll.Tables(), scripts),
            (std::vector<Problem>{{0, "no row plays the story script scr\\ep_staff.txt"},
                                  {0, "no row plays the story script scr\\ep_00_00_40.txt"},
                                  {0, "no row plays the story script sys_1\\scr\\ep_00_00_20.txt"}}));
}

// The build reads the replay list's start steps as the player's reader splits its lines.
TEST(DirectorTableChecks, ReplayListStartsAreReadAsThePlayerReadsThem) {
  const std::string list =
      "// group, thumbnail, -, start step, script\n"
      "0 thumb\\a.bmp - 10000 scr\\ep_a.txt\r\n"
      "\n"
      "  1\tthumb\\b.bmp\t-\t20000 // a note\n"
      "2,thumb\\c.bmp,-,30000\n"
      "3   thumb\\d.bmp  -  40000\n"
      "4 thumb\\e.bmp, - 50000\n"  // the comma and the blank each end a value
      "5 thumb\\f.bmp - x1\n";
  std::vector<int> read;
  CScriptReader reader;
  reader.SetBuffer(list.data(), static_cast<uint32_t>(list.size()));
  std::string t[10];
  while (reader.ReadTokens(t, 10))
    if (!t[3].empty() && t[3].find_first_not_of("0123456789") == std::string::npos) read.push_back(std::stoi(t[3]));
  EXPECT_EQ(read, (std::vector<int>{10000, 20000, 30000, 40000}));
  EXPECT_EQ(scenariocheck::ReplayListStarts(list), read);
}

// Opcodes whose first string names a file in the game folder (a rule picture only with
// transition 2; a particle layer names up to five pictures).
bool NamesFile(const SCRIPT_COMMAND& c) {
  switch (c.opcode) {
    case 10: case 11: case 13: case 15: case 16: case 30: case 35: case 41: case 88: case 90: case 91: case 92:
    case 94: case 95: case 97: case 100:
      return true;
    case 9:
      return c.params[0] == 2;
    default:
      return false;
  }
}

// What the scripts of one folder use, gathered while their files are checked.
struct ScriptUse {
  std::set<int> opcodes;
  std::set<int> transitions;
  std::set<int> voice_types;
  std::set<std::string> shown;   // pictures that become seen
  std::set<std::string> played;  // music
  int messages = 0;
};

// Loads a compiled script with the player's loader and checks that it starts at its header,
// holds messages, and names only files that exist (a message's voice by the voice path rule).
void CheckScript(const std::string& script, const CConfigData& config, ScriptUse* use) {
  SCOPED_TRACE(script);
  CScriptCommandControl control(nullptr);
  ASSERT_TRUE(control.Load(script.c_str()));
  ASSERT_GT(control.GetCommandCount(), 1u);
  EXPECT_EQ(control.GetCommandAt(0)->id, 1u);
  int messages = 0;
  for (size_t i = 1; i < control.GetCommandCount(); ++i) {
    const SCRIPT_COMMAND& c = *control.GetCommandAt(i);
    use->opcodes.insert(static_cast<int>(c.opcode));
    if (c.opcode == 9) use->transitions.insert(c.params[0]);
    if (c.opcode == 10 || c.opcode == 11 || c.opcode == 13 || c.opcode == 15) use->shown.insert(c.strings[0]);
    if (c.opcode == 30) use->played.insert(c.strings[0]);
    if (c.opcode == 5) {
      ++messages;
      const std::string& voice = c.strings[2];
      if (voice != "voice\\.ogg") {
        EXPECT_TRUE(HasFile("voice\\" + voice + ".ogg")) << voice;
        use->voice_types.insert(config.GetVoiceType("voice\\" + voice + ".ogg"));
      }
      continue;
    }
    if (c.opcode == 48) {  // a list of voice names
      std::istringstream names(c.strings[0]);
      for (std::string name; names >> name;) EXPECT_TRUE(HasFile("voice\\" + name + ".ogg")) << name;
    }
    if (!NamesFile(c)) continue;
    for (int s = 0; s < (c.opcode == 95 ? 5 : 1); ++s)
      if (!c.strings[s].empty()) {
        EXPECT_TRUE(HasFile(c.strings[s])) << "names " << c.strings[s];
      }
  }
  EXPECT_GE(messages, script.ends_with("ep_staff.txt") ? 0 : 2);
  use->messages += messages;
}

// Every story script and the staff roll load, name only files that exist, and together use
// every command group of a scene.
TEST_F(SampleGame, EveryStoryScriptLoadsAndNamesOnlyFilesThatExist) {
  CConfigData config;
  ScriptUse use;
  for (const char* code : kStoryCodes) CheckScript(std::string("scr\\ep_") + code + ".txt", config, &use);
  CheckScript("scr\\ep_staff.txt", config, &use);
  // Nothing but these is compiled into scr\.
  size_t compiled = 0;
  for (const auto& entry : fs::directory_iterator("scr")) compiled += entry.path().extension() == ".txt";
  EXPECT_EQ(compiled, std::size(kStoryCodes) + 1);

  // Transitions: at least six kinds, the rule-picture fade among them.
  EXPECT_GE(use.transitions.size(), 6u);
  EXPECT_TRUE(use.transitions.count(2));
  // Pictures, sounds, a movie, the effects, timed waits and the replay branch.
  for (int op : {2, 5, 10, 11, 13, 14, 15, 19, 21, 22, 30, 32, 33, 35, 38, 41, 48, 50, 51, 53, 60, 71, 73, 82, 84, 86, 93, 95,
                 100})
    EXPECT_TRUE(use.opcodes.count(op)) << "no script uses opcode " << op;
  // Voices of every heroine's type.
  EXPECT_EQ(use.voice_types, (std::set<int>{1, 2, 3, 4}));
  // The gallery and the music room can be completed in play: every listed picture is shown and
  // every track but the title's (always heard) is played by some scene.
  for (const CConfigData::CgSet& set : config.GetCgSets())
    for (const CConfigData::CgPicture& picture : set.pictures) EXPECT_TRUE(use.shown.count(picture.file1)) << picture.file1;
  for (const CConfigData::SoundEntry& track : config.GetSoundEntries()) {
    if (track.fileName != "bgm\\bgm09.ogg") {
      EXPECT_TRUE(use.played.count(track.fileName)) << track.fileName;
    }
  }

  // The prologue speaks with a Shift-JIS speaker name ("ユイ").
  CScriptCommandControl prologue(nullptr);
  ASSERT_TRUE(prologue.Load("scr\\ep_00_00_00.txt"));
  bool named = false;
  for (size_t i = 0; i < prologue.GetCommandCount(); ++i)
    named = named || prologue.GetCommandAt(i)->strings[0] == "\x83\x86\x83\x43";
  EXPECT_TRUE(named);
}

// The extra content is made beside the game folder as sys_1.pak: from a folder holding only the
// archive, its scripts and lists load through the archive, and name files of the game folder.
TEST_F(SampleGame, ExtraContentLoadsFromItsArchive) {
  const fs::path game = fs::current_path();
  fs::current_path(TAMSEL_SYS1_DIR);
  ASSERT_TRUE(fs::is_regular_file("sys_1.pak"));
  ASSERT_FALSE(fs::exists("sys_1")) << "a loose folder would hide the archive";
  std::vector<std::string> scripts;
  for (const char* code : kSys1Codes) scripts.push_back(std::string("sys_1\\scr\\ep_") + code + ".txt");
  std::vector<std::unique_ptr<CScriptCommandControl>> loaded;
  for (const std::string& script : scripts) {
    loaded.push_back(std::make_unique<CScriptCommandControl>(nullptr));
    EXPECT_TRUE(loaded.back()->Load(script.c_str())) << script;
  }
  for (const char* list : {"sys_1\\cfg\\cg_view.ini", "sys_1\\cfg\\play_view2.ini"}) {
    CScriptReader reader;
    EXPECT_TRUE(reader.Load(list)) << list;
  }
  fs::current_path(game);
  int messages = 0;
  for (const auto& control : loaded) {
    for (size_t i = 1; i < control->GetCommandCount(); ++i) {
      const SCRIPT_COMMAND& c = *control->GetCommandAt(i);
      if (NamesFile(c) && !c.strings[0].empty()) {
        EXPECT_TRUE(HasFile(c.strings[0])) << c.strings[0];
      }
      messages += c.opcode == 5;
    }
  }
  EXPECT_GE(messages, 8);
}

// Every picture of a picture table (one test a table, so they can run side by side) loads at
// its size, its cells are whole, it has an alpha plane exactly when its table gives one, and each
// cell shows the colour the probe manifest gives at its probe point.
class SamplePictureTable : public SampleGame, public ::testing::WithParamInterface<const char*> {};

TEST_P(SamplePictureTable, EveryPictureLoadsAndMatchesTheManifest) {
  struct ManifestProbe {
    int x, y;
    unsigned colour;
  };
  std::map<std::string, std::vector<ManifestProbe>> manifest;
  std::istringstream manifest_text(ReadText(TAMSEL_MANIFEST));
  for (std::string line; std::getline(manifest_text, line);) {
    if (line.starts_with("//")) continue;
    std::istringstream fields(line);
    std::string name;
    int column = 0, row = 0;
    ManifestProbe probe{};
    fields >> name >> column >> row >> probe.x >> probe.y >> std::hex >> probe.colour;
    ASSERT_TRUE(fields) << line;
    manifest[name].push_back(probe);
  }
  const std::string table = std::string(TAMSEL_SAMPLE_SOURCE_DIR "/pictures/") + GetParam() + ".txt";
  std::vector<picgen::PictureEntry> entries;
  std::string errors;
  ASSERT_TRUE(picgen::ParseTable(ReadText(table), table, &entries, &errors)) << errors;
  EXPECT_FALSE(entries.empty());
  {
    for (const picgen::PictureEntry& entry : entries) {
      CImageFile image;
      ASSERT_TRUE(image.Load(entry.name.c_str())) << entry.name;
      SIZE size;
      image.GetSize(&size);
      EXPECT_EQ(size.cx, entry.width) << entry.name;
      EXPECT_EQ(size.cy, entry.height) << entry.name;
      EXPECT_EQ(entry.width % entry.columns, 0) << entry.name;
      EXPECT_EQ(entry.height % entry.rows, 0) << entry.name;
      EXPECT_EQ(image.GetAlphaBits() != nullptr, entry.alpha != picgen::AlphaKind::kNone) << entry.name;
      if (entry.fill != picgen::Fill::kCells) continue;
      const auto& probes = manifest[entry.name];
      EXPECT_EQ(probes.size(), static_cast<size_t>(entry.columns * entry.rows)) << entry.name;
      const int bytes = image.GetBitCount() / 8;
      // Rows are kept as the bitmap stores them, bottom-up.
      auto pixel = [&](int x, int y) {
        const BYTE* p = image.GetBits() + (entry.height - 1 - y) * image.GetPitch() + x * bytes;
        return static_cast<unsigned>((p[2] << 16) | (p[1] << 8) | p[0]);
      };
      for (const ManifestProbe& probe : probes)
        EXPECT_EQ(pixel(probe.x, probe.y), probe.colour) << entry.name << " at " << probe.x << "," << probe.y;
      // A captioned sheet shows ink around the middle of its first cell: a quarter of it at least
      // where the middle is small (a slash in a 12 x 18 cell).
      if (!entry.captions.empty() && !probes.empty()) {
        const int cw = entry.width / entry.columns, ch = entry.height / entry.rows;
        int ink = 0;
        for (int y = ch / 4; y < ch * 3 / 4; ++y)
          for (int x = cw / 4; x < cw * 3 / 4; ++x) ink += pixel(x, y) != probes[0].colour;
        EXPECT_GT(ink, std::min(20, (cw * 3 / 4 - cw / 4) * (ch * 3 / 4 - ch / 4) / 4))
            << entry.name << " has no caption drawn";
        // A button's caption keeps a tenth of the cell's height clear at either side (inside the
        // outline), never running edge to edge.
        if (picgen::HasOutline(entry))
          for (int y = 1; y < ch - 1; ++y)
            for (int x = 1; x < std::max(3, ch / 10); ++x) {
              ASSERT_EQ(pixel(x, y), probes[0].colour) << entry.name << " caption at " << x << "," << y;
              ASSERT_EQ(pixel(cw - 1 - x, y), probes[0].colour) << entry.name << " caption at " << cw - 1 - x << "," << y;
            }
      }
    }
  }
}

const char* const kPictureTables[] = {"backgrounds", "config", "confirm", "gallery", "logo",  "menus", "music",
                                      "save",        "scenes", "staff",   "startup", "story", "title", "viewer"};
INSTANTIATE_TEST_SUITE_P(Tables, SamplePictureTable, ::testing::ValuesIn(kPictureTables),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The list above names every table of the sample.
TEST_F(SampleGame, EveryPictureTableIsTested) {
  std::set<std::string> tables;
  for (const auto& entry : fs::directory_iterator(TAMSEL_SAMPLE_SOURCE_DIR "/pictures"))
    if (entry.path().extension() == ".txt") tables.insert(entry.path().stem().string());
  EXPECT_EQ(tables, std::set<std::string>(std::begin(kPictureTables), std::end(kPictureTables)));
}

// Every sound of the table opens with the player's reader (the effects from se.pak) at its
// length; music is there both under 3 s (one buffer) and from 3 s on (streamed).
TEST_F(SampleGame, EverySoundOpensAtItsLength) {
  std::istringstream table(ReadText(TAMSEL_SAMPLE_SOURCE_DIR "/sounds.txt"));
  int sounds = 0, short_music = 0, long_music = 0;
  std::set<int> tones;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line.starts_with("//")) continue;
    std::istringstream fields(line);
    std::string name, kind;
    double seconds = 0;
    int tone = 0;
    fields >> name >> kind >> seconds >> tone;
    ++sounds;
    // Each sound its own tone, so a recording tells which one played.
    EXPECT_TRUE(tones.insert(tone).second) << name << " repeats the tone " << tone;
    CAudioFile sound;
    ASSERT_TRUE(sound.Open(name.c_str())) << name;
    EXPECT_NEAR(sound.GetTotalTime(), seconds, 0.05) << name;
    if (name.starts_with("bgm\\")) (seconds < 3 ? short_music : long_music)++;
  }
  EXPECT_GT(sounds, 20);
  EXPECT_GT(short_music, 0);
  EXPECT_GT(long_music, 0);
}

// The save fixtures read back with the player's record code: the first start, everything seen,
// heard and read, a slot open at each choice that decides an ending, and broken copies that
// fail cleanly.
TEST_F(SampleGame, SaveFixturesLoad) {
  const std::string fixtures = TAMSEL_FIXTURES_DIR;
  auto load_config = [](const std::string& path, CConfigData* config) {
    CArchive archive(false);
    if (!archive.Load(path.c_str())) return false;
    config->Serialize(archive);
    return true;
  };
  {
    CConfigData config;
    ASSERT_TRUE(load_config(fixtures + "/first_start/save/cfg.sav", &config));
    EXPECT_EQ(config.GetGlobalData(4), 1);
    EXPECT_EQ(config.GetGlobalData(2), 0);
    EXPECT_EQ(config.GetSetting(50), 0);
  }
  {
    CConfigData config;
    ASSERT_TRUE(load_config(fixtures + "/complete/save/cfg.sav", &config));
    ASSERT_TRUE(config.GetReadChecker().Load(fixtures + "/complete/save/read.sav"));
    for (const CConfigData::CgSet& set : config.GetCgSets())
      for (const CConfigData::CgPicture& picture : set.pictures) EXPECT_NE(config.GetCgSeenMark(picture.key), 0);
    for (size_t i = 0; i < config.GetSoundEntries().size(); ++i)
      EXPECT_NE(config.GetSoundHeardMark(static_cast<int>(i)), 0) << i;
    for (int g = 400; g <= 403; ++g) EXPECT_EQ(config.GetGlobalData(g), 3);
    for (const char* code : kStoryCodes) {
      const std::string script = std::string("scr\\ep_") + code + ".txt";
      EXPECT_TRUE(config.GetReadChecker().IsRead(0xFFFFFFFEu, script)) << script;
      EXPECT_TRUE(config.GetReadChecker().IsRead(2, script)) << script;
    }
  }
  // The choices that decide an ending, with the route and points they are met with.
  const struct {
    int step, route, points;
    const char* picture;
  } kSlots[] = {{1093, 1, 3, "obj\\l000_001.bmp"},
                {2037, 2, 4, "obj\\l000_002.bmp"},
                {2063, 2, 4, "obj\\l000_003.bmp"},
                {3014, 3, 3, "obj\\l000_004.bmp"},
                {5004, 4, 4, "obj\\l000_005.bmp"}};
  int n = 0;
  for (const auto& slot : kSlots) {
    ++n;
    for (const char* suffix : {"", "s"}) {
      char name[64];
      std::snprintf(name, sizeof name, "/choices/save/save%03d%s.sav", n, suffix);
      SCOPED_TRACE(name);
      CGameData data;
      ASSERT_TRUE(data.Load((fixtures + name).c_str()));
      EXPECT_TRUE(data.saved);
      EXPECT_FALSE(data.caption.empty());
      EXPECT_LE(data.caption.size(), 30u);
      EXPECT_EQ(data.GetSystemInt(100), 3);
      EXPECT_EQ(data.GetSystemInt(101), slot.step);
      EXPECT_EQ(data.GetSystemInt(130), 2);
      EXPECT_EQ(data.GetSystemString(100), slot.picture);
      EXPECT_TRUE(HasFile(data.GetSystemString(100)));
      EXPECT_EQ(data.GetScenarioInt(5000), slot.route);
      EXPECT_EQ(data.GetScenarioInt(5001), slot.points);
      EXPECT_EQ(data.GetSystemInt(90), *suffix ? 1 : 0);
    }
  }
  // Broken copies: the load fails and leaves a cleared record, or a reset configuration.
  for (const char* name : {"/broken/save001_short.sav", "/broken/save001_corrupt.sav"}) {
    CGameData data;
    data.SetSystemInt(101, 77);
    EXPECT_FALSE(data.Load((fixtures + name).c_str())) << name;
    EXPECT_EQ(data.GetSystemInt(101), 0) << name;
  }
  for (const char* name : {"/broken/cfg_short.sav", "/broken/cfg_corrupt.sav"}) {
    CConfigData config;
    EXPECT_FALSE(load_config(fixtures + name, &config)) << name;
  }
  CConfigData config;
  EXPECT_FALSE(config.GetReadChecker().Load(fixtures + "/broken/read_short.sav"));
}

}  // namespace
