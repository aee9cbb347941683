// The C interface as the scene framework uses it: natives with a free variable, strict typed
// reads, suspension from any depth of script calls, one wake-up per frame, error reports.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "script_runner.h"
#include "squirrel/sq_vm.h"
#include "squirrel/sqstdaux.h"
#include "squirrel/squirrel.h"

namespace {

// Runs small scripts on a machine driven through the C interface and compares what they print,
// what they leave on the stack and which state the machine ends in. A test opens a Machine, binds
// natives into its root table, loads source and then calls or wakes the script. Script output and
// error reports are collected in one buffer shared by the tests; opening a Machine empties it, so
// a second one opened midway would wipe the text of the first. A script pauses through the Suspend
// native and goes on only when the test wakes the machine, which stands for one frame.
std::string g_printed;

// Appends to g_printed, so a test that checks a second script on the same machine clears the
// buffer first. One call keeps at most 4095 characters; vsnprintf cuts the rest.
void CapturePrint(HSQUIRRELVM, const SQChar* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_printed += buf;
}

struct Machine {
  HSQUIRRELVM v;
  Machine() {
    g_printed.clear();
    v = sq_open(1024);
    // These handlers write through the machine's print function, which is how compile and run-time
    // error reports reach g_printed beside the script's own output.
    sqstd_seterrorhandlers(v);
    sq_setprintfunc(v, CapturePrint);
  }
  ~Machine() {
    // A test that closes the machine itself sets v to null, which keeps it from being closed
    // twice.
    if (v) sq_close(v);
  }
  // Registers a global native whose only free variable is the user pointer p.
  void Bind(const char* name, SQFUNCTION f, void* p) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_pushuserpointer(v, p);
    // The closure takes the pointer off the stack as its free variable, leaving root table, name
    // and closure. That puts the table at -3 for sq_newslot, which consumes the name and the
    // closure; the last pop removes the table.
    sq_newclosure(v, f, 1);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
  }
  // Compiles the text and runs it at once with the root table as its this, so the functions it
  // defines become globals. False means either step failed; both are asked to report, so the
  // reason is then in g_printed.
  bool Load(const std::string& src, const char* name = "test.nut") {
    if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), name, SQTrue))) return false;
    sq_pushroottable(v);
    return SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
  }
  // Looks a global function up and calls it with the root table, as the scene start does.
  bool CallGlobal(const char* name) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    // A failed lookup has already consumed the name, so only the root table is left to pop.
    if (SQ_FAILED(sq_get(v, -2))) {
      sq_pop(v, 1);
      return false;
    }
    sq_pushroottable(v);
    // A function that suspends also counts as success; callers tell the two apart with
    // Suspended().
    return SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
  }
  bool Suspended() { return sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED; }
};

// The value of sq_suspendvm has to be handed back as the native's own result, because that is what
// tells the machine to stop after this call. If the machine is already suspended it does nothing
// and returns no value.
SQInteger NativeSuspend(HSQUIRRELVM v) {
  if (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED) return 0;
  return sq_suspendvm(v);
}

TEST(SquirrelApi, SuspendInNestedCallsResumesWhereItStoppedFrameAfterFrame) {
  Machine m;
  m.Bind("Suspend", NativeSuspend, nullptr);
  ASSERT_TRUE(m.Load(R"(
    function wait(n) { for (local i = 0; i < n; i++) { print("w" + i + " "); Suspend() } }
    class Step { tag = null; constructor(t) { tag = t; wait(2) } }  // suspends inside a constructor
    function step(tag) { local t = Step(tag); return t.tag }
    function scene() {
      local log = []
      foreach (tag in ["a", "b"]) {
        try { log.append(step(tag)) } catch (e) { print("never") }
        print("[" + tag + "] ")
      }
      print("done " + log.len() + " " + log[1])
    }
  )"));
  ASSERT_TRUE(m.CallGlobal("scene"));
  // Each entry is what one frame adds. Step("a") prints w0 and stops, then w1 and stops; the next
  // wake-up leaves the constructor, prints [a] and runs into the w0 of "b". The catch branch would
  // print "never" and break the comparison.
  const char* frames[] = {"w0 ", "w1 ", "[a] w0 ", "w1 ", "[b] done 2 b"};
  std::string expected = frames[0];
  EXPECT_EQ(g_printed, expected);
  int top = sq_gettop(m.v);
  for (int f = 1; f < 5; ++f) {
    ASSERT_TRUE(m.Suspended()) << "frame " << f;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(m.v, SQTrue, SQTrue, SQTrue)));
    expected += frames[f];
    EXPECT_EQ(g_printed, expected) << "frame " << f;
    EXPECT_LE(sq_gettop(m.v), top + 2) << "the stack must not grow frame after frame";
  }
  EXPECT_EQ(sq_getvmstate(m.v), SQ_VMSTATE_IDLE);
  // The scene has returned, so there is nothing left to wake and the call must fail.
  EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(m.v, SQTrue, SQTrue, SQTrue)));
}

