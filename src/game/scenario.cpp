// The scenario director: the story as a chain of steps (system 101 of the play state). A step
// that starts a script, a choice or a scene change stores the next step and returns; a step that
// only changes values goes on at once with the next one in the same call. Steps from 10000 up
// are the scene replays, which all end at 9999.
#include <string>

#include "core/debug_print.h"
#include "game/app.h"
#include "game/game_main_scene.h"
#include "game/scenario_tables.h"
#include "game/unit_seed.h"

namespace {

constexpr int kChoiceFlag0 = 1;  // the option of result 0 was taken once
constexpr int kChoiceFlag1 = 2;  // the option of result 1 was taken once

}  // namespace

void CGameMainScene::RunScenario() {
  const int first = GetStep();
  // Rows that go on at once never loop; the bound only keeps a bad record from spinning.
  for (int rows = 0; rows < 64; ++rows) {
    bool again = false;
    if (!RunScenarioStep(GetStep(), again)) {
      GameSdk::Aux::DebugPrint("CGameMainScene::RunScenario() nothing to do at step %d", GetStep());
      break;
    }
    if (!again) break;
  }
  // A replay that reaches a step starting nothing (no row, or a choice never taken) would sit on
  // a black screen taking no input: it ends as its last step does. Every row that starts a task
  // or a scene change moves the step, but for the last step itself.
  if (flags_.playView && GetStep() == first && first != kScenarioReplayEnd) {
    GameSdk::Aux::DebugPrint("CGameMainScene::RunScenario() the replay ends at step %d, which starts nothing", first);
    ReturnFromPlayView();
  }
}

