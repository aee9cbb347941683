// Our script compiler and dumper: the bytes they write, their errors, and the round trip.
#include "adv_script_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "talk/adv_script_format.h"
#include "talk_test_support.h"

namespace fmt = LumoGameSDK4th::GameLibrary::advscript;

namespace {

// One entry as the layout gives it; texts are written with their NUL.
void Entry(ByteWriter& w, uint32_t id, uint32_t opcode, std::vector<std::pair<int, int32_t>> params, uint32_t next,
           std::vector<std::pair<int, std::string>> strings = {}) {
  w.I32(id).I32(0).I32(0).I32(opcode);
  for (int i = 0; i < 32; ++i) {
    int32_t v = 0;
    for (auto& [k, value] : params)
      if (k == i) v = value;
    w.I32(v);
  }
  w.I32(next).Repeat(16, 0).Str(std::string(1, '\0'));
  for (int i = 0; i < 32; ++i) {
    std::string s;
    for (auto& [k, value] : strings)
      if (k == i) s = value;
    w.Str(s + '\0');
  }
}

std::string Errors(const std::string& source) {
  std::vector<uint8_t> out;
  std::string errors;
  EXPECT_FALSE(advtext::Compile(source, "s.adv", &out, &errors)) << source;
  return errors;
}

void ExpectRoundTrip(const std::vector<uint8_t>& bytes, const char* what) {
  std::string text, error;
  ASSERT_TRUE(advtext::Dump(bytes.data(), bytes.size(), &text, &error)) << what << ": " << error;
  std::vector<uint8_t> again;
  std::string errors;
  ASSERT_TRUE(advtext::Compile(text, "dumped", &again, &errors)) << what << "\n" << errors << text;
  EXPECT_EQ(again, bytes) << what << "\n" << text;
}

}  // namespace

