// The machine: shared state, the per-thread stack and call frames, opcodes and the internal
// helpers the compiler, the interpreter, the base library and the C interface share.
#pragma once

#include <string>
#include <vector>

#include "squirrel/sq_object.h"

namespace sq {

enum Op : uint8_t {
  OP_LOADNULL,   // a, b = count
  OP_LOADK,      // a, b = constant
  OP_LOADINT,    // a, b = value
  OP_LOADFLOAT,  // a, b = bits
  OP_LOADBOOL,   // a, b
  OP_MOVE,       // a = b
  OP_GETOUTER,   // a = outer b
  OP_SETOUTER,   // outer a = b
  OP_GET,        // a = b[c]
  OP_GETK,       // a = b[K c]
  OP_SET,        // a[b] = c
  OP_SETK,       // a[K b] = c
  OP_NEWSLOT,    // a[b] <- c, flag static
  OP_DELETE,     // a = delete b[c]
  OP_GETENV,     // a = this or root [K b]
  OP_SETENV,     // this or root [K b] = a
  OP_LOADROOT,   // a
  OP_NEWTABLE,   // a
  OP_NEWARRAY,   // a, b = capacity
  OP_APPEND,     // a.append(b)
  OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,
  OP_BAND, OP_BOR, OP_BXOR, OP_SHL, OP_SHR, OP_USHR,
  OP_ADDI,       // a = b + c (immediate)
  OP_UNM, OP_NOT, OP_BNOT,  // a = op b
  OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE, OP_CMP3,  // a = b op c
  OP_JMP,        // pc = b
  OP_JZ,         // if !a pc = b
  OP_JNZ,        // if a pc = b
  OP_JCMP,       // if !(a flag c) pc = b, flag: 0 <, 1 <=, 2 >, 3 >=, 4 ==, 5 !=
  OP_CALL,       // a = a(a+1 .. a+b), b counts this
  OP_RETURN,     // return a if flag
  OP_CLOSURE,    // a = closure of proto b
  OP_FOREACH,    // container a; key b, value b+1, iterator b+2; at end pc = c
  OP_TYPEOF,     // a = typeof b
  OP_INSTANCEOF, // a = b instanceof c
  OP_IN,         // a = b in c
  OP_CLONE,      // a = clone b
  OP_NEWCLASS,   // a = class extends b (or -1), attributes c (or -1)
  OP_THROW,      // throw a
  OP_PUSHTRAP,   // catch into a at pc b
  OP_POPTRAP,    // b traps
  OP_YIELD,      // yield a if flag
  OP_RESUME,     // a = resume b
  OP_DELEGATE,   // a = c with delegate b
  OP_LEN,        // a = number of items of the array b
  OP_GETBASE,    // a = base class of the function's class
  OP_COUNT
};

struct Frame {
  Value closure;
  Value gen;       // generator being run, or null
  int base;        // absolute index of register 0 (this)
  int pc;
  int target;      // absolute index receiving the result, -1 none
  int top;         // base + stack size
  bool root;       // the interpreter loop that pushed it returns with it
  int genExitPc = -1;  // a generator run by foreach: where the loop ends when it returns
};

struct StringTable {
  std::vector<String*> buckets;
  size_t count = 0;
};

struct SharedState {
  GcLink objects;  // every object, for the final sweep
  StringTable strings;
  Value root;
  Value consts;
  Value errorHandler;
  SQPRINTFUNCTION print = nullptr;
  SQCOMPILERERROR compilerError = nullptr;
  // Default delegates by type.
  Value tableDelegate, arrayDelegate, stringDelegate, numberDelegate, closureDelegate,
      generatorDelegate, threadDelegate, classDelegate, instanceDelegate, weakrefDelegate;
  // Metamethod names.
  Value mmAdd, mmSub, mmMul, mmDiv, mmMod, mmUnm, mmCmp, mmGet, mmSet, mmNewslot, mmDelslot,
      mmCall, mmTypeof, mmCloned, mmNexti, mmTostring, mmInherited, mmNewmember, ctorName;
  SQVM* main = nullptr;
  // Instructions left before the run is stopped with an error (negative: no limit).
  long long budget = -1;
  int cDepth = 0;  // nested interpreter loops and native calls on the C stack
  SharedState() { objects.next = objects.prev = &objects; }
};

}  // namespace sq

