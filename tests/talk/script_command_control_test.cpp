#include "talk/script_command_control.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "talk/adv_script_format.h"
#include "talk_test_support.h"

using namespace LumoGameSDK4th::GameLibrary;

namespace {

constexpr int kEmptySlot = 23;

// Every opcode but the empty one gets a translator that records the command's id, jumps to the
// id in p1 when it is not 0, and returns p0.
class RecordingFactory : public IScriptTranslatorFactory {
 public:
  class Translator : public IScriptTranslator {
   public:
    explicit Translator(RecordingFactory* owner) : owner_(owner) {}
    int Translate(const SCRIPT_COMMAND& command) override {
      owner_->ran.push_back(command.id);
      if (owner_->ms_per_command != 0) platform::AdvanceManualClock(owner_->ms_per_command);
      if (command.params[1] != 0) owner_->control->Jump(static_cast<uint32_t>(command.params[1]));
      return command.params[0];
    }

   private:
    RecordingFactory* owner_;
  };

  IScriptTranslator* Create(int opcode) override {
    ++created;
    return opcode == kEmptySlot ? nullptr : &translator_;
  }
  void Release(IScriptTranslator* t) override { ++released; }

  CScriptCommandControl* control = nullptr;
  std::vector<uint32_t> ran;
  DWORD ms_per_command = 0;  // how far each translation moves the manual clock
  int created = 0;
  int released = 0;

 private:
  Translator translator_{this};
};

struct Fixture {
  RecordingFactory factory;
  CScriptCommandControl control{&factory};
  Fixture() { factory.control = &control; }

  void LoadSource(const std::string& source) {
    std::vector<uint8_t> bytes = CompileScript(source);
    ASSERT_TRUE(control.LoadBuffer("test.bin", bytes.data(), bytes.size()));
  }
  // The ids translated in each frame until Execute has nothing left (at most 10 frames).
  std::vector<std::vector<uint32_t>> RunFrames() {
    std::vector<std::vector<uint32_t>> frames;
    uint32_t last = 0;
    for (int i = 0; i < 10 && control.Execute(last); ++i) {
      frames.push_back(factory.ran);
      factory.ran.clear();
    }
    return frames;
  }
};

std::vector<uint32_t> Ids(const CScriptCommandControl& control) {
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < control.GetCommandCount(); ++i) ids.push_back(control.GetCommandAt(i)->id);
  return ids;
}

}  // namespace

