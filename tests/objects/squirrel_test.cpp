// The script machine wrapper: the include pre-pass, loading, typed natives, dispatch errors,
// suspension across frames and closing.
#include "objects/squirrel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <fstream>

#include "core/debug_print.h"
#include "platform/kernel/kernel.h"

using LumoGameSDK4th::GameBase::CSquirrel;

namespace {

// Script output collects here: OpenCapturing routes a machine's print through Capture, which
// appends to this string, and the tests compare it with the expected text. SetUp empties it, so a
// test sees only its own scripts' output.
std::string g_printed;

void Capture(HSQUIRRELVM, const SQChar* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_printed += buf;
}

// A fresh current folder for each test; scripts are named relative to it.
class SquirrelWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/tamsel-sq-XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    g_printed.clear();
  }
  void TearDown() override {
    // The process leaves the folder before it is deleted, and the error_code overload keeps a
    // failed removal from throwing.
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Creates the folders on the way, so "lib/a.nut" works directly. Binary mode keeps each byte as
  // given, and the temporary stream closes at the end of the statement, so the file is complete
  // before a script load reads it.
  void Write(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = std::filesystem::path(dir_) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Runs the pre-pass alone, on a machine that is never opened and with a fresh list of included
  // files for each call.
  std::string Pre(const char* name, bool* ok = nullptr) {
    CSquirrel sq;
    std::vector<std::string> included;
    std::vector<char> out;
    bool r = sq.PreprocessFile(included, name, out);
    if (ok) *ok = r;
    return std::string(out.begin(), out.end());
  }
  // An open wrapper whose print goes to g_printed.
  void OpenCapturing(CSquirrel& sq) {
    sq.Open();
    sq_setprintfunc(sq.GetVM(), Capture);
  }

  std::string dir_;
  std::filesystem::path old_;
};

// Each row is written to the same file and passed through Pre. In the last row '#', '/' and '*'
// each follow the lead byte 0x81, so they count as trail bytes and come through unchanged.
TEST_F(SquirrelWrapper, PrepassDropsCommentsAndStrayHashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a = 1; // note\nb = 2\n", "a = 1; b = 2\n"},       // the line feed goes with the comment
      {"x = 1 /* c\nc */ y", "x = 1  y"},
      {"p/*/q", "pq"},                                   // slash, star, slash is a whole comment
      {"a = b / c", "a = b / c"},
      {"v = 1 # x\n", "v = 1  x\n"},                     // only the '#' goes
      {"s = \"http://x\"\n", "s = \"http:"},             // no string literals in the pre-pass
      {"t = 1 /* open", "t = 1 "},                        // an open comment ends at the end
      {"\x83\x5C//\n", "\x83\x5C"},                      // a lead byte and its trail stay a pair
      {"\x81#\x81/\x81*x", "\x81#\x81/\x81*x"},
  };
  for (const Case& c : cases) {
    Write("t.nut", c.in);
    bool ok = false;
    std::string got = Pre("t.nut", &ok);
    EXPECT_TRUE(ok) << c.in;
    EXPECT_EQ(got, c.out) << c.in;
  }
  Write("t.nut", "end\x81");  // a last lead byte gets a zero after it
  // The length 5 is given because the constructor would otherwise stop at the zero byte under
  // test.
  EXPECT_EQ(Pre("t.nut"), std::string("end\x81\0", 5));
}

TEST_F(SquirrelWrapper, IncludesExpandOnceRelativeToTheIncludingFile) {
  Write("main.nut", "#include \"lib\\a.nut\"\nm();\n#include \"main.nut\"\nend\n");
  Write("lib/a.nut", "a();\n#include <b.nut>\n#include \"a.nut\"\n");
  Write("lib/b.nut", "b();\n#include \"..\\main.nut\"\n");
  // lib/a.nut gives a() and pulls in b.nut from its own folder. The includes of a.nut by itself
  // and of main.nut, from b.nut and from main.nut itself, add nothing because both files are
  // already on the list.
  EXPECT_EQ(Pre("main.nut"), "a();\nb();\nm();\nend\n");
  // The byte right after the closing quote is dropped, whatever it is.
  Write("inc.nut", "#include \"lib\\b2.nut\"x = 1\n");
  Write("lib/b2.nut", "b2\n");
  // The x after the quote is the byte dropped, which leaves " = 1".
  EXPECT_EQ(Pre("inc.nut"), "b2\n = 1\n");
}

TEST_F(SquirrelWrapper, BadIncludesFailTheWholePrepass) {
  bool ok = true;
  Write("missing.nut", "#include \"nothere.nut\"\n");
  Pre("missing.nut", &ok);
  EXPECT_FALSE(ok);
  Write("noname.nut", "x = 1\n#include   \n");
  Pre("noname.nut", &ok);
  EXPECT_FALSE(ok);
  Write("open.nut", "#include \"a");
  Pre("open.nut", &ok);
  EXPECT_FALSE(ok);
  Write("b.nut", "bee\n");
  Write("last.nut", "#include \"b.nut\"");  // the closing quote is the last byte
  // The flag is false from the case before, so this call has to set it back to true.
  EXPECT_EQ(Pre("last.nut", &ok), "bee\n");
  EXPECT_TRUE(ok);
  Pre("nofile.nut", &ok);
  EXPECT_FALSE(ok);
}

