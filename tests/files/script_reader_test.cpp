/*
 * Checks how script text is cut into tokens and raw lines, above all around Shift-JIS pairs, whose
 * second byte can look like a separator or a slash. Two helpers feed a string to a new
 * CScriptReader and drain it, one through ReadTokens and one through ReadLine, so a case is just a
 * text and its expected lines. The last test goes through Load instead, first with a loose file
 * and then with an archive member on the same reader.
 */
#include "files/script_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/pak_writer.h"
#include "temp_folder.h"

using namespace LumoGameSDK4th::Base::File;

namespace {
using Lines = std::vector<std::vector<std::string>>;

Lines TokenLines(const std::string& text, int n) {
  CScriptReader r;
  r.SetBuffer(text.data(), static_cast<uint32_t>(text.size()));
  Lines out;
  // The same strings are passed to every call, so a token the reader failed to overwrite or clear
  // would show up in the next line.
  std::vector<std::string> tokens(n);
  while (r.ReadTokens(tokens.data(), n)) out.push_back(tokens);
  // The count rises once for each line handed out; skipped lines do not count, so "\n\nlast" ends
  // at 1.
  EXPECT_EQ(r.GetLineCount(), static_cast<int>(out.size()));
  for (const std::string& t : tokens) EXPECT_TRUE(t.empty());  // cleared on failure
  return out;
}

std::vector<std::string> RawLines(const std::string& text) {
  CScriptReader r;
  r.SetBuffer(text.data(), static_cast<uint32_t>(text.size()));
  std::vector<std::string> out;
  std::string line;
  while (r.ReadLine(line)) out.push_back(line);
  // ReadLine leaves the line count alone; only ReadTokens moves it.
  EXPECT_EQ(r.GetLineCount(), 0);
  return out;
}
}  // namespace

TEST(ScriptReader, SplitsCleansAndSkips) {
  // Each expected line has exactly n tokens: places without text are empty, and tokens beyond n
  // are dropped.
  struct Case {
    const char* what;
    std::string text;
    int n;
    Lines expected;
  };
  const std::string so = "\x83\x5C";  // a double-byte character whose second byte is "\"
  const Case cases[] = {
      {"blank runs shrink, a comma and a space are two separators", "A  100, 200", 4, {{"A", "100", "", "200"}}},
      {"two commas give an empty token", "a,,b", 3, {{"a", "", "b"}}},
      {"comment lines are skipped, trailing comments cut", "// remark\nkey value // remark\n", 3,
       {{"key", "value", ""}}},
      {"a single slash is ordinary", "a/b c/", 2, {{"a/b", "c/"}}},
      {"leading spaces go, a leading tab gives an empty token", "   x y\n\tz", 2, {{"x", "y"}, {"", "z"}}},
      {"a line of spaces is returned empty", "   \n", 2, {{"", ""}}},
      {"CR LF and a stray CR", "a b\r\nc\rd\r\n", 2, {{"a", "b"}, {"cd", ""}}},
      {"the rest of the line is ignored", "a b c", 2, {{"a", "b"}}},
      {"empty lines are skipped, last line without break", "\n\nlast", 1, {{"last"}}},
      {"empty text", "", 1, {}},
      {"a trail byte is never a separator or a comment",
       "\x83,x \x83/y \x83 z\n", 3, {{"\x83,x", "\x83/y", "\x83 z"}}},
      {"a lead byte before a line break stays alone", "\x83\nb c\nd\x83\r\ne f\n", 2,
       {{"\x83", ""}, {"b", "c"}, {"d\x83", ""}, {"e", "f"}}},
      {"Shift-JIS pairs travel whole", so + "," + so + "x", 2, {{so, so + "x"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenLines(c.text, c.n), c.expected) << c.what;
}

TEST(ScriptReader, ReadLineGivesRawLines) {
  // What follows the last line break is a line too, even if empty, so empty text gives one line
  // and "a\n" gives two. ReadTokens skips such lines.
  EXPECT_EQ(RawLines(""), (std::vector<std::string>{""}));
  EXPECT_EQ(RawLines("a\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(RawLines("a  b // c\r\n\nd"), (std::vector<std::string>{"a  b // c", "", "d"}));
}

TEST(ScriptReader, TextEndingInALeadByteStaysInsideItsBuffer) {
  // The lead byte stays alone before the added LF, and the text ends there.
  EXPECT_EQ(TokenLines("ab\x82", 2), (Lines{{"ab\x82", ""}}));
  // 0x82 starts a two-byte character. Taking its partner without a check would consume the end of
  // the text and read on behind it.
  EXPECT_EQ(TokenLines("x,\x82", 2), (Lines{{"x", "\x82"}}));
  EXPECT_EQ(RawLines("ab\x82"), (std::vector<std::string>{"ab\x82"}));
  EXPECT_EQ(RawLines("\x82"), (std::vector<std::string>{"\x82"}));
}

TEST(ScriptReader, LoadsThroughTheFileLayer) {
  TempFolder dir;
  dir.Write("cfg/init.ini", "FPS 60\r\nAppName Test\r\n");
  CScriptReader r;
  // A failed load does not spoil the reader; the same object loads the next file.
  EXPECT_FALSE(r.Load("cfg\\missing.ini"));
  ASSERT_TRUE(r.Load("cfg\\init.ini"));
  std::string t[2];
  ASSERT_TRUE(r.ReadTokens(t, 2));
  EXPECT_EQ(t[0], "FPS");
  EXPECT_EQ(t[1], "60");

  std::vector<uint8_t> archive;
  ASSERT_TRUE(pak::BuildDirectoryArchive({{"anime.txt", Bytes("#frame 1 2\n")}}, &archive));
  dir.Write("fx.pak", archive);
  ASSERT_TRUE(r.Load("fx\\anime.txt"));  // starts again with the new text
  // One line of init.ini was read and another was left unread. The new text must start at count 0
  // and show nothing of the old one.
  EXPECT_EQ(r.GetLineCount(), 0);
  std::string u[3];
  ASSERT_TRUE(r.ReadTokens(u, 3));
  EXPECT_EQ(u[0], "#frame");
  EXPECT_EQ(u[2], "2");
  EXPECT_FALSE(r.ReadTokens(u, 3));
}
