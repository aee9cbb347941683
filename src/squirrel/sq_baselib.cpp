// Global functions every machine has and the default delegates of the built-in types.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "squirrel/sq_vm.h"

namespace sq {

namespace {

// Slot 0 of a native call is this and the script's arguments start at 1. The result is a reference
// to the live stack slot, not a copy, and i isn't checked against the argument count.
Value& Arg(HSQUIRRELVM v, int i) { return v->stack[(size_t)(v->stackbase + i)]; }
// Counts this as well, so NArgs(v) > 1 means that a first argument was passed and > 2 that a
// second one was.
int NArgs(HSQUIRRELVM v) { return v->top - v->stackbase; }
// The native return convention: 1 says that a result lies on top of the stack, 0 that there is
// none. A failed Push turns into SQ_ERROR.
SQInteger Ret(HSQUIRRELVM v, Value x) { return Push(v, x) ? 1 : SQ_ERROR; }
// msg goes through "%s" so that a percent sign in it, as a compile error quoting source may have,
// isn't taken for a format directive.
SQInteger Fail(HSQUIRRELVM v, const char* msg) {
  Raise(v, "%s", msg);
  return SQ_ERROR;
}
// Argument i must be of one of the types in mask (names for the message in expected).
bool CheckArg(HSQUIRRELVM v, int i, unsigned mask, const char* expected) {
  // Only the low 24 bits name the type. The bits above are flags shared between types, such as
  // SQOBJECT_REF_COUNTED, and would make a table match a mask for strings.
  if (Arg(v, i).type & mask & 0xFFFFFF) return true;
  return Raise(v, "parameter %d has an invalid type '%s' ; expected: '%s'", i, TypeName(Arg(v, i)), expected);
}
constexpr unsigned kNumber = OT_INTEGER | OT_FLOAT;

// Wraps f in a native closure and stores it in table under name. nparams follows Squirrel's
// parameter check and counts this: n asks for exactly n, -n for at least n, 0 turns the check off.
// The functions above read their required arguments without testing NArgs, so the count given here
// must cover them.
void AddFn(SQVM* v, Value& table, const char* name, SQFUNCTION f, int nparams) {
  Value c(NewObj<NativeClosure>(v->ss));
  c.nclo()->func = f;
  c.nclo()->nparamscheck = nparams;
  c.nclo()->name = Str(v->ss, name);
  table.tab()->Set(Str(v->ss, name), c);
}

// ---- global functions ----
SQInteger base_print(HSQUIRRELVM v) {
  Value s;
  // A failed conversion returns at once without Fail, so the error raised during it is the one the
  // script sees.
  if (!ToString(v, Arg(v, 1), s)) return SQ_ERROR;
  // The print callback is optional; without one the text is converted and dropped.
  if (v->ss->print) v->ss->print(v, "%s", s.str()->data);
  return 0;
}
SQInteger base_assert(HSQUIRRELVM v) {
  if (Arg(v, 1).IsFalse()) return Fail(v, "assertion failed");
  return 0;
}
SQInteger base_type(HSQUIRRELVM v) { return Ret(v, Str(v->ss, TypeName(Arg(v, 1)))); }
SQInteger base_array(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, kNumber, "integer|float")) return SQ_ERROR;
  SQInteger n = Arg(v, 1).ToInt();
  // Tested before the array is created, so a negative or huge size never reaches the allocation.
  if (n < 0 || n > (SQInteger)kMaxArray) return Fail(v, "invalid array size");
  Value a = NewArrayV(v->ss, n);
  // Three slots mean this, size and fill value. Each element gets the same Value, so array(3, t)
  // with a table t holds three references to one table.
  if (NArgs(v) > 2)
    for (auto& x : a.arr()->items) x = Arg(v, 2);
  return Ret(v, a);
}
SQInteger base_getroottable(HSQUIRRELVM v) { return Ret(v, v->root); }
SQInteger base_setroottable(HSQUIRRELVM v) {
  // Null is accepted here, while setconsttable insists on a table.
  if (!CheckArg(v, 1, OT_TABLE | OT_NULL, "table|null")) return SQ_ERROR;
  v->root = Arg(v, 1);
  return 0;
}
SQInteger base_getconsttable(HSQUIRRELVM v) { return Ret(v, v->ss->consts); }
SQInteger base_setconsttable(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_TABLE, "table")) return SQ_ERROR;
  v->ss->consts = Arg(v, 1);
  return 0;
}
// Passing null removes the current handler.
SQInteger base_seterrorhandler(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_CLOSURE | OT_NATIVECLOSURE | OT_NULL, "closure|nativeclosure|null")) return SQ_ERROR;
  v->errorHandler = Arg(v, 1);
  return 0;
}
// Runs no collection; the count it reports is always 0.
SQInteger base_collectgarbage(HSQUIRRELVM v) {
  // The count given to AddFn says nothing about types, so the type of this is tested by hand.
  if (Arg(v, 0).type != OT_TABLE) return Fail(v, "parameter 0 has an invalid type");
  return Ret(v, Value::Int(0));
}
SQInteger base_dummy(HSQUIRRELVM) { return 0; }
// Compiles the text and returns the resulting function without running it. On failure only the
// text in err goes into the script error; line and col aren't used further.
SQInteger base_compilestring(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_STRING, "string")) return SQ_ERROR;
  // A second argument that isn't a string is ignored in favour of the default name, not rejected.
  const char* name = NArgs(v) > 2 && Arg(v, 2).type == OT_STRING ? Arg(v, 2).str()->data : "unnamedbuffer";
  Value src = Arg(v, 1);
  Value out;
  std::string err;
  int line, col;
  if (!Compile(v->ss, src.str()->data, src.str()->len, name, out, err, line, col)) return Fail(v, err.c_str());
  return Ret(v, out);
}
// Leaves the new thread in the layout thread_call expects: the function in slot 0 and top at 1.
// Nothing runs until call() is used on it.
SQInteger base_newthread(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_CLOSURE | OT_NATIVECLOSURE, "closure|nativeclosure")) return SQ_ERROR;
  Value t(NewThread(v, 64));
  t.thread()->stack[0] = Arg(v, 1);
  t.thread()->top = 1;
  return Ret(v, t);
}
SQInteger base_suspend(HSQUIRRELVM v) {
  // Without a value the thread's caller receives the this of suspend().
  v->suspendValue = NArgs(v) > 1 ? Arg(v, 1) : Arg(v, 0);
  // suspendValue has to be set before this. ThreadResult picks it up on the side of whoever called
  // or woke the thread. The result of sq_suspendvm must be returned as it is, because it tells the
  // VM to suspend.
  return sq_suspendvm(v);
}
// Describes one level of the call stack as a table with func, src, line and locals. Level 0 is
// answered separately since it has no entry in frames; a level outside the stack gives null, not
// an error.
SQInteger base_getstackinfos(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_INTEGER, "integer")) return SQ_ERROR;
  int level = Arg(v, 1).u.i;
  SharedState* ss = v->ss;
  Value t = NewTableV(ss);
  if (level == 0) {  // this function itself
    t.tab()->Set(Str(ss, "func"), Str(ss, "getstackinfos"));
    t.tab()->Set(Str(ss, "src"), Str(ss, "NATIVE"));
    t.tab()->Set(Str(ss, "line"), Value::Int(-1));
    t.tab()->Set(Str(ss, "locals"), NewTableV(ss));
    return Ret(v, t);
  }
  // Levels count back from the innermost frame. With 3 frames, level 1 is index 2, level 3 is
  // index 0, and level 4 gives -1 and so null.
  int idx = (int)v->frames.size() - level;
  if (level < 0 || idx < 0) return Ret(v, Value());
  const Frame& f = v->frames[(size_t)idx];
  FuncProto* p = f.closure->fp();
  // Steps back from the saved position to the instruction being executed, so that the line and the
  // visible locals are those of the call itself. At the very start it stays at 0.
  int pc = PcOf(f) > 0 ? PcOf(f) - 1 : 0;
  t.tab()->Set(Str(ss, "func"), p->name);
  t.tab()->Set(Str(ss, "src"), p->source);
  t.tab()->Set(Str(ss, "line"), Value::Int(p->LineOf(pc)));
  Value locals = NewTableV(ss);
  for (const LocalInfo& l : p->locals) {
    // A local is visible from startPc up to but not including endPc, and a negative endPc means no
    // end is set. With startPc 4 and endPc 9 it is listed for pc 4 to 8.
    if (l.startPc > pc || (l.endPc >= 0 && l.endPc <= pc) || l.name.type != OT_STRING) continue;
    const char* n = l.name.str()->data;
    if (n[0] == '@' || strcmp(n, "vargv") == 0) continue;  // the compiler's own slots
    // Registers are relative to the frame's base. If two visible locals share a name, the later
    // entry in the list replaces the earlier one.
    locals.tab()->Set(l.name, v->stack[(size_t)(f.base + l.reg)]);
  }
  t.tab()->Set(Str(ss, "locals"), locals);
  return Ret(v, t);
}

