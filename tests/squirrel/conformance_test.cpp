// Every scripts/NAME.nut runs on a fresh machine; its output must equal scripts/NAME.expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "script_runner.h"

namespace {

// Turns the stem of each .nut file directly inside SQ_SCRIPT_DIR into one test, the stem picking
// both the script to run and the text to compare.
std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(SQ_SCRIPT_DIR))
    if (e.path().extension() == ".nut") names.push_back(e.path().stem().string());
  // directory_iterator promises no order; sorting keeps the test order stable.
  std::sort(names.begin(), names.end());
  return names;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, OutputMatchesExpected) {
  std::string dir = SQ_SCRIPT_DIR;
  std::string src = ReadFileText(dir + "/" + GetParam() + ".nut");
  std::string expected = ReadFileText(dir + "/" + GetParam() + ".expected");
  EXPECT_EQ(RunScriptText(src, GetParam() + ".nut"), expected);
}

// The stem doubles as the test's name, where GoogleTest accepts only ASCII letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, Conformance, ::testing::ValuesIn(ScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
