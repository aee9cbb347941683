// The machine: shared state, the per-thread stack and call frames, opcodes and the internal
// helpers the compiler, the interpreter, the base library and the C interface share.
#pragma once

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "squirrel/sq_object.h"

namespace sq {

// Instructions. Registers are relative to the frame's base; K is the function's constant list.
#define SQ_OPCODES(X)                                                                            \
  X(LOADNULL)   /* a .. a+b-1 = null */                                                          \
  X(LOADK)      /* a = K[b] */                                                                   \
  X(LOADINT)    /* a = b */                                                                      \
  X(LOADFLOAT)  /* a = float with the bits b */                                                  \
  X(LOADBOOL)   /* a = b != 0 */                                                                 \
  X(MOVE)       /* a = b */                                                                      \
  X(GETOUTER)   /* a = free variable b */                                                        \
  X(GET)        /* a = b[c]; flag kFetchRoot: b is this, fall back on the root table */          \
  X(GETK)       /* a = b[K c] */                                                                 \
  X(SET)        /* a[b] = c; flag kCompound: part of += or ++ */                                 \
  X(SETK)       /* a[K b] = c */                                                                 \
  X(GETENV)     /* a = this[K b] then the root; c caches where the name was found */             \
  X(SETENV)     /* this[K b] = a, else the root's slot; flag kCompound */                        \
  X(NEWSLOT)    /* a[b] <- c; flag 1: static */                                                  \
  X(NEWMEMBER)  /* class a gets member b = c; flag 1 static, 2 attributes in b+1 */               \
  X(DELETE)     /* a = delete b[c] */                                                            \
  X(LOADROOT)   /* a = the root table */                                                         \
  X(NEWTABLE)   /* a = {} */                                                                     \
  X(NEWARRAY)   /* a = [], b items expected */                                                   \
  X(APPEND)     /* a.append(b) */                                                                \
  X(ADD) X(SUB) X(MUL) X(DIV) X(MOD) /* a = b op c */                                            \
  X(BAND) X(BOR) X(BXOR) X(SHL) X(SHR) X(USHR)                                                   \
  X(ADDI)       /* a = b + c (immediate) */                                                      \
  X(MULI)       /* a = b * c (immediate) */                                                      \
  X(MODI)       /* a = b % c (immediate) */                                                      \
  X(UNM) X(NOT) X(BNOT) /* a = op b */                                                           \
  X(EQ) X(NE) X(LT) X(LE) X(GT) X(GE) /* a = b op c */                                           \
  X(JMP)        /* jump by b (relative to this instruction) */                                   \
  X(JZ)         /* if !a jump by b */                                                            \
  X(JNZ)        /* if a jump by b */                                                             \
  X(JCMP)       /* compare a with c (flag: kind, kJumpIfTrue); jump by b */                       \
  X(JCMPI)      /* as JCMP with the integer c */                                                 \
  X(FORSTEP)    /* a += 1 (kStepDown: -1), then as JCMP with kJumpIfTrue */                      \
  X(FORSTEPI)   /* as FORSTEP with the integer c */                                              \
  X(FORLTI)     /* a += 1, then jump by b while a < the integer c: the common counting loop */  \
  X(PREPCALL)   /* a = b[c], a+1 = the this of the call */                                       \
  X(PREPCALLK)  /* a = b[K c], a+1 = the this of the call */                                     \
  X(CALL)       /* a = a(a+1 .. a+b), b counts this */                                           \
  X(RETURN)     /* return a if flag */                                                           \
  X(CLOSURE)    /* a = closure of proto b; defaults and free variables from a, a+1 .. */         \
  X(FOREACH)    /* container a; key b, value b+1, iterator b+2; at the end jump by c */          \
  X(TYPEOF) X(CLONE) X(RESUME) /* a = op b */                                                    \
  X(INSTANCEOF) X(IN) /* a = b op c */                                                           \
  X(NEWCLASS)   /* a = class extends b (or -1), attributes c (or -1) */                          \
  X(THROW)      /* throw a */                                                                    \
  X(PUSHTRAP)   /* catch into a at pc b */                                                       \
  X(POPTRAP)    /* drop b traps */                                                               \
  X(YIELD)      /* yield a if flag */                                                            \
  X(DELEGATE)   /* a = c with delegate b */                                                      \
  X(VARGC)      /* a = number of extra arguments */                                              \
  X(VARGV)      /* a = extra argument c */                                                       \
  X(GETPARENT)  /* a = delegate or base class of b */

enum Op : uint8_t {
#define SQ_OP_ENUM(name) OP_##name,
  SQ_OPCODES(SQ_OP_ENUM)
#undef SQ_OP_ENUM
  OP_COUNT
};

// Flags of GET, SET and their relatives.
constexpr uint8_t kFetchRoot = 1;
constexpr uint8_t kCompound = 2;
// Flags of JCMP and FORSTEP: the comparison kind in the low bits, then modifiers.
enum CmpKind : uint8_t { CMP_LT, CMP_LE, CMP_GT, CMP_GE, CMP_EQ, CMP_NE };
constexpr uint8_t kCmpKindMask = 7;
constexpr uint8_t kJumpIfTrue = 16;
constexpr uint8_t kStepDown = 32;
constexpr uint8_t kStepSub = 64;    // the step was written as a subtraction (i -= 1)

struct Frame {
  Closure* closure;  // kept alive by the function slot just below base
  Generator* gen;    // generator being run (holds a reference), or null
  const Instr* ip;   // the next instruction to run
  int base;          // absolute index of register 0 (this)
  int target;        // absolute index receiving the result, -1 none
  int top;           // base + stack size
  int genExitPc;     // a generator run by foreach: where the loop ends when it returns
  bool root;         // the interpreter loop that pushed it returns with it
  bool special;      // root, a generator, or a result to drop: not the plain return
};
inline int PcOf(const Frame& f) { return (int)(f.ip - f.closure->fp()->code.data()); }

static_assert(std::is_trivially_copyable_v<Frame>);

// The call frames of a thread. Frames are plain records, so the list grows with realloc and
// pushing and popping stay inline on the call path.
class FrameStack {
 public:
  FrameStack() = default;
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;
  ~FrameStack() { std::free(data_); }
  Frame& emplace_back() {
    if (size_ == cap_) [[unlikely]]
      Grow();
    return data_[size_++];
  }
  void pop_back() { --size_; }
  Frame& back() { return data_[size_ - 1]; }
  Frame& operator[](size_t i) { return data_[i]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  Frame* begin() { return data_; }
  Frame* end() { return data_ + size_; }

 private:
  void Grow() {
    size_t cap = cap_ ? cap_ * 2 : 16;
    void* p = std::realloc(data_, cap * sizeof(Frame));
    if (!p) std::abort();  // the frame count is bounded far below any allocation failure
    data_ = static_cast<Frame*>(p);
    cap_ = cap;
  }
  Frame* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
};

struct StringTable {
  std::vector<String*> buckets;
  size_t count = 0;
};

struct SharedState {
  GcLink objects;  // every object, for the final sweep
  StringTable strings;
  Value consts;
  SQPRINTFUNCTION print = nullptr;
  SQCOMPILERERROR compilerError = nullptr;
  // Default delegates by type.
  Value tableDelegate, arrayDelegate, stringDelegate, numberDelegate, closureDelegate,
      generatorDelegate, threadDelegate, classDelegate, instanceDelegate, weakrefDelegate;
  Value metaNames[MT_COUNT];
  Value ctorName;
  SQVM* main = nullptr;
  // Instructions left before the run is stopped with an error (negative: no limit).
  long long budget = -1;
  // Most slots one table may hold; a script that grows one without end gets an error.
  SQInteger maxTableSlots = 1 << 22;
  int cDepth = 0;  // nested interpreter loops and native calls on the C stack
  SharedState() { objects.next = objects.prev = &objects; }
};

}  // namespace sq

struct SQVM : sq::Obj {
  sq::SharedState* ss;
  std::vector<sq::Value> stack;
  int top = 0;
  int stackbase = 0;
  sq::FrameStack frames;
  std::vector<sq::Trap> traps;
  sq::Value root;          // each thread keeps the root table it was made with
  sq::Value errorHandler;  // and its own copy of the error handler
  int state = SQ_VMSTATE_IDLE;
  int execDepth = 0;     // interpreter loops running on this thread
  int suspendTarget = -1;
  bool suspendRequested = false;
  sq::Value suspendValue;  // what suspend() handed to the thread's caller
  sq::Value lastError;
  bool errorReported = false;
  SQVM() : sq::Obj(OT_THREAD) {}
  ~SQVM() override;
  void Clear() override;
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
String* ConcatStrings(SharedState* ss, const char* a, SQInteger alen, const char* b, SQInteger blen);
inline Value Str(SharedState* ss, const char* s, SQInteger len = -1) { return Value(NewString(ss, s, len)); }
inline Value Str(SharedState* ss, const std::string& s) { return Str(ss, s.data(), (SQInteger)s.size()); }
Value NewTableV(SharedState* ss);
Value NewArrayV(SharedState* ss, SQInteger n);
void FreeSharedState(SharedState* ss, SQVM* mainvm);
SQVM* NewThread(SQVM* creator, int stacksize);
WeakRef* GetWeakRef(SharedState* ss, Obj* o);

// Helpers of the interpreter.
const char* TypeName(SQObjectType t);
const char* TypeName(const Value& v);
std::string ToStringRaw(const Value& v);  // without metamethods
std::string KeyText(const Value& key);    // a key as error messages show it
bool ToString(SQVM* v, const Value& o, Value& out);  // with _tostring

// Ways of reading a slot.
enum GetFlags {
  kGetRaw = 1,       // the object's own slots only: no delegate chain, methods or metamethods
  kGetRoot = 2,      // a name read through this: the root table last
  kGetForCall = 4,   // the callee of obj.f(): a class offers its built-in methods too
};
// Reads self[key]. False with lastError null: no such slot; with lastError set: an error.
bool Get(SQVM* v, const Value& self, const Value& key, Value& out, int flags);
// Writes an existing slot. False with lastError null: no such slot.
bool Set(SQVM* v, const Value& self, const Value& key, const Value& val, bool raw);
bool NewSlot(SQVM* v, const Value& self, const Value& key, const Value& val, bool bstatic, bool raw);
bool DeleteSlot(SQVM* v, const Value& self, const Value& key, Value& out, bool raw);
// A class member from a class body or the host; class members are frozen by the first instance.
bool AddClassMember(SQVM* v, const Value& cls, const Value& key, const Value& val, const Value& attrs,
                    bool bstatic);
bool Compare(SQVM* v, const Value& a, const Value& b, int& result);
bool IsEqual(const Value& a, const Value& b);
bool Arith(SQVM* v, int op, const Value& a, const Value& b, Value& out);
bool Clone(SQVM* v, const Value& self, Value& out);
bool InstanceOf(const Value& inst, const Value& cls);
Value GetDelegate(SQVM* v, const Value& o);  // default delegate table for a type
bool TypeOf(SQVM* v, const Value& o, Value& out);  // with _typeof

// Raise a run-time error (sets lastError); always returns false.
bool Raise(SQVM* v, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
bool RaiseValue(SQVM* v, const Value& err);
bool RaiseNoIndex(SQVM* v, const Value& key);  // "the index '...' does not exist"

// Calls f with the nargs values above it on the stack (this first); the function and its
// arguments stay on the stack. out receives the result.
bool CallValue(SQVM* v, int funcIndex, int nargs, Value& out, bool raiseerror);
// Pushes a value, growing the stack; false on overflow.
bool PushGrowing(SQVM* v, const Value& val);
inline bool Push(SQVM* v, const Value& val) {
  if (v->top >= (int)v->stack.size()) [[unlikely]]
    return PushGrowing(v, val);
  v->stack[(size_t)v->top++] = val;
  return true;
}
// The slot a push fills (its old content still to be overwritten), or null on overflow.
inline Value* PushSlot(SQVM* v) {
  if (v->top >= (int)v->stack.size()) [[unlikely]] {
    if (!PushGrowing(v, Value())) return nullptr;
    return &v->stack[(size_t)v->top - 1];
  }
  return &v->stack[(size_t)v->top++];
}
void PopTo(SQVM* v, int newtop);
// Calls fn(thisv, args...) leaving the stack as it was.
bool CallWith(SQVM* v, const Value& fn, const Value& thisv, const Value* args, int nargs, Value& out,
              bool raiseerror);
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