// ---- shared members ----
SQInteger obj_weakref(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  // Integers, floats, bools and null aren't objects that a weak reference could point to, so they
  // are returned unchanged.
  if (!(o.type & SQOBJECT_REF_COUNTED)) return Ret(v, o);
  return Ret(v, Value(GetWeakRef(v->ss, o.u.o)));
}
SQInteger obj_tostring(HSQUIRRELVM v) {
  Value s;
  if (!ToString(v, Arg(v, 0), s)) return SQ_ERROR;
  return Ret(v, s);
}
// Shared by the string, table and array delegates: bytes for a string, elements for an array,
// slots for a table.
SQInteger obj_len(HSQUIRRELVM v) {
  const Value& o = Arg(v, 0);
  switch (o.type) {
    case OT_STRING: return Ret(v, Value::Int(o.str()->len));
    case OT_ARRAY: return Ret(v, Value::Int((SQInteger)o.arr()->items.size()));
    case OT_TABLE: return Ret(v, Value::Int(o.tab()->count));
    default: return Fail(v, "len not supported");
  }
}
// rawin on a table looks at its own slots only; on a class or instance at the members.
SQInteger obj_rawin(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1), out;
  bool found = Get(v, o, k, out, kGetRaw);
  // A missing key is an ordinary answer here, so any error the failed Get left behind is wiped
  // before false is returned.
  v->lastError.SetNull();
  return Ret(v, Value::Bool(found));
}

