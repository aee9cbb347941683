// The scenario director's tables: the story as a chain of numbered steps (scenario.cpp walks
// them). They are the game's story data, kept apart from the director so that the sample's build
// reads them as they stand (tools/scenariocheck): it checks that each step is taken by one row,
// that every step a row leads to is taken and every choice reached, that every picture and script
// they name is made, and that every story script is played.
#pragma once

#include <span>
#include <string>
#include <vector>

// The step a row begins at, and the line of this file the row is written on, by which the checks
// name the row. The line is taken where the number written is converted, which is in the row
// itself (a row may also give it: {{step, line}, ...}).
struct ScenarioRowStep {
  constexpr ScenarioRowStep(int value, int line = __builtin_LINE()) : step(value), line(line) {}
  constexpr operator int() const { return step; }
  int step;
  int line;
};

// A run of scripts on consecutive steps; the last one leads to `next`. A code beginning with
// "sys_1 " names the variant folder.
struct ScenarioPlayRun {
  ScenarioRowStep first;
  std::vector<const char*> codes;
  int next;
};

inline const std::vector<ScenarioPlayRun>& ScenarioPlayRuns() {
  static const std::vector<ScenarioPlayRun> runs = {
      {0, {"00_00_00"}, 1},
      {1000, {"01_01_00", "01_02_00", "01_03_00", "01_04_00", "01_04_01"}, 1005},
      {1010, {"01_04_02"}, 1030},
      {1020, {"01_04_03"}, 1030},
      {1030, {"01_04_04", "01_05_00", "01_05_01"}, 1033},
      {1040, {"01_05_02"}, 1060},
      {1050, {"01_05_03"}, 1060},
      {1060, {"01_05_04", "01_06_00", "01_07_00", "01_07_01"}, 1064},
      {1070, {"01_07_02"}, 1090},
      {1080, {"01_07_03"}, 1090},
      {1090, {"01_08_00", "01_09_00"}, 1092},
      {1100, {"01_09_01"}, 1101},
      {1110, {"01_09_02", "01_10_00"}, 1112},
      {2000, {"02_01_00", "02_01_01"}, 2002},
      {2010, {"02_01_02"}, 2030},
      {2020, {"02_01_03"}, 2030},
      {2030, {"02_01_04", "02_02_00", "02_03_00", "02_04_00", "02_04_01", "02_05_00"}, 2036},
      {2040, {"02_05_01"}, 2041},
      {2050,
       {"02_06_00", "02_07_00", "02_08_00", "02_09_00", "02_10_00", "02_11_00", "02_12_00", "02_13_00", "02_14_00",
        "02_15_00", "02_15_01", "02_16_00"},
       2062},
      {2070, {"02_16_01"}, 2071},
      {2080, {"02_16_02", "02_17_00"}, 2082},
      {3000,
       {"03_01_00", "03_02_00", "03_03_00", "03_04_00", "03_05_00", "03_06_00", "03_07_00", "03_08_00", "03_09_00",
        "03_10_00", "03_11_00", "03_12_00", "03_13_00"},
       3013},
      {3020, {"03_14_00", "03_15_01"}, 4000},
      {3030, {"03_15_00", "03_15_02", "03_16_00"}, 3033},
      {3040, {"sys_1 03_17_00", "sys_1 03_17_01"}, 3051},
      {3050, {"03_18_00"}, 3051},
      {3051, {"03_18_01"}, 3052},
      {4000,
       {"04_01_00", "04_02_00", "04_03_00", "04_04_00", "04_05_00", "04_05_01", "04_06_00", "04_07_00", "04_08_00",
        "04_09_00", "04_10_00", "04_11_00"},
       4012},
      {5000, {"05_01_00", "05_01_01", "05_02_00"}, 5003},
      {5010, {"05_02_01"}, 5030},
      {5020, {"05_02_02"}, 5030},
      {5030, {"05_03_00"}, 5031},
      {5040, {"05_03_01"}, 5050},
      {5050, {"05_03_02", "05_03_03", "05_04_00"}, 5053},
      {5060, {"05_04_02"}, 5061},
      {5070, {"05_04_01", "05_05_00", "05_06_00", "05_06_01", "05_07_00", "05_07_01", "05_07_02"}, 6000},
      {6000,
       {"06_01_00", "06_02_00", "06_02_01", "06_02_02", "06_03_00", "06_03_01", "06_04_00", "06_04_01", "06_04_02",
        "06_05_00", "06_05_01", "06_06_00", "06_06_01", "06_07_00", "06_07_01", "06_08_00"},
       6016},
      {6020, {"sys_1 06_08_01"}, 6030},
      {6030, {"06_08_02", "06_08_03", "06_09_00"}, 6100},
      {6110, {"sys_1 06_09_00b"}, 6130},
      {6120, {"06_09_00a"}, 6130},
      {6130, {"06_09_00c"}, 6033},
      {6033,
       {"06_09_01", "06_09_02", "06_09_03", "06_10_00", "06_10_01", "06_10_02", "06_10_03", "06_11_00", "06_12_00",
        "06_12_01", "06_13_00", "06_13_01", "06_13_02", "06_13_03", "06_14_00", "06_14_01", "06_15_00", "06_15_01",
        "06_15_02", "06_15_03", "06_15_04", "06_15_05", "06_15_06", "06_15_07", "06_15_08"},
       6058},
      {7000, {"07_00_00", "07_00_01", "07_00_02", "07_00_03"}, 7004},
      // Replays of one script, and the end of the fourth choice replay.
      {10360, {"02_01_04"}, 9999},
      {10400, {"02_12_00"}, 9999},
      {10500, {"03_04_00"}, 9999},
      {10600, {"04_04_00"}, 9999},
      {10700, {"05_02_01"}, 9999},
      {10800, {"06_06_00"}, 9999},
      {10900, {"06_09_03"}, 9999},
      {11000, {"05_04_03"}, 9999},
      {11100, {"03_17_00"}, 9999},
      {20000, {"02_03_00"}, 9999},
      {20100, {"03_07_00"}, 9999},
      {20200, {"04_05_00"}, 9999},
      {20300, {"04_06_00"}, 9999},
      {20400, {"04_10_00"}, 9999},
      {20500, {"04_11_01"}, 9999},
      {30000, {"02_04_01"}, 9999},
      {30100, {"05_07_01"}, 9999},
      {30200, {"06_01_00"}, 9999},
      {30300, {"06_02_01"}, 9999},
      {30400, {"06_03_01"}, 9999},
      {30500, {"06_04_01"}, 9999},
      {30600, {"06_06_01"}, 9999},
      {30700, {"06_09_02"}, 9999},
      {40000, {"02_15_01"}, 9999},
      {40100, {"02_16_00"}, 9999},
      {40200, {"02_17_00"}, 9999},
      {40300, {"05_01_01"}, 9999},
      {40400, {"05_03_03"}, 9999},
      {40500, {"05_06_01"}, 9999},
      {40600, {"02_17_01"}, 9999},
  };
  return runs;
}

