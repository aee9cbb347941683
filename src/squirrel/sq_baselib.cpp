// Global functions every machine has and the default delegates of the built-in types.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "squirrel/sq_vm.h"

namespace sq {

namespace {

Value& Arg(HSQUIRRELVM v, int i) { return v->stack[(size_t)(v->stackbase + i)]; }
int NArgs(HSQUIRRELVM v) { return v->top - v->stackbase; }
SQInteger Ret(HSQUIRRELVM v, Value x) { return Push(v, x) ? 1 : SQ_ERROR; }
SQInteger Fail(HSQUIRRELVM v, const char* msg) {
  Raise(v, "%s", msg);
  return SQ_ERROR;
}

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
  if (!ToString(v, Arg(v, 1), s)) return SQ_ERROR;
  if (v->ss->print) v->ss->print(v, "%s", s.str()->data);
  return 0;
}
SQInteger base_assert(HSQUIRRELVM v) {
  if (Arg(v, 1).IsFalse()) return Fail(v, "assertion failed");
  return 0;
}
SQInteger base_type(HSQUIRRELVM v) { return Ret(v, Str(v->ss, TypeName(Arg(v, 1)))); }
SQInteger base_array(HSQUIRRELVM v) {
  if (Arg(v, 1).type != OT_INTEGER) return Fail(v, "size must be an integer");
  SQInteger n = Arg(v, 1).u.i;
  if (n < 0 || n > (1 << 24)) return Fail(v, "invalid array size");
  Value a = NewArrayV(v->ss, n);
  if (NArgs(v) > 2)
    for (auto& x : a.arr()->items) x = Arg(v, 2);
  return Ret(v, a);
}
SQInteger base_getroottable(HSQUIRRELVM v) { return Ret(v, v->ss->root); }
SQInteger base_setroottable(HSQUIRRELVM v) {
  Value old = v->ss->root;
  if (Arg(v, 1).type != OT_TABLE) return Fail(v, "wrong type (table expected)");
  v->ss->root = Arg(v, 1);
  return Ret(v, old);
}
SQInteger base_getconsttable(HSQUIRRELVM v) { return Ret(v, v->ss->consts); }
SQInteger base_setconsttable(HSQUIRRELVM v) {
  Value old = v->ss->consts;
  if (Arg(v, 1).type != OT_TABLE) return Fail(v, "wrong type (table expected)");
  v->ss->consts = Arg(v, 1);
  return Ret(v, old);
}
SQInteger base_seterrorhandler(HSQUIRRELVM v) {
  v->ss->errorHandler = Arg(v, 1);
  return 0;
}
SQInteger base_collectgarbage(HSQUIRRELVM v) { return Ret(v, Value::Int(0)); }
SQInteger base_dummy(HSQUIRRELVM) { return 0; }
SQInteger base_compilestring(HSQUIRRELVM v) {
  if (Arg(v, 1).type != OT_STRING) return Fail(v, "wrong type (string expected)");
  const char* name = NArgs(v) > 2 && Arg(v, 2).type == OT_STRING ? Arg(v, 2).str()->data : "unnamedbuffer";
  Value src = Arg(v, 1);
  Value out;
  std::string err;
  int line, col;
  if (!Compile(v->ss, src.str()->data, src.str()->len, name, out, err, line, col)) {
    Raise(v, "%s", err.c_str());
    return SQ_ERROR;
  }
  return Ret(v, out);
}
SQInteger base_newthread(HSQUIRRELVM v) {
  Value f = Arg(v, 1);
  if (f.type != OT_CLOSURE && f.type != OT_NATIVECLOSURE) return Fail(v, "wrong type (function expected)");
  Value t(NewThread(v->ss, 64));
  t.thread()->stack[0] = f;
  t.thread()->top = 1;
  return Ret(v, t);
}
SQInteger base_suspend(HSQUIRRELVM v) {
  v->suspendValue = NArgs(v) > 1 ? Arg(v, 1) : Value();
  return sq_suspendvm(v);
}
SQInteger base_getstackinfos(HSQUIRRELVM v) {
  if (Arg(v, 1).type != OT_INTEGER) return Fail(v, "wrong type (integer expected)");
  int level = Arg(v, 1).u.i;
  int idx = (int)v->frames.size() - 1 - level;
  if (level < 0 || idx < 0) return Ret(v, Value());
  const Frame& f = v->frames[(size_t)idx];
  FuncProto* p = f.closure.clo()->fp();
  Value t = NewTableV(v->ss);
  t.tab()->Set(Str(v->ss, "func"), p->name);
  t.tab()->Set(Str(v->ss, "src"), p->source);
  t.tab()->Set(Str(v->ss, "line"), Value::Int(p->LineOf(f.pc > 0 ? f.pc - 1 : 0)));
  return Ret(v, t);
}

// ---- shared members ----
SQInteger obj_weakref(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (!(o.type & SQOBJECT_REF_COUNTED)) return Ret(v, o);
  return Ret(v, Value(GetWeakRef(v->ss, o.u.o)));
}
SQInteger obj_tostring(HSQUIRRELVM v) {
  Value s;
  if (!ToString(v, Arg(v, 0), s)) return SQ_ERROR;
  return Ret(v, s);
}
SQInteger obj_len(HSQUIRRELVM v) {
  const Value& o = Arg(v, 0);
  switch (o.type) {
    case OT_STRING: return Ret(v, Value::Int(o.str()->len));
    case OT_ARRAY: return Ret(v, Value::Int((SQInteger)o.arr()->items.size()));
    case OT_TABLE: return Ret(v, Value::Int(o.tab()->count));
    default: return Fail(v, "len not supported");
  }
}
SQInteger obj_rawget(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1), out;
  if (!Get(v, o, k, out, true, false)) {
    Raise(v, "the index '%s' does not exist", ToStringRaw(k).c_str());
    return SQ_ERROR;
  }
  return Ret(v, out);
}
SQInteger obj_rawset(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1), val = Arg(v, 2);
  if (o.type == OT_TABLE) {
    if (k.IsNull()) return Fail(v, "null cannot be used as index");
    o.tab()->Set(k, val);
  } else if (!Set(v, o, k, val, true)) {
    Raise(v, "the index '%s' does not exist", ToStringRaw(k).c_str());
    return SQ_ERROR;
  }
  return Ret(v, o);
}
SQInteger obj_rawin(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1), out;
  return Ret(v, Value::Bool(Get(v, o, k, out, true, false)));
}