// ---- numbers ----
SQInteger num_tointeger(HSQUIRRELVM v) { return Ret(v, Value::Int(Arg(v, 0).ToInt())); }
SQInteger num_tofloat(HSQUIRRELVM v) {
  const Value& o = Arg(v, 0);
  return Ret(v, Value::Float(o.type == OT_FLOAT ? o.u.f : (SQFloat)o.u.i));
}
// The cast keeps the low 8 bits, so 321 gives the same character as 65, "A". The explicit length
// of 1 makes 0 a one-byte string instead of an empty one.
SQInteger num_tochar(HSQUIRRELVM v) {
  char c = (char)Arg(v, 0).ToInt();
  return Ret(v, Str(v->ss, &c, 1));
}

// ---- strings ----
// A text with a '.' is read as a float, any other as a decimal integer; leading blanks and
// trailing text are allowed.
bool ParseNumber(const String* s, bool& isFloat, double& d, long long& n) {
  // Writes only d or only n, as isFloat tells, so callers must test isFloat before using either.
  // An exponent alone doesn't make a float: "1e3" has no '.', is read as an integer and yields 1.
  char* end;
  isFloat = strchr(s->data, '.') != nullptr;
  if (isFloat) {
    d = strtod(s->data, &end);
  } else {
    n = strtoll(s->data, &end, 10);
    n = std::clamp<long long>(n, INT_MIN, INT_MAX);  // a 32-bit long saturates
  }
  // end still at the start means that no digits were found: "abc" fails, while "12abc" succeeds
  // with 12.
  return end != s->data;
}
SQInteger str_tointeger(HSQUIRRELVM v) {
  bool isFloat;
  double d = 0;
  long long n = 0;
  if (!ParseNumber(Arg(v, 0).str(), isFloat, d, n)) return Fail(v, "cannot convert the string");
  // A text with a '.' goes through Value::ToInt, so it converts just as a float value would.
  return Ret(v, Value::Int(isFloat ? Value::Float((SQFloat)d).ToInt() : (SQInteger)n));
}
SQInteger str_tofloat(HSQUIRRELVM v) {
  bool isFloat;
  double d = 0;
  long long n = 0;
  if (!ParseNumber(Arg(v, 0).str(), isFloat, d, n)) return Fail(v, "cannot convert the string");
  return Ret(v, Value::Float(isFloat ? (SQFloat)d : (SQFloat)n));
}
// slice(start, [end]): negative positions count from the end.
bool SliceRange(HSQUIRRELVM v, SQInteger len, SQInteger& s, SQInteger& e) {
  s = 0;
  e = len;
  if (NArgs(v) > 1) {
    if (!CheckArg(v, 1, kNumber, "integer|float")) return false;
    s = Arg(v, 1).ToInt();
  }
  if (NArgs(v) > 2) {
    if (!CheckArg(v, 2, kNumber, "integer|float")) return false;
    e = Arg(v, 2).ToInt();
  }
  // After this, positions are plain offsets with e exclusive. For length 5, slice(-3, -1) becomes
  // 2 to 4, two elements. Equal positions give an empty slice.
  if (s < 0) s += len;
  if (e < 0) e += len;
  // With the next test this guarantees 0 <= s <= e <= len, which both slice functions rely on for
  // their pointer and iterator arithmetic. For length 5, slice(6) fails here since 6 > 5, and
  // slice(-7) fails below with s at -2.
  if (s > e) return Raise(v, "wrong indexes");
  if (s < 0 || e > len) return Raise(v, "slice out of range");
  return true;
}
SQInteger str_slice(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  SQInteger s, e;
  if (!SliceRange(v, o.str()->len, s, e)) return SQ_ERROR;
  return Ret(v, Str(v->ss, o.str()->data + s, e - s));
}
SQInteger str_find(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_STRING, "string")) return SQ_ERROR;
  Value o = Arg(v, 0), what = Arg(v, 1);
  SQInteger start = 0;
  if (NArgs(v) > 2) {
    if (!CheckArg(v, 2, kNumber, "integer|float")) return SQ_ERROR;
    start = Arg(v, 2).ToInt();
  }
  String* s = o.str();
  String* w = what.str();
  // A start outside the string means "not found", not an error. start equal to the length is
  // allowed, and there only an empty search text can match.
  if (start < 0 || start > s->len) return Ret(v, Value());
  // The bound keeps memcmp inside the string: looking for "lo" in "hello" tries positions 0 to 3
  // and returns 3. A search text longer than the remainder never enters the loop, and an empty one
  // matches at start.
  for (SQInteger i = start; i + w->len <= s->len; ++i)
    if (memcmp(s->data + i, w->data, (size_t)w->len) == 0) return Ret(v, Value::Int(i));
  return Ret(v, Value());
}
// Byte by byte, so the second byte of a Shift-JIS character may change as well.
SQInteger str_case(HSQUIRRELVM v, bool upper) {
  Value o = Arg(v, 0);
  std::string s(o.str()->data, (size_t)o.str()->len);
  // Works on a copy and changes only A-Z or a-z, whose cases lie 32 apart in ASCII. The locale
  // plays no part.
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = (char)(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = (char)(c + 32);
  }
  return Ret(v, Str(v->ss, s));
}
SQInteger str_tolower(HSQUIRRELVM v) { return str_case(v, false); }
SQInteger str_toupper(HSQUIRRELVM v) { return str_case(v, true); }

