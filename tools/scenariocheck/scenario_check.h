// Checks of the scenario director's tables (game/scenario_tables.h), as the sample's build runs
// them and its tests try them: a mistake there passes the compiler and shows only in play, as a
// choice that never opens, a scene played for ever or a story that stops on an empty window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scenario_tables.h"

namespace scenariocheck {

// One problem: the line of the tables' file it is at (0: at no row's), and what is wrong.
struct Problem {
  int line;
  std::string text;
  bool operator==(const Problem&) const = default;
};

// Steps taken by more than one row (the director plays the first it finds and skips the others
// without a word, a choice's result step included), steps a row leads to that no row takes, and
// choices that no step leads to from `starts` (the steps a play begins at).
std::vector<Problem> StepProblems(const ScenarioTables& tables, const std::vector<int>& starts);

// Files the rows name (choice pictures, scripts by their codes) that `made` does not know, by
// their Windows-form names.
std::vector<Problem> NameProblems(const ScenarioTables& tables, const std::function<bool(const std::string&)>& made);

// Story scripts (Windows-form names, "scr\..." or "sys_1\scr\...") that no row plays. The plain
// form of a scene the extra content replaces counts as played with it: the game folder holds both.
std::vector<Problem> ScriptProblems(const ScenarioTables& tables, const std::vector<std::string>& scripts);

// The start steps of a replay list (cfg\play_view2.ini), read as the player reads it: its fourth
// value a line, values parted by blanks, tabs or commas, "//" starting a comment.
std::vector<int> ReplayListStarts(std::string_view list);

}  // namespace scenariocheck