// Replays of one script 100 steps apart.
struct ScenarioReplaySeries {
  ScenarioRowStep first;
  std::vector<const char*> codes;
};
inline const ScenarioReplaySeries kScenarioReplaySeries[] = {
    {50000, {"06_04_02", "06_05_01", "06_07_01", "06_08_03", "06_09_01", "06_10_01", "06_12_01", "06_13_03"}},
    {60000, {"06_10_03", "06_13_01", "06_14_01", "07_00_00", "07_00_02", "07_00_04"}},
};

// A choice of two (columns 0 and 1) on `step`; its result is read on step + 1, which no other
// row may take.
struct ScenarioChoice {
  ScenarioRowStep step;
  const char* picture;
  int on0;
  int on1;
  int flagGlobal;  // -1: no flag
  bool pointFor0;
};
inline constexpr ScenarioChoice kScenarioChoices[] = {
    {1005, "obj\\l000_000.bmp", 1010, 1020, 400, true},
    {1033, "obj\\l000_000.bmp", 1040, 1050, 401, true},
    {1064, "obj\\l000_000.bmp", 1070, 1080, 402, true},
    {1092, "obj\\l000_001.bmp", 1100, 1110, -1, false},
    {2002, "obj\\l000_000.bmp", 2010, 2020, 403, true},
    {2036, "obj\\l000_002.bmp", 2040, 2050, -1, false},
    {2062, "obj\\l000_003.bmp", 2070, 2080, -1, false},
    {3013, "obj\\l000_004.bmp", 3020, 3030, -1, false},
    {5003, "obj\\l000_005.bmp", 5010, 5020, -1, true},
};

struct ScenarioStaffRoll {
  ScenarioRowStep step;
  int next;
};
inline constexpr ScenarioStaffRoll kScenarioStaffRolls[] = {
    {2041, 9020},
    {2082, 9030},
    {3052, 9000},
    {4012, 9010},
    {5061, 9040},
    {6058, 7000},
};