// ---- tables ----
SQInteger tab_rawget(HSQUIRRELVM v) {
  Value* x = Arg(v, 0).tab()->Get(Arg(v, 1));
  // A missing key is an error here, while rawdelete answers it with null.
  if (!x) return Fail(v, "the index doesn't exist");
  Value out;
  LoadSlot(out, *x);
  return Ret(v, out);
}
SQInteger tab_rawset(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1), val = Arg(v, 2);
  if (!NewSlot(v, o, k, val, false, true)) return SQ_ERROR;
  return 0;
}
SQInteger tab_rawdelete(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1);
  Value* x = o.tab()->Get(k);
  if (!x) return Ret(v, Value());
  Value old;
  // The value is copied out before Remove, because x points at the slot that is about to go.
  LoadSlot(old, *x);
  o.tab()->Remove(k);
  return Ret(v, old);
}
SQInteger tab_clear(HSQUIRRELVM v) {
  Table* t = Arg(v, 0).tab();
  // Held across Clear and put back, so that clear() empties the slots but the table keeps its
  // delegate.
  Value d = t->delegate;
  t->Clear();
  t->delegate = d;
  return 0;
}

// ---- arrays ----
SQInteger arr_append(HSQUIRRELVM v) {
  auto& items = Arg(v, 0).arr()->items;
  if (items.size() >= kMaxArray) return Fail(v, "array too big");
  items.push_back(Arg(v, 1));
  return 0;
}
SQInteger arr_extend(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_ARRAY, "array")) return SQ_ERROR;
  // The copy allows a.extend(a): inserting a vector's own range into itself isn't permitted, as
  // growth would invalidate the source iterators.
  std::vector<Value> copy = Arg(v, 1).arr()->items;
  auto& items = Arg(v, 0).arr()->items;
  // Tested on the combined size before inserting, so a refused extend leaves the array as it was.
  if (items.size() + copy.size() > kMaxArray) return Fail(v, "array too big");
  items.insert(items.end(), copy.begin(), copy.end());
  return 0;
}
SQInteger arr_pop(HSQUIRRELVM v) {
  auto& it = Arg(v, 0).arr()->items;
  if (it.empty()) return Fail(v, "empty array");
  Value x;
  // Taken before pop_back, which destroys the element that back() refers to.
  LoadSlot(x, it.back());
  it.pop_back();
  return Ret(v, x);
}
// Reads the last element as pop does but leaves it in place.
SQInteger arr_top(HSQUIRRELVM v) {
  auto& it = Arg(v, 0).arr()->items;
  if (it.empty()) return Fail(v, "top() on a empty array");
  Value x;
  LoadSlot(x, it.back());
  return Ret(v, x);
}
SQInteger arr_insert(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, kNumber, "integer|float")) return SQ_ERROR;
  SQInteger i = Arg(v, 1).ToInt();
  auto& it = Arg(v, 0).arr()->items;
  // i may equal the size, which appends. An array of 3 takes positions 0 to 3 here, but only 0 to
  // 2 in remove.
  if (i < 0 || i > (SQInteger)it.size()) return Fail(v, "index out of range");
  if (it.size() >= kMaxArray) return Fail(v, "array too big");
  it.insert(it.begin() + i, Arg(v, 2));
  return 0;
}
SQInteger arr_remove(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, kNumber, "integer|float")) return SQ_ERROR;
  SQInteger i = Arg(v, 1).ToInt();
  auto& it = Arg(v, 0).arr()->items;
  if (i < 0 || i >= (SQInteger)it.size()) return Fail(v, "idx out of range");
  Value x;
  // Copied out before erase, which shifts the following elements down over this place.
  LoadSlot(x, it[(size_t)i]);
  it.erase(it.begin() + i);
  return Ret(v, x);
}
SQInteger arr_resize(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, kNumber, "integer|float")) return SQ_ERROR;
  SQInteger n = Arg(v, 1).ToInt();
  if (n < 0 || n > (SQInteger)kMaxArray) return Fail(v, "resizing to an invalid size");
  // Used only for elements added by growing; existing ones keep their values, and shrinking drops
  // the tail.
  Value fill = NArgs(v) > 2 ? Arg(v, 2) : Value();
  Arg(v, 0).arr()->items.resize((size_t)n, fill);
  return 0;
}
SQInteger arr_reverse(HSQUIRRELVM v) {
  auto& it = Arg(v, 0).arr()->items;
  std::reverse(it.begin(), it.end());
  return 0;
}
SQInteger arr_slice(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  SQInteger s, e;
  if (!SliceRange(v, (SQInteger)o.arr()->items.size(), s, e)) return SQ_ERROR;
  Value a = NewArrayV(v->ss, 0);
  // Copies the Values, not the objects behind them, so tables or arrays in the slice are shared
  // with the source.
  a.arr()->items.assign(o.arr()->items.begin() + s, o.arr()->items.begin() + e);
  return Ret(v, a);
}
SQInteger arr_clear(HSQUIRRELVM v) {
  Arg(v, 0).arr()->items.clear();
  return 0;
}
// Merge sort: a comparator that is not a strict order cannot make it read out of bounds.
bool SortLess(HSQUIRRELVM v, const Value& fn, const Value& a, const Value& b, bool& less) {
  int c;
  // Without a function the language's own comparison decides, and it can fail for values that have
  // no order between them.
  if (fn.IsNull()) {
    if (!Compare(v, a, b, c)) return false;
  } else {
    Value args[2] = {a, b};
    Value r;
    // The function runs with the root table as this and has to return an integer; a float or bool
    // counts as a failure. A negative result puts a before b.
    if (!CallWith(v, fn, v->root, args, 2, r, false) || r.type != OT_INTEGER) return Raise(v, "compare func failed");
    c = r.u.i;
  }
  less = c < 0;
  return true;
}
// Sorts a[lo, hi) by sorting both halves and merging them through tmp, which is used at the same
// indexes and so must be at least as long as a. A false return means a comparison failed, and the
// error is passed straight up.
bool MergeSort(HSQUIRRELVM v, const Value& fn, std::vector<Value>& a, std::vector<Value>& tmp, size_t lo, size_t hi) {
  // Ranges of one element or none are already sorted; this also covers an empty array.
  if (hi - lo < 2) return true;
  size_t mid = lo + (hi - lo) / 2;
  if (!MergeSort(v, fn, a, tmp, lo, mid) || !MergeSort(v, fn, a, tmp, mid, hi)) return false;
  size_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) {
    bool less = false;
    // Asks whether the right element belongs before the left one, so on a tie the left is taken
    // and equal elements keep their order. Merging 1, 3 with 2, 3 takes the left 3 before the
    // right one.
    if (!SortLess(v, fn, a[j], a[i], less)) return false;
    tmp[k++] = less ? a[j++] : a[i++];
  }
  while (i < mid) tmp[k++] = a[i++];
  while (j < hi) tmp[k++] = a[j++];
  // Back into a, because the level above merges from there.
  for (size_t x = lo; x < hi; ++x) a[x] = std::move(tmp[x]);
  return true;
}
SQInteger arr_sort(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  Value fn = NArgs(v) > 1 ? Arg(v, 1) : Value();
  // Sorting happens on a copy: a comparator may change the array while it runs, which must not
  // disturb the vector being sorted. The array is replaced only at the end, so a failed sort
  // leaves it out of the partial result, and a successful one overwrites changes the comparator
  // made to it.
  std::vector<Value> items = o.arr()->items;
  bool ints = fn.IsNull();
  for (const Value& x : items) ints = ints && x.type == OT_INTEGER;
  if (ints) {
    // Integers alone: the same order as the language's comparison, without a call per pair.
    std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
      return (int32_t)((uint32_t)a.u.i - (uint32_t)b.u.i) < 0;
    });
  } else {
    // Scratch space of full length, as MergeSort indexes it like the items.
    std::vector<Value> tmp(items.size());
    if (!MergeSort(v, fn, items, tmp, 0, items.size())) return SQ_ERROR;
  }
  o.arr()->items = std::move(items);
  return 0;
}

