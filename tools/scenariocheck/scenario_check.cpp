#include "scenario_check.h"

#include <map>
#include <set>

namespace scenariocheck {

namespace {

std::string Step(int step) { return "step " + std::to_string(step); }

// How a problem names the row it is in.
std::string Row(const ScenarioPlayRun& run) { return "ScenarioPlayRuns(), the run from " + Step(run.first); }
std::string Row(const ScenarioReplaySeries& series) {
  return "kScenarioReplaySeries, the series from " + Step(series.first);
}
std::string Row(const ScenarioChoice& c) { return "kScenarioChoices, the choice at " + Step(c.step); }
std::string Row(const ScenarioStaffRoll& roll) { return "kScenarioStaffRolls, the staff roll at " + Step(roll.step); }
std::string Row(const ScenarioEnding& ending) { return "kScenarioEndings, the ending at " + Step(ending.step); }
std::string Row(const ScenarioChoiceReplay& r) {
  return "kScenarioChoiceReplays, the choice replay from " + Step(r.base);
}

// Every row with the steps it takes and the steps each leads to.
struct Claim {
  std::string row;
  std::vector<int> next;
};
using Claims = std::map<int, std::vector<Claim>>;

Claims ClaimsOf(const ScenarioTables& t) {
  Claims claims;
  auto take = [&](int step, const std::string& row, std::vector<int> next) { claims[step].push_back({row, std::move(next)}); };
  for (const ScenarioPlayRun& run : t.runs) {
    const std::string row = Row(run);
    const int n = static_cast<int>(run.codes.size());
    for (int i = 0; i < n; ++i) take(run.first + i, row, {i + 1 == n ? run.next : run.first + i + 1});
  }
  for (const ScenarioReplaySeries& series : t.series)
    for (std::size_t i = 0; i < series.codes.size(); ++i)
      take(series.first + static_cast<int>(i) * 100, Row(series), {kScenarioReplayEnd});
  for (const ScenarioChoice& c : t.choices) {
    const std::string row = Row(c);
    take(c.step, row, {c.step + 1});
    take(c.step + 1, row + " (its result)", {c.on0, c.on1});
  }
  for (const ScenarioStaffRoll& roll : t.staffRolls)
    take(roll.step, Row(roll), {roll.next});
  for (const ScenarioEnding& ending : t.endings)
    take(ending.step, Row(ending), {kScenarioToTitle});
  for (const ScenarioRoute& route : t.routes)
    take(route.step, "kScenarioRoutes, the route at " + Step(route.step), {route.next});
  for (const ScenarioBranch& branch : t.branches)
    take(branch.step, "kScenarioBranches, the branch at " + Step(branch.step), {branch.onTrue, branch.onFalse});
  for (const ScenarioChoiceReplay& r : t.choiceReplays) {
    const std::string row = Row(r);
    const int b = r.base;
    take(b + kChoiceReplayBefore, row, {b + kChoiceReplayReadFlags});
    take(b + kChoiceReplayReadFlags, row, {b + kChoiceReplayOfBoth, b + kChoiceReplayOf0, b + kChoiceReplayOf1});
    take(b + kChoiceReplayOfBoth, row, {b + kChoiceReplayOfBoth + 1});
    take(b + kChoiceReplayOfBoth + 1, row, {b + kChoiceReplayResult0, b + kChoiceReplayResult1});
    take(b + kChoiceReplayOf0, row, {b + kChoiceReplayOf0 + 1});
    take(b + kChoiceReplayOf0 + 1, row, {b + kChoiceReplayResult0});
    take(b + kChoiceReplayOf1, row, {b + kChoiceReplayOf1 + 1});
    take(b + kChoiceReplayOf1 + 1, row, {b + kChoiceReplayResult1});
    take(b + kChoiceReplayResult0, row, {r.after});
    take(b + kChoiceReplayResult1, row, {r.after});
  }
  take(kScenarioToTitle, "the director's own step to the title", {});
  take(kScenarioReplayEnd, "the director's own end of a replay", {});
  return claims;
}

}  // namespace

std::vector<std::string> StepProblems(const ScenarioTables& tables, const std::vector<int>& starts) {
  const Claims claims = ClaimsOf(tables);
  std::vector<std::string> problems;
  for (const auto& [step, rows] : claims) {
    if (rows.size() < 2) continue;
    std::string line = Step(step) + " is taken by " + rows[0].row;
    for (std::size_t i = 1; i < rows.size(); ++i) line += " and by " + rows[i].row;
    problems.push_back(line);
  }

  std::set<int> reached;
  std::vector<int> open = starts;
  while (!open.empty()) {
    const int step = open.back();
    open.pop_back();
    if (!reached.insert(step).second) continue;
    const auto it = claims.find(step);
    if (it == claims.end()) continue;
    for (const Claim& claim : it->second) open.insert(open.end(), claim.next.begin(), claim.next.end());
  }
  auto must_reach = [&](int step, const std::string& row) {
    if (!reached.count(step)) problems.push_back(row + ": no step leads to it");
  };
  for (const ScenarioChoice& c : tables.choices) must_reach(c.step, Row(c));
  for (const ScenarioChoiceReplay& r : tables.choiceReplays)
    for (const int offset : {kChoiceReplayOfBoth, kChoiceReplayOf0, kChoiceReplayOf1})
      must_reach(r.base + offset, Row(r) + ", its choice at " + Step(r.base + offset));
  return problems;
}

std::vector<std::string> NameProblems(const ScenarioTables& tables, const std::function<bool(const std::string&)>& made) {
  std::vector<std::string> problems;
  auto need = [&](const std::string& row, const std::string& what, const std::string& name) {
    if (made(name)) return;
    const char* holder = name.rfind("sys_1\\", 0) == 0 ? "the extra content" : "the game folder";
    problems.push_back(row + ": " + what + ": " + holder + " will hold no " + name);
  };
  auto script = [&](const std::string& row, const char* code, int step) {
    need(row, std::string("script ") + code + " (" + Step(step) + ")", ScenarioScriptPath(code));
  };
  for (const ScenarioPlayRun& run : tables.runs)
    for (std::size_t i = 0; i < run.codes.size(); ++i)
      script(Row(run), run.codes[i], run.first + static_cast<int>(i));
  for (const ScenarioReplaySeries& series : tables.series)
    for (std::size_t i = 0; i < series.codes.size(); ++i)
      script(Row(series), series.codes[i], series.first + static_cast<int>(i) * 100);
  for (const ScenarioChoice& c : tables.choices)
    need(Row(c), std::string("picture ") + c.picture, c.picture);
  for (const ScenarioStaffRoll& roll : tables.staffRolls)
    script(Row(roll), kScenarioStaffRollCode, roll.step);
  for (const ScenarioEnding& ending : tables.endings)
    script(Row(ending), ending.code, ending.step);
  for (const ScenarioChoiceReplay& r : tables.choiceReplays) {
    const std::string row = Row(r);
    script(row, r.before, r.base + kChoiceReplayBefore);
    script(row, r.result0, r.base + kChoiceReplayResult0);
    script(row, r.result1, r.base + kChoiceReplayResult1);
  }
  if (!tables.choiceReplays.empty())
    need("kScenarioReplayChoicePicture", std::string("picture ") + tables.replayChoicePicture, tables.replayChoicePicture);
  return problems;
}

}  // namespace scenariocheck
