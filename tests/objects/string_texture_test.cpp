// The string texture on real text textures: layout (wraps by bytes, newlines, line limits,
// bottom-aligned lines), joined runs of bars, per-character overrides, added text, and the
// typewriter sequence frame by frame, observed through a factory that hands out the motions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv_script_text.h"
#include "app_fixture.h"
#include "objects/string_texture.h"

namespace objectstest {
namespace {

using LumoGameSDK4th::GameBase::CMotionTextureBase;
using LumoGameSDK4th::GameBase::CMotionTextureFactory;
using LumoGameSDK4th::GameBase::CStringTexture;
using LumoGameSDK4th::GameBase::IMotionTextureFactory;
namespace g3 = LumoGameSDK4th::Base::Graphics::Graphics3D;

// Makes the real motions and keeps them in creation order (per character: appear, disappear).
class KeepingFactory : public IMotionTextureFactory {
 public:
  CMotionTextureBase* CreateMotionTexture(int number) override {
    made.push_back(real_.CreateMotionTexture(number));
    return made.back();
  }
  void DestroyMotionTexture(CMotionTextureBase* texture) override {
    made.erase(std::find(made.begin(), made.end(), texture));
    real_.DestroyMotionTexture(texture);
  }
  CMotionTextureBase* Appear(int c) const { return made[static_cast<std::size_t>(2 * c)]; }
  CMotionTextureBase* Disappear(int c) const { return made[static_cast<std::size_t>(2 * c + 1)]; }
  int Style(int c) const { return dynamic_cast<g3::CTextureText*>(Appear(c)->GetTexture())->GetStyle(); }

  std::vector<CMotionTextureBase*> made;

 private:
  CMotionTextureFactory real_;
};

class StringTextureTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    text_.SetMotionTextureFactory(&factory_);
  }
  void TearDown() override {
    text_.Clear();
    AppWindowTest::TearDown();
  }
  // Which characters' appear motions are visible, as "110".
  std::string Visible(int count) const {
    std::string s;
    for (int c = 0; c < count; ++c) s += factory_.Appear(c)->IsVisible() ? '1' : '0';
    return s;
  }
  POINT At(int line, int index) {
    POINT p{-1, -1};
    EXPECT_TRUE(text_.GetCharPosition(line, index, p)) << line << "," << index;
    return p;
  }
  SIZE Size(int line, int index) {
    SIZE s{0, 0};
    text_.GetCharSize(line, index, s);
    return s;
  }
  POINT Margin(int line, int index) {
    POINT m{0, 0};
    text_.GetCharMargin(line, index, m);
    return m;
  }
  // What a character takes of its line's height and of the line's width.
  int LineHeightOf(int line, int index) { return Size(line, index).cy - Margin(line, index).y; }
  int AdvanceOf(int line, int index) { return Size(line, index).cx - Margin(line, index).x; }

  KeepingFactory factory_;
  CStringTexture text_;
};