// ---- functions ----
SQInteger fn_callimpl(HSQUIRRELVM v, bool protectedCall, bool arrayArgs) {
  Value fn = Arg(v, 0);
  std::vector<Value> args;
  Value thisv;
  if (arrayArgs) {
    if (!CheckArg(v, 1, OT_ARRAY, "array")) return SQ_ERROR;
    // A copy, so taking off the first element below doesn't alter the script's array, nor can the
    // called function change its arguments through it.
    args = Arg(v, 1).arr()->items;
    if (args.empty()) return Fail(v, "wrong number of parameters");
    // The first element serves as this: f.acall([env, 1, 2]) runs f with env as this and the
    // arguments 1 and 2.
    thisv = args[0];
    args.erase(args.begin());
  } else {
    if (NArgs(v) < 2) return Fail(v, "wrong number of parameters");
    thisv = Arg(v, 1);
    // Slot 0 is the function and slot 1 the this to use, so the real arguments start at 2.
    // f.call(env, 1, 2) passes 1 and 2.
    for (int i = 2; i < NArgs(v); ++i) args.push_back(Arg(v, i));
  }
  // The protected forms only keep the error handler out; the error still reaches the caller.
  Value r;
  if (!CallWith(v, fn, thisv, args.data(), (int)args.size(), r, !protectedCall)) return SQ_ERROR;
  return Ret(v, r);
}
// The four forms differ only in two flags: the first is set for the protected ones, the second for
// those that take this and the arguments in one array.
SQInteger fn_call(HSQUIRRELVM v) { return fn_callimpl(v, false, false); }
SQInteger fn_pcall(HSQUIRRELVM v) { return fn_callimpl(v, true, false); }
SQInteger fn_acall(HSQUIRRELVM v) { return fn_callimpl(v, false, true); }
SQInteger fn_pacall(HSQUIRRELVM v) { return fn_callimpl(v, true, true); }
// A new closure that runs with env as this; env is held weakly.
SQInteger fn_bindenv(HSQUIRRELVM v) {
  if (!CheckArg(v, 1, OT_TABLE | OT_CLASS | OT_INSTANCE, "table|class|instance")) return SQ_ERROR;
  Value fn = Arg(v, 0);
  // Reading u.o directly is valid because the check above lets through only types that are
  // objects.
  Value env(GetWeakRef(v->ss, Arg(v, 1).u.o));
  if (fn.type == OT_CLOSURE) {
    // The new closure shares the prototype and takes over the captured variables and defaults. fn
    // itself isn't changed, so it can be bound again to another environment.
    Value c(NewObj<Closure>(v->ss));
    c.clo()->proto = fn.clo()->proto;
    c.clo()->outers = fn.clo()->outers;
    c.clo()->defaults = fn.clo()->defaults;
    c.clo()->env = env;
    return Ret(v, c);
  }
  // What isn't a script closure is treated as a native one, so this must be one of the two
  // function types.
  Value c(NewObj<NativeClosure>(v->ss));
  c.nclo()->func = fn.nclo()->func;
  c.nclo()->outers = fn.nclo()->outers;
  c.nclo()->name = fn.nclo()->name;
  c.nclo()->nparamscheck = fn.nclo()->nparamscheck;
  c.nclo()->env = env;
  return Ret(v, c);
}
SQInteger fn_getinfos(HSQUIRRELVM v) {
  Value fn = Arg(v, 0);
  SharedState* ss = v->ss;
  Value t = NewTableV(ss);
  if (fn.type == OT_CLOSURE) {
    FuncProto* p = fn.clo()->fp();
    t.tab()->Set(Str(ss, "native"), Value::Bool(false));
    t.tab()->Set(Str(ss, "name"), p->name);
    t.tab()->Set(Str(ss, "src"), p->source);
    Value params = NewArrayV(ss, 0);
    // Parameter names are read from the first nparams entries of the locals list; the second bound
    // covers a list that is shorter.
    for (int i = 0; i < p->nparams && i < (int)p->locals.size(); ++i) params.arr()->items.push_back(p->locals[(size_t)i].name);
    t.tab()->Set(Str(ss, "parameters"), params);
    t.tab()->Set(Str(ss, "varargs"), Value::Int(p->varargs ? 1 : 0));
  } else {
    t.tab()->Set(Str(ss, "native"), Value::Bool(true));
    t.tab()->Set(Str(ss, "name"), fn.nclo()->name);
    t.tab()->Set(Str(ss, "paramscheck"), Value::Int(fn.nclo()->nparamscheck));
    t.tab()->Set(Str(ss, "typecheck"), Value());
  }
  return Ret(v, t);
}