// Native methods in the form RegisterNative takes. The return value tells the machine what
// happened: 1 means the pushed value is the result, 0 means no result.
class Natives {
 public:
  int Add(CSquirrel& sq) {
    sq.PushInt(sq.GetInt(0) + sq.GetInt(1));
    return 1;
  }
  int Describe(CSquirrel& sq) {
    std::string s = sq.GetString(0) + "|" + std::to_string(sq.GetInt(1)) + "|" + std::to_string(sq.GetFloat(2)) + "|" +
                    (sq.GetBool(3) ? "T" : "F") + "|" + sq.GetString(4);
    sq.PushString(s.c_str());
    return 1;
  }
  int Half(CSquirrel& sq) {
    sq.PushFloat(sq.GetFloat(0) / 2);
    return 1;
  }
  int Nothing(CSquirrel&) {
    ++calls;
    return 0;
  }
  int Suspend(CSquirrel& sq) {
    if (!sq.IsOpen()) return -1;
    if (sq.IsSuspended()) return 0;
    // The result of sq_suspendvm must be the native's own return value, since that is how the
    // machine learns that it has to suspend.
    return sq_suspendvm(sq.GetVM());
  }
  int calls = 0;
};

TEST_F(SquirrelWrapper, NativesReadStrictlyTypedArguments) {
  CSquirrel sq;
  OpenCapturing(sq);
  Natives n;
  sq.RegisterNative("Add", &Natives::Add, &n);
  sq.RegisterNative("Describe", &Natives::Describe, &n);
  sq.RegisterNative("Half", &Natives::Half, &n);
  sq.RegisterNative("Nothing", &Natives::Nothing, &n);
  EXPECT_EQ(sq.GetBindingCount(), 4u);
  Write("s.nut",
        "print(Add(2, 40) + \"\\n\")\n"
        "print(Describe(\"s\", 7, 1.5, true, \"t\") + \"\\n\")\n"
        "print(Describe(5, \"7\", 2, 1, 3.0) + \"\\n\")\n"   // wrong types read as neutral values
        "print(Describe() + \"\\n\")\n"                      // missing ones too
        "print(Half(3.0) + \" \" + Half(3) + \"\\n\")\n"
        "print((Nothing() == null) + \"\\n\")\n");  // a native returning 0 gives null
  ASSERT_TRUE(sq.LoadScript("s.nut"));
  // The getters convert nothing: the integer 2 read as a float gives 0.000000, and Half(3) gives 0
  // where Half(3.0) gives 1.5.
  EXPECT_EQ(g_printed,
            "42\ns|7|1.500000|T|t\n|0|0.000000|F|\n|0|0.000000|F|\n1.5 0\ntrue\n");
  EXPECT_EQ(n.calls, 1);
}

// Builds the closures by hand instead of through RegisterNative, to give the dispatcher a free
// variable that is no user pointer, then one that is a null pointer. Both must end as script
// errors that a catch can read.
TEST_F(SquirrelWrapper, DispatchRejectsAWrongFreeVariable) {
  CSquirrel sq;
  OpenCapturing(sq);
  HSQUIRRELVM v = sq.GetVM();
  sq_pushroottable(v);
  sq_pushstring(v, "NotAPointer", -1);
  sq_pushinteger(v, 5);
  sq_newclosure(v, CSquirrel::SquirrelNativeDispatch, 1);
  // With the root table at -3, the name at -2 and the closure on top, this stores the closure and
  // pops the name and closure, leaving the table for the next entry.
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "NullPointer", -1);
  sq_pushuserpointer(v, nullptr);
  sq_newclosure(v, CSquirrel::SquirrelNativeDispatch, 1);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  Write("d.nut",
        "try { NotAPointer() } catch (e) { print(e + \"\\n\") }\n"
        "try { NullPointer() } catch (e) { print(e + \"\\n\") }\n");
  ASSERT_TRUE(sq.LoadScript("d.nut"));
  EXPECT_EQ(g_printed, "invalid this pointer\ninvalid get this pointer\n");
}