struct ScenarioEnding {
  ScenarioRowStep step;
  const char* code;
  const char* text;
};
inline constexpr ScenarioEnding kScenarioEndings[] = {
    {7004, "07_00_04", "全員ＥＮＤ"},
    {9000, "03_19_00", "ヒロインＡ ＥＮＤ"},
    {9010, "04_11_01", "ヒロインＢ ＥＮＤ"},
    {9020, "02_05_02", "ヒロインＣ ＥＮＤ"},
    {9030, "02_17_01", "ヒロインＤ ＥＮＤ"},
    {9040, "05_04_03", "ヒロインＡ特別ＥＮＤ"},
};

// A route number set on the way, going on at once. Route 1, the common route, is entered once the
// prologue has been passed.
struct ScenarioRoute {
  ScenarioRowStep step;
  int route;
  int next;
};
inline constexpr ScenarioRoute kScenarioRoutes[] = {
    {1, 1, 1000},
    {1101, 3, 3000},
    {1112, 2, 2000},
    {2071, 4, 5000},
};

// A step that goes on at once to one of two steps, by what the play holds.
enum class ScenarioBranchOn {
  kExtraContent,  // the extra content is present (its variants play)
  kFivePoints,    // the first heroine has exactly five points
};
struct ScenarioBranch {
  ScenarioRowStep step;
  ScenarioBranchOn on;
  int onTrue;
  int onFalse;
  bool tracePoints;  // the points are traced first
};
inline constexpr ScenarioBranch kScenarioBranches[] = {
    {3033, ScenarioBranchOn::kExtraContent, 3040, 3050, false},
    {5031, ScenarioBranchOn::kFivePoints, 5040, 5050, true},
    {5053, ScenarioBranchOn::kFivePoints, 5060, 5070, false},
    {6016, ScenarioBranchOn::kExtraContent, 6020, 6030, false},
    {6100, ScenarioBranchOn::kExtraContent, 6110, 6120, false},
};

// The four choice replays: base step, script before, flag global, the two result scripts and the
// step after them. Each takes the steps base + the offsets below.
struct ScenarioChoiceReplay {
  ScenarioRowStep base;
  const char* before;
  int flagGlobal;
  const char* result0;
  const char* result1;
  int after;
};
inline constexpr ScenarioChoiceReplay kScenarioChoiceReplays[] = {
    {10000, "01_04_01", 400, "01_04_02", "01_04_03", 9999},
    {10100, "01_05_01", 401, "01_05_02", "01_05_03", 9999},
    {10200, "01_07_01", 402, "01_07_02", "01_07_03", 9999},
    {10300, "02_01_01", 403, "02_01_02", "02_01_03", 10360},
};
// The script before; the read of the flags; the choice of both options, of option 0 alone and of
// option 1 alone, each with its result on the next step; the two result scripts.
constexpr int kChoiceReplayBefore = 0;
constexpr int kChoiceReplayReadFlags = 1;
constexpr int kChoiceReplayOfBoth = 10;
constexpr int kChoiceReplayOf0 = 20;
constexpr int kChoiceReplayOf1 = 30;
constexpr int kChoiceReplayResult0 = 40;
constexpr int kChoiceReplayResult1 = 50;
inline constexpr const char* kScenarioReplayChoicePicture = "obj\\l000_000.bmp";

// Steps of the director's own: after an ending, to the title; the end of every replay.
constexpr int kScenarioToTitle = 999;
constexpr int kScenarioReplayEnd = 9999;

// The staff roll, played as a story script.
inline constexpr const char* kScenarioStaffRollCode = "staff";

inline std::string ScenarioScriptPath(const char* code) {
  std::string name = code;
  if (name.rfind("sys_1 ", 0) == 0) return "sys_1\\scr\\ep_" + name.substr(6) + ".txt";
  return "scr\\ep_" + name + ".txt";
}

// Every table, as the checks take them.
struct ScenarioTables {
  std::span<const ScenarioPlayRun> runs;
  std::span<const ScenarioReplaySeries> series;
  std::span<const ScenarioChoice> choices;
  std::span<const ScenarioStaffRoll> staffRolls;
  std::span<const ScenarioEnding> endings;
  std::span<const ScenarioRoute> routes;
  std::span<const ScenarioBranch> branches;
  std::span<const ScenarioChoiceReplay> choiceReplays;
  const char* replayChoicePicture;
};
inline ScenarioTables GameScenarioTables() {
  return {ScenarioPlayRuns(), kScenarioReplaySeries, kScenarioChoices, kScenarioStaffRolls, kScenarioEndings,
          kScenarioRoutes,    kScenarioBranches,     kScenarioChoiceReplays, kScenarioReplayChoicePicture};
}
