// The scenario director's golden trace: every route and ending with the "sys_1" content on and
// off, and every replay step. The expected traces are written from the story's tables by hand.
// No story script exists here, so every start is reported (and passed over) with its name,
// which is what the trace reads.
#include <gtest/gtest.h>

#include <sstream>

#include "app/debug_window.h"
#include "game_runner.h"

namespace gametest {
namespace {

// Runs the scenario director call by call and turns what each call did into lines of text that the
// tests compare whole. Walk starts a scene and lets its first update make the first director call,
// while WalkAgain sets a step on the scene already running. Both hand over to Finish, which
// answers open choices, calls RunScenario and has Record compare the values before and after the
// call and read the debug output it left. The output must be cleared before each call, since the
// played scripts and the endings are known only from it.
class DirectorTraceTest : public GameRunnerTest {
 protected:
  // A snapshot taken before and after each director call; only the differences become trace lines.
  // g400 holds globals 400 to 403, one for each choice that records its answer: the traces show 1
  // after result 0 and 2 after result 1.
  struct Values {
    int route, points, g2, g400[4], step;
  };

  void SetUp() override {
    GameRunnerTest::SetUp();
    // No in-game task runs: the test calls the director itself, as the tasks will.
    CGameMainSceneFactory::SetTaskMaker([](int) -> IGameMainTask* { return nullptr; });
    // The endings name themselves only in traces, which print while the debug window is on.
    GameSdk::Aux::EnableDebugWindow();
  }
  // Takes down the debug window that SetUp enabled while the game runner still stands, then lets
  // the base class finish.
  void TearDown() override {
    GameSdk::Aux::CDebugWindow::GetInstance()->Shutdown();
    GameSdk::Aux::CDebugWindow::GetInstance()->Stop();
    GameRunnerTest::TearDown();
  }

  // Starts scene `scene` (14 new game, 15 replay from `replay_step`, 16, 19) and walks the
  // director, answering choices from `picks`, until it jumps, returns or stops.
  std::string Walk(int scene, std::vector<int> picks, bool sys1, int replay_step = 0, int flags = 0) {
    Start(std::to_string(scene));
    // Set before the first snapshot, so the preset flags are part of the baseline and never show
    // up as changes in the trace.
    SetValues(sys1, replay_step, flags);
    if (scene == SceneId_GameMainPlayView) App().ResetReplayTalkManager();
    Values before = Read();
    platform::ClearDebugOutputLines();
    // The scene starts, then its first update asks the director once.
    for (int frames = 0; frames < 6 && !HasDebugLine("CGameMainScene::"); ++frames) Frame();
    // Null for a replay scene, which makes InnerScene look the scene up as a task instead.
    scene_ = App().m_CurrentGameMainScene;
    std::vector<std::string> lines;
    return Finish(before, std::move(picks), lines);
  }
  // The same on the scene that runs, from `step` (a replay after the previous one returned).
  std::string WalkAgain(int step, std::vector<int> picks, bool sys1, int flags = 0) {
    SetValues(sys1, step, flags);
    // Setting 25 is still 1 after a replay that returned. Left so, Record would take this walk as
    // returned too, hiding route and points changes and writing "return" for a jump.
    App().m_ConfigData.SetSetting(25, 0);
    InnerScene()->SetStep(step);
    std::vector<std::string> lines;
    Values before = Read();
    // No scene update has called the director for this step, so Finish makes the first call itself
    // instead of recording one already made.
    return Finish(before, std::move(picks), lines, true);
  }

  CGameMainScene* InnerScene() {
    if (scene_ != nullptr) return scene_;
    // A replay scene is not the current main scene: find it as the application's task.
    return static_cast<CGameMainScene*>(App().m_SceneControl->GetTaskControl()->GetTask(App().m_SceneControl->GetCurrentScene()));
  }