// The scene start: the function looked up in the root table and called with the root table as
// its this; closure and argument stay on the stack while the machine is suspended.
bool StartLikeAScene(HSQUIRRELVM v, const char* name) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  if (SQ_FAILED(sq_get(v, -2))) return false;
  sq_pushroottable(v);
  return SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
}

TEST(SquirrelApi, TenThousandWakeUpsKeepTheStackLevel) {
  Machine m;
  m.Bind("Suspend", NativeSuspend, nullptr);
  ASSERT_TRUE(m.Load(R"(
    frames <- 0
    function waitFrames(n) { for (local i = 0; i < n; i++) { local got = Suspend(); if (got != null) throw "woke with " + got } }
    function scene() {
      local kept = []
      while (true) {
        ::frames++
        local t = { frame = ::frames, text = "frame " + ::frames }
        if (::frames % 1000 == 0) kept.append(t)
        try { waitFrames(1) } catch (e) { print(e) }
        foreach (x in [1, 2]) if (x == 2) Suspend()
      }
    }
  )"));
  ASSERT_TRUE(StartLikeAScene(m.v, "scene"));
  ASSERT_TRUE(m.Suspended());
  // Each pass of the script's loop suspends twice: in waitFrames and in the foreach when x is 2.
  // This wake-up moves from the first point to the second, where the levels below are measured.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(m.v, SQTrue, SQTrue, SQTrue)));
  // From here on each wake-up takes the value the previous one left and leaves one.
  const int top = sq_gettop(m.v);
  // Sizes of the machine's own call frame, try block and value stacks, read directly since the C
  // interface shows only the top.
  const size_t frames = m.v->frames.size(), traps = m.v->traps.size(), stack = m.v->stack.size();
  for (int f = 0; f < 10000; ++f) {
    ASSERT_TRUE(m.Suspended()) << "frame " << f;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(m.v, SQTrue, SQTrue, SQTrue))) << "frame " << f;
    ASSERT_EQ(sq_gettop(m.v), top) << "frame " << f;
    // The null left here is what the next wake-up hands to the script as the result of Suspend().
    // Anything else would make waitFrames throw.
    ASSERT_EQ(sq_gettype(m.v, -1), OT_NULL);
    // Even values of f stop inside waitFrames, one call and one try block deeper than the measured
    // point, so only odd ones can be compared.
    if (f % 2 == 1) {  // the same suspension point every second frame
      ASSERT_EQ(m.v->frames.size(), frames);
      ASSERT_EQ(m.v->traps.size(), traps);
    }
  }
  EXPECT_EQ(m.v->stack.size(), stack);
  // The script prints only from its catch, so empty output means no error was raised in
  // waitFrames.
  EXPECT_EQ(g_printed, "");
  sq_pushroottable(m.v);
  sq_pushstring(m.v, "frames", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(m.v, -2)));
  SQInteger n = 0;
  sq_getinteger(m.v, -1, &n);
  // The counter was 1 before the loop and rises on every second wake-up: 1 + 10000 / 2 = 5001.
  EXPECT_EQ(n, 5001);
  sq_pop(m.v, 2);
  // Closed while suspended, with the closure, its argument and everything the script holds
  // still on the stack: the leak checker sees nothing left.
  ASSERT_TRUE(m.Suspended());
  sq_close(m.v);
  m.v = nullptr;
}