// ---- numbers ----
SQInteger num_tointeger(HSQUIRRELVM v) { return Ret(v, Value::Int(Arg(v, 0).ToInt())); }
SQInteger num_tofloat(HSQUIRRELVM v) {
  const Value& o = Arg(v, 0);
  return Ret(v, Value::Float(o.type == OT_FLOAT ? o.u.f : (SQFloat)o.u.i));
}
SQInteger num_tochar(HSQUIRRELVM v) {
  char c = (char)Arg(v, 0).ToInt();
  return Ret(v, Str(v->ss, &c, 1));
}

// ---- strings ----
SQInteger str_tointeger(HSQUIRRELVM v) {
  String* s = Arg(v, 0).str();
  char* end;
  long long n = strtoll(s->data, &end, 10);
  if (end == s->data) return Fail(v, "cannot convert the string");
  return Ret(v, Value::Int((SQInteger)(uint32_t)n));
}
SQInteger str_tofloat(HSQUIRRELVM v) {
  String* s = Arg(v, 0).str();
  char* end;
  double d = strtod(s->data, &end);
  if (end == s->data) return Fail(v, "cannot convert the string");
  return Ret(v, Value::Float((SQFloat)d));
}
bool SliceRange(HSQUIRRELVM v, SQInteger len, SQInteger& s, SQInteger& e) {
  s = 0;
  e = len;
  if (NArgs(v) > 1) {
    if (Arg(v, 1).type != OT_INTEGER) return Raise(v, "wrong type (integer expected)");
    s = Arg(v, 1).u.i;
  }
  if (NArgs(v) > 2) {
    if (Arg(v, 2).type != OT_INTEGER) return Raise(v, "wrong type (integer expected)");
    e = Arg(v, 2).u.i;
  }
  if (s < 0) s += len;
  if (e < 0) e += len;
  if (s < 0 || s > e || e > len) return Raise(v, "slice out of range");
  return true;
}
SQInteger str_slice(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  SQInteger s, e;
  if (!SliceRange(v, o.str()->len, s, e)) return SQ_ERROR;
  return Ret(v, Str(v->ss, o.str()->data + s, e - s));
}
SQInteger str_find(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (Arg(v, 1).type != OT_STRING) return Fail(v, "wrong type (string expected)");
  Value what = Arg(v, 1);
  SQInteger start = 0;
  if (NArgs(v) > 2) {
    if (Arg(v, 2).type != OT_INTEGER) return Fail(v, "wrong type (integer expected)");
    start = Arg(v, 2).u.i;
  }
  String* s = o.str();
  String* w = what.str();
  if (start < 0 || start > s->len) return Ret(v, Value());
  for (SQInteger i = start; i + w->len <= s->len; ++i)
    if (memcmp(s->data + i, w->data, (size_t)w->len) == 0) return Ret(v, Value::Int(i));
  return Ret(v, Value());
}
SQInteger str_case(HSQUIRRELVM v, bool upper) {
  Value o = Arg(v, 0);
  std::string s(o.str()->data, (size_t)o.str()->len);
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = (char)(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = (char)(c + 32);
  }
  return Ret(v, Str(v->ss, s));
}
SQInteger str_tolower(HSQUIRRELVM v) { return str_case(v, false); }
SQInteger str_toupper(HSQUIRRELVM v) { return str_case(v, true); }