struct SQVM : sq::Obj {
  sq::SharedState* ss;
  std::vector<sq::Value> stack;
  int top = 0;
  int stackbase = 0;
  std::vector<sq::Frame> frames;
  std::vector<sq::Trap> traps;
  int state = SQ_VMSTATE_IDLE;
  int execDepth = 0;     // interpreter loops running on this thread
  int nativeDepth = 0;   // nested calls through native code, any thread
  int suspendTarget = -1;
  int suspendRootBase = 0;
  bool suspendRequested = false;
  sq::Value suspendValue;  // what suspend() handed to the thread's caller
  sq::Value lastError;
  bool errorReported = false;
  SQVM() : sq::Obj(OT_THREAD) {}
  void Clear() override {
    stack.clear();
    frames.clear();
    traps.clear();
    lastError.SetNull();
    suspendValue.SetNull();
    top = 0;
  }
};

namespace sq {

constexpr int kMaxFrames = 10000;
constexpr int kMaxStack = 1 << 20;
constexpr int kMaxNativeDepth = 100;
constexpr int kMaxString = 1 << 26;
constexpr size_t kMaxArray = 1 << 24;

// Objects.
template <class T>
T* NewObj(SharedState* ss) {
  T* o = new T();
  GcLink* l = o;
  l->next = ss->objects.next;
  l->prev = &ss->objects;
  ss->objects.next->prev = l;
  ss->objects.next = l;
  return o;
}
String* NewString(SharedState* ss, const char* s, SQInteger len = -1);
inline Value Str(SharedState* ss, const char* s, SQInteger len = -1) { return Value(NewString(ss, s, len)); }
inline Value Str(SharedState* ss, const std::string& s) { return Str(ss, s.data(), (SQInteger)s.size()); }
Value NewTableV(SharedState* ss);
Value NewArrayV(SharedState* ss, SQInteger n);
void FreeSharedState(SharedState* ss, SQVM* mainvm);
SQVM* NewThread(SharedState* ss, int stacksize);
WeakRef* GetWeakRef(SharedState* ss, Obj* o);

// Helpers of the interpreter.
const char* TypeName(SQObjectType t);
const char* TypeName(const Value& v);  // honours _typeof? no: plain
std::string ToStringRaw(const Value& v);  // without metamethods
bool ToString(SQVM* v, const Value& o, Value& out);  // with _tostring
bool Get(SQVM* v, const Value& self, const Value& key, Value& out, bool raw, bool fetchroot);
bool Set(SQVM* v, const Value& self, const Value& key, const Value& val, bool raw);
bool NewSlot(SQVM* v, const Value& self, const Value& key, const Value& val, bool bstatic, bool raw);
bool DeleteSlot(SQVM* v, const Value& self, const Value& key, Value& out, bool raw);
bool Compare(SQVM* v, const Value& a, const Value& b, int& result);
bool IsEqual(const Value& a, const Value& b);
bool Arith(SQVM* v, int op, const Value& a, const Value& b, Value& out);
bool Clone(SQVM* v, const Value& self, Value& out);
bool InstanceOf(const Value& inst, const Value& cls);
Value GetDelegate(SQVM* v, const Value& o);  // default delegate table for a type

// Raise a run-time error (sets lastError); always returns false.
bool Raise(SQVM* v, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool RaiseValue(SQVM* v, const Value& err);

// Calls f with the nargs values above it on the stack (this first); the function and its
// arguments stay on the stack. out receives the result.
bool CallValue(SQVM* v, int funcIndex, int nargs, Value& out, bool raiseerror);
// Pushes a value, growing the stack; false on overflow.
bool Push(SQVM* v, const Value& val);
void PopTo(SQVM* v, int newtop);
// Calls fn(thisv, args...) leaving the stack as it was.
bool CallWith(SQVM* v, const Value& fn, const Value& thisv, const Value* args, int nargs, Value& out);
bool CreateInstance(SQVM* v, const Value& cls, Value& out);

// Runs frames until the root frame returns, the thread suspends, or an error is not caught.
bool Execute(SQVM* v, Value& result, bool raiseerror);
bool WakeUp(SQVM* v, const Value& ret, Value& result, bool raiseerror);
void ReportError(SQVM* v);  // calls the error handler once for the current error
void CallStackText(SQVM* v, std::string& out);

void RegisterBaseLib(SQVM* v);

// Compiles source into a closure value; on failure false and err/line/column are set.
bool Compile(SharedState* ss, const char* src, SQInteger size, const char* sourcename, Value& out,
             std::string& err, int& line, int& column);

}  // namespace sq
