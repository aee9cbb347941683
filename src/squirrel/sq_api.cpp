// The C interface over the machine.
#include <algorithm>
#include <cstdio>

#include "squirrel/sq_vm.h"
#include "squirrel/sqstdaux.h"

using namespace sq;

namespace {

// Absolute stack position of a slot number, or -1 when it names no value.
int AbsIndex(HSQUIRRELVM v, SQInteger idx) {
  // Positive slots count up from the stack base, negative ones down from the top. With base 10 and
  // top 14, slot 1 is position 10, slot -1 is 13, and slot 5 would be 14, which is past the last
  // value and gives -1.
  int a = idx > 0 ? v->stackbase + idx - 1 : v->top + idx;
  if (idx == 0 || a < 0 || a >= v->top) return -1;
  return a;
}

// Stands in for a missing slot, so that At can always return a reference and its callers can test
// the type without a null check.
const Value kNullValue;

// The value in a slot, or null when the slot names none. Natives read their arguments through
// this on every call, so it stays small.
inline const Value* SlotPtr(HSQUIRRELVM v, SQInteger idx) {
  int a = idx > 0 ? v->stackbase + idx - 1 : v->top + idx;  // 0 gives top: no value
  // The unsigned comparison covers both ends at once: a negative position turns into a huge number
  // and fails the same test as one past the top.
  return (unsigned)a < (unsigned)v->top ? v->stack.data() + a : nullptr;
}

// The reference points into the stack itself. Callers that go on to push or pop copy the value
// first.
const Value& At(HSQUIRRELVM v, SQInteger idx) {
  const Value* s = SlotPtr(v, idx);
  return s ? *s : kNullValue;
}

// The lowest slot the caller may pop to: a suspended script's registers stay out of reach.
int PopFloor(HSQUIRRELVM v) {
  if (v->state == SQ_VMSTATE_SUSPENDED && !v->frames.empty()) return std::max(v->stackbase, v->frames.back().top);
  return v->stackbase;
}

// Returns SQ_ERROR so that a caller can raise and leave in one statement. The message goes through
// "%s", so a percent sign in it is not read as a format.
SQRESULT Error(HSQUIRRELVM v, const char* msg) {
  Raise(v, "%s", msg);
  return SQ_ERROR;
}

}  // namespace

// Creates the shared state and its main machine; sq_close frees both. The root table, constant
// table and metamethod names are in place before the base library is registered.
HSQUIRRELVM sq_open(SQInteger initialstacksize) {
  SharedState* ss = new SharedState();
  SQVM* v = new SQVM();
  v->ss = ss;
  // At least 16 slots: a request for 4 gives 16, a request for 1024 gives 1024.
  v->stack.resize((size_t)(initialstacksize > 16 ? initialstacksize : 16));
  ss->main = v;
  v->root = NewTableV(ss);
  ss->consts = NewTableV(ss);
  // In the order of MetaMethod.
  const char* names[MT_COUNT] = {"_add", "_sub", "_mul", "_div", "_modulo", "_unm", "_cmp", "_call", "_get",
                                 "_set", "_newslot", "_delslot", "_cloned", "_tostring", "_typeof", "_nexti",
                                 "_inherited", "_newmember"};
  for (int i = 0; i < MT_COUNT; ++i) ss->metaNames[i] = Str(ss, names[i]);
  ss->ctorName = Str(ss, "constructor");
  RegisterBaseLib(v);
  return v;
}

void sq_close(HSQUIRRELVM v) {
  if (!v) return;
  SharedState* ss = v->ss;
  if (ss->main != v) return;  // threads go with their machine
  // The shared state is emptied while the machine still exists, since it is handed both; the
  // struct itself is deleted last.
  FreeSharedState(ss, v);
  delete v;
  delete ss;
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) { v->ss->print = printfunc; }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->ss->print; }
SQInteger sq_getvmstate(HSQUIRRELVM v) { return v->state; }

// Only records the request. The flag it returns is meant to be passed on as the native function's
// own result.
SQRESULT sq_suspendvm(HSQUIRRELVM v) {
  v->suspendRequested = true;
  return SQ_SUSPEND_FLAG;
}

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror) {
  if (v->state != SQ_VMSTATE_SUSPENDED || v->frames.empty())
    return Error(v, "cannot resume a vm that is not running any code");
  Value ret;
  // The wake-up value is taken only if it was pushed above the suspended frame's registers. With a
  // frame top of 20 and a stack top of 21, slot 20 is taken and popped; with both at 20 there is
  // nothing to take and the script receives null.
  if (wakeupret && v->top > v->frames.back().top) {
    ret = v->stack[(size_t)v->top - 1];
    PopTo(v, v->top - 1);
  }
  Value result;
  v->lastError.SetNull();
  if (!WakeUp(v, ret, result, raiseerror != 0)) return SQ_ERROR;
  if (retval && !Push(v, result)) return SQ_ERROR;
  return SQ_OK;
}