TEST(SquirrelApi, ClosingASuspendedMachineFreesEverything) {
  // Leaks show up under the leak checker; cycles (a table holding itself) go too.
  Machine m;
  m.Bind("Suspend", NativeSuspend, nullptr);
  ASSERT_TRUE(m.Load(R"(
    function scene() {
      local t = {}; t.self <- t
      class C { other = null }; local c = C(); c.other = c
      local g = (function() { yield t })()
      while (true) { local a = [t, c, g]; Suspend() }
    }
  )"));
  ASSERT_TRUE(m.CallGlobal("scene"));
  ASSERT_TRUE(m.Suspended());
  // At this point the suspended function's locals still hold a table and an instance that refer to
  // themselves, and a generator that was never resumed. Reference counts alone would not free the
  // cycles.
  sq_close(m.v);
  m.v = nullptr;
}

TEST(SquirrelApi, TypedReads) {
  Machine m;
  sq_pushinteger(m.v, 7);
  sq_pushfloat(m.v, 2.5f);
  sq_pushbool(m.v, SQTrue);
  sq_pushstring(m.v, "abc", -1);
  // The address only serves as a recognisable value. The five values now sit in slots 1 to 5 from
  // the bottom, or -5 to -1 from the top.
  sq_pushuserpointer(m.v, &m);
  SQInteger i = 0;
  SQFloat f = 0;
  SQBool b = 0;
  const SQChar* s = nullptr;
  SQUserPointer p = nullptr;
  EXPECT_EQ(sq_gettype(m.v, 1), OT_INTEGER);
  // Pins the numeric type values as well as the names, so renumbering the enum fails here.
  EXPECT_EQ((unsigned)sq_gettype(m.v, 1), 0x05000002u);
  EXPECT_EQ((unsigned)sq_gettype(m.v, 2), 0x05000004u);
  EXPECT_EQ((unsigned)sq_gettype(m.v, 3), 0x01000008u);
  EXPECT_EQ((unsigned)sq_gettype(m.v, 4), 0x08000010u);
  EXPECT_EQ((unsigned)sq_gettype(m.v, -1), 0x800u);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(m.v, 1, &i)));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(m.v, 2, &f)));
  EXPECT_EQ(f, 2.5f);
  // The number getters take either kind of number and convert it, truncating; a caller that
  // wants one kind only checks sq_gettype first.
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(m.v, 2, &i)));
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getfloat(m.v, 1, &f)));
  EXPECT_EQ(f, 7.0f);
  // Conversion stops at the two number types: a bool is not read as an integer, a string is not
  // parsed as a float, and an integer is neither a bool nor a string.
  EXPECT_TRUE(SQ_FAILED(sq_getinteger(m.v, 3, &i)));
  EXPECT_TRUE(SQ_FAILED(sq_getfloat(m.v, 4, &f)));
  EXPECT_TRUE(SQ_FAILED(sq_getbool(m.v, 1, &b)));
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getbool(m.v, 3, &b)));
  EXPECT_TRUE(SQ_FAILED(sq_getstring(m.v, 1, &s)));
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getstring(m.v, -2, &s)));
  EXPECT_STREQ(s, "abc");
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getuserpointer(m.v, -1, &p)));
  EXPECT_EQ(p, &m);
  EXPECT_TRUE(SQ_FAILED(sq_getuserpointer(m.v, 1, &p)));
  EXPECT_EQ(sq_gettype(m.v, 99), OT_NULL);  // past the top: nothing, no crash
  EXPECT_TRUE(SQ_FAILED(sq_getinteger(m.v, -99, &i)));
}

// Filled in by NativeInspect through the pointer bound as its free variable.
struct Seen {
  int top = 0;
  SQObjectType freeVarType = OT_NULL;
  void* freeVar = nullptr;
  SQInteger arg0 = 0;
  std::string arg1;
};

SQInteger NativeInspect(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  // The top is read before anything is pushed, since at entry it is the slot of the free variable,
  // whatever the number of arguments.
  int top = sq_gettop(v);
  sq_getuserpointer(v, top, &p);
  Seen* seen = static_cast<Seen*>(p);
  seen->top = top;
  seen->freeVarType = sq_gettype(v, top);
  seen->freeVar = p;
  sq_getinteger(v, 2, &seen->arg0);
  const SQChar* s = nullptr;
  if (SQ_SUCCEEDED(sq_getstring(v, 3, &s))) seen->arg1 = s;
  // Returning 1 makes the value on top the call's result, here 21 * 2 = 42.
  sq_pushinteger(v, seen->arg0 * 2);
  return 1;
}

TEST(SquirrelApi, NativeSeesArgumentsFromSlotTwoAndItsFreeVariableOnTop) {
  Machine m;
  Seen seen;
  m.Bind("Inspect", NativeInspect, &seen);
  ASSERT_TRUE(m.Load("print(Inspect(21, \"x\"))"));
  EXPECT_EQ(seen.top, 4);  // this, two arguments, the free variable
  EXPECT_EQ(seen.freeVarType, OT_USERPOINTER);
  EXPECT_EQ(seen.freeVar, &seen);
  EXPECT_EQ(seen.arg0, 21);
  EXPECT_EQ(seen.arg1, "x");
  EXPECT_EQ(g_printed, "42");
}