// ---- tables ----
SQInteger tab_rawdelete(HSQUIRRELVM v) {
  Value o = Arg(v, 0), k = Arg(v, 1);
  Value* x = o.tab()->Get(k);
  if (!x) return Ret(v, Value());
  Value old = *x;
  o.tab()->Remove(k);
  return Ret(v, old);
}
SQInteger tab_clear(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  Value d = o.tab()->delegate;
  o.tab()->Clear();
  o.tab()->delegate = d;
  return Ret(v, o);
}
SQInteger tab_setdelegate(HSQUIRRELVM v) {
  Value o = Arg(v, 0), d = Arg(v, 1);
  if (d.type != OT_TABLE && d.type != OT_NULL) return Fail(v, "delegate must be a table or null");
  for (Value x = d; x.type == OT_TABLE; x = x.tab()->delegate)
    if (x.u.o == o.u.o) return Fail(v, "delegate cycle");
  o.tab()->delegate = d;
  return Ret(v, o);
}
SQInteger tab_getdelegate(HSQUIRRELVM v) { return Ret(v, Arg(v, 0).tab()->delegate); }

// ---- arrays ----
SQInteger arr_append(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (o.arr()->items.size() >= kMaxArray) return Fail(v, "array too big");
  o.arr()->items.push_back(Arg(v, 1));
  return Ret(v, o);
}
SQInteger arr_extend(HSQUIRRELVM v) {
  Value o = Arg(v, 0), x = Arg(v, 1);
  if (x.type != OT_ARRAY) return Fail(v, "wrong type (array expected)");
  std::vector<Value> copy = x.arr()->items;
  if (o.arr()->items.size() + copy.size() > kMaxArray) return Fail(v, "array too big");
  for (auto& e : copy) o.arr()->items.push_back(e);
  return Ret(v, o);
}
SQInteger arr_pop(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  auto& it = o.arr()->items;
  if (it.empty()) return Fail(v, "pop on a empty array");
  Value x = it.back();
  it.pop_back();
  return Ret(v, x);
}
SQInteger arr_top(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (o.arr()->items.empty()) return Fail(v, "top() on a empty array");
  return Ret(v, o.arr()->items.back());
}
SQInteger arr_insert(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (Arg(v, 1).type != OT_INTEGER) return Fail(v, "wrong type (integer expected)");
  SQInteger i = Arg(v, 1).u.i;
  auto& it = o.arr()->items;
  if (i < 0 || i > (SQInteger)it.size()) return Fail(v, "index out of range");
  it.insert(it.begin() + i, Arg(v, 2));
  return Ret(v, o);
}
SQInteger arr_remove(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (Arg(v, 1).type != OT_INTEGER) return Fail(v, "wrong type (integer expected)");
  SQInteger i = Arg(v, 1).u.i;
  auto& it = o.arr()->items;
  if (i < 0 || i >= (SQInteger)it.size()) return Fail(v, "index out of range");
  Value x = it[(size_t)i];
  it.erase(it.begin() + i);
  return Ret(v, x);
}
SQInteger arr_resize(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (Arg(v, 1).type != OT_INTEGER) return Fail(v, "wrong type (integer expected)");
  SQInteger n = Arg(v, 1).u.i;
  if (n < 0 || n > (1 << 24)) return Fail(v, "resizing to an invalid size");
  Value fill = NArgs(v) > 2 ? Arg(v, 2) : Value();
  o.arr()->items.resize((size_t)n, fill);
  return Ret(v, o);
}
SQInteger arr_reverse(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  std::reverse(o.arr()->items.begin(), o.arr()->items.end());
  return Ret(v, o);
}
SQInteger arr_slice(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  SQInteger s, e;
  if (!SliceRange(v, (SQInteger)o.arr()->items.size(), s, e)) return SQ_ERROR;
  Value a = NewArrayV(v->ss, 0);
  a.arr()->items.assign(o.arr()->items.begin() + s, o.arr()->items.begin() + e);
  return Ret(v, a);
}
SQInteger arr_clear(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  o.arr()->items.clear();
  return Ret(v, o);
}
// Merge sort: a comparator that is not a strict order cannot make it read out of bounds.
bool SortLess(HSQUIRRELVM v, const Value& fn, const Value& a, const Value& b, bool& less) {
  int c;
  if (fn.IsNull()) {
    if (!Compare(v, a, b, c)) return false;
  } else {
    Value args[2] = {a, b};
    Value r;
    if (!CallWith(v, fn, v->ss->root, args, 2, r)) return false;
    if (r.type != OT_INTEGER) return Raise(v, "numeric value expected as return value of the compare function");
    c = r.u.i;
  }
  less = c < 0;
  return true;
}
bool MergeSort(HSQUIRRELVM v, const Value& fn, std::vector<Value>& a, std::vector<Value>& tmp, size_t lo, size_t hi) {
  if (hi - lo < 2) return true;
  size_t mid = lo + (hi - lo) / 2;
  if (!MergeSort(v, fn, a, tmp, lo, mid) || !MergeSort(v, fn, a, tmp, mid, hi)) return false;
  size_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) {
    bool less = false;
    if (!SortLess(v, fn, a[j], a[i], less)) return false;
    tmp[k++] = less ? a[j++] : a[i++];
  }
  while (i < mid) tmp[k++] = a[i++];
  while (j < hi) tmp[k++] = a[j++];
  for (size_t x = lo; x < hi; ++x) a[x] = tmp[x];
  return true;
}
SQInteger arr_sort(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  Value fn = NArgs(v) > 1 ? Arg(v, 1) : Value();
  std::vector<Value> items = o.arr()->items;
  std::vector<Value> tmp(items.size());
  if (!MergeSort(v, fn, items, tmp, 0, items.size())) return SQ_ERROR;
  o.arr()->items = std::move(items);
  return Ret(v, o);
}
SQInteger arr_map(HSQUIRRELVM v) {
  Value o = Arg(v, 0), fn = Arg(v, 1);
  std::vector<Value> items = o.arr()->items;
  Value a = NewArrayV(v->ss, 0);
  for (auto& x : items) {
    Value r;
    if (!CallWith(v, fn, o, &x, 1, r)) return SQ_ERROR;
    a.arr()->items.push_back(r);
  }
  return Ret(v, a);
}
SQInteger arr_apply(HSQUIRRELVM v) {
  Value o = Arg(v, 0), fn = Arg(v, 1);
  size_t n = o.arr()->items.size();
  for (size_t i = 0; i < n && i < o.arr()->items.size(); ++i) {
    Value x = o.arr()->items[i], r;
    if (!CallWith(v, fn, o, &x, 1, r)) return SQ_ERROR;
    if (i < o.arr()->items.size()) o.arr()->items[i] = r;
  }
  return Ret(v, o);
}
SQInteger arr_reduce(HSQUIRRELVM v) {
  Value o = Arg(v, 0), fn = Arg(v, 1);
  std::vector<Value> items = o.arr()->items;
  if (items.empty()) return Ret(v, Value());
  Value acc = items[0];
  for (size_t i = 1; i < items.size(); ++i) {
    Value args[2] = {acc, items[i]};
    Value r;
    if (!CallWith(v, fn, o, args, 2, r)) return SQ_ERROR;
    acc = r;
  }
  return Ret(v, acc);
}
SQInteger arr_filter(HSQUIRRELVM v) {
  Value o = Arg(v, 0), fn = Arg(v, 1);
  std::vector<Value> items = o.arr()->items;
  Value a = NewArrayV(v->ss, 0);
  for (size_t i = 0; i < items.size(); ++i) {
    Value args[2] = {Value::Int((SQInteger)i), items[i]};
    Value r;
    if (!CallWith(v, fn, o, args, 2, r)) return SQ_ERROR;
    if (!r.IsFalse()) a.arr()->items.push_back(items[i]);
  }
  return Ret(v, a);
}
SQInteger arr_find(HSQUIRRELVM v) {
  Value o = Arg(v, 0), x = Arg(v, 1);
  auto& items = o.arr()->items;
  for (size_t i = 0; i < items.size(); ++i)
    if (IsEqual(items[i], x)) return Ret(v, Value::Int((SQInteger)i));
  return Ret(v, Value());
}