TEST(ScriptLoader, ReadsACompiledFileThroughTheFileLayer) {
  TempFolder dir;
  dir.Write("scr/a.txt", CompileScript(Utf8(u8R"(
ShowMsg name="桜" text="「おはよう」" voice=sak0001 volume=100 pan=-20 @text="note"
IsPlayView target=last
PlaySE ch=3 repeat=1 file=se\door.ogg s31="last string"
last: Op-1 p31=-7 @a=11 @b=12
)")));
  dir.Write("scr/b.txt", CompileScript("Wait ms=5\n"));
  RecordingFactory factory;
  CScriptCommandControl control(&factory);
  ASSERT_TRUE(control.Load("scr\\a.txt"));
  EXPECT_EQ(control.GetScriptName(), "scr\\a.txt");
  ASSERT_EQ(Ids(control), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(control.GetCurrentId(), 1u);  // the entry header

  const SCRIPT_COMMAND* msg = control.FindById(2);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->opcode, 5u);
  EXPECT_EQ(msg->strings[0], "桜");  // Shift-JIS, as the narrow literals of this test
  EXPECT_EQ(msg->strings[1], "「おはよう」");
  EXPECT_EQ(msg->strings[2], "sak0001");
  EXPECT_EQ(msg->params[0], 100);
  EXPECT_EQ(msg->params[1], -20);
  EXPECT_EQ(msg->text, "note");
  EXPECT_EQ(msg->nextId, 3u);
  EXPECT_EQ(control.FindById(3)->jumpIds[0], 5u);
  EXPECT_EQ(control.FindById(4)->strings[31], "last string");
  const SCRIPT_COMMAND* last = control.FindById(5);
  EXPECT_EQ(last->opcode, 0xFFFFFFFFu);
  EXPECT_EQ(last->params[31], -7);
  EXPECT_EQ(last->reservedA, 11u);
  EXPECT_EQ(last->reservedB, 12u);
  EXPECT_EQ(last->nextId, 0u);

  // A second load replaces everything.
  ASSERT_TRUE(control.Load("scr\\b.txt"));
  EXPECT_EQ(Ids(control), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(control.FindById(2)->params[0], 5);
  EXPECT_EQ(control.GetCurrentId(), 1u);

  // Failures leave an empty control.
  dir.Write("scr/text.txt", "DIVIDAR_ADVSCRIPT1 and then some more bytes");
  EXPECT_FALSE(control.Load("scr\\text.txt"));
  EXPECT_EQ(control.GetCommandCount(), 0u);
  EXPECT_EQ(control.GetScriptName(), "");
  ASSERT_TRUE(control.Load("scr\\b.txt"));
  EXPECT_FALSE(control.Load("scr\\missing.txt"));
  EXPECT_EQ(control.GetCommandCount(), 0u);
  EXPECT_EQ(control.GetCurrentId(), 0u);
}

TEST(ScriptLoader, GivesFreshIdsAndClearsReferencesToUnknownIds) {
  Fixture f;
  // Stored ids: 1, 2, 0, 10, 0, 10, 3. The first 0 becomes 3 (fresh ids start there), the
  // second 11 (one more than the greatest before it). Given ids are not known to the file:
  // references to 11 or 12 point nowhere, and 99 is no id at all. 3 is known, because the
  // last command is stored with it, but a search for 3 finds the first command carrying it.
  f.LoadSource(R"(
Op150 @next=99 @jump0=12 @jump1=3
Op150 @id=0 p5=1
Op150 @id=10 @next=11
Op150 @id=0 p5=2
Op150 @id=10 p5=3
Op150 @id=3 @jump15=1
)");
  EXPECT_EQ(Ids(f.control), (std::vector<uint32_t>{1, 2, 3, 10, 11, 10, 3}));
  const SCRIPT_COMMAND* two = f.control.FindById(2);
  EXPECT_EQ(two->nextId, 0u);
  EXPECT_EQ(two->jumpIds[0], 0u);
  EXPECT_EQ(two->jumpIds[1], 3u);
  EXPECT_EQ(f.control.GetCommandAt(3)->nextId, 0u);  // 11 was given, not stored
  EXPECT_EQ(f.control.GetCommandAt(6)->jumpIds[15], 1u);
  // Duplicates stay; a search finds the first.
  EXPECT_EQ(f.control.FindById(10), f.control.GetCommandAt(3));
  EXPECT_EQ(f.control.FindById(3)->params[5], 1);
  EXPECT_EQ(f.control.FindById(11)->params[5], 2);
  EXPECT_EQ(f.control.FindById(0), nullptr);

}

TEST(ScriptLoader, FreshIdsAtTheTopOfTheIdSpace) {
  Fixture f;
  f.LoadSource(".noheader\nOp150 @id=0xFFFFFFFE\nOp150 @id=0\n");
  EXPECT_EQ(Ids(f.control), (std::vector<uint32_t>{0xFFFFFFFE, 0xFFFFFFFF}));
  // Once the top id is taken, the smallest free one from 3 up.
  f.LoadSource(".noheader\nOp150 @id=3\nOp150 @id=0xFFFFFFFF\nOp150 @id=4\nOp150 @id=0\n");
  EXPECT_EQ(Ids(f.control), (std::vector<uint32_t>{3, 0xFFFFFFFF, 4, 5}));
}

TEST(ScriptLoader, WithoutAnEntryHeaderTheScriptLoadsButPlaysNothing) {
  Fixture f;
  f.LoadSource(".noheader\nOp150 p0=2\nOp150 p0=2\n");
  EXPECT_EQ(f.control.GetCommandCount(), 2u);
  EXPECT_EQ(f.control.GetCurrentCommand(), nullptr);
  uint32_t last = 77;
  EXPECT_FALSE(f.control.Execute(last));
  EXPECT_EQ(last, 77u);
  EXPECT_TRUE(f.factory.ran.empty());
}

TEST(ScriptLoader, StoredTextsEndAtTheirFirstNulAndTheirLastByteCountsAsOne) {
  Fixture f;
  // s0: length 5 with a NUL third; s1: length 0; s2: two bytes without a NUL (the last is
  // forced to NUL); the text: one NUL.
  f.LoadSource(R"(Op150 s0=x"61 62 00 63 00" s1=x"" s2=x"61 62" @text=x"00")");
  const SCRIPT_COMMAND* c = f.control.FindById(2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->strings[0], "ab");
  EXPECT_EQ(c->strings[1], "");
  EXPECT_EQ(c->strings[2], "a");
  EXPECT_EQ(c->strings[3], "");
  EXPECT_EQ(c->text, "");
}

// A damaged count or length ends the load at once with the whole entries read so far; the
// load still succeeds, since the magic matched.
TEST(ScriptLoader, CorruptCountsAndLengthsKeepOnlyWholeEntries) {
  std::vector<uint8_t> good = CompileScript("Op150 p0=2\nOp150 p0=1\n");  // header + 2 commands
  namespace fmt = advscript;
  ASSERT_EQ(good.size(), fmt::kHeaderSize + 3 * 377);
  auto patch_u32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    std::vector<uint8_t> le;
    fmt::AppendU32(le, v);
    std::copy(le.begin(), le.end(), b.begin() + static_cast<ptrdiff_t>(at));
    return b;
  };
  const size_t second_entry = fmt::kHeaderSize + 377;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t commands;
  };
  std::vector<Case> cases = {
      {"count 0xFFFFFFFF", patch_u32(good, fmt::kMagicSize, 0xFFFFFFFFu), 3},
      {"count 0", patch_u32(good, fmt::kMagicSize, 0), 0},
      {"text length 0x7FFFFFFF", patch_u32(good, second_entry + 212, 0x7FFFFFFFu), 1},
      {"string length 0xFFFFFFFF", patch_u32(good, second_entry + 217 + 4 * 5, 0xFFFFFFFFu), 1},
      {"magic and count only", std::vector<uint8_t>(good.begin(), good.begin() + fmt::kHeaderSize), 0},
      {"count cut short", std::vector<uint8_t>(good.begin(), good.begin() + fmt::kMagicSize + 2), 0},
  };
  // And every cut inside the last two entries.
  for (size_t n = second_entry; n < good.size(); n += 29)
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + n), n < second_entry + 377 ? 1u : 2u});

  platform::SetDebugOutputEcho(false);
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_TRUE(f.control.LoadBuffer("x", c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(f.control.GetCommandCount(), c.commands) << c.what << " " << c.bytes.size();
  }
  platform::SetDebugOutputEcho(true);

  // The magic is compared as a NUL-terminated string.
  std::vector<uint8_t> no_nul = good;
  no_nul[18] = 'X';
  Fixture f;
  EXPECT_FALSE(f.control.LoadBuffer("x", no_nul.data(), no_nul.size()));
  EXPECT_FALSE(f.control.LoadBuffer("x", good.data(), 18));
}