TEST_F(StringTextureTest, TypewriterStartsOneCharacterPerFrameByItsWait) {
  struct Case {
    int wait;
    std::vector<std::string> frames;  // visible characters after StartIn and each update
  };
  const Case cases[] = {
      {1, {"100", "110", "111", "111"}},
      {2, {"100", "100", "110", "110", "111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    text_.SetAppearWait(c.wait);
    text_.SetText("ABC");
    text_.StartIn();
    EXPECT_TRUE(text_.IsAppearing());
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      if (f > 0) text_.Update();
      EXPECT_EQ(Visible(3), c.frames[f]) << "frame " << f;
    }
    // Every character has started and none moves: the show is complete at the next update.
    text_.Update();
    EXPECT_FALSE(text_.IsMoving());
    EXPECT_EQ(text_.GetShowState(), CStringTexture::kShown);
  }

  // A character with no wait starts with StartIn itself; the sequence goes on after it.
  text_.SetAppearWait(1);
  text_.SetCharAppearWait(0, 1, 0);
  text_.SetText("ABC");
  text_.StartIn();
  EXPECT_EQ(Visible(3), "110");
  text_.Update();
  EXPECT_EQ(Visible(3), "111");
}

TEST_F(StringTextureTest, FinishingAtOnceAndTakingOut) {
  text_.SetAppearMotion(1);  // a fade of 5 frames
  text_.SetAppearFrames(5);
  text_.SetText("ABC");
  text_.StartIn();
  EXPECT_TRUE(factory_.Appear(0)->IsAppearing());
  text_.FinishIn();
  EXPECT_EQ(text_.GetShowState(), CStringTexture::kShown);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(factory_.Appear(c)->GetState(), CMotionTextureBase::kShown);

  // No disappear wait: every character goes at once; the next update finds none moving.
  text_.StartOut();
  EXPECT_TRUE(text_.IsDisappearing());
  text_.Update();
  EXPECT_FALSE(text_.IsVisible());

  // Taking out in the middle of the typing first shows everything, then takes it out.
  text_.StartIn();
  text_.StartOut();
  EXPECT_TRUE(text_.IsDisappearing());
  text_.FinishOut();
  EXPECT_FALSE(text_.IsVisible());
  text_.SetAlpha(-20);
  EXPECT_EQ(text_.GetAlpha(), 0);
  EXPECT_EQ(factory_.Disappear(2)->GetAlpha(), 0);
  text_.SetAlpha(300);
  EXPECT_EQ(factory_.Appear(0)->GetAlpha(), 255);
}

TEST_F(StringTextureTest, LinesBreakAtTheByteLimitNewlinesAndTheLineLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> line_bytes;  // bytes of the characters on each line
  };
  const std::string a39(39, 'a'), a40(40, 'a');
  const Case cases[] = {
      {"41 bytes break before the 41st", std::string(41, 'a'), {40, 1}},
      {"a double-byte character on column 39 stays", a39 + "あb", {41, 1}},
      {"a newline right after a wrap adds no line", a40 + "\nb", {40, 1}},
      {"letter newline letter", "A\nB", {1, 1}},
      {"two newlines leave line 1 empty", "A\n\nB", {1, 0, 1}},
      {"carriage returns are dropped", "A\r\nB\r", {1, 1}},
      {"the fourth line and after are dropped", "A\nB\nC\nD\nE", {1, 1, 1}},
      {"a lead byte as the last byte ends the text", "A\x82", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text_.SetText(c.text.c_str());
    EXPECT_EQ(text_.GetText(), c.text);  // stored whole
    ASSERT_EQ(text_.GetLineCount(), static_cast<int>(c.line_bytes.size()));
    for (std::size_t line = 0; line < c.line_bytes.size(); ++line)
      EXPECT_EQ(text_.GetLineByteCount(static_cast<int>(line)), c.line_bytes[line]) << "line " << line;
  }
  std::string b;
  ASSERT_TRUE(text_.GetCharText(0, 0, b));
  EXPECT_EQ(b, "A");
  EXPECT_FALSE(text_.GetCharText(0, 1, b));

  // A line limit of 0 takes nothing and keeps the text there was.
  text_.SetLineLimit(0);
  text_.SetText("X");
  EXPECT_EQ(text_.GetLineCount(), 0);
  EXPECT_EQ(text_.GetText(), "A\x82");
}

// The script compiler warns about a message the window cannot show whole by its own copy of this
// layout (it is a tool apart from the player): both must drop the same characters.
TEST_F(StringTextureTest, TheScriptCompilerLaysAMessageOutAsTheWindowDoes) {
  const std::string a80(80, 'a');
  std::string full120;
  for (int i = 0; i < 120; ++i) full120 += "あ";
  const std::string cases[] = {
      full120, full120 + "あ", std::string(240, 'a'), std::string(241, 'a'), "a" + full120, "ab" + full120,
      "A\nB\nC", "A\nB\nC\n\n", "A\nB\nC\nD", "A\n\nB\nC", a80 + "\nB\nC", a80 + "\n\nB\nC", "A\r\nB\r",
  };
  text_.SetColumnLimit(80);
  text_.SetLineLimit(3);
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    text_.SetText(text.c_str());
    int shown = 0;
    for (int line = 0; line < text_.GetLineCount(); ++line) shown += text_.GetLineByteCount(line);
    const advtext::MessageLayout layout = advtext::LayOutMessage(text, 80, 3);
    const auto characters = [](const std::string& s) {
      return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return c != '\n' && c != '\r'; }));
    };
    EXPECT_EQ(shown, characters(text) - characters(layout.hidden));
  }
}

TEST_F(StringTextureTest, CharactersSitOnTheBottomOfStackedLines) {
  text_.SetPosition(10, 20);
  text_.SetText("Aあ\n\nB");
  const int h0 = std::max(LineHeightOf(0, 0), LineHeightOf(0, 1));
  EXPECT_EQ(At(0, 0).x, 10);
  EXPECT_EQ(At(0, 1).x, 10 + AdvanceOf(0, 0));
  EXPECT_EQ(At(0, 0).y, 20 + h0 - Size(0, 0).cy);
  // The empty line adds nothing: line 2 lies under line 0's height and one line spacing.
  EXPECT_EQ(At(2, 0).x, 10);
  EXPECT_EQ(At(2, 0).y, 20 + h0 + 4 + LineHeightOf(2, 0) - Size(2, 0).cy);
  const SIZE extent = text_.GetTextSize();
  EXPECT_EQ(extent.cx, AdvanceOf(0, 0) + Size(0, 1).cx);
  EXPECT_EQ(extent.cy, h0 + 4 + LineHeightOf(2, 0));

  // Moving the text moves every character's motions.
  text_.SetPosition(0, 0);
  EXPECT_EQ(factory_.Appear(2)->GetPosition().y, At(2, 0).y);
  EXPECT_EQ(factory_.Disappear(1)->GetPosition().x, AdvanceOf(0, 0));
}

