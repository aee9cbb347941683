// scenariocheck: stops the sample's build when the scenario director's tables would play wrong:
// a step taken by two rows, a step a row leads to that no row takes, a choice nothing leads to,
// a choice picture or story script the build does not make, or a story script no row plays.
//   scenariocheck --replays LIST NAMES...
// LIST is the replay list (cfg\play_view2.ini): the steps it starts at are, with step 0 (a new
// game), where plays begin. Each NAMES file lists names that will be made (Windows form, one a
// line); those in scr\ and sys_1\scr\ are the story scripts. Each problem is printed as
// "TABLES:LINE: ..." (LINE the line of the row it is at; "TABLES: ..." when it is at none),
// TABLES being the file that defines the tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "scenario_check.h"

namespace {

bool Read(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scenariocheck: %s cannot be read\n", path);
    return false;
  }
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "--replays") != 0) {
    std::fprintf(stderr, "usage: scenariocheck --replays LIST NAMES...\n");
    return 2;
  }
  std::string list;
  if (!Read(argv[2], &list)) return 2;
  std::vector<int> starts = {0};
  for (const int step : scenariocheck::ReplayListStarts(list)) starts.push_back(step);

  std::set<std::string> names;
  std::vector<std::string> scripts;
  for (int i = 3; i < argc; ++i) {
    std::string text;
    if (!Read(argv[i], &text)) return 2;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || !names.insert(line).second) continue;
      if (line.rfind("scr\\", 0) == 0 || line.rfind("sys_1\\scr\\", 0) == 0) scripts.push_back(line);
    }
  }

  const ScenarioTables tables = GameScenarioTables();
  std::vector<scenariocheck::Problem> problems = scenariocheck::StepProblems(tables, starts);
  for (auto& p : scenariocheck::NameProblems(tables, [&](const std::string& name) { return names.count(name) != 0; }))
    problems.push_back(std::move(p));
  for (auto& p : scenariocheck::ScriptProblems(tables, scripts)) problems.push_back(std::move(p));
  for (const scenariocheck::Problem& p : problems) {
    if (p.line != 0)
      std::fprintf(stderr, "%s:%d: %s\n", TAMSEL_SCENARIO_TABLES, p.line, p.text.c_str());
    else
      std::fprintf(stderr, "%s: %s\n", TAMSEL_SCENARIO_TABLES, p.text.c_str());
  }
  return problems.empty() ? 0 : 1;
}