// Each case: a script and the ids translated in each frame until Execute has nothing left.
// Op150's translator returns p0 and first jumps to p1 when that is not 0.
TEST(ScriptExecute, StatusesDecideWhatRunsInWhichFrame) {
  using Frames = std::vector<std::vector<uint32_t>>;
  struct Case {
    const char* what;
    const char* source;
    Frames frames;
  };
  // 3 jumps to the header, which is not translated: 2 runs again in the same frame.
  Frames header_frames(10, {3, 2});
  header_frames[0] = {2};
  const Case cases[] = {
      {"2 goes on, 1 ends the frame", "Op150 p0=2\nOp150 p0=2\nOp150 p0=1\nOp150 p0=1\nOp150 p0=2\n",
       {{2, 3, 4}, {5}, {6}}},
      {"0 and 3 stay on the command", "Op150 p0=0\n", Frames(10, {2})},
      {"3 stays too", "Op150 p0=3\n", Frames(10, {2})},
      {"4 runs the jump target at once", "Op150 p0=4 p1=4\nOp150 p0=1\nOp150 p0=1\n", {{2, 4}}},
      {"1 after a jump advances from the translated command", "Op150 p0=1 p1=4\nOp150 p0=1\nOp150 p0=1\n",
       {{2}, {3}, {4}}},
      {"2 after a jump likewise", "Op150 p0=2 p1=4\nOp150 p0=1\nOp150 p0=1\n", {{2, 3}, {4}}},
      {"the header is passed over even after a jump", "Op150 p0=1\nOp150 p0=4 p1=1\n", header_frames},
      {"the chain follows next ids, not the order", "Op150 p0=2 @next=c\nb: Op150 p0=1 @next=end\nc: Op150 p0=2 @next=b\n",
       {{2, 4, 3}}},
      {"a next id of no command ends the script", "Op150 p0=2 @next=77\nOp150 p0=1\n", {{2}}},
      {"a jump to no command ends the script", "Op150 p0=4 p1=77\nOp150 p0=1\n", {{2}}},
      {"an opcode without a translator counts as 2", "Op23\nOp150 p0=1\n", {{3}}},
  };
  platform::SetDebugOutputEcho(false);
  for (const Case& c : cases) {
    Fixture f;
    f.LoadSource(c.source);
    EXPECT_EQ(f.RunFrames(), c.frames) << c.what;
    EXPECT_EQ(f.factory.created, f.factory.released + (std::string(c.source).find("Op23") != std::string::npos ? 1 : 0))
        << c.what;
  }
  platform::SetDebugOutputEcho(true);
}