TEST_F(StringTextureTest, RunsOfBarsJoinWithinALine) {
  const std::string bar = "\x84\x9F", bar2 = "\x81\x5C";  // "─", "―"
  struct Case {
    std::string text;
    std::vector<int> styles;
  };
  const Case cases[] = {
      {"a" + bar + bar + "b", {2, 4, 3, 2}},
      {"a" + bar + bar2 + bar + "b", {2, 4, 7, 3, 2}},
      {"a" + bar + bar, {2, 4, 2}},  // a run that ends the text keeps its last bar plain
      {bar + "\n" + bar + "b", {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    text_.SetText(c.text.c_str());
    for (std::size_t i = 0; i < c.styles.size(); ++i) EXPECT_EQ(factory_.Style(static_cast<int>(i)), c.styles[i]) << i;
  }
  // The first bar of a run is one pixel wider in advance.
  text_.SetText(("a" + bar + bar + "b").c_str());
  EXPECT_EQ(At(0, 2).x, At(0, 1).x + AdvanceOf(0, 1) + 1);
  EXPECT_EQ(At(0, 3).x, At(0, 2).x + AdvanceOf(0, 2));

  // Only the plain style joins.
  text_.SetCharTextStyle(0, 1, 5);
  text_.SetText(("a" + bar + bar + "b").c_str());
  EXPECT_EQ(factory_.Style(1), 5);
  EXPECT_EQ(factory_.Style(2), 3);
}

TEST_F(StringTextureTest, OverridesApplyToTheirLineAndIndexAndOutliveTheText) {
  text_.SetCharTextStyle(1, 0, 0);
  text_.SetCharFontQuality(1, 0, 1);
  text_.SetCharAppearWait(1, 0, 7);
  for (const auto& [text, limit] : {std::pair<const char*, int>{"A\nBC", 40}, {"ABC", 1}}) {
    SCOPED_TRACE(text);
    text_.SetColumnLimit(limit);
    text_.SetText(text);
    auto* second_line = dynamic_cast<g3::CTextureText*>(factory_.Appear(1)->GetTexture());
    EXPECT_EQ(second_line->GetStyle(), 0);
    EXPECT_EQ(second_line->GetQuality(), 1);
    EXPECT_EQ(factory_.Style(2), 2);
  }
  text_.ClearStyles();
  text_.SetText("A\nB");
  EXPECT_EQ(factory_.Style(1), 2);
}

TEST_F(StringTextureTest, AddedTextContinuesTheLayout) {
  text_.SetText("A\n");
  text_.AppendText("B");
  EXPECT_EQ(At(1, 0).x, 0);
  EXPECT_EQ(text_.GetText(), "A\nB");
  text_.AppendText("C");
  EXPECT_EQ(At(1, 1).x, AdvanceOf(1, 0));

  // A bar run across the two texts joins, and characters already shown stay shown.
  const std::string bar = "\x84\x9F";
  text_.SetText(("a" + bar).c_str());
  text_.FinishIn();
  text_.AppendText((bar + "b").c_str());
  EXPECT_EQ(factory_.Style(1), 4);
  EXPECT_EQ(factory_.Style(2), 3);
  EXPECT_TRUE(factory_.Appear(1)->IsVisible());
  EXPECT_FALSE(factory_.Appear(2)->IsVisible());
  text_.StartIn();  // types only the new characters
  text_.Update();
  EXPECT_EQ(Visible(4), "1111");

  // Lines at or past a lowered line limit: nothing is added and nothing breaks.
  text_.SetText("A\nB\nC");
  text_.SetLineLimit(1);
  text_.AppendText("D");
  EXPECT_EQ(text_.GetLineCount(), 3);
  EXPECT_EQ(text_.GetLineCharCount(2), 1);
}

TEST_F(StringTextureTest, StyleMarginFollowsTheFontQualityDividedByThree) {
  text_.SetShadowOffset(3, 5);
  const std::pair<int, POINT> cases[] = {{0, {0, 0}}, {2, {0, 0}}, {3, {3, 5}}, {5, {3, 5}},
                                         {6, {2, 2}}, {8, {2, 2}}, {9, {0, 0}}, {-3, {0, 0}}};
  for (const auto& [quality, margin] : cases) {
    text_.SetFontQuality(quality);
    EXPECT_EQ(text_.GetStyleMargin().x, margin.x) << quality;
    EXPECT_EQ(text_.GetStyleMargin().y, margin.y) << quality;
  }
}

TEST_F(StringTextureTest, CharactersShareAndGiveBackPooledTextures) {
  g3::CTextureTextPool* pool = g3::CTextureTextPool::GetInstance();
  text_.SetText("AA");
  g3::ITexture* shared = factory_.Appear(0)->GetTexture();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(factory_.Appear(1)->GetTexture(), shared);
  auto* texture = dynamic_cast<g3::CTextureText*>(shared);
  EXPECT_EQ(pool->GetUseCount(texture), 2);
  text_.Clear();
  EXPECT_EQ(pool->GetUseCount(texture), 0);
  EXPECT_TRUE(factory_.made.empty());
}

}  // namespace
}  // namespace objectstest
