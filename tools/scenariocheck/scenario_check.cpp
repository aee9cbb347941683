/*
 * Turns the scenario tables into one map from a step to the rows that take it, then looks for
 * mistakes in that map and in the file names the rows give. ClaimsOf builds the map; StepProblems
 * searches it for clashes and dead ends, then walks it from the given starts to find choices out
 * of reach. NameProblems and ScriptProblems read the tables directly and compare in opposite
 * directions: from rows to files, and from files to rows. ReplayListStarts reads starts for that
 * walk out of a list's text. Nothing is kept between calls, so the checks can run in any order.
 */
#include "scenario_check.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace scenariocheck {

namespace {

std::string Step(int step) { return "step " + std::to_string(step); }

// A row: how a problem names it, and its line.
struct Row {
  std::string name;
  // 0 when there is no row to point at, as for the director's own two steps and the picture shared
  // by the choice replays.
  int line;
};
// In these overloads the row's step serves both as a number and as the holder of the line it was
// written on.
Row RowOf(const ScenarioPlayRun& run) {
  return {"ScenarioPlayRuns(), the run from " + Step(run.first), run.first.line};
}
Row RowOf(const ScenarioReplaySeries& series) {
  return {"kScenarioReplaySeries, the series from " + Step(series.first), series.first.line};
}
Row RowOf(const ScenarioChoice& c) { return {"kScenarioChoices, the choice at " + Step(c.step), c.step.line}; }
Row RowOf(const ScenarioStaffRoll& roll) {
  return {"kScenarioStaffRolls, the staff roll at " + Step(roll.step), roll.step.line};
}
Row RowOf(const ScenarioEnding& ending) {
  return {"kScenarioEndings, the ending at " + Step(ending.step), ending.step.line};
}
Row RowOf(const ScenarioRoute& route) { return {"kScenarioRoutes, the route at " + Step(route.step), route.step.line}; }
Row RowOf(const ScenarioBranch& branch) {
  return {"kScenarioBranches, the branch at " + Step(branch.step), branch.step.line};
}
Row RowOf(const ScenarioChoiceReplay& r) {
  return {"kScenarioChoiceReplays, the choice replay from " + Step(r.base), r.base.line};
}

// Every row with the steps it takes and the steps each leads to, in the order the director looks
// for a step's row: the first claim of a step is the one played.
struct Claim {
  Row row;
  // Empty for a step where play ends, so the walk stops there and no dead end is reported.
  std::vector<int> next;
};
using Claims = std::map<int, std::vector<Claim>>;

// The order of these loops carries meaning: entry 0 of a step's vector is taken as the row that
// plays, and later entries as skipped. Moving a loop would make StepProblems name the wrong row,
// so the order has to follow the director's own search.
Claims ClaimsOf(const ScenarioTables& t) {
  Claims claims;
  auto take = [&](int step, const Row& row, std::vector<int> next) { claims[step].push_back({row, std::move(next)}); };
  for (const ScenarioPlayRun& run : t.runs) {
    const int n = static_cast<int>(run.codes.size());
    // A script leads to the one after it, and the last leads to run.next. A run from 10 with three
    // codes and next 50 claims 10 to 11, 11 to 12 and 12 to 50; a run without codes claims
    // nothing.
    for (int i = 0; i < n; ++i) take(run.first + i, RowOf(run), {i + 1 == n ? run.next : run.first + i + 1});
  }
  // Scenes of a series lie 100 steps apart and do not lead to one another. Three codes from 2000
  // claim 2000, 2100 and 2200, and all of them go to the end of the replay.
  for (const ScenarioReplaySeries& series : t.series)
    for (std::size_t i = 0; i < series.codes.size(); ++i)
      take(series.first + static_cast<int>(i) * 100, RowOf(series), {kScenarioReplayEnd});
  for (const ScenarioChoice& c : t.choices) {
    // A choice takes two steps: its own, and the next one, where the answer picks on0 or on1. A
    // row that takes c.step + 1 therefore clashes with the choice.
    take(c.step, RowOf(c), {c.step + 1});
    take(c.step + 1, {"kScenarioChoices, the result of the choice at " + Step(c.step), c.step.line}, {c.on0, c.on1});
  }
  for (const ScenarioStaffRoll& roll : t.staffRolls) take(roll.step, RowOf(roll), {roll.next});
  for (const ScenarioEnding& ending : t.endings) take(ending.step, RowOf(ending), {kScenarioToTitle});
  for (const ScenarioRoute& route : t.routes) take(route.step, RowOf(route), {route.next});
  for (const ScenarioBranch& branch : t.branches) take(branch.step, RowOf(branch), {branch.onTrue, branch.onFalse});
  for (const ScenarioChoiceReplay& r : t.choiceReplays) {
    const Row row = RowOf(r);
    const int b = r.base;
    // One row spreads over ten steps at fixed offsets from its base. The scene before leads to the
    // flag step, which goes to one of three choices: both answers, answer 0 alone or answer 1
    // alone. The step after a choice is its result step, as with an ordinary choice, and a choice
    // of one answer can reach just that answer's result scene. Both result scenes go on to
    // r.after.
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
  // These two are claimed so that rows leading to them do not count as dead ends. They come last,
  // so a table row that takes one of these numbers is listed as the row played.
  take(kScenarioToTitle, {"the director's own step to the title", 0}, {});
  take(kScenarioReplayEnd, {"the director's own end of a replay", 0}, {});
  return claims;
}

}  // namespace

// Clashes and dead ends come out in step order, because the map is sorted; unreached choices
// follow in table order.
std::vector<Problem> StepProblems(const ScenarioTables& tables, const std::vector<int>& starts) {
  const Claims claims = ClaimsOf(tables);
  std::vector<Problem> problems;
  // Reported at the first row the director skips (or, when that is its own, at the row played).
  for (const auto& [step, rows] : claims) {
    if (rows.size() < 2) continue;
    std::string text = Step(step) + " is taken by " + std::to_string(rows.size()) +
                       " rows, and the director plays only the first:";
    int line = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      text += (i == 0 ? " " : "; ") + rows[i].row.name;
      if (rows[i].row.line != 0) text += " (line " + std::to_string(rows[i].row.line) + ")";
      if (i > 0 && line == 0) line = rows[i].row.line;
    }
    problems.push_back({line != 0 ? line : rows[0].row.line, text});
  }

