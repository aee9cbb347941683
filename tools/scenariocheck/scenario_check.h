// Checks of the scenario director's tables (game/scenario_tables.h), as the sample's build and
// tests run them: a mistake there passes the compiler and shows only in play, as a choice that
// never opens or a story that stops on an empty window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/scenario_tables.h"

namespace scenariocheck {

// Steps taken by more than one row (the director plays the first and silently skips the rest,
// a choice's result step included), and choices that no step leads to from `starts` (the steps
// a play begins at). One line a problem, naming the rows.
std::vector<std::string> StepProblems(const ScenarioTables& tables, const std::vector<int>& starts);

// Files the rows name (choice pictures, scripts by their codes) that `made` does not know, by
// their Windows-form names. One line a problem, naming the row and the file.
std::vector<std::string> NameProblems(const ScenarioTables& tables, const std::function<bool(const std::string&)>& made);

}  // namespace scenariocheck