// ---- generators and threads ----
SQInteger gen_getstatus(HSQUIRRELVM v) {
  switch (Arg(v, 0).gen()->state) {
    case Generator::kSuspended: return Ret(v, Str(v->ss, "suspended"));
    case Generator::kRunning: return Ret(v, Str(v->ss, "running"));
    // Any state besides suspended and running is reported as dead.
    default: return Ret(v, Str(v->ss, "dead"));
  }
}
SQInteger thread_status(HSQUIRRELVM v) {
  SQVM* t = Arg(v, 0).thread();
  const char* s = t->state == SQ_VMSTATE_SUSPENDED ? "suspended" : t->state == SQ_VMSTATE_RUNNING ? "running" : "idle";
  return Ret(v, Str(v->ss, s));
}
// Common end of thread_call and thread_wakeup: turns the state of t after a run into a result or
// an error in the calling VM v.
SQInteger ThreadResult(HSQUIRRELVM v, SQVM* t, bool ok, const Value& r) {
  if (!ok) {
    RaiseValue(v, t->lastError);
    // Carried over with the error, so that v knows whether it has already been reported. The error
    // is then cleared from t, as it now belongs to v.
    v->errorReported = t->errorReported;
    t->lastError.SetNull();
    return SQ_ERROR;
  }
  if (t->state == SQ_VMSTATE_SUSPENDED) {
    // The thread stopped in suspend(), so the caller gets the value given there instead of r. It
    // is cleared so that t doesn't keep a reference to it.
    Value s = t->suspendValue;
    t->suspendValue.SetNull();
    return Ret(v, s);
  }
  return Ret(v, r);
}
SQInteger thread_call(HSQUIRRELVM v) {
  // This copy holds a reference to the thread for as long as t is used.
  Value tv = Arg(v, 0);
  SQVM* t = tv.thread();
  // Only an idle thread with its function still in slot 0 can be started; a suspended one has to
  // go through wakeup.
  if (t->state != SQ_VMSTATE_IDLE || t->top < 1) return Fail(v, "wrong status");
  // Cuts the stack back to the function before this and the arguments are pushed above it. The
  // this passed is the thread's own root table.
  PopTo(t, 1);
  if (!Push(t, t->root)) return SQ_ERROR;
  for (int i = 1; i < NArgs(v); ++i) {
    if (!Push(t, Arg(v, i))) return SQ_ERROR;
  }
  Value r;
  // The count includes this. For t.call(7, 8), NArgs is 3 and the thread's stack holds the
  // function, root, 7 and 8.
  bool ok = CallValue(t, 0, NArgs(v), r, false);  // the caller reports it
  // A suspended thread still needs its stack to go on. A finished or failed one is cut back to its
  // function, so it can be called again.
  if (t->state != SQ_VMSTATE_SUSPENDED) PopTo(t, 1);
  return ThreadResult(v, t, ok, r);
}
SQInteger thread_wakeup(HSQUIRRELVM v) {
  Value tv = Arg(v, 0);
  SQVM* t = tv.thread();
  // These two tests leave only the suspended state.
  if (t->state == SQ_VMSTATE_IDLE) return Fail(v, "cannot wakeup a idle thread");
  if (t->state == SQ_VMSTATE_RUNNING) return Fail(v, "cannot wakeup a running thread");
  Value r;
  // Becomes the result of the suspend() call inside the thread, null if no value is given.
  Value arg = NArgs(v) > 1 ? Arg(v, 1) : Value();
  bool ok = WakeUp(t, arg, r, false);
  if (t->state != SQ_VMSTATE_SUSPENDED) PopTo(t, 1);
  return ThreadResult(v, t, ok, r);
}