TEST(AdvScriptCompiler, WritesTheHeaderAndChainsTheCommands) {
  std::vector<uint8_t> bytes = CompileScript(Utf8(u8R"(// a comment line
Wait ms=1000 click=1   // and a comment after a command

ShowMsg name="桜" text="「ね」" voice=a\b.ogg
)"));
  ByteWriter w;
  w.Bytes(std::vector<uint8_t>(fmt::kMagic, fmt::kMagic + 19)).I32(3);
  Entry(w, 1, 0, {}, 2);
  Entry(w, 2, 2, {{0, 1000}, {2, 1}}, 3);
  Entry(w, 3, 5, {}, 0, {{0, "桜"}, {1, "「ね」"}, {2, "a\\b.ogg"}});  // Shift-JIS narrow literals
  EXPECT_EQ(bytes, w.bytes());
  EXPECT_EQ(CompileScript("").size(), fmt::kHeaderSize + 377);  // an empty source: the header only
}

TEST(AdvScriptCompiler, ReportsErrorsWithTheirLines) {
  struct Case {
    std::string source;
    std::string error;
  };
  const Case cases[] = {
      {"Wait\nWiat ms=1\n", "s.adv:2: unknown command \"Wiat\""},
      {"Wait sec=1\n", "s.adv:1: \"sec\" is not a parameter of Wait"},
      {"Wait ms=1 MS=2\n", "s.adv:1: MS is given twice"},
      {"Wait ms=1 p0=2\n", "s.adv:1: p0 is given twice"},
      {"Wait ms=ten\n", "s.adv:1: ms takes a number"},
      {"Wait ms=4294967296\n", "s.adv:1: ms takes a number"},
      {"LoadBg file=\"bg\n", "s.adv:1: the string opened by the quote at column 13 is not closed"},
      {"LoadBg\nBeginChangeSpriteInfoAnime motion=<<END\npos_x\n", "s.adv:2: <<END is never closed"},
      {"IsPlayView target=nowhere\n", "s.adv:1: label \"nowhere\" is not defined"},
      {"a: Wait\na: Wait\n", "s.adv:2: label \"a\" is defined twice"},
      {"Wait\nlast:\n", "s.adv:2: label \"last\" names no command"},
      {Utf8(u8"ShowMsg text=\"\U0001F600\"\n"), "s.adv:1: the value of text cannot be written in Shift-JIS"},
      {"Wait\n.noheader\n", "s.adv:2: .noheader must come before the first command"},
      {"Wait @id=-1\n", "s.adv:1: @id takes a number"},
      {"LoadBg file=x\"414\"\n", "s.adv:1: a byte string needs two hexadecimal digits a byte"},
      {"Wait ms\n", "s.adv:1: \"key=value\" was expected"},
      {"Wait,ms=1\n", "s.adv:1: a command name was expected"},
  };
  for (const Case& c : cases) EXPECT_EQ(Errors(c.source).rfind(c.error, 0), 0u) << c.source << Errors(c.source);
  // Every error is reported, in line order.
  EXPECT_EQ(Errors("IsPlayView target=x\nWiat\n"), "s.adv:1: label \"x\" is not defined\ns.adv:2: unknown command \"Wiat\"\n");
}

TEST(AdvScriptCompiler, DumpReadsBackToTheSameBytes) {
  // A source that uses every form: labels, a jump to the header, flow changes, given and fresh
  // ids, duplicates, quoted, bare, block and byte texts, opcodes without a name.
  const std::string source = Utf8(u8R"(
top: ShowMsg name="桜" text="He said ""yes"", twice." voice=sak0001 volume=-1 pan=0x7FFFFFFF
LoadSprite mode=1 x=-272 layer=200 animate=1 motion=3 ms=500 file=chara\a.bmp
BeginChangeSpriteInfoAnime layer=200 loop=1 motion=<<END
pos_x - 100 0 10

  indented line
END
IsPlayView target=top @jump15=1 @next=done
Op23 p31=5 s31="x" @a=1 @b=4294967295 @text="free text"
Op-1 s0=x"" s1=x"41 00 42 00" s2=x"4142" s3=x"0d0a00"
Wait @id=0
Wait @id=9 @next=9
done: Comment @id=9 @text="END"
Op1 @next=end
)");
  std::vector<uint8_t> bytes = CompileScript(source);
  ExpectRoundTrip(bytes, "rich source");
  ExpectRoundTrip(CompileScript(".noheader\n"), "no commands");
  ExpectRoundTrip(CompileScript(".noheader\nComment @id=1 @next=3\nWait\n"), "written header");

  // A file made by the compiler dumps back to plain commands.
  std::string text, error;
  std::vector<uint8_t> plain = CompileScript("LoadBg file=bg\\a.bmp\nWait ms=1000 click=1\n");
  ASSERT_TRUE(advtext::Dump(plain.data(), plain.size(), &text, &error));
  EXPECT_EQ(text, "LoadBg file=\"bg\\a.bmp\"\nWait ms=1000 click=1\n");

  // Hand-cut bytes: every field of one entry changed to something the compiler would not
  // write by itself still dumps to a text that compiles to the same bytes.
  std::vector<uint8_t> cut = CompileScript("Wait\nWait\n");
  const size_t entry = fmt::kHeaderSize + 377;
  for (size_t at = entry; at < entry + 212; at += 4) {  // up to the text length
    std::vector<uint8_t> b = cut;
    b[at] ^= 0x81;
    b[at + 3] ^= 0x80;
    ExpectRoundTrip(b, "patched field");
  }
  std::vector<uint8_t> sjis = cut;
  sjis[entry + 216] = 0x82;  // the text's NUL becomes a lone lead byte
  ExpectRoundTrip(sjis, "lone lead byte");
}

TEST(AdvScriptCompiler, DumpRefusesWhatIsNotAWholeScript) {
  std::vector<uint8_t> bytes = CompileScript("Wait\nWait\n");
  std::string text, error;
  EXPECT_FALSE(advtext::Dump(bytes.data(), bytes.size() - 1, &text, &error));
  EXPECT_EQ(error, "the file ends inside command 2 of 3");
  EXPECT_EQ(text, "Wait @next=3\n");  // what could be read: the header and the first command
  bytes.push_back(0);
  EXPECT_FALSE(advtext::Dump(bytes.data(), bytes.size(), &text, &error));
  EXPECT_EQ(error, "1 bytes follow the last command");
  EXPECT_FALSE(advtext::Dump(bytes.data(), 10, &text, &error));
  EXPECT_EQ(error, "not a compiled ADV script (the magic is missing)");
}

// Mistakes a first story makes, as the author reads them: ids shared by accident, a source in
// Shift-JIS, a character with no Shift-JIS form, a command without what it shows or loads.
TEST(AdvScriptCompiler, NamesTheMistakesOfAFirstStory) {
  const struct {
    std::string source;
    std::string errors;  // the whole list
  } kCases[] = {
      {"Wait @id=3\nWait\nWait\n",
       "s.adv:2: id 3 is also the id of the command on line 1 (this command's id by its place, given there by "
       "@id); give one of them another @id\n"},
      {"Wait\nWait\nWait @id=2\n",
       "s.adv:3: id 2 is also the id of the command on line 1 (given here by @id, that command's id by its "
       "place); give one of them another @id\n"},
      {"ShowMsg text=ok\nShowMsg name=\x8D\xF7 text=x\n",
       "s.adv:2: the file is not UTF-8 (the byte 0x8D at column 14 begins no UTF-8 character); save it as UTF-8\n"},
      {Utf8(u8"ShowMsg text=ok\nShowMsg name=\"\U0001F600\" text=<<END\nあ\u00E9\nEND\n"),
       Utf8(u8"s.adv:2: the value of name cannot be written in Shift-JIS: \"\U0001F600\" (U+1F600) at line 2, column "
            u8"15 has no Shift-JIS form\n")},
      {Utf8(u8"ShowMsg text=<<END\nあい\u00E9\nEND\n"),
       Utf8(u8"s.adv:1: the value of text cannot be written in Shift-JIS: \"\u00E9\" (U+00E9) at line 2, column 3 "
            u8"has no Shift-JIS form\n")},
      {"LoadBg\nShowMsg name=A\nPlayBGM ch=1\nLoadSprite layer=200 file=a.bmp\n",
       "s.adv:1: LoadBg needs file= (it has nothing to load without it)\n"
       "s.adv:2: ShowMsg needs text= (it has nothing to show without it)\n"
       "s.adv:3: PlayBGM needs file= (it has nothing to load without it)\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Errors(c.source), c.errors) << c.source;
  // Ids written twice on purpose stay allowed, and a file with shared ids dumps to a source
  // that compiles back to it.
  ExpectRoundTrip(CompileScript("Wait @id=5\nWait @id=5\nWait\n"), "written twice");
  ExpectRoundTrip(CompileScript("Wait @id=3 @next=4\nWait @id=4\nWait @id=3\n"), "shared with a later one");
}

TEST(AdvScriptCompiler, ACompiledCommandWithoutItsNeededTextDumpsToASourceThatCompiles) {
  // Made by other means than the compiler: an empty picture name and an empty message.
  ExpectRoundTrip(CompileScript("LoadBg file=\"\"\nShowMsg text=\"\"\n"), "needed texts left empty");
  std::string text, error;
  const std::vector<uint8_t> bytes = CompileScript("LoadBg file=\"\"\n");
  ASSERT_TRUE(advtext::Dump(bytes.data(), bytes.size(), &text, &error)) << error;
  EXPECT_EQ(text, "LoadBg file=\"\"\n");
}

// Given the files the game folder will hold, each file a command names must be among them,
// looked for as the player looks: a message's voice completed and searched in the speaker
// folders, a voice list word by word; LoadText's text and the empty voice name nothing.
TEST(AdvScriptCompiler, ReportsNamedFilesTheGameFolderWillNotHold) {
  const std::set<std::string> made = {"bg\\room.bmp", "voice\\kok\\k01.ogg", "voice\\a01.ogg", "sys\\rule.bmp"};
  const struct {
    const char* source;
    const char* errors;  // empty: compiles
  } kCases[] = {
      {"LoadBg file=bg\\room.bmp\nLoadBg file=bg/room.bmp\nUpdateCg trans=2 rule=sys\\rule.bmp\n", ""},
      {"ShowMsg text=a voice=a01\nShowMsg text=b voice=k01\nShowMsg text=c voice=voice\\.ogg\n", ""},
      {"LoadText file=\"bg\\none.bmp\"\nMultiPlayVoice files=\"a01 k01.ogg\"\n",
       "s.adv:2: MultiPlayVoice files=k01.ogg: the game folder will hold no voice\\k01.ogg (no table or folder makes "
       "it)\n"},
      {"Wait\nLoadSprite layer=200 file=chr\\none.bmp\nShowMsg text=x voice=b02\n",
       "s.adv:2: LoadSprite file=chr\\none.bmp: the game folder will hold no chr\\none.bmp (no table or folder makes "
       "it)\ns.adv:3: ShowMsg voice=b02: the game folder will hold no voice\\b02.ogg (no table or folder makes it)\n"},
  };
  for (const auto& c : kCases) {
    std::vector<uint8_t> out;
    std::string errors;
    EXPECT_EQ(advtext::Compile(c.source, "s.adv", &out, &errors, &made), std::string(c.errors).empty()) << c.source;
    EXPECT_EQ(errors, c.errors) << c.source;
  }
}

// A slip of the keyboard is named where it is: the quote left open, the full-width blank an input
// method typed; columns count characters.
TEST(AdvScriptCompiler, NamesTheQuoteOrTheFullWidthSpaceOfAMalformedLineWithItsColumn) {
  const std::string kQuoteLeftOpen = "a closing quote is missing, or a quote inside the value is not written \"\"\n";
  const std::string kFullWidth = ": separate a command and its parameters with half-width spaces or tabs\n";
  const struct {
    std::string line;
    std::string error;
  } kCases[] = {
      {Utf8(u8"ShowMsg name=\"桜 text=\"おはよう\""),
       Utf8(u8"s.adv:1: the quoted value of name (from the quote at column 14) ends at the quote at column 22, and "
            u8"\"お\" follows it without a blank: ") + kQuoteLeftOpen},
      {Utf8(u8"ShowMsg name=\"桜\" text=\"he said \"hi\" twice\""),
       "s.adv:1: the quoted value of text (from the quote at column 23) ends at the quote at column 32, and \"h\" "
       "follows it without a blank: " + kQuoteLeftOpen},
      {"ShowMsg text=\"abc", "s.adv:1: the string opened by the quote at column 14 is not closed on its line (use "
                             "<<TAG for several lines)\n"},
      {Utf8(u8"LoadBg file=x\"41"), "s.adv:1: the byte string opened at column 13 is not closed\n"},
      {Utf8(u8"ShowMsg\u3000text=x"), "s.adv:1: a full-width space (U+3000) at column 8" + kFullWidth},
      {Utf8(u8"\u3000Wait"), "s.adv:1: a full-width space (U+3000) at column 1" + kFullWidth},
      {Utf8(u8"top:\u3000Wait\nWait"), "s.adv:1: a full-width space (U+3000) at column 5" + kFullWidth},
      {Utf8(u8"ShowMsg name=桜 \u3000text=x"), "s.adv:1: a full-width space (U+3000) at column 16" + kFullWidth},
      {Utf8(u8"ShowMsg text=\"桜\"\u3000name=x"), "s.adv:1: a full-width space (U+3000) at column 17" + kFullWidth},
      // After a bare value, before the next parameter or a comment.
      {Utf8(u8"ShowMsg name=ユイ\u3000voice=hra0_0003 text=x"),
       "s.adv:1: a full-width space (U+3000) at column 16" + kFullWidth},
      {Utf8(u8"ShowMsg text=x name=ユイ\u3000\u3000@next=end"),
       "s.adv:1: a full-width space (U+3000) at column 23" + kFullWidth},
      {Utf8(u8"ShowMsg text=おはよう\u3000// a note"), "s.adv:1: a full-width space (U+3000) at column 18" + kFullWidth},
      {Utf8(u8"ShowMsg name=桜 text"), "s.adv:1: \"key=value\" was expected at column 16\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Errors(c.line + "\n"), c.error) << c.line;
  // A full-width space inside a text is the text's own, at its end too.
  CompileScript(Utf8(u8"ShowMsg text=\u3000今日は\u3000いい天気 name=\"\u3000桜\"\nShowMsg text=x name=ユイ\u3000\n"));
}

// A named value outside what the player acts on would do nothing at run time: every parameter
// with a range takes its ends and refuses one step past them, as written with its name. By
// number (pN=) a value stays unchecked, and a compiled script holding such a value dumps to that
// form, so that it compiles back.
TEST(AdvScriptCompiler, RefusesNamedValuesOutsideTheirRange) {
  EXPECT_EQ(Errors("LoadSc place=9 file=a.bmp\n"), "s.adv:1: place takes a number from 0 to 5, not \"9\"\n");
  EXPECT_EQ(Errors("Wait\nUpdateCg trans=99\n"), "s.adv:2: trans takes a number from 0 to 55, not \"99\"\n");
  int ranged = 0;
  for (const advtext::CommandInfo& c : advtext::CommandTable()) {
    std::string needed;
    for (const advtext::CommandParam& p : c.params)
      if (p.required) needed += " " + p.name + "=x";
    for (const advtext::CommandParam& p : c.params) {
      if (!p.ranged) continue;
      ++ranged;
      ASSERT_LE(p.min, p.max) << c.name << " " << p.name;
      for (int64_t v : {int64_t{p.min}, int64_t{p.max}})
        CompileScript(c.name + " " + p.name + "=" + std::to_string(v) + needed + "\n");
      for (int64_t v : {int64_t{p.min} - 1, int64_t{p.max} + 1}) {
        const std::string line = c.name + needed + " " + p.name + "=" + std::to_string(v) + "\n";
        EXPECT_EQ(Errors(line), "s.adv:1: " + p.name + " takes a number from " + std::to_string(p.min) + " to " +
                                    std::to_string(p.max) + ", not \"" + std::to_string(v) + "\"\n");
        const std::string raw = c.name + needed + " p" + std::to_string(p.index) + "=" + std::to_string(v) + "\n";
        ExpectRoundTrip(CompileScript(raw), raw.c_str());
      }
    }
  }
  EXPECT_GE(ranged, 50);  // the sound channels, colours, places, placements, motions, ...
  // Transition 2 without its rule picture would play a plain fade: refused by name, kept by
  // number, and dumped so.
  for (const char* line : {"UpdateCg trans=2 ms=500\n", "UpdateCg trans=2 rule=\"\"\n"})
    EXPECT_EQ(Errors(line), "s.adv:1: UpdateCg trans=2 needs rule= (the picture the transition fades by): without "
                            "one it plays a plain fade\n")
        << line;
  CompileScript("UpdateCg trans=2 rule=sys\\rule.bmp\nUpdateCg trans=1\n");
  ExpectRoundTrip(CompileScript("UpdateCg p0=2 ms=500\n"), "transition 2 without a rule, by number");
  std::string text, error;
  const std::vector<uint8_t> bytes = CompileScript("LoadSc p0=9 file=a.bmp\nDeleteSc place=5\n");
  ASSERT_TRUE(advtext::Dump(bytes.data(), bytes.size(), &text, &error)) << error;
  EXPECT_EQ(text, "LoadSc file=\"a.bmp\" p0=9\nDeleteSc place=5\n");
}

// The message window lays a message out in Shift-JIS bytes (80 a line and 3 lines in the sample):
// a full-width character is two and may start on the last column, a half-width one (kana too) is
// one, a line feed ends a line but not right after a full line. A message that needs a fourth
// line is warned about with its line; the compile still succeeds.
TEST(AdvScriptCompiler, WarnsAboutAMessageItsWindowCannotShowWhole) {
  const advtext::MessageWindow window{80, 3};
  const auto times = [](const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
  };
  const std::string full = Utf8(u8"あ"), half_kana = Utf8(u8"ｱ"), a80 = times("a", 80);
  const struct {
    std::string text;
    std::string lost;  // empty: it fits
  } kCases[] = {
      {times(full, 120), ""},
      {times(full, 121), full},
      {times("a", 240), ""},
      {times("a", 241), "a"},
      {times(half_kana, 240), ""},
      {times(half_kana, 241), half_kana},
      {"a" + times(full, 120), ""},  // each line starts its last full-width character on the last column
      {"a" + times(full, 121), full},
      {"ab" + times(full, 120), full},
      {"A\nB\nC", ""},
      {"A\nB\nC\n\n", ""},
      {"A\nB\nC\nD", "D"},
      {"A\n\nB\nC", "C"},
      {a80 + "\nB\nC", ""},  // the line feed just after a full line starts no further line
      {a80 + "\n\nB\nC", "C"},
      {times(full, 40) + "\n" + times(full, 80) + Utf8(u8"いうえお\n"), Utf8(u8"いうえお")},
  };
  for (const auto& c : kCases) {
    const std::string source = "Wait\nShowMsg name=\"A\" text=<<END\n" + c.text + "\nEND\nWait\n";
    std::vector<uint8_t> out;
    std::string errors, warnings;
    EXPECT_TRUE(advtext::Compile(source, "s.adv", &out, &errors, nullptr, &window, &warnings)) << errors;
    if (c.lost.empty()) {
      EXPECT_EQ(warnings, "") << c.text;
    } else {
      EXPECT_EQ(warnings, "s.adv:2: warning: ShowMsg text= takes 4 lines, and the message window shows 3 lines of 80 "
                          "bytes (40 full-width or 80 half-width characters): from \"" + c.lost + "\" on, it is never "
                          "shown\n") << c.text;
    }
    EXPECT_EQ(out, CompileScript(source));  // the same script as without the check
  }
  // The log's messages are shown in the same window; an odd line length fits one full-width
  // character more than half of it.
  std::vector<uint8_t> out;
  std::string errors, warnings;
  const advtext::MessageWindow odd{79, 2};
  EXPECT_TRUE(advtext::Compile("PushMessageLog text=" + times(full, 80) + "\nPushMessageLog text=" + times(full, 81) +
                                   "b\n",
                               "s.adv", &out, &errors, nullptr, &odd, &warnings));
  EXPECT_EQ(warnings, Utf8(u8"s.adv:2: warning: PushMessageLog text= takes 3 lines, and the message window shows 2 "
                           u8"lines of 79 bytes (40 full-width or 79 half-width characters): from \"あb\" on, it is "
                           u8"never shown\n"));
}

TEST(AdvScriptCompiler, ReadsTheMessageWindowFromTheSettings) {
  advtext::MessageWindow window;
  std::string error;
  ASSERT_TRUE(advtext::ReadMessageWindow("// a comment\r\nMsgMaxLineNum\t3 // lines\r\nMsgMaxCharNum 80\r\n"
                                         "MsgMaxCharNum 20\r\n",
                                         &window, &error));
  EXPECT_EQ(window.columns, 80);  // the first line of a key counts, as for the player
  EXPECT_EQ(window.lines, 3);
  EXPECT_FALSE(advtext::ReadMessageWindow("MsgMaxCharNum 80\n", &window, &error));
  EXPECT_EQ(error, "the settings give no MsgMaxLineNum above 0");
  EXPECT_FALSE(advtext::ReadMessageWindow("MsgMaxCharNum 0\nMsgMaxLineNum 3\n", &window, &error));
  EXPECT_EQ(error, "the settings give no MsgMaxCharNum above 0");
}