bool CGameMainScene::RunScenarioStep(int step, bool& again) {
  CApp* app = GetMediator();
  GameSdk::Talk::CGameData& data = Data();
  GameSdk::Talk::CConfigData& config = app->m_ConfigData;
  auto play = [&](const char* code, int next) {
    const std::string path = ScenarioScriptPath(code);
    PlayScriptInTask(path.c_str());
    SetStep(next);
  };
  auto choice = [&](const char* picture, int options, int column0, int column1) {
    data.SetSystemString(kSystemStringChoicePicture, picture);
    data.SetSystemInt(kSystemChoiceCount, options);
    data.SetSystemInt(kSystemChoicePick, 2);
    data.SetSystemInt(kSystemChoiceColumn0, column0);
    if (options == 2) data.SetSystemInt(kSystemChoiceColumn1, column1);
    StartInnerTask(GameMainTaskId_Selection);
    AdvanceStep();
  };
  auto add_point = [&] {
    const int32_t points = data.GetScenarioInt(kScenarioPoints) + 1;
    data.SetScenarioInt(kScenarioPoints, points);
    GameSdk::Aux::DebugTrace("ヒロインＡ特別ポイント：%d", points);
  };
  const bool variants = (config.GetGlobalData(6) & 1) != 0;

  for (const ScenarioPlayRun& run : ScenarioPlayRuns()) {
    const int at = step - run.first;
    if (at < 0 || at >= static_cast<int>(run.codes.size())) continue;
    play(run.codes[static_cast<std::size_t>(at)], at + 1 == static_cast<int>(run.codes.size()) ? run.next : step + 1);
    return true;
  }
  for (const ScenarioReplaySeries& series : kScenarioReplaySeries) {
    const int at = step - series.first;
    if (at < 0 || at % 100 != 0 || at / 100 >= static_cast<int>(series.codes.size())) continue;
    play(series.codes[static_cast<std::size_t>(at / 100)], kScenarioReplayEnd);
    return true;
  }
  for (const ScenarioChoice& c : kScenarioChoices) {
    if (step == c.step) {
      choice(c.picture, 2, 0, 1);
      return true;
    }
    if (step != c.step + 1) continue;
    const int32_t pick = data.GetSystemInt(kSystemChoicePick);
    if (pick != 0 && pick != 1) {
      GameSdk::Aux::DebugPrint("CGameMainScene::RunScenario() choice result %d at step %d", pick, step);
      return true;  // left as it is; asked again next time
    }
    if (c.flagGlobal >= 0) {
      config.SetGlobalData(c.flagGlobal, config.GetGlobalData(c.flagGlobal) | (pick == 0 ? kChoiceFlag0 : kChoiceFlag1));
    }
    if (pick == 0 && c.pointFor0) add_point();
    SetStep(pick == 0 ? c.on0 : c.on1);
    again = true;
    return true;
  }
  for (const ScenarioStaffRoll& roll : kScenarioStaffRolls) {
    if (step != roll.step) continue;
    ModesOffForStaffRoll();
    play(kScenarioStaffRollCode, roll.next);
    return true;
  }
  for (const ScenarioEnding& ending : kScenarioEndings) {
    if (step != ending.step) continue;
    play(ending.code, kScenarioToTitle);
    GameSdk::Aux::DebugTrace("%s", ending.text);
    return true;
  }
  for (const ScenarioRoute& route : kScenarioRoutes) {
    if (step != route.step) continue;
    if (route.route == 1) config.SetGlobalData(2, 1);  // the prologue has been passed
    data.SetScenarioInt(kScenarioRoute, route.route);
    SetStep(route.next);
    again = true;
    return true;
  }
  for (const ScenarioBranch& branch : kScenarioBranches) {
    if (step != branch.step) continue;
    const int32_t points = data.GetScenarioInt(kScenarioPoints);
    if (branch.tracePoints) GameSdk::Aux::DebugTrace("ヒロインＡ特別ポイント：%d", points);
    const bool yes = branch.on == ScenarioBranchOn::kExtraContent ? variants : points == 5;
    SetStep(yes ? branch.onTrue : branch.onFalse);
    again = true;
    return true;
  }
  for (const ScenarioChoiceReplay& r : kScenarioChoiceReplays) {
    switch (step - r.base) {
      case kChoiceReplayBefore: play(r.before, step + 1); return true;
      case kChoiceReplayReadFlags: {
        const int32_t flags = config.GetGlobalData(r.flagGlobal);
        const bool taken0 = (flags & kChoiceFlag0) != 0;
        const bool taken1 = (flags & kChoiceFlag1) != 0;
        if (!taken0 && !taken1) {
          GameSdk::Aux::DebugPrint("CGameMainScene::RunScenario() no option of step %d was ever taken", step);
          return true;
        }
        SetStep(r.base + (taken0 && taken1 ? kChoiceReplayOfBoth : taken0 ? kChoiceReplayOf0 : kChoiceReplayOf1));
        again = true;
        return true;
      }
      case kChoiceReplayOfBoth: choice(kScenarioReplayChoicePicture, 2, 0, 1); return true;
      case kChoiceReplayOfBoth + 1: {
        const int32_t pick = data.GetSystemInt(kSystemChoicePick);
        if (pick != 0 && pick != 1) {
          GameSdk::Aux::DebugPrint("CGameMainScene::RunScenario() choice result %d at step %d", pick, step);
          return true;
        }
        SetStep(r.base + (pick == 0 ? kChoiceReplayResult0 : kChoiceReplayResult1));
        again = true;
        return true;
      }
      case kChoiceReplayOf0: choice(kScenarioReplayChoicePicture, 1, 0, 0); return true;
      case kChoiceReplayOf0 + 1: SetStep(r.base + kChoiceReplayResult0); again = true; return true;
      case kChoiceReplayOf1: choice(kScenarioReplayChoicePicture, 1, 1, 0); return true;
      case kChoiceReplayOf1 + 1: SetStep(r.base + kChoiceReplayResult1); again = true; return true;
      case kChoiceReplayResult0: play(r.result0, r.after); return true;
      case kChoiceReplayResult1: play(r.result1, r.after); return true;
      default: break;
    }
  }
  switch (step) {
    case kScenarioToTitle:
      app->JumpScene(SceneId_JumpToTitle, 1, 30);
      SetStep(1000);
      return true;
    case kScenarioReplayEnd:
      ReturnFromPlayView();
      return true;
    default:
      return false;
  }
}

void CGameMainScene::ModesOffForStaffRoll() {
  GameSdk::Talk::CTalkManager* talk = MainTalk();
  if (talk == nullptr) return;
  talk->SetSkipMode(false);
  talk->SetAutoMode(false);
}
