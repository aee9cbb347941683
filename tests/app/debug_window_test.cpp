#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_print.h"
#include "app/debug_window.h"
#include "platform/kernel/kernel.h"
#include "platform/window/backend.h"

using namespace LumoGameSDK4th::Base::Auxiliary;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountRuns(const std::string& text) {
  int runs = 0;
  for (std::size_t at = 0; (at = text.find("### ---", at)) != std::string::npos; ++at) ++runs;
  return runs;
}

class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "debug_window_test_" + std::to_string(::getpid());
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    log_ = dir_ + "/Tamsel/log.txt";
  }
  void Run(const char* line) {
    CDebugWindow* w = CDebugWindow::GetInstance();
    w->SetLogEnabled(true);
    w->OpenLogFile();
    DebugPrint("%s", line);
    w->CloseLogFile();
    w->SetLogEnabled(false);
  }
  std::string dir_;
  std::string log_;
};

TEST_F(LogFixture, EachRunIsFramedAndOnlyTheLastTenRemain) {
  Run("first run");
  std::string one = ReadAll(log_);
  ASSERT_EQ(one.compare(0, 18, "### --------------"), 0) << one;
  EXPECT_NE(one.find("first run\r\n ---------end of process "), std::string::npos);
  EXPECT_EQ(one.substr(one.size() - 14), "--------- \r\n\r\n");
  for (int i = 2; i <= 11; ++i) Run(("run " + std::to_string(i)).c_str());
  // Trimming happens as a run starts: eleven finished runs are all still there.
  EXPECT_EQ(CountRuns(ReadAll(log_)), 11);
  Run("run 12");
  std::string text = ReadAll(log_);
  EXPECT_EQ(CountRuns(text), 11);  // the last ten of before, and this one
  EXPECT_EQ(text.find("first run"), std::string::npos);
  EXPECT_NE(text.find("run 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("run 12\r\n"), std::string::npos);
  EXPECT_EQ(text.compare(0, 4, "### "), 0);  // starts at a kept header
  std::ifstream backup(dir_ + "/Tamsel/backup_log.txt");
  EXPECT_FALSE(backup.good());
}

TEST_F(LogFixture, OnlyLongHeaderLinesWithASpaceStartARunWhenTrimming) {
  // Eleven counted runs; lines that look almost like headers are body lines.
  std::system(("mkdir -p '" + dir_ + "/Tamsel'").c_str());
  std::ofstream out(log_, std::ios::binary);
  out << "before\r\n";
  for (int i = 1; i <= 11; ++i) out << "### run" << i << "\r\n###x body\r\n";
  out.close();
  Run("new");
  std::string text = ReadAll(log_);
  EXPECT_EQ(text.find("before"), std::string::npos);
  EXPECT_EQ(text.find("### run1\r\n"), std::string::npos);
  EXPECT_NE(text.find("### run2\r\n###x body\r\n### run3"), std::string::npos);
}

TEST(DebugTraceTest, TracesGoNowhereWithoutTheWindowAndPercentSignsSurvive) {
  platform::ClearDebugOutputLines();
  DebugTrace("trace %d", 1);
  EXPECT_TRUE(platform::DebugOutputLines().empty());
  DebugPrint("100%% done\n\n");
  ASSERT_EQ(platform::DebugOutputLines().size(), 1u);
  EXPECT_EQ(platform::DebugOutputLines()[0], "100% done\n\r\n");
}

TEST(DebugWindowTest, EnabledWindowListsEveryLine) {
  platform::ResetWindowSystemForTest();
  EnableDebugWindow();
  ASSERT_TRUE(IsDebugWindowEnabled());
  CDebugWindow* w = CDebugWindow::GetInstance();
  ASSERT_NE(w->GetWindowHandle(), nullptr);
  DebugPrint("%s", "");
  DebugTrace("traced %d%%", 5);
  std::vector<std::string> lines = platform::GetListBoxLines(w->GetWindowHandle());
  EXPECT_EQ(lines, (std::vector<std::string>{"", "traced 5%"}));
  ClearDebugWindow();
  EXPECT_TRUE(platform::GetListBoxLines(w->GetWindowHandle()).empty());
  w->Shutdown();
  w->Stop();
}

}  // namespace
