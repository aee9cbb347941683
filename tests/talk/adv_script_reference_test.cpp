// The author's reference of the script language: every command of the compiler's table has its
// section with every parameter and the values the compiler takes, and the page the build writes
// and the copy kept beside the compiler are the page the tables make now.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>

#include "adv_script_text.h"
#include "objects/motion_texture.h"
#include "script_reference.h"
#include "talk/talk_sound_manager.h"
#include "transitions/trans3d_factory.h"

namespace {

std::string ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page as the build writes it: with the sample's message window.
std::string SamplePage() {
  advtext::MessageWindow window;
  std::string error;
  EXPECT_TRUE(advtext::ReadMessageWindow(ReadWhole(TAMSEL_SAMPLE_SETTINGS), &window, &error)) << error;
  return advtext::ScriptReference(window);
}

const advtext::CommandParam& Param(const std::string& command, const std::string& name) {
  static const auto table = advtext::CommandTable();
  for (const advtext::CommandInfo& c : table)
    for (const advtext::CommandParam& p : c.params)
      if (c.name == command && p.name == name) return p;
  ADD_FAILURE() << command << "." << name;
  return table[0].params[0];
}

TEST(AdvScriptReference, EveryCommandOfTheTableHasItsSectionAndParameters) {
  const std::string page = SamplePage();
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

// The values the compiler takes are the ones the page gives, from one table; the message window's
// limits are the sample's settings.
TEST(AdvScriptReference, StatesTheCompilersRangesAndTheMessageWindow) {
  const std::string page = SamplePage();
  for (const char* part :
       {"| `place` | p0 | standing place 0-5 | 0 |", "| `trans` | p0 | transition number 0-55 (table below) | 0 |",
        "| `motion` | p2 | motion kind 0-43 (table below) | 0 |", "| `ch` | p0 | channel 0-29 | 0 |",
        "| `blend` | p4 | blend mode 0-2: 0 alpha, 1 add, 2 subtract | 0 |", "| `level` | p0 | blur strength | 0 |",
        "shows at most 3 lines of 80 bytes, a full-width character taking 2 and a half-width one 1: 40 full-width or "
        "80 half-width characters a line"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  EXPECT_EQ(page.find("{range}"), std::string::npos);
}

// Bound to the player's own tables: the script's transition numbers, the motion kinds, the sound
// channels.
TEST(AdvScriptReference, TheCompilersRangesAreThePlayersTables) {
  namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;
  int first = INT32_MAX, last = INT32_MIN, rows = 0;
  for (const g3::TransitionName& row : g3::TransitionNameTable) {
    if (row.number < 0) continue;
    first = std::min(first, row.number);
    last = std::max(last, row.number);
    ++rows;
  }
  const advtext::CommandParam& trans = Param("UpdateCg", "trans");
  EXPECT_EQ(trans.min, first);
  EXPECT_EQ(trans.max, last);
  EXPECT_EQ(rows, last - first + 1);
  using LumoGameSDK4th::GameBase::CMotionTextureFactory;
  for (const char* command : {"LoadSprite", "LoadSpriteAnime", "LoadSpriteAura", "LoadText", "DeleteSprite"}) {
    EXPECT_EQ(Param(command, "motion").min, 0) << command;
    EXPECT_EQ(Param(command, "motion").max, CMotionTextureFactory::kNoiseDistortion2) << command;
  }
  for (const advtext::CommandInfo& c : advtext::CommandTable()) {
    for (const advtext::CommandParam& p : c.params) {
      if (p.name != "ch") continue;
      EXPECT_EQ(p.max + 1, LumoGameSDK4th::GameLibrary::CTalkSoundManager::kChannelCount) << c.name;
    }
  }
}

TEST(AdvScriptReference, TheWrittenPageAndTheAuthorsCopyAreCurrent) {
  const std::string page = SamplePage();
  EXPECT_EQ(ReadWhole(TAMSEL_SCRIPT_REFERENCE_BUILT), page) << "the build did not write " TAMSEL_SCRIPT_REFERENCE_BUILT;
  EXPECT_EQ(ReadWhole(TAMSEL_SCRIPT_REFERENCE_COPY), page)
      << "copy " TAMSEL_SCRIPT_REFERENCE_BUILT " over " TAMSEL_SCRIPT_REFERENCE_COPY;
}

}  // namespace