 private:
  // Global 2 goes back to 0 so that each new game shows "global 2 = 1" again. Global 6 switches
  // the "sys_1" variants, 202 holds the replay's step, and the same flags go into all four of 400
  // to 403.
  void SetValues(bool sys1, int replay_step, int flags) {
    App().m_ConfigData.SetGlobalData(2, 0);
    App().m_ConfigData.SetGlobalData(6, sys1 ? 1 : 0);
    App().m_ConfigData.SetGlobalData(202, replay_step);
    for (int g = 400; g < 404; ++g) App().m_ConfigData.SetGlobalData(g, flags);
  }
  // Without call_first, the call made by the scene's first update is recorded before the loop
  // starts. The limit of 400 calls keeps a director that never stops from hanging the test; such a
  // trace ends without a closing line.
  std::string Finish(Values before, std::vector<int> picks, std::vector<std::string>& lines, bool call_first = false) {
    bool go_on = call_first || Record(before, lines);
    std::size_t next_pick = 0;
    for (int calls = 0; go_on && calls < 400; ++calls) {
      // A pick of 2 marks a choice still waiting for its answer. It is overwritten before the next
      // director call, which then acts on the result. Once the picks run out the answer is 7,
      // which is neither option, so an unexpected choice cannot quietly follow a route.
      if (Data().GetSystemInt(kSystemChoicePick) == 2 && Data().GetSystemInt(kSystemTaskId) == GameMainTaskId_Selection) {
        Data().SetSystemInt(kSystemChoicePick, next_pick < picks.size() ? picks[next_pick++] : 7);
      }
      before = Read();
      platform::ClearDebugOutputLines();
      GameSdk::Talk::CTalkManager* talk = App().m_TalkManager.get();
      // Both modes are switched on before every call, so a plain "staff" line proves that the
      // director switched them off for the staff script.
      talk->SetSkipMode(true);
      talk->SetAutoMode(true);
      InnerScene()->RunScenario();
      go_on = Record(before, lines);
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }


  Values Read() {
    Values v{};
    v.route = Data().GetScenarioInt(kScenarioRoute);
    v.points = Data().GetScenarioInt(kScenarioPoints);
    v.g2 = App().m_ConfigData.GetGlobalData(2);
    for (int i = 0; i < 4; ++i) v.g400[i] = App().m_ConfigData.GetGlobalData(400 + i);
    v.step = Step();
    return v;
  }
  static void Add(std::vector<std::string>& lines, const std::string& line) {
    // Plays in a row share a line.
    if (line.rfind("play ", 0) == 0 && !lines.empty() && lines.back().rfind("play ", 0) == 0) {
      // substr(4) drops "play" but keeps the blank after it: "play 01_01_00" followed by "play
      // 01_02_00" becomes "play 01_01_00 01_02_00".
      lines.back() += line.substr(4);
      return;
    }
    lines.push_back(line);
  }
  // The lines of one call; false when the walk ends here.
  bool Record(const Values& before, std::vector<std::string>& lines) {
    const Values after = Read();
    const bool returned = App().m_ConfigData.GetSetting(25) == 1;
    // Changed values are written ahead of the scripts of the same call, so "points 1" and "global
    // 400 = 1" stand before "play 01_04_02". Route and points are left out once a replay has
    // returned.
    if (after.route != before.route && !returned) Add(lines, "route " + std::to_string(after.route));
    if (after.points != before.points && !returned) Add(lines, "points " + std::to_string(after.points));
    if (after.g2 != before.g2) Add(lines, "global 2 = " + std::to_string(after.g2));
    for (int i = 0; i < 4; ++i) {
      if (after.g400[i] != before.g400[i]) Add(lines, "global 40" + std::to_string(i) + " = " + std::to_string(after.g400[i]));
    }
    bool acted = false;
    for (const std::string& line : platform::DebugOutputLines()) {
      // An ending is recognised by the full-width letters in its debug line. It does not count as
      // an action, so by itself it does not keep the walk going.
      if (line.find("ＥＮＤ") != std::string::npos) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        Add(lines, "ending " + text);
        continue;
      }
      const std::string mark = "PlayScriptInTask() ";
      const std::size_t at = line.find(mark);
      if (at == std::string::npos) continue;
      // The script path runs from behind the mark to the next blank.
      std::string path = line.substr(at + mark.size());
      path = path.substr(0, path.find(' '));
      acted = true;
      // Tested ahead of the general "scr\ep_" prefix, which this path also matches and which would
      // turn it into "play staff".
      if (path == "scr\\ep_staff.txt") {
        GameSdk::Talk::CTalkManager* talk = App().m_TalkManager.get();
        Add(lines, talk->GetSkipMode() || talk->GetAutoMode() ? "staff (modes left on)" : "staff");
      } else if (path.rfind("sys_1\\scr\\ep_", 0) == 0) {
        // The prefix has 13 characters and ".txt" has 4, hence 17: "sys_1\scr\ep_03_17_00.txt"
        // gives "play sys_1/03_17_00". The plain prefix below has 7, hence 11.
        Add(lines, "play sys_1/" + path.substr(13, path.size() - 17));
      } else if (path.rfind("scr\\ep_", 0) == 0) {
        Add(lines, "play " + path.substr(7, path.size() - 11));
      } else {
        // A path of any other form stays in the trace behind a question mark, so the comparison
        // fails and shows it.
        Add(lines, "play ?" + path);
      }
    }
    // A choice is written when the call that opened it also moved the step; one merely left open
    // is not written again.
    if (Data().GetSystemInt(kSystemChoicePick) == 2 && after.step != before.step &&
        Data().GetSystemInt(kSystemTaskId) == GameMainTaskId_Selection) {
      std::string c = "choice " + std::to_string(Data().GetSystemInt(kSystemChoiceCount)) + " " +
                      Data().GetSystemString(kSystemStringChoicePicture) + " " +
                      std::to_string(Data().GetSystemInt(kSystemChoiceColumn0));
      // With one option only the first column is written, and it tells which option is offered:
      // "choice 1 obj\l000_000.bmp 1" is the second option alone.
      if (Data().GetSystemInt(kSystemChoiceCount) == 2) c += " " + std::to_string(Data().GetSystemInt(kSystemChoiceColumn1));
      Add(lines, c);
      acted = true;
    }
    if (App().m_SceneControl->IsTransitionRequested()) {
      Add(lines, returned ? "return" : "jump, then step " + std::to_string(after.step));
      // The requested scene change is dropped, not carried out. The scene therefore stays alive,
      // and WalkAgain can run the next replay on it.
      App().m_SceneControl->ClearQueuedCommands();
      return false;
    }
    // A call that only moves the step goes on without a line; the walk stops here when neither a
    // script, a choice nor a step came of it.
    if (!acted && after.step == before.step) {
      Add(lines, "stays at " + std::to_string(after.step));
      return false;
    }
    return true;
  }

