// The author's reference of the script language: every command of the compiler's table has its
// section with every parameter, and the page the build writes and the copy kept beside the
// compiler are the page the tables make now.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "adv_script_text.h"
#include "script_reference.h"

namespace {

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AdvScriptReference, EveryCommandOfTheTableHasItsSectionAndParameters) {
  const std::string page = advtext::ScriptReference();
  const auto table = advtext::CommandTable();
  ASSERT_GT(table.size(), 70u);
  for (const advtext::CommandInfo& c : table) {
    const size_t at = page.find("\n### " + c.name + "\n");
    ASSERT_NE(at, std::string::npos) << c.name;
    const size_t end = page.find("\n### ", at + 1);
    const std::string section = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (const advtext::CommandParam& p : c.params) EXPECT_NE(section.find("| `" + p.name + "` |"), std::string::npos) << c.name << " " << p.name;
  }
  for (const char* part : {"UpdateCg` does not hold", "| 2 | Trans_BitmapFade |", "sys\\rain.bmp", "parts\\0_000_000.bmp",
                           "| 42, 43 |", "(*needed*)"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
}

TEST(AdvScriptReference, TheWrittenPageAndTheAuthorsCopyAreCurrent) {
  const std::string page = advtext::ScriptReference();
  EXPECT_EQ(ReadWhole(TAMSEL_SCRIPT_REFERENCE_BUILT), page) << "the build did not write " TAMSEL_SCRIPT_REFERENCE_BUILT;
  EXPECT_EQ(ReadWhole(TAMSEL_SCRIPT_REFERENCE_COPY), page)
      << "copy " TAMSEL_SCRIPT_REFERENCE_BUILT " over " TAMSEL_SCRIPT_REFERENCE_COPY;
}

}  // namespace