TEST(ScriptExecute, ReportsTheIdAtTheCursorAndLeavesItAloneWhenIdle) {
  Fixture f;
  f.LoadSource("Op150 p0=0\n");
  uint32_t last = 0;
  for (int frame = 0; frame < 3; ++frame) {
    last = 0;
    EXPECT_TRUE(f.control.Execute(last));
    EXPECT_EQ(last, 2u);
  }
  // A translator that moves the cursor and stays: the id is the one it moved to.
  f.LoadSource("Op150 p0=0 p1=3\nOp150 p0=0\n");
  f.factory.ran.clear();
  EXPECT_TRUE(f.control.Execute(last));
  EXPECT_EQ(last, 3u);
  EXPECT_EQ(f.factory.ran, (std::vector<uint32_t>{2}));

  platform::ClearDebugOutputLines();
  f.control.Clear();
  last = 5;
  EXPECT_FALSE(f.control.Execute(last));
  EXPECT_EQ(last, 5u);
  CScriptCommandControl no_factory(nullptr);
  std::vector<uint8_t> bytes = CompileScript("Op150 p0=1\n");
  ASSERT_TRUE(no_factory.LoadBuffer("x", bytes.data(), bytes.size()));
  EXPECT_FALSE(no_factory.Execute(last));
  EXPECT_EQ(last, 5u);
}

// A cycle of commands that go on in the same frame ends the frame at the cap instead of
// holding the thread; the next frame goes on. The clock stands still, so only the cap ends it.
TEST(ScriptExecute, CommandCyclesEndTheFrame) {
  platform::UseManualClock(1000);
  const char* cycles[] = {
      "a: Op150 p0=2\nOp150 p0=2 @next=a\n",  // two commands naming each other
      "Op150 p0=4 p1=2\n",                    // a jump to itself
      ".noheader\nComment @id=1 @next=1\n",  // a header that goes on to itself
  };
  for (const char* source : cycles) {
    Fixture f;
    f.LoadSource(source);
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
    uint32_t last = 0;
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_TRUE(f.control.Execute(last)) << source;
      EXPECT_LE(f.factory.ran.size(), static_cast<size_t>(CScriptCommandControl::kMaxCommandsPerExecute));
      f.factory.ran.clear();
    }
    platform::SetDebugOutputEcho(true);
    std::vector<std::string> lines = platform::DebugOutputLines();
    ASSERT_EQ(lines.size(), 2u) << source;
    EXPECT_EQ(lines[0].rfind("CScriptCommandControl::Execute()", 0), 0u);
  }
  platform::UseRealClock();
}

// A cycle also ends the frame once about a frame period is spent, looked at each time the frame
// comes round to a command it has run; told on the first such frame and then on every
// hundredth. A long batch of commands that go on, however slow, still runs whole in its frame.
TEST(ScriptExecute, ACycleEndsTheFrameOnceAFramePeriodIsSpent) {
  const struct {
    const char* source;
    DWORD ms_per_command;
    size_t per_frame;  // commands translated in each frame
  } kCases[] = {
      {"a: Op150 p0=2 @next=a\n", 1, 16},               // a command that goes on to itself
      {"a: Op150 p0=2\nOp150 p0=2 @next=a\n", 5, 4},   // two naming each other
      {"Op150 p0=4 p1=2\n", 1, 16},                    // a jump to itself
      {"a: Op150 p0=2 @next=a\n", 40, 1},               // one command longer than a frame
  };
  platform::UseManualClock(1000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    Fixture f;
    f.LoadSource(c.source);
    f.factory.ms_per_command = c.ms_per_command;
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
    uint32_t last = 0;
    for (int frame = 1; frame <= 200; ++frame) {
      f.factory.ran.clear();
      ASSERT_TRUE(f.control.Execute(last));
      ASSERT_EQ(f.factory.ran.size(), c.per_frame) << frame;
    }
    platform::SetDebugOutputEcho(true);
    const std::vector<std::string> told = platform::DebugOutputLines();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].rfind("CScriptCommandControl::Execute() 1フレームの実行時間が上限を超えました : id ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(" 1 フレーム連続)"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find(" 101 フレーム連続)"), std::string::npos) << told[1];
  }

  // A long batch that goes on, each command far longer than a frame, then a wait: no command
  // comes round, so all of it runs in its frame.
  Fixture f;
  std::string batch;
  for (int i = 0; i < 2000; ++i) batch += "Op150 p0=2\n";
  f.LoadSource(batch + "Op150 p0=1\n");
  f.factory.ms_per_command = 100;
  platform::ClearDebugOutputLines();
  uint32_t last = 0;
  EXPECT_TRUE(f.control.Execute(last));
  EXPECT_EQ(f.factory.ran.size(), 2001u);
  EXPECT_EQ(f.control.GetCurrentCommand(), nullptr);
  EXPECT_TRUE(platform::DebugOutputLines().empty());
  platform::UseRealClock();
}

