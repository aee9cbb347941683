// Our scripting language against Lua 5.4 on the same programs: recursive fib, a counting loop,
// string building, a table of string keys, an integer array summed and sorted, method calls, a
// loop over an array of tables and integer arithmetic. Then calls of a native (bare, and one that
// finds a handle among 500) against calls of a script function with the same argument and
// result. Each benchmark reports the time of the workload only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unordered_map>

#include "squirrel/squirrel.h"

namespace {

// Process CPU time, as Lua's os.clock() measures it: a loaded machine skews both alike.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

struct Program {
  const char* name;
  const char* squirrel;  // defines function work()
  const char* lua;       // defines function work(); null: compared with another Squirrel program
  int luaRuns = 5;       // runs timed in one lua5.4 process (fewer for the long programs)
  void (*setup)(HSQUIRRELVM) = nullptr;  // registers the natives the program calls
  bool hasReference = false;             // the program also defines reference(), timed alongside
};

// Natives bound as the scene framework binds them: a closure per name whose one free variable
// is a user pointer to the handler's object, arguments read after a type check.
struct HandleTable {
  std::unordered_map<SQInteger, SQInteger> objects;  // 500 live handles -> a value of each
  HandleTable() {
    for (SQInteger h = 0; h < 500; ++h) objects[h * 7 + 3] = h;
  }
};
HandleTable g_handles;

bool HandlerOf(HSQUIRRELVM v, HandleTable** t) {
  SQInteger top = sq_gettop(v);
  SQUserPointer p = nullptr;
  if (sq_gettype(v, top) != OT_USERPOINTER || SQ_FAILED(sq_getuserpointer(v, top, &p)) || !p) return false;
  *t = static_cast<HandleTable*>(p);
  return true;
}

SQInteger IntArg(HSQUIRRELVM v, SQInteger n) {
  SQInteger i = 0;
  if (sq_gettype(v, n + 2) != OT_INTEGER || SQ_FAILED(sq_getinteger(v, n + 2, &i))) return 0;
  return i;
}

SQInteger BareNative(HSQUIRRELVM v) {
  HandleTable* t;
  if (!HandlerOf(v, &t)) return sq_throwerror(v, "invalid this pointer");
  sq_pushinteger(v, IntArg(v, 0));
  return 1;
}

SQInteger FindNative(HSQUIRRELVM v) {
  HandleTable* t;
  if (!HandlerOf(v, &t)) return sq_throwerror(v, "invalid this pointer");
  auto it = t->objects.find(IntArg(v, 0));
  sq_pushinteger(v, it == t->objects.end() ? 0 : it->second);
  return 1;
}

void BindNative(HSQUIRRELVM v, const char* name, SQFUNCTION f) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_pushuserpointer(v, &g_handles);
  sq_newclosure(v, f, 1);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

void BindCallNatives(HSQUIRRELVM v) {
  BindNative(v, "Bare", BareNative);
  BindNative(v, "Find", FindNative);
}

// One call a pass, the callee named in the root table as scene natives are. The reference is
// the same loop calling a script function that takes and returns the same as the natives; it
// runs in the same machine, alternating with the native loop, and the ratio of the two is
// reported as vs_reference (target: at most 1.5).
#define SQ_CALL_LOOP(name, callee)                                                 \
  "function " name "() {\n"                                                       \
  "  local s = 0\n"                                                               \
  "  for (local i = 0; i < 3000000; i++) s += " callee "((i % 500) * 7 + 3)\n"    \
  "  return s\n"                                                                  \
  "}\n"
#define SQ_SCRIPT_CALLEE "function Script(h) { return h }\n"
const Program kPrograms[] = {
    {"fib",
     "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2) }\n"
     "function work() { return fib(27) }\n",
     "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "function work() return fib(27) end\n"},
    {"loop",
     "function work() {\n"
     "  local s = 0\n"
     "  for (local i = 0; i < 10000000; i++) s += i\n"
     "  return s\n"
     "}\n",
     "function work()\n"
     "  local s = 0\n"
     "  for i = 0, 9999999 do s = s + i end\n"
     "  return s\n"
     "end\n"},
    {"string_build",
     "function work() {\n"
     "  local total = 0\n"
     "  for (local r = 0; r < 20; r++) {\n"
     "    local s = \"\"\n"
     "    for (local i = 0; i < 2000; i++) s += \"item\" + i + \";\"\n"
     "    total += s.len()\n"
     "  }\n"
     "  return total\n"
     "}\n",
     "function work()\n"
     "  local total = 0\n"
     "  for r = 0, 19 do\n"
     "    local s = \"\"\n"
     "    for i = 0, 1999 do s = s .. \"item\" .. i .. \";\" end\n"
     "    total = total + #s\n"
     "  end\n"
     "  return total\n"
     "end\n"},
    {"string_keys",
     "function work() {\n"
     "  local t = {}\n"
     "  for (local i = 0; i < 1000000; i++) t[\"k\" + i] <- i\n"
     "  local sum = 0\n"
     "  for (local i = 0; i < 1000000; i++) sum += t[\"k\" + i]\n"
     "  return sum\n"
     "}\n",
     "function work()\n"
     "  local t = {}\n"
     "  for i = 0, 999999 do t[\"k\" .. i] = i end\n"
     "  local sum = 0\n"
     "  for i = 0, 999999 do sum = sum + t[\"k\" .. i] end\n"
     "  return sum\n"
     "end\n",
     1},
    {"int_array",
     "function work() {\n"
     "  local a = []\n"
     "  local seed = 1\n"
     "  for (local i = 0; i < 1000000; i++) {\n"
     "    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF\n"
     "    a.append(seed)\n"
     "  }\n"
     "  local sum = 0\n"
     "  for (local i = 0; i < 1000000; i++) sum += a[i]\n"
     "  a.sort()\n"
     "  return sum + a[0]\n"
     "}\n",
     "function work()\n"
     "  local a = {}\n"
     "  local seed = 1\n"
     "  for i = 1, 1000000 do\n"
     "    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF\n"
     "    a[i] = seed\n"
     "  end\n"
     "  local sum = 0\n"
     "  for i = 1, 1000000 do sum = sum + a[i] end\n"
     "  table.sort(a)\n"
     "  return sum + a[1]\n"
     "end\n",
     2},
    {"method_calls",
     "class Counter {\n"
     "  n = 0\n"
     "  function inc() { n += 1 }\n"
     "}\n"
     "function work() {\n"
     "  local c = Counter()\n"
     "  for (local i = 0; i < 5000000; i++) c.inc()\n"
     "  return c.n\n"
     "}\n",
     "Counter = {}\n"
     "Counter.__index = Counter\n"
     "function Counter.new() return setmetatable({ n = 0 }, Counter) end\n"
     "function Counter:inc() self.n = self.n + 1 end\n"
     "function work()\n"
     "  local c = Counter.new()\n"
     "  for i = 1, 5000000 do c:inc() end\n"
     "  return c.n\n"
     "end\n"},
    {"table_loop",
     "function work() {\n"
     "  local items = []\n"
     "  for (local i = 0; i < 1000; i++) items.append({ x = i, y = i * 2 })\n"
     "  local sum = 0\n"
     "  for (local r = 0; r < 300; r++)\n"
     "    foreach (t in items) sum += t.x + t.y\n"
     "  return sum\n"
     "}\n",
     "function work()\n"
     "  local items = {}\n"
     "  for i = 0, 999 do items[#items + 1] = { x = i, y = i * 2 } end\n"
     "  local sum = 0\n"
     "  for r = 0, 299 do\n"
     "    for _, t in ipairs(items) do sum = sum + t.x + t.y end\n"
     "  end\n"
     "  return sum\n"
     "end\n"},
    // Integer %, * and + on locals: the arithmetic of a script's own counters and wrapping.
    {"int_arith",
     "function work() {\n"
     "  local a = 7, s = 0\n"
     "  for (local i = 0; i < 5000000; i++) {\n"
     "    a = (a * 31 + i) % 1000003\n"
     "    s = (s + a) % 65536\n"
     "  }\n"
     "  return s\n"
     "}\n",
     "function work()\n"
     "  local a, s = 7, 0\n"
     "  for i = 0, 4999999 do\n"
     "    a = (a * 31 + i) % 1000003\n"
     "    s = (s + a) % 65536\n"
     "  end\n"
     "  return s\n"
     "end\n"},
    {"call_script", SQ_SCRIPT_CALLEE SQ_CALL_LOOP("work", "Script"), nullptr, 0, BindCallNatives},
    {"call_native_bare", SQ_SCRIPT_CALLEE SQ_CALL_LOOP("work", "Bare") SQ_CALL_LOOP("reference", "Script"), nullptr,
     0, BindCallNatives, true},
    {"call_native_find500", SQ_SCRIPT_CALLEE SQ_CALL_LOOP("work", "Find") SQ_CALL_LOOP("reference", "Script"),
     nullptr, 0, BindCallNatives, true},
};
#undef SQ_SCRIPT_CALLEE
#undef SQ_CALL_LOOP

// Calls the global function name with the root table; false when it fails.
bool RunGlobal(HSQUIRRELVM v, const char* name) {
  int top = sq_gettop(v);
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  bool ok = SQ_SUCCEEDED(sq_get(v, -2));
  if (ok) {
    sq_pushroottable(v);
    ok = SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse));
  }
  sq_settop(v, top);
  return ok;
}