// What a native finds in slots 2 to 7: type, and whether the number getters succeed.
struct SlotsSeen {
  SQObjectType type[6];
  bool isNumber[6];
};

SQInteger NativeSlots(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  sq_getuserpointer(v, sq_gettop(v), &p);
  SlotsSeen* seen = static_cast<SlotsSeen*>(p);
  // Reads beyond the top on purpose when few arguments were passed. Only the success of the float
  // read is kept; f itself is never used.
  for (int s = 2; s < 8; ++s) {
    SQFloat f;
    seen->type[s - 2] = sq_gettype(v, s);
    seen->isNumber[s - 2] = SQ_SUCCEEDED(sq_getfloat(v, s, &f));
  }
  return 0;
}

TEST(SquirrelApi, MissingArgumentsReadAsNothingNotAsLeftovers) {
  Machine m;
  SlotsSeen seen;
  m.Bind("Slots", NativeSlots, &seen);
  // The first call leaves numbers in the slots above; the later calls pass fewer arguments.
  ASSERT_TRUE(m.Load("function f(a, b, c, d, e) { return a + b + c + d + e }\n"
                     "Slots(1, 2, 3, 4, 5); f(6, 7, 8, 9, 10); Slots(1.5)"));
  // For Slots(1.5), slot 1 is this, slot 2 the argument and slot 3 the free variable. Slots 4 to 7
  // lie above the top and must read as null although earlier calls put numbers there.
  const SQObjectType want[6] = {OT_FLOAT, OT_USERPOINTER, OT_NULL, OT_NULL, OT_NULL, OT_NULL};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(seen.type[i], want[i]) << "slot " << i + 2;
    EXPECT_EQ(seen.isNumber[i], i == 0) << "slot " << i + 2;
  }
  // With no arguments the free variable moves down to slot 2, and the caller's four locals must
  // not show through above it.
  ASSERT_TRUE(m.Load("local a = 1, b = 2, c = 3, d = 4; Slots()"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.type[i], i == 0 ? OT_USERPOINTER : OT_NULL) << "slot " << i + 2;
}

// Pushes many values (the stack grows under the native) and returns the last one.
SQInteger NativePushMany(HSQUIRRELVM v) {
  for (int i = 0; i < 5000; ++i) sq_pushstring(v, i == 4999 ? "last" : "filler", -1);
  return 1;
}
// Returns the size of its first free variable (a table) plus the slots below the free variables.
SQInteger NativeOuterSize(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  // The two free variables are the topmost slots, so the table is at top - 1 and top - 2 counts
  // this plus the arguments. With three entries in the table, OuterSize() gives 3 + 1 = 4 and
  // OuterSize(1, 2) gives 3 + 3 = 6.
  sq_pushinteger(v, sq_getsize(v, top - 1) + (top - 2));
  return 1;
}
SQInteger NativeNothing(HSQUIRRELVM) { return 0; }