// ---- functions ----
SQInteger fn_callimpl(HSQUIRRELVM v, bool protectedCall, bool arrayArgs) {
  Value fn = Arg(v, 0);
  std::vector<Value> args;
  Value thisv;
  if (arrayArgs) {
    if (Arg(v, 1).type != OT_ARRAY) return Fail(v, "wrong type (array expected)");
    args = Arg(v, 1).arr()->items;
    if (args.empty()) return Fail(v, "wrong number of parameters");
    thisv = args[0];
    args.erase(args.begin());
  } else {
    if (NArgs(v) < 2) return Fail(v, "wrong number of parameters");
    thisv = Arg(v, 1);
    for (int i = 2; i < NArgs(v); ++i) args.push_back(Arg(v, i));
  }
  Value r;
  if (!CallWith(v, fn, thisv, args.data(), (int)args.size(), r)) {
    if (protectedCall) {
      v->lastError.SetNull();
      return 0;
    }
    return SQ_ERROR;
  }
  return Ret(v, r);
}
SQInteger fn_call(HSQUIRRELVM v) { return fn_callimpl(v, false, false); }
SQInteger fn_pcall(HSQUIRRELVM v) { return fn_callimpl(v, true, false); }
SQInteger fn_acall(HSQUIRRELVM v) { return fn_callimpl(v, false, true); }
SQInteger fn_pacall(HSQUIRRELVM v) { return fn_callimpl(v, true, true); }
SQInteger fn_bindenv(HSQUIRRELVM v) {
  Value fn = Arg(v, 0), env = Arg(v, 1);
  if (env.type != OT_TABLE && env.type != OT_INSTANCE && env.type != OT_CLASS)
    return Fail(v, "invalid environment");
  if (fn.type == OT_CLOSURE) {
    Value c(NewObj<Closure>(v->ss));
    c.clo()->proto = fn.clo()->proto;
    c.clo()->outers = fn.clo()->outers;
    c.clo()->owner = fn.clo()->owner;
    c.clo()->env = env;
    return Ret(v, c);
  }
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
  Value t = NewTableV(v->ss);
  if (fn.type == OT_CLOSURE) {
    FuncProto* p = fn.clo()->fp();
    t.tab()->Set(Str(v->ss, "native"), Value::Bool(false));
    t.tab()->Set(Str(v->ss, "name"), p->name);
    t.tab()->Set(Str(v->ss, "src"), p->source);
    Value params = NewArrayV(v->ss, 0);
    for (int i = 0; i < p->nparams && i < (int)p->locals.size(); ++i) params.arr()->items.push_back(p->locals[(size_t)i].name);
    t.tab()->Set(Str(v->ss, "parameters"), params);
    t.tab()->Set(Str(v->ss, "varargs"), Value::Int(p->varargs ? 1 : 0));
  } else {
    t.tab()->Set(Str(v->ss, "native"), Value::Bool(true));
    t.tab()->Set(Str(v->ss, "name"), fn.nclo()->name);
    t.tab()->Set(Str(v->ss, "paramscheck"), Value::Int(fn.nclo()->nparamscheck));
  }
  return Ret(v, t);
}