// ---- classes and instances ----
// getattributes(name): the member's attributes; a null name asks for the class's own.
SQInteger cls_getattributes(HSQUIRRELVM v) {
  Class* c = Arg(v, 0).cls();
  Value name = NArgs(v) > 1 ? Arg(v, 1) : Value();
  if (name.IsNull()) return Ret(v, c->attributes);
  if (!c->members.tab()->Get(name)) return Fail(v, "wrong index");
  // The attribute table doesn't exist until the first setattributes on a member. A member that
  // exists but has no attributes gives null; only an unknown name is an error.
  Value* a = c->memberAttrs.IsNull() ? nullptr : c->memberAttrs.tab()->Get(name);
  return Ret(v, a ? *a : Value());
}
SQInteger cls_setattributes(HSQUIRRELVM v) {
  Class* c = Arg(v, 0).cls();
  Value name = Arg(v, 1), val = Arg(v, 2), old;
  // As in getattributes, a null name means the class itself. Both branches return the previous
  // attributes, or null if there were none.
  if (name.IsNull()) {
    old = c->attributes;
    c->attributes = val;
    return Ret(v, old);
  }
  if (!c->members.tab()->Get(name)) return Fail(v, "wrong index");
  if (c->memberAttrs.IsNull()) c->memberAttrs = NewTableV(v->ss);
  // Copied before Set replaces the value that a points to.
  if (Value* a = c->memberAttrs.tab()->Get(name)) old = *a;
  c->memberAttrs.tab()->Set(name, val);
  return Ret(v, old);
}
SQInteger cls_instance(HSQUIRRELVM v) {
  Value o = Arg(v, 0), out;
  CreateInstance(v, o, out);
  return Ret(v, out);
}
SQInteger inst_getclass(HSQUIRRELVM v) { return Ret(v, Arg(v, 0).inst()->cls); }
SQInteger weak_ref(HSQUIRRELVM v) { return Ret(v, Arg(v, 0).wref()->Get()); }

}  // namespace