// Takes the handler from the top of the stack and pops it. On an empty frame nothing changes and
// the old handler stays.
void sq_seterrorhandler(HSQUIRRELVM v) {
  if (v->top <= v->stackbase) return;
  v->errorHandler = v->stack[(size_t)v->top - 1];
  PopTo(v, v->top - 1);
}

// Kept in the shared state, as are the print function and the instruction budget, so it holds for
// each machine that shares it; the runtime error handler belongs to one machine.
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->ss->compilerError = f; }
void sq_setinstructionbudget(HSQUIRRELVM v, long long n) { v->ss->budget = n; }

// On success the compiled value is pushed. On failure nothing is pushed and the error is raised on
// the machine in either case; raiseerror only decides whether the compiler handler is also told
// the line and column. Null source text compiles as an empty script.
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror) {
  Value out;
  std::string err;
  int line = 0, column = 0;
  if (!Compile(v->ss, s ? s : "", s ? size : 0, sourcename, out, err, line, column)) {
    if (raiseerror && v->ss->compilerError) v->ss->compilerError(v, err.c_str(), sourcename ? sourcename : "", line, column);
    Raise(v, "%s", err.c_str());
    return SQ_ERROR;
  }
  if (!Push(v, out)) return SQ_ERROR;
  return SQ_OK;
}

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
  if (v->state == SQ_VMSTATE_SUSPENDED) return Error(v, "cannot call a suspended vm");
  // The called value lies just below its parameters: with top 8 and 2 parameters it is at position
  // 5. At least one parameter is required.
  int fi = v->top - params - 1;
  if (params < 1 || fi < v->stackbase) return Error(v, "wrong number of parameters");
  Value out;
  v->lastError.SetNull();
  bool ok = CallValue(v, fi, params, out, raiseerror != 0);
  // A suspended call has not finished: its registers are still on the stack for sq_wakeupvm, so
  // nothing is popped and no result is pushed.
  if (v->state == SQ_VMSTATE_SUSPENDED) return SQ_OK;
  // Removes the parameters but leaves the called value in its slot. In the example above the top
  // becomes 6, then 7 with the result; the caller pops the called value itself.
  if (ok || v->top > fi + 1) PopTo(v, std::max(fi + 1, std::min(v->top, fi + 1)));
  if (!ok) {
    // An error already reported during the call is not reported a second time.
    if (raiseerror && !v->errorReported) ReportError(v);
    return SQ_ERROR;
  }
  if (retval && !Push(v, out)) return SQ_ERROR;
  return SQ_OK;
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
  Raise(v, "%s", err ? err : "");
  return SQ_ERROR;
}

void sq_getlasterror(HSQUIRRELVM v) { Push(v, v->lastError); }
void sq_reseterror(HSQUIRRELVM v) { v->lastError.SetNull(); }

SQInteger sq_gettop(HSQUIRRELVM v) { return v->top - v->stackbase; }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
  // The new top counts from the stack base: base 10 and newtop 3 give position 13. Negative values
  // count as 0, and the floor protects a suspended script's registers.
  int t = std::max(PopFloor(v), v->stackbase + (newtop < 0 ? 0 : newtop));
  if (t < v->top) {
    PopTo(v, t);
  } else {
    // Growing fills the new slots with null. A failed push must end the loop, because the top
    // would no longer move.
    while (v->top < t)
      if (!Push(v, Value())) break;
  }
}

void sq_pop(HSQUIRRELVM v, SQInteger n) {
  int t = v->top - (n < 0 ? 0 : n);
  // Asking for more than is there empties the stack only down to the floor; a negative count pops
  // nothing.
  if (t < PopFloor(v)) t = PopFloor(v);
  PopTo(v, t);
}
void sq_poptop(HSQUIRRELVM v) { sq_pop(v, 1); }

