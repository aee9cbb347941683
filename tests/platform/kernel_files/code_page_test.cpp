/*
 * Checks how MultiByteToWideChar turns Shift-JIS into UTF-16 and how it refuses calls it cannot
 * serve.
 */
#include "platform/kernel/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/files.h"

namespace {

TEST(CodePageTest, ShiftJisToUtf16) {
  struct Case {
    const char* text;  // compiled as Shift-JIS
    std::u16string wide;
  };
  for (const Case& c : {Case{"movie\\op.avi", u"movie\\op.avi"}, Case{"動画\\オープニング.avi", u"動画\\オープニング.avi"},
                        Case{"", u""}}) {
    SCOPED_TRACE(c.text);
    WCHAR out[260];
    int n = MultiByteToWideChar(CP_ACP, 0, c.text, -1, out, 260);
    ASSERT_EQ(n, static_cast<int>(c.wide.size()) + 1);  // with the terminator
    EXPECT_EQ(std::u16string(out), c.wide);
    // With no buffer the call only measures, and must give the count just written, terminator
    // included.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, c.text, -1, nullptr, 0), n);
  }
  // An explicit length converts that many bytes and adds no terminator.
  WCHAR out[8] = {};
  // The two kanji take two bytes each, so 5 bytes are 2 + 2 + 1 and give 3 units.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "動画abc", 5, out, 8), 3);
  EXPECT_EQ(std::u16string(out, 3), u"動画a");
}

TEST(CodePageTest, RefusesWhatDoesNotFit) {
  std::string name(300, 'a');
  WCHAR out[260];
  SetLastError(0);
  // The name needs 301 units with its terminator, over the 260 given, so the result is 0, not a
  // shortened length.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, out, 260), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", -1, out, 260), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, out, 260), 0);
}

}  // namespace