// Once a frame has been ended by the time limit, the next frames end at it at any command,
// not only after a whole lap, until a frame reaches a wait; from there a batch runs whole again.
// Each case: a cycle of 50 commands of 1 ms, and where the script goes after its second frame.
TEST(ScriptExecute, AfterAFrameEndedByTheTimeLimitTheNextEndAtItUntilOneReachesAWait) {
  std::string source = "a: Op150 p0=2\n";
  for (int i = 1; i < 49; ++i) source += "Op150 p0=2\n";
  source += "Op150 p0=2 @next=a\nb: Op150 p0=2\n";
  for (int i = 1; i < 40; ++i) source += "Op150 p0=2\n";
  source += "Op150 p0=1\n";  // the wait
  for (int i = 0; i < 40; ++i) source += "Op150 p0=2\n";
  source += "Op150 p0=1\n";
  const size_t batch = 51;  // the index of "b", after the header and the cycle
  const struct {
    const char* name;
    bool leave;                  // jump to the batch of 40 and a wait after the second frame
    std::vector<size_t> frames;  // commands translated in each frame
  } kCases[] = {
      {"the cycle goes on", false, {50, 16, 16, 16, 16, 16}},
      // The batch left after a cut frame is cut too, at the same 16 ms, then reaches its wait;
      // the next batch then runs whole, as any script that reaches its waits.
      {"the cycle is left for a batch", true, {50, 16, 16, 16, 9, 41}},
  };
  platform::UseManualClock(1000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.LoadSource(source);
    f.factory.ms_per_command = 1;
    platform::SetDebugOutputEcho(false);
    platform::ClearDebugOutputLines();
    uint32_t last = 0;
    std::vector<size_t> frames;
    for (size_t frame = 0; frame < c.frames.size(); ++frame) {
      if (frame == 2 && c.leave) f.control.Jump(f.control.GetCommandAt(batch)->id);
      f.factory.ran.clear();
      ASSERT_TRUE(f.control.Execute(last));
      frames.push_back(f.factory.ran.size());
    }
    platform::SetDebugOutputEcho(true);
    EXPECT_EQ(frames, c.frames);
    const std::vector<std::string> told = platform::DebugOutputLines();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(" 1 フレーム連続)"), std::string::npos) << told[0];
  }
  platform::UseRealClock();
}

TEST(ScriptExecute, MissingTranslatorIsReported) {
  Fixture f;
  f.LoadSource("Op23\n");
  platform::SetDebugOutputEcho(false);
  platform::ClearDebugOutputLines();
  uint32_t last = 0;
  EXPECT_TRUE(f.control.Execute(last));
  platform::SetDebugOutputEcho(true);
  ASSERT_EQ(platform::DebugOutputLines().size(), 1u);
  EXPECT_EQ(platform::DebugOutputLines()[0], "CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗\r\n");
  EXPECT_EQ(last, 2u);  // written before the advance
}

TEST(ScriptLoader, AFileCutInsideItsHeaderIsNamed) {
  const std::vector<uint8_t> good = CompileScript("Wait\n");
  for (size_t n : {19u, 20u, 21u, 22u}) {
    platform::ClearDebugOutputLines();
    Fixture f;
    EXPECT_TRUE(f.control.LoadBuffer("scr\\cut.txt", good.data(), n)) << n;
    EXPECT_EQ(f.control.GetCommandCount(), 0u);
    bool named = false;
    for (const std::string& line : platform::DebugOutputLines())
      named = named || line.find("ファイルが途中で切れています : scr\\cut.txt") != std::string::npos;
    EXPECT_TRUE(named) << n;
  }
}