// ---- generators and threads ----
SQInteger gen_getstatus(HSQUIRRELVM v) {
  switch (Arg(v, 0).gen()->state) {
    case Generator::kSuspended: return Ret(v, Str(v->ss, "suspended"));
    case Generator::kRunning: return Ret(v, Str(v->ss, "running"));
    default: return Ret(v, Str(v->ss, "dead"));
  }
}
SQInteger thread_status(HSQUIRRELVM v) {
  SQVM* t = Arg(v, 0).thread();
  const char* s = t->state == SQ_VMSTATE_SUSPENDED ? "suspended" : t->state == SQ_VMSTATE_RUNNING ? "running" : "idle";
  return Ret(v, Str(v->ss, s));
}
SQInteger ThreadResult(HSQUIRRELVM v, SQVM* t, bool ok, const Value& r) {
  if (!ok) {
    RaiseValue(v, t->lastError);
    v->errorReported = t->errorReported;
    t->lastError.SetNull();
    return SQ_ERROR;
  }
  if (t->state == SQ_VMSTATE_SUSPENDED) {
    Value s = t->suspendValue;
    t->suspendValue.SetNull();
    return Ret(v, s);
  }
  return Ret(v, r);
}
SQInteger thread_call(HSQUIRRELVM v) {
  Value tv = Arg(v, 0);
  SQVM* t = tv.thread();
  if (t->state != SQ_VMSTATE_IDLE || t->top < 1) return Fail(v, "wrong status");
  PopTo(t, 1);
  Value fn = t->stack[0];
  if (!Push(t, v->ss->root)) return SQ_ERROR;
  for (int i = 1; i < NArgs(v); ++i) {
    if (!Push(t, Arg(v, i))) return SQ_ERROR;
  }
  Value r;
  bool ok = CallValue(t, 0, NArgs(v), r, false);  // the caller reports it
  if (t->state != SQ_VMSTATE_SUSPENDED) PopTo(t, 1);
  return ThreadResult(v, t, ok, r);
}
SQInteger thread_wakeup(HSQUIRRELVM v) {
  Value tv = Arg(v, 0);
  SQVM* t = tv.thread();
  if (t->state != SQ_VMSTATE_SUSPENDED) return Fail(v, "cannot wakeup a thread that is not suspended");
  Value r;
  Value arg = NArgs(v) > 1 ? Arg(v, 1) : Value();
  bool ok = WakeUp(t, arg, r, false);
  if (t->state != SQ_VMSTATE_SUSPENDED) PopTo(t, 1);
  return ThreadResult(v, t, ok, r);
}