TEST(SquirrelApi, NativeCallsFromScriptsPlaceResultsAndDropReferences) {
  Machine m;
  m.Bind("PushMany", NativePushMany, nullptr);
  m.Bind("Nothing", NativeNothing, nullptr);
  sq_pushroottable(m.v);
  sq_pushstring(m.v, "OuterSize", -1);
  sq_newtable(m.v);
  for (int i = 0; i < 3; ++i) {
    sq_pushinteger(m.v, i);
    sq_pushinteger(m.v, i);
    // Inside the loop -3 is the new table, with key and value above it; the root table and the
    // name wait further down.
    sq_newslot(m.v, -3, SQFalse);
  }
  sq_pushstring(m.v, "second free variable", -1);
  // Takes both values pushed before it, in that order, as the closure's free variables.
  sq_newclosure(m.v, NativeOuterSize, 2);
  sq_newslot(m.v, -3, SQFalse);
  sq_pop(m.v, 1);
  ASSERT_TRUE(m.Load(R"(
    function run() {
      local a = "x", b = [1]
      print(PushMany() + " " + a + b[0] + " " + OuterSize() + " " + OuterSize(1, 2) + " " + Nothing() + "\n")
      // this is released as soon as the native returns
      local t = { f = Nothing }
      local w = t.weakref()
      t.f()
      t = null
      print((w.ref() == null) + "\n")
      try { Nothing(1, 2, 3); PushMany().x } catch (e) { print(e + "\n") }
    }
    run()
  )"));
  // The "x1" shows that the caller's locals survive the stack growing under PushMany. A native
  // returning no value yields null, printed as (null : 0x00000000), and "true" means the table
  // passed as this was freed once its last variable was cleared.
  EXPECT_EQ(g_printed, "last x1 4 6 (null : 0x00000000)\ntrue\nthe index 'x' does not exist\n") << g_printed;
}

SQInteger NativeThrow(HSQUIRRELVM v) { return sq_throwerror(v, "invalid this pointer"); }

TEST(SquirrelApi, NativeErrorsReachTheScriptAndTheReport) {
  Machine m;
  m.Bind("Bad", NativeThrow, nullptr);
  ASSERT_TRUE(m.Load("try { Bad() } catch (e) { print(\"caught \" + e) }"));
  // An exact match, so an error the script catches must not be reported as well.
  EXPECT_EQ(g_printed, "caught invalid this pointer");
  g_printed.clear();
  EXPECT_FALSE(m.Load("\n\nBad()", "scene.nut"));
  EXPECT_NE(g_printed.find("AN ERROR HAS OCCURED [invalid this pointer]"), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("scene.nut line [3]"), std::string::npos) << g_printed;
  EXPECT_EQ(sq_getvmstate(m.v), SQ_VMSTATE_IDLE);
}

TEST(SquirrelApi, CompileErrorNamesFileLineAndLeavesTheMachineIdle) {
  Machine m;
  EXPECT_FALSE(m.Load("local a = 1\nlocal = 2\n", "broken.nut"));
  // Column 7 is the equals sign, found where a name was expected. The whole output is compared, so
  // one message and nothing more may be printed.
  EXPECT_EQ(g_printed, "broken.nut line = (2) column = (7) : error expected 'IDENTIFIER'\n");
  EXPECT_EQ(sq_getvmstate(m.v), SQ_VMSTATE_IDLE);
  g_printed.clear();
  EXPECT_TRUE(m.Load("print(\"still works\")"));
  EXPECT_EQ(g_printed, "still works");
}

TEST(SquirrelApi, RunTimeErrorAfterWakeUpIsReportedAndTheMachineGoesIdle) {
  Machine m;
  m.Bind("Suspend", NativeSuspend, nullptr);
  ASSERT_TRUE(m.Load("function scene() { Suspend(); local x = null; x.field }", "wake.nut"));
  ASSERT_TRUE(m.CallGlobal("scene"));
  ASSERT_TRUE(m.Suspended());
  // The error is raised after the resume, so it is sq_wakeupvm that fails and reports it; the
  // earlier CallGlobal had already succeeded.
  EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(m.v, SQTrue, SQTrue, SQTrue)));
  EXPECT_NE(g_printed.find("[the index 'field' does not exist]"), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("wake.nut line [1]"), std::string::npos) << g_printed;
  EXPECT_EQ(sq_getvmstate(m.v), SQ_VMSTATE_IDLE);
}

SQInteger NativeCallsBack(HSQUIRRELVM v) {
  sq_pushroottable(v);
  sq_pushstring(v, "inner", -1);
  sq_get(v, -2);
  sq_pushroottable(v);
  // The inner call is made without a report, and returning SQ_ERROR passes its error on to the
  // script that called the native, where the catch prints it.
  if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) return SQ_ERROR;
  return 0;
}

TEST(SquirrelApi, SuspendingThroughANativeCallIsAnError) {
  Machine m;
  m.Bind("Suspend", NativeSuspend, nullptr);
  m.Bind("CallBack", NativeCallsBack, nullptr);
  // Stopping inside inner would mean leaving NativeCallsBack halfway through its C++ call, which
  // cannot be resumed later, so the suspension is refused as an ordinary error that the script can
  // catch.
  ASSERT_TRUE(m.Load("function inner() { Suspend() }\n"
                     "try { CallBack() } catch (e) { print(e) }"));
  EXPECT_EQ(g_printed, "cannot suspend through native calls/metamethods");
  EXPECT_EQ(sq_getvmstate(m.v), SQ_VMSTATE_IDLE);
}

