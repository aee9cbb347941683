// scenariocheck: stops the sample's build when the scenario director's tables name a choice
// picture or a story script that the build does not make.
//   scenariocheck NAMES...   each file lists names that will be made (Windows form, one a line)
// Each missing name is printed as "TABLES: ROW: WHAT: ... will hold no NAME", TABLES being the
// file that defines the tables.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "scenario_check.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scenariocheck NAMES...\n");
    return 2;
  }
  std::set<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "scenariocheck: %s cannot be read\n", argv[i]);
      return 2;
    }
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) names.insert(line);
    }
  }
  const std::vector<std::string> problems =
      scenariocheck::NameProblems(GameScenarioTables(), [&](const std::string& name) { return names.count(name) != 0; });
  for (const std::string& problem : problems) std::fprintf(stderr, "%s: %s\n", TAMSEL_SCENARIO_TABLES, problem.c_str());
  return problems.empty() ? 0 : 1;
}