void sq_remove(HSQUIRRELVM v, SQInteger idx) {
  int a = AbsIndex(v, idx);
  // Also catches the -1 that AbsIndex gives for a slot without a value, since the floor is never
  // below 0.
  if (a < PopFloor(v)) return;
  for (int i = a; i < v->top - 1; ++i) v->stack[(size_t)i] = std::move(v->stack[(size_t)i + 1]);
  PopTo(v, v->top - 1);
}

void sq_push(HSQUIRRELVM v, SQInteger idx) {
  // Copied before the push, because At returns a reference into the very stack that Push changes.
  Value x = At(v, idx);
  Push(v, x);
}
void sq_pushroottable(HSQUIRRELVM v) { Push(v, v->root); }
void sq_pushnull(HSQUIRRELVM v) { Push(v, Value()); }
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
  if (!s) {
    Push(v, Value());
    return;
  }
  Push(v, Str(v->ss, s, len));
}
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) {
  // When PushSlot gives no slot the value is dropped, and the caller is not told, as the function
  // returns nothing.
  if (Value* s = PushSlot(v)) s->SetInt(n);
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) {
  if (Value* s = PushSlot(v)) s->SetFloat(f);
}
void sq_pushbool(HSQUIRRELVM v, SQBool b) {
  if (Value* s = PushSlot(v)) s->SetBool(b != 0);
}
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { Push(v, Value::Ptr(p)); }
void sq_newtable(HSQUIRRELVM v) { Push(v, NewTableV(v->ss)); }
void sq_newarray(HSQUIRRELVM v, SQInteger size) { Push(v, NewArrayV(v->ss, size < 0 ? 0 : size)); }

// Binds the top nfreevars values to a new native closure, in the order they were pushed, and
// replaces them with it. With a, b, c on the stack and a count of 2, the closure holds b and c and
// ends up above a. A count larger than the frame is cut down to what is there.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
  Value c(NewObj<NativeClosure>(v->ss));
  int n = (int)nfreevars;
  if (n > v->top - v->stackbase) n = v->top - v->stackbase;
  for (int i = v->top - n; i < v->top; ++i) c.nclo()->outers.push_back(v->stack[(size_t)i]);
  PopTo(v, v->top - n);
  c.nclo()->func = func;
  Push(v, c);
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
  const Value& c = At(v, idx);
  if (c.type != OT_NATIVECLOSURE) return Error(v, "the object is not a nativeclosure");
  c.nclo()->name = Str(v->ss, name);
  return SQ_OK;
}

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) {
  const Value* o = SlotPtr(v, idx);
  return o ? o->type : OT_NULL;
}

// Strings give their length, tables their entry count, arrays their item count. Any other type, a
// missing slot included, raises an error and returns SQ_ERROR in place of a size, so callers must
// test for it.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
  const Value& o = At(v, idx);
  switch (o.type) {
    case OT_STRING: return o.str()->len;
    case OT_TABLE: return o.tab()->count;
    case OT_ARRAY: return (SQInteger)o.arr()->items.size();
    default: return Error(v, "type not supported");
  }
}

// Either kind of number reads through either getter, converted; strict readers check the type.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
  // Like the getters below, a mismatch returns SQ_ERROR without raising a message and leaves the
  // output untouched. A null output pointer turns the call into a plain type test.
  const Value* o = SlotPtr(v, idx);
  if (!o || !o->IsNumber()) return SQ_ERROR;
  if (i) *i = o->type == OT_INTEGER ? o->u.i : o->ToInt();
  return SQ_OK;
}
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
  const Value* o = SlotPtr(v, idx);
  if (!o || !o->IsNumber()) return SQ_ERROR;
  if (f) *f = o->ToFloat();
  return SQ_OK;
}
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
  const Value* o = SlotPtr(v, idx);
  if (!o || o->type != OT_BOOL) return SQ_ERROR;
  if (b) *b = o->u.i ? SQTrue : SQFalse;
  return SQ_OK;
}
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
  const Value* o = SlotPtr(v, idx);
  if (!o || o->type != OT_STRING) return SQ_ERROR;
  // Hands out the string object's own characters, not a copy, so the pointer must not outlive that
  // string.
  if (c) *c = o->str()->data;
  return SQ_OK;
}
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
  const Value* o = SlotPtr(v, idx);
  if (!o || o->type != OT_USERPOINTER) return SQ_ERROR;
  if (p) *p = o->u.p;
  return SQ_OK;
}

SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx) {
  Value o = At(v, idx), s;
  if (!ToString(v, o, s)) return SQ_ERROR;
  return Push(v, s) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
  if (v->top - v->stackbase < 3) return Error(v, "not enough params in the stack");
  // The target is read before the pop, because a negative index counts from the current top: with
  // table, key and value pushed, the table is -3 now but -1 afterwards. Key and value are gone
  // even when the call then fails.
  Value self = At(v, idx);
  Value key = v->stack[(size_t)v->top - 2];
  Value val = v->stack[(size_t)v->top - 1];
  PopTo(v, v->top - 2);
  if (self.type != OT_TABLE && self.type != OT_CLASS) return Error(v, "the target is not a table or a class");
  return NewSlot(v, self, key, val, bstatic != 0, false) ? SQ_OK : SQ_ERROR;
}

// Replaces the key on top with the value found. On failure the key is popped all the same and
// nothing takes its place.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
  if (v->top - v->stackbase < 2) return Error(v, "not enough params in the stack");
  Value self = At(v, idx);
  Value key = v->stack[(size_t)v->top - 1];
  PopTo(v, v->top - 1);
  Value out;
  v->lastError.SetNull();
  if (!Get(v, self, key, out, 0)) {
    // The general message is used only when the lookup left no error of its own; that is why
    // lastError is cleared beforehand.
    if (v->lastError.IsNull()) Raise(v, "the index doesn't exist");
    return SQ_ERROR;
  }
  return Push(v, out) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
  if (v->top - v->stackbase < 2) return Error(v, "not enough params in the stack");
  Value self = At(v, idx);
  Value key = v->stack[(size_t)v->top - 1];
  PopTo(v, v->top - 1);
  Value out;
  v->lastError.SetNull();
  // The kGetRaw flag is the only difference from sq_get; stack use and errors are the same.
  if (!Get(v, self, key, out, kGetRaw)) {
    if (v->lastError.IsNull()) Raise(v, "the index doesn't exist");
    return SQ_ERROR;
  }
  return Push(v, out) ? SQ_OK : SQ_ERROR;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
  if (v->top - v->stackbase < 3) return Error(v, "not enough params in the stack");
  Value self = At(v, idx);
  Value key = v->stack[(size_t)v->top - 2];
  Value val = v->stack[(size_t)v->top - 1];
  PopTo(v, v->top - 2);
  v->lastError.SetNull();
  // A failed assignment is an error here and the caller gets no new entry to rely on; sq_newslot
  // is the call for adding one.
  if (!Set(v, self, key, val, false)) {
    if (v->lastError.IsNull()) Raise(v, "the index doesn't exist");
    return SQ_ERROR;
  }
  return SQ_OK;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
  if (v->top - v->stackbase < 2) return Error(v, "not enough params in the stack");
  Value self = At(v, idx);
  Value val = v->stack[(size_t)v->top - 1];
  // The value is popped before the checks, so the stack is one shorter whether or not the append
  // succeeds.
  PopTo(v, v->top - 1);
  if (self.type != OT_ARRAY) return Error(v, "the object is not an array");
  if (self.arr()->items.size() >= kMaxArray) return Error(v, "array too big");
  self.arr()->items.push_back(val);
  return SQ_OK;
}

// ---- error handlers that print ----

namespace {

void CompilerErrorPrint(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return;
  char buf[1024];
  // Text beyond the buffer is cut off by snprintf, which may drop the closing line break of a very
  // long message.
  snprintf(buf, sizeof buf, "%s line = (%d) column = (%d) : error %s\n", source, line, column, desc);
  pf(v, "%s", buf);
}

SQInteger RuntimeErrorPrint(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return 0;
  // The error value is the second slot of the handler's frame; if it was called without one, null
  // is printed instead.
  Value err = v->top - v->stackbase > 1 ? v->stack[(size_t)v->stackbase + 1] : Value();
  std::string text = "\nAN ERROR HAS OCCURED [";
  text += err.type == OT_STRING ? std::string(err.str()->data, (size_t)err.str()->len) : ToStringRaw(err);
  text += "]\n";
  pf(v, "%s", text.c_str());
  sqstd_printcallstack(v);
  return 0;
}

}  // namespace

void sqstd_printcallstack(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return;
  std::string text = "\nCALLSTACK\n";
  CallStackText(v, text);
  pf(v, "%s", text.c_str());
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
  sq_setcompilererrorhandler(v, CompilerErrorPrint);
  // The closure is pushed only for sq_seterrorhandler to pop it again, so the caller's stack ends
  // as it began.
  sq_newclosure(v, RuntimeErrorPrint, 0);
  sq_seterrorhandler(v);
}