void Squirrel(benchmark::State& state, const Program& p) {
  HSQUIRRELVM v = sq_open(1024);
  if (p.setup) p.setup(v);
  std::string src = p.squirrel;
  if (SQ_FAILED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), p.name, SQFalse))) {
    state.SkipWithError("compile failed");
    sq_close(v);
    return;
  }
  sq_pushroottable(v);
  sq_call(v, 1, SQFalse, SQFalse);
  sq_pop(v, 1);
  double workTotal = 0, referenceTotal = 0;
  for (auto _ : state) {
    double t0 = Now();
    if (!RunGlobal(v, "work")) state.SkipWithError("run failed");
    double t1 = Now();
    state.SetIterationTime(t1 - t0);
    workTotal += t1 - t0;
    if (p.hasReference) {
      state.PauseTiming();
      double r0 = Now();
      if (!RunGlobal(v, "reference")) state.SkipWithError("reference failed");
      referenceTotal += Now() - r0;
      state.ResumeTiming();
    }
  }
  if (p.hasReference && referenceTotal > 0) state.counters["vs_reference"] = workTotal / referenceTotal;
  sq_close(v);
}

#ifdef TAMSEL_LUA54
// Runs the workload n times inside one lua5.4 process and returns the seconds per run it measured.
double LuaSecondsPerRun(const Program& p, int runs) {
  std::string path = std::string("/tmp/tamsel_bench_") + p.name + ".lua";
  std::ofstream(path) << p.lua << "work()\nlocal t0 = os.clock()\nfor i = 1, " << runs
                      << " do work() end\nio.write(string.format('%.9f', (os.clock() - t0) / " << runs << "))\n";
  std::string cmd = std::string(TAMSEL_LUA54) + " " + path;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  char buf[64] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  pclose(f);
  std::remove(path.c_str());
  return n ? atof(buf) : -1;
}

void Lua(benchmark::State& state, const Program& p) {
  for (auto _ : state) {
    double s = LuaSecondsPerRun(p, p.luaRuns);
    if (s < 0) state.SkipWithError("lua5.4 failed");
    state.SetIterationTime(s);
  }
}
#endif

int Register() {
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("Squirrel/") + p.name).c_str(), Squirrel, p)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef TAMSEL_LUA54
    if (p.lua)
      benchmark::RegisterBenchmark((std::string("Lua54/") + p.name).c_str(), Lua, p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
  }
  return 0;
}
const int kRegistered = Register();

}  // namespace

BENCHMARK_MAIN();