TEST(SquirrelApi, HostileInputEndsInErrorsNotCrashes) {
  // A parser that recurses for each bracket would use up the native stack at this depth; an error
  // message is expected instead.
  std::string deep(100000, '(');
  EXPECT_NE(RunScriptText("local a = " + deep + "1", "deep.nut").find("error"), std::string::npos);
  std::string blocks(100000, '{');
  EXPECT_NE(RunScriptText(blocks, "blocks.nut").find("error"), std::string::npos);
  // A long chain of tables is freed without deep recursion.
  EXPECT_EQ(RunScriptText("local head = null\n"
                          "for (local i = 0; i < 200000; i++) head = { next = head }\n"
                          "head = null\nprint(\"freed\")",
                          "chain.nut"),
            "freed");
  // The call sits inside an array so that it is not a tail call. A plain return f() could reuse
  // its frame and loop without end instead of overflowing.
  EXPECT_NE(RunScriptText("function f() { return [f()] }\nf()", "rec.nut").find("stack overflow"), std::string::npos);
  EXPECT_NE(RunScriptText("\"unterminated", "str.nut").find("error"), std::string::npos);
  EXPECT_NE(RunScriptText("/* open comment", "cmt.nut").find("error"), std::string::npos);
}

}  // namespace

namespace {

TEST(SquirrelApi, PoppingWhileSuspendedLeavesTheScriptsRegistersAlone) {
  Machine m;
  m.Bind("Suspend", NativeSuspend, nullptr);
  ASSERT_TRUE(m.Load("function scene() { local a = \"kept\"; local b = 7; Suspend(); print(a + b) }"));
  ASSERT_TRUE(m.CallGlobal("scene"));
  ASSERT_TRUE(m.Suspended());
  // Asks for far more than the host has on the stack. Neither call may reach the registers of the
  // suspended function, where a and b still live.
  sq_pop(m.v, 100);
  sq_settop(m.v, 0);
  // The stack was just emptied, so the wake-up takes no value from it and asks for none back.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(m.v, SQFalse, SQFalse, SQTrue)));
  EXPECT_EQ(g_printed, "kept7");
}

}  // namespace

namespace {

TEST(SquirrelApi, GrowingATableWithoutEndIsAScriptError) {
  Machine m;
  m.v->ss->maxTableSlots = 1000;  // the same check as the default limit, reached quickly
  ASSERT_TRUE(m.Load(R"(
    local t = {}
    try { for (local i = 0; ; i++) t[i] <- i } catch (e) { print(e + " " + t.len() + "\n") }
    local r = {}
    try { for (local i = 0; ; i++) r.rawset("k" + i, i) } catch (e) { print(e + " " + r.len() + "\n") }
    t[5] <- "existing slots can still be set"
    print(t[5])
  )"));
  // Keys 0 to 999 fit and the next new one is refused, both with the slot operator and with
  // rawset, so each length is 1000. Writing to key 5 adds no slot and still works on the full
  // table.
  EXPECT_EQ(g_printed, "table too big 1000\ntable too big 1000\nexisting slots can still be set");
  g_printed.clear();
  // The lowered limit still holds for this machine. Without a catch the same error ends the script
  // and is reported.
  EXPECT_FALSE(m.Load("local t = {}\nwhile (true) t[t.len()] <- 0", "grow.nut"));
  EXPECT_NE(g_printed.find("AN ERROR HAS OCCURED [table too big]"), std::string::npos) << g_printed;
  EXPECT_EQ(sq_getvmstate(m.v), SQ_VMSTATE_IDLE);
}

TEST(SquirrelApi, ALongElseIfChainIsNotDeepNesting) {
  // Scene scripts dispatch on long chains; nesting that deep is still refused.
  std::string chain = "function pick(x) {\n  if (x == 0) return 0\n";
  // Link i returns 2 * i, so pick(199) gives 398 and pick(299) gives 598, while 300 matches no
  // link and falls to the final else.
  for (int i = 1; i < 300; ++i) chain += "  else if (x == " + std::to_string(i) + ") return " + std::to_string(i * 2) + "\n";
  chain += "  else return -1\n}\nprint(pick(0) + \" \" + pick(199) + \" \" + pick(299) + \" \" + pick(300))";
  EXPECT_EQ(RunScriptText(chain, "chain.nut"), "0 398 598 -1");
  std::string nested;
  // The same number of ifs, but each is the body of the one before, so the depth really reaches
  // 300. The limit must count this and not the links of a chain.
  for (int i = 0; i < 300; ++i) nested += "if (1) ";
  nested += "print(1)";
  EXPECT_NE(RunScriptText(nested, "nested.nut").find("too deeply nested"), std::string::npos);
}

}  // namespace