  // A step nothing takes stops the story there: the window stays empty and no click goes on.
  std::set<std::pair<int, std::string>> said;
  for (const auto& [step, rows] : claims)
    for (const Claim& claim : rows)
      for (const int next : claim.next) {
        if (claims.count(next)) continue;
        Problem problem{claim.row.line,
                        claim.row.name + " leads to " + Step(next) + ", which no row takes: the story stops there"};
        // One row can lead to the same missing step twice, as both result scenes of a choice
        // replay do with r.after. The set lets that problem through once.
        if (said.emplace(problem.line, problem.text).second) problems.push_back(std::move(problem));
      }

  std::set<int> reached;
  std::vector<int> open = starts;
  while (!open.empty()) {
    const int step = open.back();
    open.pop_back();
    // Dropping steps already reached is what ends the walk when the tables form a loop.
    if (!reached.insert(step).second) continue;
    const auto it = claims.find(step);
    // A step without a row ends this path; where a row leads to it, the loop above has reported
    // it.
    if (it == claims.end()) continue;
    // Skipped rows are followed as well as the one played, so a clash does not also make the
    // choices behind it look unreached.
    for (const Claim& claim : it->second) open.insert(open.end(), claim.next.begin(), claim.next.end());
  }
  auto must_reach = [&](int step, const Row& row, const std::string& what) {
    if (!reached.count(step)) problems.push_back({row.line, row.name + what + ": no step leads to it"});
  };
  for (const ScenarioChoice& c : tables.choices) must_reach(c.step, RowOf(c), "");
  // All three choices are reached once something leads to the row's first step. If nothing does,
  // one row can give up to three problems here.
  for (const ScenarioChoiceReplay& r : tables.choiceReplays)
    for (const int offset : {kChoiceReplayOfBoth, kChoiceReplayOf0, kChoiceReplayOf1})
      must_reach(r.base + offset, RowOf(r), ", its choice at " + Step(r.base + offset));
  return problems;
}