// Fills the root table of v and builds a fresh delegate table for each built-in type in the shared
// state. v->root must already be a table, and anything a delegate held before the call is
// replaced.
void RegisterBaseLib(SQVM* v) {
  SharedState* ss = v->ss;
  Value& root = v->root;
  AddFn(v, root, "print", base_print, 2);
  AddFn(v, root, "assert", base_assert, 2);
  AddFn(v, root, "type", base_type, 2);
  // At least this and the size; the fill value stays optional. The other negative counts below
  // leave room for optional arguments in the same way.
  AddFn(v, root, "array", base_array, -2);
  AddFn(v, root, "getroottable", base_getroottable, 1);
  AddFn(v, root, "setroottable", base_setroottable, 2);
  AddFn(v, root, "getconsttable", base_getconsttable, 1);
  AddFn(v, root, "setconsttable", base_setconsttable, 2);
  AddFn(v, root, "seterrorhandler", base_seterrorhandler, 2);
  // Accepted so that scripts calling these two run, but they have no effect.
  AddFn(v, root, "setdebughook", base_dummy, 2);
  AddFn(v, root, "enabledebuginfo", base_dummy, 2);
  AddFn(v, root, "collectgarbage", base_collectgarbage, 1);
  AddFn(v, root, "compilestring", base_compilestring, -2);
  AddFn(v, root, "newthread", base_newthread, 2);
  AddFn(v, root, "suspend", base_suspend, -1);
  AddFn(v, root, "getstackinfos", base_getstackinfos, 2);
  AddFn(v, root, "dummy", base_dummy, 0);
  root.tab()->Set(Str(ss, "_version_"), Str(ss, "Squirrel 2.5 stable"));
  root.tab()->Set(Str(ss, "_charsize_"), Value::Int(1));
  root.tab()->Set(Str(ss, "_intsize_"), Value::Int(4));

  // Every delegate below starts with these two members.
  auto common = [&](Value& d) {
    AddFn(v, d, "weakref", obj_weakref, 1);
    AddFn(v, d, "tostring", obj_tostring, 1);
  };
  // One table serves integers and floats, which is why tofloat looks at the type of this.
  ss->numberDelegate = NewTableV(ss);
  common(ss->numberDelegate);
  AddFn(v, ss->numberDelegate, "tointeger", num_tointeger, 1);
  AddFn(v, ss->numberDelegate, "tofloat", num_tofloat, 1);
  AddFn(v, ss->numberDelegate, "tochar", num_tochar, 1);

  ss->stringDelegate = NewTableV(ss);
  common(ss->stringDelegate);
  AddFn(v, ss->stringDelegate, "len", obj_len, 1);
  AddFn(v, ss->stringDelegate, "tointeger", str_tointeger, 1);
  AddFn(v, ss->stringDelegate, "tofloat", str_tofloat, 1);
  AddFn(v, ss->stringDelegate, "slice", str_slice, -1);
  AddFn(v, ss->stringDelegate, "find", str_find, -2);
  AddFn(v, ss->stringDelegate, "tolower", str_tolower, 1);
  AddFn(v, ss->stringDelegate, "toupper", str_toupper, 1);

  ss->tableDelegate = NewTableV(ss);
  common(ss->tableDelegate);
  AddFn(v, ss->tableDelegate, "len", obj_len, 1);
  AddFn(v, ss->tableDelegate, "rawget", tab_rawget, 2);
  AddFn(v, ss->tableDelegate, "rawset", tab_rawset, 3);
  AddFn(v, ss->tableDelegate, "rawdelete", tab_rawdelete, 2);
  AddFn(v, ss->tableDelegate, "rawin", obj_rawin, 2);
  AddFn(v, ss->tableDelegate, "clear", tab_clear, 1);

  ss->arrayDelegate = NewTableV(ss);
  common(ss->arrayDelegate);
  AddFn(v, ss->arrayDelegate, "len", obj_len, 1);
  AddFn(v, ss->arrayDelegate, "append", arr_append, 2);
  // A second name for append, with the same behaviour and limit.
  AddFn(v, ss->arrayDelegate, "push", arr_append, 2);
  AddFn(v, ss->arrayDelegate, "extend", arr_extend, 2);
  AddFn(v, ss->arrayDelegate, "pop", arr_pop, 1);
  AddFn(v, ss->arrayDelegate, "top", arr_top, 1);
  AddFn(v, ss->arrayDelegate, "insert", arr_insert, 3);
  AddFn(v, ss->arrayDelegate, "remove", arr_remove, 2);
  AddFn(v, ss->arrayDelegate, "resize", arr_resize, -2);
  AddFn(v, ss->arrayDelegate, "sort", arr_sort, -1);
  AddFn(v, ss->arrayDelegate, "reverse", arr_reverse, 1);
  AddFn(v, ss->arrayDelegate, "slice", arr_slice, -1);
  AddFn(v, ss->arrayDelegate, "clear", arr_clear, 1);

  ss->closureDelegate = NewTableV(ss);
  common(ss->closureDelegate);
  AddFn(v, ss->closureDelegate, "call", fn_call, -2);
  AddFn(v, ss->closureDelegate, "pcall", fn_pcall, -2);
  // Exactly this and one array, where call and pcall take a list of any length after the new this.
  AddFn(v, ss->closureDelegate, "acall", fn_acall, 2);
  AddFn(v, ss->closureDelegate, "pacall", fn_pacall, 2);
  AddFn(v, ss->closureDelegate, "bindenv", fn_bindenv, 2);
  AddFn(v, ss->closureDelegate, "getinfos", fn_getinfos, 1);

  ss->generatorDelegate = NewTableV(ss);
  common(ss->generatorDelegate);
  AddFn(v, ss->generatorDelegate, "getstatus", gen_getstatus, 1);

  ss->threadDelegate = NewTableV(ss);
  common(ss->threadDelegate);
  AddFn(v, ss->threadDelegate, "call", thread_call, -1);
  AddFn(v, ss->threadDelegate, "wakeup", thread_wakeup, -1);
  AddFn(v, ss->threadDelegate, "getstatus", thread_status, 1);

  ss->classDelegate = NewTableV(ss);
  common(ss->classDelegate);
  AddFn(v, ss->classDelegate, "getattributes", cls_getattributes, 2);
  AddFn(v, ss->classDelegate, "setattributes", cls_setattributes, 3);
  AddFn(v, ss->classDelegate, "rawin", obj_rawin, 2);
  AddFn(v, ss->classDelegate, "instance", cls_instance, 1);

  ss->instanceDelegate = NewTableV(ss);
  common(ss->instanceDelegate);
  AddFn(v, ss->instanceDelegate, "getclass", inst_getclass, 1);
  AddFn(v, ss->instanceDelegate, "rawin", obj_rawin, 2);

  ss->weakrefDelegate = NewTableV(ss);
  common(ss->weakrefDelegate);
  AddFn(v, ss->weakrefDelegate, "ref", weak_ref, 1);
}

}  // namespace sq