  // Not owned. Each Walk sets it anew after starting a scene, and it is null while a replay runs.
  CGameMainScene* scene_ = nullptr;
};

// The prologue and the first three choices, each answered 0 (flag 1 and a point each).
const char kOpeningAllZero[] =
    "play 00_00_00\n"
    "route 1\n"
    "global 2 = 1\n"
    "play 01_01_00 01_02_00 01_03_00 01_04_00 01_04_01\n"
    "choice 2 obj\\l000_000.bmp 0 1\n"
    "points 1\n"
    "global 400 = 1\n"
    "play 01_04_02 01_04_04 01_05_00 01_05_01\n"
    "choice 2 obj\\l000_000.bmp 0 1\n"
    "points 2\n"
    "global 401 = 1\n"
    "play 01_05_02 01_05_04 01_06_00 01_07_00 01_07_01\n"
    "choice 2 obj\\l000_000.bmp 0 1\n"
    "points 3\n"
    "global 402 = 1\n"
    "play 01_07_02 01_08_00 01_09_00\n"
    "choice 2 obj\\l000_001.bmp 0 1\n";

// Follows result 0 at the fourth choice, the one with l000_001.bmp, up to the only choice on route
// 3. There result 1 leads to 03_15_00 and result 0 to 03_14_00.
const char kRoute3[] =
    "play 01_09_01\n"
    "route 3\n"
    "play 03_01_00 03_02_00 03_03_00 03_04_00 03_05_00 03_06_00 03_07_00 03_08_00 03_09_00 03_10_00 03_11_00 "
    "03_12_00 03_13_00\n"
    "choice 2 obj\\l000_004.bmp 0 1\n";

// Follows result 1 at the fourth choice and stops at the first choice met on route 2, before its
// answer.
const char kRoute2ToSecondChoice[] =
    "play 01_09_02 01_10_00\n"
    "route 2\n"
    "play 02_01_00 02_01_01\n"
    "choice 2 obj\\l000_000.bmp 0 1\n";

// Route 2 with result 0 at its first choice, up to its third choice.
const char kRoute2PickZeroToThirdChoice[] =
    "points 4\n"
    "global 403 = 1\n"
    "play 02_01_02 02_01_04 02_02_00 02_03_00 02_04_00 02_04_01 02_05_00\n"
    "choice 2 obj\\l000_002.bmp 0 1\n"
    "play 02_06_00 02_07_00 02_08_00 02_09_00 02_10_00 02_11_00 02_12_00 02_13_00 02_14_00 02_15_00 "
    "02_15_01 02_16_00\n";

TEST_F(DirectorTraceTest, HeroineAEndingWithAndWithoutTheVariants) {
  for (bool sys1 : {false, true}) {
    SCOPED_TRACE(sys1);
    const std::string middle = sys1 ? "play 03_15_00 03_15_02 03_16_00 sys_1/03_17_00 sys_1/03_17_01 03_18_01\n"
                                    : "play 03_15_00 03_15_02 03_16_00 03_18_00 03_18_01\n";
    // The first four zeros lead to route 3 and the last 1 to this ending. With the variants on,
    // sys_1/03_17_00 and sys_1/03_17_01 take the place of 03_18_00.
    EXPECT_EQ(Walk(SceneId_GameMain, {0, 0, 0, 0, 1}, sys1),
              std::string(kOpeningAllZero) + kRoute3 + middle + "staff\nplay 03_19_00\nending ヒロインＡ ＥＮＤ\njump, then step 1000\n");
    Stop();
  }
}

TEST_F(DirectorTraceTest, HeroineBEndingWithFlagTwoEverywhere) {
  // Result 1 at the first three choices sets each flag to 2 and gives no point, so no "points"
  // line appears.
  EXPECT_EQ(Walk(SceneId_GameMain, {1, 1, 1, 0, 0}, false),
            "play 00_00_00\n"
            "route 1\n"
            "global 2 = 1\n"
            "play 01_01_00 01_02_00 01_03_00 01_04_00 01_04_01\n"
            "choice 2 obj\\l000_000.bmp 0 1\n"
            "global 400 = 2\n"
            "play 01_04_03 01_04_04 01_05_00 01_05_01\n"
            "choice 2 obj\\l000_000.bmp 0 1\n"
            "global 401 = 2\n"
            "play 01_05_03 01_05_04 01_06_00 01_07_00 01_07_01\n"
            "choice 2 obj\\l000_000.bmp 0 1\n"
            "global 402 = 2\n"
            "play 01_07_03 01_08_00 01_09_00\n"
            "choice 2 obj\\l000_001.bmp 0 1\n" +
                std::string(kRoute3) +
                "play 03_14_00 03_15_01 04_01_00 04_02_00 04_03_00 04_04_00 04_05_00 04_05_01 04_06_00 04_07_00 "
                "04_08_00 04_09_00 04_10_00 04_11_00\n"
                "staff\nplay 04_11_01\nending ヒロインＢ ＥＮＤ\njump, then step 1000\n");
}

TEST_F(DirectorTraceTest, HeroineCAndDEndings) {
  // The fifth pick, 1, sets global 403 to 2 without a point, and the sixth, 0, takes the branch to
  // 02_05_01 and this ending.
  EXPECT_EQ(Walk(SceneId_GameMain, {0, 0, 0, 1, 1, 0}, false),
            std::string(kOpeningAllZero) + kRoute2ToSecondChoice +
                "global 403 = 2\n"
                "play 02_01_03 02_01_04 02_02_00 02_03_00 02_04_00 02_04_01 02_05_00\n"
                "choice 2 obj\\l000_002.bmp 0 1\n"
                "play 02_05_01\nstaff\nplay 02_05_02\nending ヒロインＣ ＥＮＤ\njump, then step 1000\n");
  Stop();
  // Here the fifth pick, 0, brings the fourth point, the sixth, 1, passes by the previous ending,
  // and the seventh, 1, chooses 02_16_02 over route 4.
  EXPECT_EQ(Walk(SceneId_GameMain, {0, 0, 0, 1, 0, 1, 1}, false),
            std::string(kOpeningAllZero) + kRoute2ToSecondChoice + kRoute2PickZeroToThirdChoice +
                "choice 2 obj\\l000_003.bmp 0 1\n"
                "play 02_16_02 02_17_00\nstaff\nplay 02_17_01\nending ヒロインＤ ＥＮＤ\njump, then step 1000\n");
}

// Route 4 from the third choice of route 2: the points decide between the special ending and
// the last chapters.
const char kRoute4Start[] =
    "choice 2 obj\\l000_003.bmp 0 1\n"
    "play 02_16_01\n"
    "route 4\n"
    "play 05_01_00 05_01_01 05_02_00\n"
    "choice 2 obj\\l000_005.bmp 0 1\n";

TEST_F(DirectorTraceTest, FivePointsLeadToTheSpecialEnding) {
  // The points come from the zeros at picks one to three, five and eight: 1, 2, 3, 4, then 5 on
  // route 4. The picks at l000_001, l000_002 and l000_003 give none.
  EXPECT_EQ(Walk(SceneId_GameMain, {0, 0, 0, 1, 0, 1, 0, 0}, false),
            std::string(kOpeningAllZero) + kRoute2ToSecondChoice + kRoute2PickZeroToThirdChoice +
                kRoute4Start +
                "points 5\n"
                "play 05_02_01 05_03_00 05_03_01 05_03_02 05_03_03 05_04_00 05_04_02\n"
                "staff\nplay 05_04_03\nending ヒロインＡ特別ＥＮＤ\njump, then step 1000\n");
}

TEST_F(DirectorTraceTest, TheLastChaptersToTheEndingOfAllWithAndWithoutTheVariants) {
  for (bool sys1 : {false, true}) {
    SCOPED_TRACE(sys1);
    // The trial entry starts at step 5000 with the route left at 0 and no points.
    const std::string chapter6 =
        "play 05_02_02 05_03_00 05_03_02 05_03_03 05_04_00 05_04_01 05_05_00 05_06_00 05_06_01 05_07_00 05_07_01 "
        "05_07_02 06_01_00 06_02_00 06_02_01 06_02_02 06_03_00 06_03_01 06_04_00 06_04_01 06_04_02 06_05_00 "
        "06_05_01 06_06_00 06_06_01 06_07_00 06_07_01 06_08_00" +
        std::string(sys1 ? " sys_1/06_08_01" : "") + " 06_08_02 06_08_03 06_09_00" +
        (sys1 ? " sys_1/06_09_00b" : " 06_09_00a") +
        " 06_09_00c 06_09_01 06_09_02 06_09_03 06_10_00 06_10_01 06_10_02 06_10_03 06_11_00 06_12_00 06_12_01 "
        "06_13_00 06_13_01 06_13_02 06_13_03 06_14_00 06_14_01 06_15_00 06_15_01 06_15_02 06_15_03 06_15_04 "
        "06_15_05 06_15_06 06_15_07 06_15_08\n";
    // The variants act in two ways here: sys_1/06_08_01 is an extra script, while sys_1/06_09_00b
    // replaces 06_09_00a.
    EXPECT_EQ(Walk(SceneId_GameMainTrial, {1}, sys1),
              "play 05_01_00 05_01_01 05_02_00\n"
              "choice 2 obj\\l000_005.bmp 0 1\n" +
                  chapter6 + "staff\nplay 07_00_00 07_00_01 07_00_02 07_00_03 07_00_04\nending 全員ＥＮＤ\njump, then step 1000\n");
    Stop();
  }
}

TEST_F(DirectorTraceTest, TheSkipEntryStartsAtTheFirstChapterOnTheCommonRoute) {
  // Unlike a new game, this entry plays no 00_00_00 and leaves global 2 alone, so the trace opens
  // with the route.
  EXPECT_EQ(Walk(SceneId_GameMainSkipTitle, {7}, false),
            "route 1\n"
            "play 01_01_00 01_02_00 01_03_00 01_04_00 01_04_01\n"
            "choice 2 obj\\l000_000.bmp 0 1\n"
            "stays at 1006\n");  // a result other than 0 and 1 changes nothing
  // The debug output is cleared before a call and not after it, so the lines of the walk's last
  // call can still be read here.
  EXPECT_TRUE(HasDebugLine("choice result 7 at step 1006"));
}

TEST_F(DirectorTraceTest, ChoiceReplaysOfferTheOptionsOnceTaken) {
  // One replay: its first step, the value put into globals 400 to 403 (1 first option taken, 2
  // second, 3 both), the answers and the whole trace. A pick counts among the options offered:
  // with flags 2, pick 0 is the second option and plays 01_07_03.
  struct Case {
    int base;
    int flags;
    std::vector<int> picks;
    const char* trace;
  };
  const Case cases[] = {
      {10000, 3, {1}, "play 01_04_01\nchoice 2 obj\\l000_000.bmp 0 1\nplay 01_04_03\nreturn\n"},
      {10000, 3, {0}, "play 01_04_01\nchoice 2 obj\\l000_000.bmp 0 1\nplay 01_04_02\nreturn\n"},
      {10100, 1, {0}, "play 01_05_01\nchoice 1 obj\\l000_000.bmp 0\nplay 01_05_02\nreturn\n"},
      {10200, 2, {0}, "play 01_07_01\nchoice 1 obj\\l000_000.bmp 1\nplay 01_07_03\nreturn\n"},
      // Never taken: the director starts nothing, and the replay ends rather than sit there.
      {10200, 0, {}, "play 01_07_01\nreturn\n"},
      // The fourth goes on with 10360 after either result.
      {10300, 3, {0}, "play 02_01_01\nchoice 2 obj\\l000_000.bmp 0 1\nplay 02_01_02 02_01_04\nreturn\n"},
      {10300, 2, {0}, "play 02_01_01\nchoice 1 obj\\l000_000.bmp 1\nplay 02_01_03 02_01_04\nreturn\n"},
  };
  // Only the first case starts the scene; the others run on it, which is why the replay scene
  // count stays at 1.
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(first ? Walk(SceneId_GameMainPlayView, c.picks, false, c.base, c.flags)
                    : WalkAgain(c.base, c.picks, false, c.flags),
              c.trace);
    first = false;
    // Replays run in the replay talk system's task and never touch the main scene's count.
    EXPECT_EQ(App().m_GameMainSceneCount, 0);
    EXPECT_EQ(App().m_PlayViewSceneCount, 1);
    EXPECT_EQ(App().m_CurrentGameMainScene, nullptr);
  }
}

TEST_F(DirectorTraceTest, SingleScriptReplays) {
  // Each step with the one script it must play before the replay returns.
  const std::pair<int, const char*> cases[] = {
      {10360, "02_01_04"}, {10400, "02_12_00"}, {10500, "03_04_00"}, {10600, "04_04_00"}, {10700, "05_02_01"},
      {10800, "06_06_00"}, {10900, "06_09_03"}, {11000, "05_04_03"}, {11100, "03_17_00"}, {20000, "02_03_00"},
      {20100, "03_07_00"}, {20200, "04_05_00"}, {20300, "04_06_00"}, {20400, "04_10_00"}, {20500, "04_11_01"},
      {30000, "02_04_01"}, {30100, "05_07_01"}, {30200, "06_01_00"}, {30300, "06_02_01"}, {30400, "06_03_01"},
      {30500, "06_04_01"}, {30600, "06_06_01"}, {30700, "06_09_02"}, {40000, "02_15_01"}, {40100, "02_16_00"},
      {40200, "02_17_00"}, {40300, "05_01_01"}, {40400, "05_03_03"}, {40500, "05_06_01"}, {40600, "02_17_01"},
      {50000, "06_04_02"}, {50100, "06_05_01"}, {50200, "06_07_01"}, {50300, "06_08_03"}, {50400, "06_09_01"},
      {50500, "06_10_01"}, {50600, "06_12_01"}, {50700, "06_13_03"}, {60000, "06_10_03"}, {60100, "06_13_01"},
      {60200, "06_14_01"}, {60300, "07_00_00"}, {60400, "07_00_02"}, {60500, "07_00_04"},
  };
  bool first = true;
  for (const auto& [step, code] : cases) {
    SCOPED_TRACE(step);
    // 11100 takes the plain script even with the variants present.
    const bool sys1 = step == 11100;
    EXPECT_EQ(first ? Walk(SceneId_GameMainPlayView, {}, sys1, step) : WalkAgain(step, {}, sys1),
              "play " + std::string(code) + "\nreturn\n");
    first = false;
  }
  // Between the series: no row, so the replay ends at once.
  EXPECT_EQ(WalkAgain(50800, {}, false), "return\n");
  EXPECT_TRUE(HasDebugLine("nothing to do at step 50800"));
  EXPECT_TRUE(HasDebugLine("the replay ends at step 50800"));
}

}  // namespace
}  // namespace gametest