// Asks `made` for each mention, not once per name, so a missing script used by two rows is
// reported at both of their lines.
std::vector<Problem> NameProblems(const ScenarioTables& tables, const std::function<bool(const std::string&)>& made) {
  std::vector<Problem> problems;
  auto need = [&](const Row& row, const std::string& what, const std::string& name) {
    if (made(name)) return;
    const char* holder = name.rfind("sys_1\\", 0) == 0 ? "the extra content" : "the game folder";
    problems.push_back({row.line, row.name + ": " + what + ": " + holder + " will hold no " + name});
  };
  // ScriptProblems gets its paths from ScenarioScriptPath too, so both checks spell a code's file
  // alike.
  auto script = [&](const Row& row, const char* code, int step) {
    need(row, std::string("script ") + code + " (" + Step(step) + ")", ScenarioScriptPath(code));
  };
  for (const ScenarioPlayRun& run : tables.runs)
    for (std::size_t i = 0; i < run.codes.size(); ++i)
      script(RowOf(run), run.codes[i], run.first + static_cast<int>(i));
  // Counts in hundreds as ClaimsOf does, so that the step in the message is the one the series
  // takes.
  for (const ScenarioReplaySeries& series : tables.series)
    for (std::size_t i = 0; i < series.codes.size(); ++i)
      script(RowOf(series), series.codes[i], series.first + static_cast<int>(i) * 100);
  for (const ScenarioChoice& c : tables.choices) need(RowOf(c), std::string("picture ") + c.picture, c.picture);
  // Staff rolls carry no code of their own; if the shared script is missing, there is one problem
  // per roll.
  for (const ScenarioStaffRoll& roll : tables.staffRolls) script(RowOf(roll), kScenarioStaffRollCode, roll.step);
  for (const ScenarioEnding& ending : tables.endings) script(RowOf(ending), ending.code, ending.step);
  for (const ScenarioChoiceReplay& r : tables.choiceReplays) {
    const Row row = RowOf(r);
    script(row, r.before, r.base + kChoiceReplayBefore);
    script(row, r.result0, r.base + kChoiceReplayResult0);
    script(row, r.result1, r.base + kChoiceReplayResult1);
  }
  if (!tables.choiceReplays.empty())
    need({"kScenarioReplayChoicePicture", 0}, std::string("picture ") + tables.replayChoicePicture,
         tables.replayChoicePicture);
  return problems;
}

std::vector<Problem> ScriptProblems(const ScenarioTables& tables, const std::vector<std::string>& scripts) {
  std::set<std::string> played;
  auto play = [&](const char* code) {
    played.insert(ScenarioScriptPath(code));
    const std::string_view variant = code;
    // Cutting the six characters of "sys_1 " leaves the plain code, whose file then counts as
    // played as well. The temporary string lives until the whole statement ends, so its c_str() is
    // valid during the call.
    if (variant.starts_with("sys_1 ")) played.insert(ScenarioScriptPath(std::string(variant.substr(6)).c_str()));
  };
  for (const ScenarioPlayRun& run : tables.runs)
    for (const char* code : run.codes) play(code);
  for (const ScenarioReplaySeries& series : tables.series)
    for (const char* code : series.codes) play(code);
  if (!tables.staffRolls.empty()) play(kScenarioStaffRollCode);
  for (const ScenarioEnding& ending : tables.endings) play(ending.code);
  for (const ScenarioChoiceReplay& r : tables.choiceReplays)
    for (const char* code : {r.before, r.result0, r.result1}) play(code);
  std::vector<Problem> problems;
  // The match is exact, letter case and backslashes included, so the names given must be spelled
  // as ScenarioScriptPath spells them.
  for (const std::string& script : scripts)
    if (!played.count(script)) problems.push_back({0, "no row plays the story script " + script});
  return problems;
}

std::vector<int> ReplayListStarts(std::string_view list) {
  std::vector<int> starts;
  while (!list.empty()) {
    // Without a newline find gives npos, and the cap turns that into a last line running to the
    // end. The cap two lines below keeps remove_prefix within the view.
    const std::size_t end = std::min(list.find('\n'), list.size());
    std::string_view line = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    line = line.substr(0, line.find("//"));
    // As the player's reader: a run of blanks counts as its first, one leading blank is skipped,
    // and each blank, tab or comma ends a value.
    std::string cleaned;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\r') continue;
      if ((line[i] == ' ' || line[i] == '\t') && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) continue;
      cleaned += line[i];
    }
    if (cleaned.empty()) continue;
    std::vector<std::string> values(1);
    // Separators are not merged when they differ: "a, b c" gives "a", "", "b" and "c", so its
    // fourth value is "c".
    for (std::size_t i = cleaned[0] == ' ' ? 1 : 0; i < cleaned.size(); ++i) {
      const char c = cleaned[i];
      if (c == ' ' || c == '\t' || c == ',')
        values.emplace_back();
      else
        values.back() += c;
    }
    int step = 0;
    if (values.size() < 4) continue;
    const std::string& v = values[3];
    // The value counts only if from_chars reads it to its end, so "12x" is passed over. An empty
    // value needs its own test, because there the start already equals the end.
    if (std::from_chars(v.data(), v.data() + v.size(), step).ptr == v.data() + v.size() && !v.empty())
      starts.push_back(step);
  }
  return starts;
}

}  // namespace scenariocheck