// ---- classes and instances ----
SQInteger cls_getattributes(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  if (NArgs(v) > 1 && !Arg(v, 1).IsNull()) return Ret(v, Value());
  return Ret(v, o.cls()->attributes);
}
SQInteger cls_setattributes(HSQUIRRELVM v) {
  Value o = Arg(v, 0);
  Value old = o.cls()->attributes;
  if (NArgs(v) > 2 && Arg(v, 1).IsNull()) o.cls()->attributes = Arg(v, 2);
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

void RegisterBaseLib(SQVM* v) {
  SharedState* ss = v->ss;
  Value& root = ss->root;
  AddFn(v, root, "print", base_print, 2);
  AddFn(v, root, "assert", base_assert, 2);
  AddFn(v, root, "type", base_type, 2);
  AddFn(v, root, "array", base_array, -2);
  AddFn(v, root, "getroottable", base_getroottable, 1);
  AddFn(v, root, "setroottable", base_setroottable, 2);
  AddFn(v, root, "getconsttable", base_getconsttable, 1);
  AddFn(v, root, "setconsttable", base_setconsttable, 2);
  AddFn(v, root, "seterrorhandler", base_seterrorhandler, 2);
  AddFn(v, root, "setdebughook", base_dummy, 2);
  AddFn(v, root, "enabledebuginfo", base_dummy, 2);
  AddFn(v, root, "collectgarbage", base_collectgarbage, 1);
  AddFn(v, root, "compilestring", base_compilestring, -2);
  AddFn(v, root, "newthread", base_newthread, 2);
  AddFn(v, root, "suspend", base_suspend, -1);
  AddFn(v, root, "getstackinfos", base_getstackinfos, 2);
  AddFn(v, root, "dummy", base_dummy, 0);

  auto common = [&](Value& d) {
    AddFn(v, d, "weakref", obj_weakref, 1);
    AddFn(v, d, "tostring", obj_tostring, 1);
  };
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
  AddFn(v, ss->tableDelegate, "rawget", obj_rawget, 2);
  AddFn(v, ss->tableDelegate, "rawset", obj_rawset, 3);
  AddFn(v, ss->tableDelegate, "rawdelete", tab_rawdelete, 2);
  AddFn(v, ss->tableDelegate, "rawin", obj_rawin, 2);
  AddFn(v, ss->tableDelegate, "clear", tab_clear, 1);
  AddFn(v, ss->tableDelegate, "setdelegate", tab_setdelegate, 2);
  AddFn(v, ss->tableDelegate, "getdelegate", tab_getdelegate, 1);

  ss->arrayDelegate = NewTableV(ss);
  common(ss->arrayDelegate);
  AddFn(v, ss->arrayDelegate, "len", obj_len, 1);
  AddFn(v, ss->arrayDelegate, "append", arr_append, 2);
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
  AddFn(v, ss->arrayDelegate, "map", arr_map, 2);
  AddFn(v, ss->arrayDelegate, "apply", arr_apply, 2);
  AddFn(v, ss->arrayDelegate, "reduce", arr_reduce, 2);
  AddFn(v, ss->arrayDelegate, "filter", arr_filter, 2);
  AddFn(v, ss->arrayDelegate, "find", arr_find, 2);

  ss->closureDelegate = NewTableV(ss);
  common(ss->closureDelegate);
  AddFn(v, ss->closureDelegate, "call", fn_call, -1);
  AddFn(v, ss->closureDelegate, "pcall", fn_pcall, -1);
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
  AddFn(v, ss->classDelegate, "getattributes", cls_getattributes, -1);
  AddFn(v, ss->classDelegate, "setattributes", cls_setattributes, -1);
  AddFn(v, ss->classDelegate, "rawin", obj_rawin, 2);
  AddFn(v, ss->classDelegate, "rawget", obj_rawget, 2);
  AddFn(v, ss->classDelegate, "rawset", obj_rawset, 3);
  AddFn(v, ss->classDelegate, "instance", cls_instance, 1);

  ss->instanceDelegate = NewTableV(ss);
  common(ss->instanceDelegate);
  AddFn(v, ss->instanceDelegate, "getclass", inst_getclass, 1);
  AddFn(v, ss->instanceDelegate, "rawget", obj_rawget, 2);
  AddFn(v, ss->instanceDelegate, "rawset", obj_rawset, 3);
  AddFn(v, ss->instanceDelegate, "rawin", obj_rawin, 2);

  ss->weakrefDelegate = NewTableV(ss);
  common(ss->weakrefDelegate);
  AddFn(v, ss->weakrefDelegate, "ref", weak_ref, 1);
}

}  // namespace sq