TEST_F(SquirrelWrapper, LoadFailuresAndTheClosedMachine) {
  CSquirrel sq;
  Write("ok.nut", "x <- 1\n");
  // The file exists, so the failure comes from the machine not being open.
  EXPECT_FALSE(sq.LoadScript("ok.nut"));  // closed
  EXPECT_FALSE(sq.IsSuspended());
  EXPECT_EQ(sq.GetInt(0), 0);
  sq.PushInt(3);  // nothing happens
  Natives n;
  sq.RegisterNative("Add", &Natives::Add, &n);
  EXPECT_EQ(sq.GetBindingCount(), 0u);

  OpenCapturing(sq);
  EXPECT_FALSE(sq.LoadScript("missing.nut"));
  EXPECT_EQ(g_printed, "");
  Write("bad.nut", "local a = 1 // the comment eats the line end\nlocal b = 2\n");
  EXPECT_FALSE(sq.LoadScript("bad.nut"));
  EXPECT_EQ(g_printed, "bad.nut line = (1) column = (13) : error end of statement expected (; or lf)\n");
  Write("empty.nut", "// nothing but a comment");
  EXPECT_TRUE(sq.LoadScript("empty.nut"));
  g_printed.clear();
  Write("throws.nut", "print(\"top \")\nthrow \"stop\"\n");
  EXPECT_TRUE(sq.LoadScript("throws.nut"));  // the top level's result does not matter
  EXPECT_NE(g_printed.find("top \nAN ERROR HAS OCCURED [stop]"), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("throws.nut line [2]"), std::string::npos) << g_printed;
}

// Without the debug window a script's prints are dropped, but each runtime error still gives
// one line (the error and where it was raised), which the log gets: a throw, an error of the
// machine, runaway recursion and an array too big to make.
TEST_F(SquirrelWrapper, EachScriptErrorGivesOneLineWithoutTheDebugWindow) {
  ASSERT_FALSE(LumoGameSDK4th::Base::Auxiliary::IsDebugWindowEnabled());
  const struct {
    const char* script;
    const char* line;
  } kCases[] = {
      {"print(\"dropped\\n\")\nthrow \"stop\"\n", "CSquirrel: スクリプトエラー [stop] *FUNCTION [main()] e.nut line [2]"},
      {"local t = null\nt.x <- 1\n", "CSquirrel: スクリプトエラー ["},
      {"function f(n) { return f(n + 1) + 1 }\nf(0)\n", "CSquirrel: スクリプトエラー [stack overflow] *FUNCTION [f()]"},
      {"local a = array(2000000000)\n", "CSquirrel: スクリプトエラー [invalid array size]"},
  };
  platform::SetDebugOutputEcho(false);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    Write("e.nut", c.script);
    platform::ClearDebugOutputLines();
    CSquirrel sq;
    sq.Open();
    EXPECT_TRUE(sq.LoadScript("e.nut"));
    const std::vector<std::string> lines = platform::DebugOutputLines();
    // Stops here on a wrong count, because the next check reads lines[0].
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    // Searching backwards from position 0 can match only at the start, so this compares the prefix
    // and leaves the rest of the line open.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
  }
  platform::SetDebugOutputEcho(true);
}

TEST_F(SquirrelWrapper, ASceneSuspendsOncePerFrameAndClosesWhileSuspended) {
  CSquirrel sq;
  OpenCapturing(sq);
  Natives n;
  sq.RegisterNative("Suspend", &Natives::Suspend, &n);
  Write("scene.nut",
        "function wait(f) { for (local i = 0; i < f; i++) Suspend(); }\n"
        "function scene() { local pass = 0; while (true) { print(\"pass \" + pass++ + \"\\n\"); wait(2); } }\n");
  ASSERT_TRUE(sq.LoadScript("scene.nut"));
  HSQUIRRELVM v = sq.GetVM();
  sq_pushroottable(v);
  sq_pushstring(v, "scene", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  // The second root table is the call's "this", the one parameter that sq_call counts.
  sq_pushroottable(v);
  // Returns at the script's first Suspend, with "pass 0" already printed.
  sq_call(v, 1, SQFalse, SQTrue);
  for (int frame = 0; frame < 6; ++frame) {
    ASSERT_TRUE(sq.IsSuspended());
    sq_wakeupvm(v, SQTrue, SQTrue, SQTrue);
  }
  // Each pass waits for two suspensions, so the six wake-ups start passes 1, 2 and 3 after the
  // first call's pass 0.
  EXPECT_EQ(g_printed, "pass 0\npass 1\npass 2\npass 3\n");
  EXPECT_TRUE(sq.IsSuspended());
  // The script loops forever, so closing has to work in the middle of a suspended call, and it
  // drops the bindings too.
  sq.Close();
  EXPECT_FALSE(sq.IsSuspended());
  EXPECT_EQ(sq.GetBindingCount(), 0u);
}

TEST_F(SquirrelWrapper, PrintGoesNowhereWhileTheDebugWindowIsOff) {
  platform::ClearDebugOutputLines();
  CSquirrel sq;
  // Plain Open keeps the wrapper's own print function, which is the one under test here.
  sq.Open();
  Write("p.nut", "print(\"hidden\")\n");
  // Asserted first, so that the empty output below cannot come from a script that failed to load.
  ASSERT_TRUE(sq.LoadScript("p.nut"));
  EXPECT_TRUE(platform::DebugOutputLines().empty());
}

}  // namespace
