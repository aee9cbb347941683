// The interpreter loop and the object operations it shares with the library and the C API.
// Script-to-script calls push frames on the thread's own frame list and never recurse on the
// C stack, so a native can suspend the machine at any depth of script calls.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "squirrel/sq_vm.h"

namespace sq {

bool Raise(SQVM* v, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  v->lastError = Str(v->ss, buf);
  v->errorReported = false;
  return false;
}

bool RaiseValue(SQVM* v, const Value& err) {
  v->lastError = err;
  v->errorReported = false;
  return false;
}

const char* TypeName(SQObjectType t) {
  switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE: return "function";
    case OT_NATIVECLOSURE: return "function";
    case OT_GENERATOR: return "generator";
    case OT_USERPOINTER: return "userpointer";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weakref";
  }
  return "unknown";
}
const char* TypeName(const Value& v) { return TypeName(v.type); }

std::string ToStringRaw(const Value& o) {
  char buf[64];
  switch (o.type) {
    case OT_NULL: return "null";
    case OT_INTEGER: snprintf(buf, sizeof buf, "%d", o.u.i); return buf;
    case OT_FLOAT: snprintf(buf, sizeof buf, "%g", (double)o.u.f); return buf;
    case OT_BOOL: return o.u.i ? "true" : "false";
    case OT_STRING: return std::string(o.str()->data, (size_t)o.str()->len);
    default: snprintf(buf, sizeof buf, "(%s : 0x%p)", TypeName(o), o.u.p); return buf;
  }
}

bool Push(SQVM* v, const Value& val) {
  if (v->top >= (int)v->stack.size()) {
    if (v->top >= kMaxStack) return Raise(v, "stack overflow");
    v->stack.resize(v->stack.size() * 2 + 16);
  }
  v->stack[(size_t)v->top++] = val;
  return true;
}

void PopTo(SQVM* v, int newtop) {
  while (v->top > newtop) v->stack[(size_t)--v->top].SetNull();
}

namespace {

bool EnsureStack(SQVM* v, int need) {
  if (need > kMaxStack) return Raise(v, "stack overflow");
  if (need > (int)v->stack.size()) v->stack.resize((size_t)std::max(need, (int)v->stack.size() * 2));
  return true;
}

bool FindMember(Class* c, const Value& key, int& idx, bool& isStatic) {
  Value* m = c->members.tab()->Get(key);
  if (!m) return false;
  idx = m->u.i & 0x3FFFFFFF;
  isStatic = (m->u.i & 0x40000000) != 0;
  return true;
}

// A metamethod of an instance (its class) or a table (its delegate chain).
bool GetMeta(const Value& self, const Value& name, Value& fn) {
  if (self.type == OT_INSTANCE) {
    Class* c = self.inst()->cls.cls();
    int idx;
    bool st;
    if (FindMember(c, name, idx, st)) {
      fn = c->defaults[(size_t)idx];
      return true;
    }
    return false;
  }
  if (self.type == OT_TABLE) {
    Value d = self.tab()->delegate;
    int guard = 0;
    while (d.type == OT_TABLE && guard++ < 1000) {
      if (Value* f = d.tab()->Get(name)) {
        fn = *f;
        return true;
      }
      d = d.tab()->delegate;
    }
  }
  return false;
}

}  // namespace

Value GetDelegate(SQVM* v, const Value& o) {
  SharedState* ss = v->ss;
  switch (o.type) {
    case OT_TABLE: return ss->tableDelegate;
    case OT_ARRAY: return ss->arrayDelegate;
    case OT_STRING: return ss->stringDelegate;
    case OT_INTEGER: case OT_FLOAT: case OT_BOOL: return ss->numberDelegate;
    case OT_CLOSURE: case OT_NATIVECLOSURE: return ss->closureDelegate;
    case OT_GENERATOR: return ss->generatorDelegate;
    case OT_THREAD: return ss->threadDelegate;
    case OT_CLASS: return ss->classDelegate;
    case OT_INSTANCE: return ss->instanceDelegate;
    case OT_WEAKREF: return ss->weakrefDelegate;
    default: return Value();
  }
}

bool CallWith(SQVM* v, const Value& fn, const Value& thisv, const Value* args, int nargs, Value& out) {
  int fi = v->top;
  if (!Push(v, fn) || !Push(v, thisv)) {
    PopTo(v, fi);
    return false;
  }
  for (int i = 0; i < nargs; ++i) {
    if (!Push(v, args[i])) {
      PopTo(v, fi);
      return false;
    }
  }
  bool ok = CallValue(v, fi, nargs + 1, out, true);
  PopTo(v, fi);
  return ok;
}

bool Get(SQVM* v, const Value& self, const Value& key, Value& out, bool raw, bool fetchroot) {
  switch (self.type) {
    case OT_TABLE: {
      Table* t = self.tab();
      if (Value* x = t->Get(key)) {
        out = *x;
        return true;
      }
      Value d = t->delegate;
      int guard = 0;
      while (!d.IsNull() && guard++ < 1000) {
        if (d.type == OT_TABLE) {
          if (Value* x = d.tab()->Get(key)) {
            out = *x;
            return true;
          }
          d = d.tab()->delegate;
        } else {
          break;
        }
      }
      if (!raw) {
        Value fn;
        if (GetMeta(self, v->ss->mmGet, fn)) {
          Value args[1] = {key};
          if (CallWith(v, fn, self, args, 1, out)) return true;
          return false;
        }
      }
      break;
    }
    case OT_ARRAY:
      if (key.type == OT_INTEGER || key.type == OT_FLOAT) {
        SQInteger i = key.ToInt();
        auto& items = self.arr()->items;
        if (i < 0 || i >= (SQInteger)items.size()) return false;
        out = items[(size_t)i];
        return true;
      }
      break;
    case OT_STRING:
      if (key.type == OT_INTEGER || key.type == OT_FLOAT) {
        SQInteger i = key.ToInt();
        String* s = self.str();
        if (i < 0 || i >= s->len) return false;
        out = Value::Int((SQInteger)(signed char)s->data[i]);
        return true;
      }
      break;
    case OT_INSTANCE: {
      Class* c = self.inst()->cls.cls();
      int idx;
      bool st;
      if (FindMember(c, key, idx, st)) {
        out = st ? c->defaults[(size_t)idx] : self.inst()->values[(size_t)idx];
        return true;
      }
      if (!raw) {
        Value fn;
        if (GetMeta(self, v->ss->mmGet, fn)) {
          Value args[1] = {key};
          return CallWith(v, fn, self, args, 1, out);
        }
      }
      break;
    }
    case OT_CLASS: {
      Class* c = self.cls();
      int idx;
      bool st;
      if (FindMember(c, key, idx, st)) {
        out = c->defaults[(size_t)idx];
        return true;
      }
      break;
    }
    case OT_NULL:
    case OT_USERPOINTER:
      return false;
    default:
      break;
  }
  if (!raw) {
    Value d = GetDelegate(v, self);
    if (d.type == OT_TABLE) {
      if (Value* x = d.tab()->Get(key)) {
        out = *x;
        return true;
      }
    }
  }
  if (fetchroot && v->ss->root.type == OT_TABLE && !RawEqual(self, v->ss->root)) {
    if (Value* x = v->ss->root.tab()->Get(key)) {
      out = *x;
      return true;
    }
  }
  return false;
}

bool Set(SQVM* v, const Value& self, const Value& key, const Value& val, bool raw) {
  switch (self.type) {
    case OT_TABLE: {
      if (Value* x = self.tab()->Get(key)) {
        *x = val;
        return true;
      }
      if (!raw) {
        Value fn;
        if (GetMeta(self, v->ss->mmSet, fn)) {
          Value args[2] = {key, val};
          Value r;
          return CallWith(v, fn, self, args, 2, r);
        }
      }
      return false;
    }
    case OT_ARRAY:
      if (key.type == OT_INTEGER || key.type == OT_FLOAT) {
        SQInteger i = key.ToInt();
        auto& items = self.arr()->items;
        if (i < 0 || i >= (SQInteger)items.size()) return Raise(v, "index out of range");
        items[(size_t)i] = val;
        return true;
      }
      return Raise(v, "indexing array with %s", TypeName(key));
    case OT_INSTANCE: {
      Class* c = self.inst()->cls.cls();
      int idx;
      bool st;
      if (FindMember(c, key, idx, st)) {
        if (st) c->defaults[(size_t)idx] = val;
        else self.inst()->values[(size_t)idx] = val;
        return true;
      }
      if (!raw) {
        Value fn;
        if (GetMeta(self, v->ss->mmSet, fn)) {
          Value args[2] = {key, val};
          Value r;
          return CallWith(v, fn, self, args, 2, r);
        }
      }
      return false;
    }
    case OT_CLASS: {
      Class* c = self.cls();
      int idx;
      bool st;
      if (FindMember(c, key, idx, st)) {
        c->defaults[(size_t)idx] = val;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool NewSlot(SQVM* v, const Value& self, const Value& key, const Value& val, bool bstatic, bool raw) {
  if (key.IsNull()) return Raise(v, "null cannot be used as index");
  switch (self.type) {
    case OT_TABLE: {
      if (!raw && !self.tab()->Get(key)) {
        Value fn;
        if (GetMeta(self, v->ss->mmNewslot, fn)) {
          Value args[2] = {key, val};
          Value r;
          return CallWith(v, fn, self, args, 2, r);
        }
      }
      self.tab()->Set(key, val);
      return true;
    }
    case OT_CLASS: {
      Class* c = self.cls();
      if (c->locked) return Raise(v, "trying to modify a class that has already been instantiated");
      if (val.type == OT_CLOSURE && val.clo()->owner.IsNull()) val.clo()->owner = self;
      int idx;
      bool st;
      if (FindMember(c, key, idx, st)) {
        c->defaults[(size_t)idx] = val;
      } else {
        idx = (int)c->defaults.size();
        c->defaults.push_back(val);
        c->members.tab()->Set(key, Value::Int(idx | (bstatic ? 0x40000000 : 0)));
      }
      if (RawEqual(key, v->ss->ctorName)) c->constructor = val;
      return true;
    }
    case OT_INSTANCE:
      if (!raw) {
        Value fn;
        if (GetMeta(self, v->ss->mmNewslot, fn)) {
          Value args[2] = {key, val};
          Value r;
          return CallWith(v, fn, self, args, 2, r);
        }
      }
      return Raise(v, "class instances do not support the new slot operator");
    default:
      return Raise(v, "indexing %s with %s", TypeName(self), TypeName(key));
  }
}

bool DeleteSlot(SQVM* v, const Value& self, const Value& key, Value& out, bool raw) {
  switch (self.type) {
    case OT_TABLE: {
      if (Value* x = self.tab()->Get(key)) {
        out = *x;
        self.tab()->Remove(key);
        return true;
      }
      if (!raw) {
        Value fn;
        if (GetMeta(self, v->ss->mmDelslot, fn)) {
          Value args[1] = {key};
          return CallWith(v, fn, self, args, 1, out);
        }
      }
      return Raise(v, "the index '%s' does not exist", ToStringRaw(key).c_str());
    }
    case OT_INSTANCE: {
      Value fn;
      if (!raw && GetMeta(self, v->ss->mmDelslot, fn)) {
        Value args[1] = {key};
        return CallWith(v, fn, self, args, 1, out);
      }
      return Raise(v, "cannot delete a slot from %s", TypeName(self));
    }
    default:
      return Raise(v, "cannot delete a slot from %s", TypeName(self));
  }
}

bool ToString(SQVM* v, const Value& o, Value& out) {
  if (o.type == OT_STRING) {
    out = o;
    return true;
  }
  if (o.type == OT_INSTANCE || o.type == OT_TABLE) {
    Value fn;
    if (GetMeta(o, v->ss->mmTostring, fn)) {
      if (!CallWith(v, fn, o, nullptr, 0, out)) return false;
      if (out.type != OT_STRING) out = Str(v->ss, ToStringRaw(out));
      return true;
    }
  }
  out = Str(v->ss, ToStringRaw(o));
  return true;
}

bool IsEqual(const Value& a, const Value& b) {
  if (a.type == b.type) return RawEqual(a, b);
  if (a.IsNumber() && b.IsNumber()) return a.ToFloat() == b.ToFloat();
  return false;
}

bool Compare(SQVM* v, const Value& a, const Value& b, int& result) {
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    result = a.u.i < b.u.i ? -1 : a.u.i > b.u.i ? 1 : 0;
    return true;
  }
  if (a.IsNumber() && b.IsNumber()) {
    SQFloat x = a.ToFloat(), y = b.ToFloat();
    result = x < y ? -1 : x > y ? 1 : 0;
    return true;
  }
  if (a.type == OT_STRING && b.type == OT_STRING) {
    String* x = a.str();
    String* y = b.str();
    int c = memcmp(x->data, y->data, (size_t)std::min(x->len, y->len));
    if (c == 0) c = x->len < y->len ? -1 : x->len > y->len ? 1 : 0;
    result = c < 0 ? -1 : c > 0 ? 1 : 0;
    return true;
  }
  if (a.type == OT_INSTANCE || a.type == OT_TABLE) {
    Value fn;
    if (GetMeta(a, v->ss->mmCmp, fn)) {
      Value r;
      Value args[1] = {b};
      if (!CallWith(v, fn, a, args, 1, r)) return false;
      if (r.type != OT_INTEGER) return Raise(v, "_cmp must return an integer");
      result = r.u.i < 0 ? -1 : r.u.i > 0 ? 1 : 0;
      return true;
    }
  }
  if (a.type == b.type && (a.type == OT_NULL || a.type == OT_BOOL)) {
    result = a.u.i < b.u.i ? -1 : a.u.i > b.u.i ? 1 : 0;
    return true;
  }
  return Raise(v, "comparison between '%s' and '%s'", TypeName(a), TypeName(b));
}

bool Arith(SQVM* v, int op, const Value& a, const Value& b, Value& out) {
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
    switch (op) {
      case OP_ADD: out.SetInt((SQInteger)(x + y)); return true;
      case OP_SUB: out.SetInt((SQInteger)(x - y)); return true;
      case OP_MUL: out.SetInt((SQInteger)(x * y)); return true;
      case OP_DIV:
        if (b.u.i == 0) return Raise(v, "division by zero");
        if (b.u.i == -1) out.SetInt((SQInteger)(0u - x));
        else out.SetInt(a.u.i / b.u.i);
        return true;
      case OP_MOD:
        if (b.u.i == 0) return Raise(v, "modulo by zero");
        if (b.u.i == -1) out.SetInt(0);
        else out.SetInt(a.u.i % b.u.i);
        return true;
    }
  }
  if (a.IsNumber() && b.IsNumber()) {
    SQFloat x = a.ToFloat(), y = b.ToFloat();
    switch (op) {
      case OP_ADD: out.SetFloat(x + y); return true;
      case OP_SUB: out.SetFloat(x - y); return true;
      case OP_MUL: out.SetFloat(x * y); return true;
      case OP_DIV: out.SetFloat(x / y); return true;
      case OP_MOD: out.SetFloat(fmodf(x, y)); return true;
    }
  }
  if (op == OP_ADD && (a.type == OT_STRING || b.type == OT_STRING)) {
    Value sa, sb;
    if (!ToString(v, a, sa) || !ToString(v, b, sb)) return false;
    String* x = sa.str();
    String* y = sb.str();
    if ((int64_t)x->len + y->len > kMaxString) return Raise(v, "string too long");
    std::string s;
    s.reserve((size_t)(x->len + y->len));
    s.append(x->data, (size_t)x->len);
    s.append(y->data, (size_t)y->len);
    out = Str(v->ss, s);
    return true;
  }
  if (a.type == OT_INSTANCE || a.type == OT_TABLE) {
    const Value* name = nullptr;
    switch (op) {
      case OP_ADD: name = &v->ss->mmAdd; break;
      case OP_SUB: name = &v->ss->mmSub; break;
      case OP_MUL: name = &v->ss->mmMul; break;
      case OP_DIV: name = &v->ss->mmDiv; break;
      case OP_MOD: name = &v->ss->mmMod; break;
    }
    Value fn;
    if (name && GetMeta(a, *name, fn)) {
      Value args[1] = {b};
      Value r;
      if (!CallWith(v, fn, a, args, 1, r)) return false;
      out = r;
      return true;
    }
  }
  static const char kOps[] = "+-*/%";
  return Raise(v, "arith op %c on between '%s' and '%s'", kOps[op - OP_ADD], TypeName(a), TypeName(b));
}

bool Clone(SQVM* v, const Value& self, Value& out) {
  switch (self.type) {
    case OT_TABLE: {
      Value t = NewTableV(v->ss);
      Table* src = self.tab();
      for (auto& n : src->nodes)
        if (!n.key.IsNull()) t.tab()->Set(n.key, n.val);
      t.tab()->delegate = src->delegate;
      out = t;
      return true;
    }
    case OT_ARRAY: {
      Value a = NewArrayV(v->ss, 0);
      a.arr()->items = self.arr()->items;
      out = a;
      return true;
    }
    case OT_INSTANCE: {
      Value n(NewObj<Instance>(v->ss));
      n.inst()->cls = self.inst()->cls;
      n.inst()->values = self.inst()->values;
      n.inst()->up = self.inst()->up;
      Value fn;
      if (GetMeta(n, v->ss->mmCloned, fn)) {
        Value args[1] = {self};
        Value r;
        if (!CallWith(v, fn, n, args, 1, r)) return false;
      }
      out = n;
      return true;
    }
    default:
      out = self;
      return true;
  }
}

bool InstanceOf(const Value& inst, const Value& cls) {
  if (inst.type != OT_INSTANCE || cls.type != OT_CLASS) return false;
  Value c = inst.inst()->cls;
  while (c.type == OT_CLASS) {
    if (c.u.o == cls.u.o) return true;
    c = c.cls()->base;
  }
  return false;
}

bool CreateInstance(SQVM* v, const Value& cls, Value& out) {
  Class* c = cls.cls();
  c->locked = true;
  Value n(NewObj<Instance>(v->ss));
  n.inst()->cls = cls;
  n.inst()->values = c->defaults;
  out = n;
  return true;
}

namespace {

bool CallNative(SQVM* v, int fi, int nargs, Value& out, bool& suspended) {
  suspended = false;
  NativeClosure* nc = v->stack[(size_t)fi].nclo();
  if (nc->nparamscheck > 0 && nargs != nc->nparamscheck) return Raise(v, "wrong number of parameters");
  if (nc->nparamscheck < 0 && nargs < -nc->nparamscheck) return Raise(v, "wrong number of parameters");
  if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "native stack overflow");
  Value keep = v->stack[(size_t)fi];  // the closure stays alive while it runs
  int oldbase = v->stackbase, oldtop = v->top;
  int base = fi + 1;
  if (!EnsureStack(v, base + nargs + (int)nc->outers.size() + 32)) return false;
  if (!nc->env.IsNull()) v->stack[(size_t)base] = nc->env;
  v->stackbase = base;
  v->top = base + nargs;
  for (const Value& o : nc->outers) v->stack[(size_t)v->top++] = o;
  ++v->ss->cDepth;
  SQInteger ret = nc->func(v);
  --v->ss->cDepth;
  bool ok = true;
  if (ret == SQ_SUSPEND_FLAG && v->suspendRequested) {
    v->suspendRequested = false;
    suspended = true;
    out.SetNull();
  } else if (ret < 0) {
    if (v->lastError.IsNull()) Raise(v, "unknown error");
    ok = false;
  } else if (ret > 0 && v->top > base - 1) {
    out = v->stack[(size_t)v->top - 1];
  } else {
    out.SetNull();
  }
  v->suspendRequested = false;
  int clearTo = std::max(v->top, base + nargs);
  for (int i = base; i < clearTo && i < (int)v->stack.size(); ++i) v->stack[(size_t)i].SetNull();
  v->stackbase = oldbase;
  v->top = oldtop;
  return ok;
}

// Sets up the arguments of the closure in stack[fi] (varargs, bound environment) and clears
// the rest of its registers. Returns the stack size of the function.
inline bool PrepareArgs(SQVM* v, int fi, int nargs) {
  Closure* c = v->stack[(size_t)fi].clo();
  FuncProto* p = c->fp();
  if (p->varargs ? nargs < p->nparams : nargs != p->nparams) return Raise(v, "wrong number of parameters");
  int base = fi + 1;
  int need = base + p->stackSize + std::max(nargs, 0) + 32;
  if (need > (int)v->stack.size() && !EnsureStack(v, need)) return false;
  if (p->varargs) {
    Value arr = NewArrayV(v->ss, 0);
    for (int i = p->nparams; i < nargs; ++i) arr.arr()->items.push_back(std::move(v->stack[(size_t)(base + i)]));
    for (int i = p->nparams; i < nargs; ++i) v->stack[(size_t)(base + i)].SetNull();
    v->stack[(size_t)(base + p->nparams)] = arr;
  }
  if (!c->env.IsNull()) v->stack[(size_t)base] = c->env;
  return true;
}

bool MakeGenerator(SQVM* v, int fi, int nargs, Value& out) {
  if (!PrepareArgs(v, fi, nargs)) return false;
  Closure* c = v->stack[(size_t)fi].clo();
  FuncProto* p = c->fp();
  Value g(NewObj<Generator>(v->ss));
  g.gen()->closure = v->stack[(size_t)fi];
  g.gen()->regs.resize((size_t)p->stackSize);
  int base = fi + 1;
  for (int i = 0; i < p->stackSize; ++i) g.gen()->regs[(size_t)i] = std::move(v->stack[(size_t)(base + i)]);
  for (int i = 0; i < p->stackSize; ++i) v->stack[(size_t)(base + i)].SetNull();
  out = g;
  return true;
}

inline bool PushFrame(SQVM* v, int fi, int nargs, int target, bool root) {
  if ((int)v->frames.size() >= kMaxFrames) return Raise(v, "stack overflow");
  if (!PrepareArgs(v, fi, nargs)) return false;
  FuncProto* p = v->stack[(size_t)fi].clo()->fp();
  Frame& f = v->frames.emplace_back();
  f.closure = v->stack[(size_t)fi];
  f.base = fi + 1;
  f.pc = 0;
  f.target = target;
  f.top = f.base + p->stackSize;
  f.root = root;
  v->top = f.top;
  return true;
}

// Releases what dead registers hold; plain numbers may stay, nothing reads them before a write.
inline void ClearRange(SQVM* v, int from, int to) {
  if (to > (int)v->stack.size()) to = (int)v->stack.size();
  Value* s = v->stack.data();
  for (int i = from; i < to; ++i)
    if (s[i].type & SQOBJECT_REF_COUNTED) s[i].SetNull();
}

// Removes the top frame after an error or a return (traps of it go too).
inline void DropFrame(SQVM* v) {
  int idx = (int)v->frames.size() - 1;
  while (!v->traps.empty() && v->traps.back().frame >= idx) v->traps.pop_back();
  Frame& f = v->frames.back();
  if (f.gen.type == OT_GENERATOR) [[unlikely]] {
    f.gen.gen()->state = Generator::kDead;
    f.gen.gen()->regs.clear();
  }
  ClearRange(v, f.base, f.top);
  v->frames.pop_back();
}

bool CallClass(SQVM* v, int fi, int nargs, Value& out) {
  Value cls = v->stack[(size_t)fi];
  Value inst;
  CreateInstance(v, cls, inst);
  Value ctor = cls.cls()->constructor;
  if (!ctor.IsNull()) {
    int f2 = v->top;
    if (!Push(v, ctor) || !Push(v, inst)) {
      PopTo(v, f2);
      return false;
    }
    for (int i = 1; i < nargs; ++i) {
      if (!Push(v, v->stack[(size_t)(fi + 1 + i)])) {
        PopTo(v, f2);
        return false;
      }
    }
    Value r;
    bool ok = CallValue(v, f2, nargs, r, true);
    PopTo(v, f2);
    if (!ok) return false;
  } else if (nargs > 1) {
    // no constructor: extra arguments are an error, as with any wrong parameter count
    return Raise(v, "wrong number of parameters");
  }
  out = inst;
  return true;
}

bool CallMetaCall(SQVM* v, int fi, int nargs, Value& out) {
  Value self = v->stack[(size_t)fi];
  Value fn;
  if (!GetMeta(self, v->ss->mmCall, fn)) return Raise(v, "attempt to call '%s'", TypeName(self));
  std::vector<Value> args;
  for (int i = 0; i < nargs; ++i) args.push_back(v->stack[(size_t)(fi + 1 + i)]);
  return CallWith(v, fn, self, args.data(), (int)args.size(), out);
}

// Pushes the frame of a suspended generator above the current one; what it yields or returns
// lands in target (or, with exitPc set, its return ends a foreach there).
bool PushGeneratorFrame(SQVM* v, const Value& gv, int target, int exitPc) {
  Generator* g = gv.gen();
  int nb = v->frames.back().top + 1;
  FuncProto* gp = g->closure.clo()->fp();
  if ((int)v->frames.size() >= kMaxFrames) return Raise(v, "stack overflow");
  if (!EnsureStack(v, nb + gp->stackSize + 32)) return false;
  for (int i = 0; i < gp->stackSize; ++i) v->stack[(size_t)(nb + i)] = std::move(g->regs[(size_t)i]);
  g->regs.clear();
  Frame& f = v->frames.emplace_back();
  f.closure = g->closure;
  f.gen = gv;
  f.base = nb;
  f.pc = g->pc;
  f.target = target;
  f.top = nb + gp->stackSize;
  f.root = false;
  f.genExitPc = exitPc;
  for (Trap t : g->traps) {
    t.frame = (int)v->frames.size() - 1;
    v->traps.push_back(t);
  }
  g->traps.clear();
  g->state = Generator::kRunning;
  v->top = f.top;
  return true;
}

}  // namespace

bool CallValue(SQVM* v, int fi, int nargs, Value& out, bool raiseerror) {
  Value fn = v->stack[(size_t)fi];
  switch (fn.type) {
    case OT_CLOSURE: {
      if (fn.clo()->fp()->generator) return MakeGenerator(v, fi, nargs, out);
      if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "native stack overflow");
      int savedTop = v->top;
      if (!PushFrame(v, fi, nargs, -1, true)) return false;
      ++v->ss->cDepth;
      bool ok = Execute(v, out, raiseerror);
      --v->ss->cDepth;
      if (v->state != SQ_VMSTATE_SUSPENDED) v->top = std::max(savedTop, v->top);
      return ok;
    }
    case OT_NATIVECLOSURE: {
      bool suspended;
      bool ok = CallNative(v, fi, nargs, out, suspended);
      if (suspended) return Raise(v, "cannot suspend through native calls");
      return ok;
    }
    case OT_CLASS:
      return CallClass(v, fi, nargs, out);
    case OT_INSTANCE:
    case OT_TABLE:
      return CallMetaCall(v, fi, nargs, out);
    default:
      return Raise(v, "attempt to call '%s'", TypeName(fn));
  }
}

void CallStackText(SQVM* v, std::string& out) {
  char buf[512];
  for (int i = (int)v->frames.size() - 1; i >= 0; --i) {
    const Frame& f = v->frames[(size_t)i];
    FuncProto* p = f.closure.clo()->fp();
    int pc = f.pc > 0 ? f.pc - 1 : 0;
    snprintf(buf, sizeof buf, "*FUNCTION [%s()] %s line [%d]\n",
             p->name.type == OT_STRING ? p->name.str()->data : "unknown",
             p->source.type == OT_STRING ? p->source.str()->data : "unknown", p->LineOf(pc));
    out += buf;
  }
}

void ReportError(SQVM* v) {
  if (v->errorReported) return;
  v->errorReported = true;
  Value h = v->ss->errorHandler;
  if (h.IsNull()) return;
  Value r;
  Value args[1] = {v->lastError};
  Value err = v->lastError;
  CallWith(v, h, v->ss->root, args, 1, r);
  v->lastError = err;
  v->errorReported = true;
}

#define RK(x) (R[(x)])
#define RELOAD()                                    \
  do {                                              \
    Frame& fr_ = v->frames.back();                  \
    base = fr_.base;                                \
    R = v->stack.data() + base;                     \
    proto = fr_.closure.clo()->fp();                \
    K = proto->constants.data();                    \
    code = proto->code.data();                      \
    pc = fr_.pc;                                    \
  } while (0)
#define SAVEPC() (v->frames.back().pc = pc)
#define THROW() goto exception

bool Execute(SQVM* v, Value& result, bool raiseerror) {
  int rootIdx = (int)v->frames.size() - 1;
  while (rootIdx > 0 && !v->frames[(size_t)rootIdx].root) --rootIdx;
  ++v->execDepth;
  v->state = SQ_VMSTATE_RUNNING;
  int base, pc;
  Value* R;
  const Value* K;
  const Instr* code;
  FuncProto* proto;
  RELOAD();
  for (;;) {
    const Instr& in = code[pc++];
    switch (in.op) {
      case OP_LOADNULL:
        for (int i = 0; i < in.b; ++i) R[in.a + i].SetNull();
        break;
      case OP_LOADK: R[in.a] = K[in.b]; break;
      case OP_LOADINT: R[in.a].SetInt(in.b); break;
      case OP_LOADFLOAT: {
        float f;
        memcpy(&f, &in.b, 4);
        R[in.a].SetFloat(f);
        break;
      }
      case OP_LOADBOOL: R[in.a].SetBool(in.b != 0); break;
      case OP_MOVE: R[in.a] = R[in.b]; break;
      case OP_GETOUTER: R[in.a] = v->frames.back().closure.clo()->outers[(size_t)in.b]; break;
      case OP_SETOUTER: v->frames.back().closure.clo()->outers[(size_t)in.a] = R[in.b]; break;
      case OP_GET:
      case OP_GETK: {
        {
          const Value& fobj = R[in.b];
          const Value& fkey = in.op == OP_GET ? R[in.c] : K[in.c];
          if (fobj.type == OT_TABLE) {
            if (Value* x = fobj.tab()->Get(fkey)) {
              R[in.a] = *x;
              break;
            }
          } else if (fobj.type == OT_INSTANCE) {
            Instance* ins = fobj.inst();
            Class* c = ins->cls.cls();
            if (Value* m = c->members.tab()->Get(fkey)) {
              int idx = m->u.i & 0x3FFFFFFF;
              R[in.a] = (m->u.i & 0x40000000) ? c->defaults[(size_t)idx] : ins->values[(size_t)idx];
              break;
            }
          }
        }
        SAVEPC();
        Value key = in.op == OP_GET ? R[in.c] : K[in.c];
        Value obj = R[in.b];
        if (obj.type == OT_ARRAY && key.type == OT_INTEGER) {
          auto& items = obj.arr()->items;
          if ((uint32_t)key.u.i < items.size()) {
            R[in.a] = items[(size_t)key.u.i];
            break;
          }
          Raise(v, "index out of range");
          THROW();
        }
        Value out;
        v->lastError.SetNull();
        if (!Get(v, obj, key, out, false, false)) {
          if (v->lastError.IsNull()) {
            if ((obj.type == OT_ARRAY || obj.type == OT_STRING) && obj.IsNumber() == false &&
                (key.type == OT_INTEGER || key.type == OT_FLOAT))
              Raise(v, "index out of range");
            else
              Raise(v, "the index '%s' does not exist", ToStringRaw(key).c_str());
          }
          THROW();
        }
        R = v->stack.data() + base;
        R[in.a] = std::move(out);
        break;
      }
      case OP_SET:
      case OP_SETK: {
        {
          const Value& fobj = R[in.a];
          const Value& fkey = in.op == OP_SET ? R[in.b] : K[in.b];
          if (fobj.type == OT_TABLE) {
            if (Value* x = fobj.tab()->Get(fkey)) {
              *x = R[in.c];
              break;
            }
          } else if (fobj.type == OT_INSTANCE) {
            Instance* ins = fobj.inst();
            if (Value* m = ins->cls.cls()->members.tab()->Get(fkey)) {
              if (!(m->u.i & 0x40000000)) {
                ins->values[(size_t)(m->u.i & 0x3FFFFFFF)] = R[in.c];
                break;
              }
            }
          }
        }
        SAVEPC();
        Value key = in.op == OP_SET ? R[in.b] : K[in.b];
        Value obj = R[in.a];
        Value val = R[in.c];
        if (obj.type == OT_ARRAY && key.type == OT_INTEGER) {
          auto& items = obj.arr()->items;
          if ((uint32_t)key.u.i < items.size()) {
            items[(size_t)key.u.i] = val;
            break;
          }
          Raise(v, "index out of range");
          THROW();
        }
        v->lastError.SetNull();
        if (!Set(v, obj, key, val, false)) {
          if (v->lastError.IsNull()) Raise(v, "the index '%s' does not exist", ToStringRaw(key).c_str());
          THROW();
        }
        R = v->stack.data() + base;
        break;
      }
      case OP_NEWSLOT: {
        SAVEPC();
        Value obj = R[in.a], key = R[in.b], val = R[in.c];
        if (!NewSlot(v, obj, key, val, in.flag != 0, false)) THROW();
        R = v->stack.data() + base;
        break;
      }
      case OP_DELETE: {
        SAVEPC();
        Value obj = R[in.b], key = R[in.c], out;
        if (!DeleteSlot(v, obj, key, out, false)) THROW();
        R = v->stack.data() + base;
        R[in.a] = out;
        break;
      }
      case OP_GETENV: {
        if (R[0].type == OT_TABLE) {
          // c remembers where the name was found last time; checked before use
          Table* t = R[0].tab();
          uint32_t hint = (uint32_t)in.c;
          if (hint < t->nodes.size() && t->nodes[hint].key.type == OT_STRING &&
              t->nodes[hint].key.u.o == K[in.b].u.o) {
            R[in.a] = t->nodes[hint].val;
            break;
          }
          int n = t->Find(K[in.b]);
          if (n >= 0) {
            const_cast<Instr&>(in).c = n;
            R[in.a] = t->nodes[(size_t)n].val;
            break;
          }
        } else if (R[0].type == OT_INSTANCE) {
          Instance* ins = R[0].inst();
          Class* c = ins->cls.cls();
          if (Value* m = c->members.tab()->Get(K[in.b])) {
            int idx = m->u.i & 0x3FFFFFFF;
            R[in.a] = (m->u.i & 0x40000000) ? c->defaults[(size_t)idx] : ins->values[(size_t)idx];
            break;
          }
        }
        SAVEPC();
        Value out;
        Value self = R[0];
        v->lastError.SetNull();
        if (!Get(v, self, K[in.b], out, false, true)) {
          if (v->lastError.IsNull()) Raise(v, "the index '%s' does not exist", ToStringRaw(K[in.b]).c_str());
          THROW();
        }
        R = v->stack.data() + base;
        R[in.a] = std::move(out);
        break;
      }
      case OP_SETENV: {
        SAVEPC();
        Value self = R[0], val = R[in.a];
        v->lastError.SetNull();
        if (!Set(v, self, K[in.b], val, false)) {
          if (!v->lastError.IsNull()) THROW();
          if (!(v->ss->root.type == OT_TABLE && Set(v, v->ss->root, K[in.b], val, true))) {
            Raise(v, "the index '%s' does not exist", ToStringRaw(K[in.b]).c_str());
            THROW();
          }
        }
        R = v->stack.data() + base;
        break;
      }
      case OP_LOADROOT: R[in.a] = v->ss->root; break;
      case OP_NEWTABLE: R[in.a] = NewTableV(v->ss); break;
      case OP_NEWARRAY: {
        Value a = NewArrayV(v->ss, 0);
        a.arr()->items.reserve((size_t)std::max(0, in.b));
        R[in.a] = std::move(a);
        break;
      }
      case OP_APPEND: R[in.a].arr()->items.push_back(R[in.b]); break;
      case OP_ADD: {
        Value& a = R[in.b];
        Value& b = R[in.c];
        if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
          R[in.a].SetInt((SQInteger)((uint32_t)a.u.i + (uint32_t)b.u.i));
          break;
        }
        if (a.type == OT_FLOAT && b.type == OT_FLOAT) {
          R[in.a].SetFloat(a.u.f + b.u.f);
          break;
        }
      }
        [[fallthrough]];
      case OP_SUB:
      case OP_MUL:
      case OP_DIV:
      case OP_MOD: {
        Value& a = R[in.b];
        Value& b = R[in.c];
        if (a.type == OT_INTEGER && b.type == OT_INTEGER && in.op != OP_DIV && in.op != OP_MOD) {
          uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
          R[in.a].SetInt((SQInteger)(in.op == OP_ADD ? x + y : in.op == OP_SUB ? x - y : x * y));
          break;
        }
        SAVEPC();
        Value out;
        Value ca = a, cb = b;
        if (!Arith(v, in.op, ca, cb, out)) THROW();
        R = v->stack.data() + base;
        R[in.a] = std::move(out);
        break;
      }
      case OP_ADDI: {
        Value& a = R[in.b];
        if (a.type == OT_INTEGER) {
          R[in.a].SetInt((SQInteger)((uint32_t)a.u.i + (uint32_t)in.c));
          break;
        }
        if (a.type == OT_FLOAT) {
          R[in.a].SetFloat(a.u.f + (SQFloat)in.c);
          break;
        }
        SAVEPC();
        Value out;
        Value ca = a;
        if (!Arith(v, OP_ADD, ca, Value::Int(in.c), out)) THROW();
        R = v->stack.data() + base;
        R[in.a] = std::move(out);
        break;
      }
      case OP_BAND: case OP_BOR: case OP_BXOR: case OP_SHL: case OP_SHR: case OP_USHR: {
        const Value& a = R[in.b];
        const Value& b = R[in.c];
        if (a.type != OT_INTEGER || b.type != OT_INTEGER) {
          SAVEPC();
          Raise(v, "bitwise op between '%s' and '%s'", TypeName(a), TypeName(b));
          THROW();
        }
        uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
        SQInteger r = 0;
        switch (in.op) {
          case OP_BAND: r = (SQInteger)(x & y); break;
          case OP_BOR: r = (SQInteger)(x | y); break;
          case OP_BXOR: r = (SQInteger)(x ^ y); break;
          case OP_SHL: r = (SQInteger)(x << (y & 31)); break;
          case OP_SHR: r = a.u.i >> (y & 31); break;
          case OP_USHR: r = (SQInteger)(x >> (y & 31)); break;
        }
        R[in.a].SetInt(r);
        break;
      }
      case OP_UNM: {
        const Value& a = R[in.b];
        if (a.type == OT_INTEGER) {
          R[in.a].SetInt((SQInteger)(0u - (uint32_t)a.u.i));
          break;
        }
        if (a.type == OT_FLOAT) {
          R[in.a].SetFloat(-a.u.f);
          break;
        }
        SAVEPC();
        Value fn;
        if ((a.type == OT_INSTANCE || a.type == OT_TABLE) && GetMeta(a, v->ss->mmUnm, fn)) {
          Value out, ca = a;
          if (!CallWith(v, fn, ca, nullptr, 0, out)) THROW();
          R = v->stack.data() + base;
          R[in.a] = out;
          break;
        }
        Raise(v, "attempt to negate a %s", TypeName(a));
        THROW();
      }
      case OP_NOT: R[in.a].SetBool(R[in.b].IsFalse()); break;
      case OP_BNOT:
        if (R[in.b].type != OT_INTEGER) {
          SAVEPC();
          Raise(v, "attempt to perform a bitwise op on a %s", TypeName(R[in.b]));
          THROW();
        }
        R[in.a].SetInt(~R[in.b].u.i);
        break;
      case OP_EQ: {
        bool r = IsEqual(R[in.b], R[in.c]);
        R[in.a].SetBool(r);
        break;
      }
      case OP_NE: {
        bool r = !IsEqual(R[in.b], R[in.c]);
        R[in.a].SetBool(r);
        break;
      }
      case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_CMP3: {
        int c;
        const Value& a = R[in.b];
        const Value& b = R[in.c];
        if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
          c = a.u.i < b.u.i ? -1 : a.u.i > b.u.i ? 1 : 0;
        } else {
          SAVEPC();
          Value ca = a, cb = b;
          if (!Compare(v, ca, cb, c)) THROW();
          R = v->stack.data() + base;
        }
        switch (in.op) {
          case OP_LT: R[in.a].SetBool(c < 0); break;
          case OP_LE: R[in.a].SetBool(c <= 0); break;
          case OP_GT: R[in.a].SetBool(c > 0); break;
          case OP_GE: R[in.a].SetBool(c >= 0); break;
          default: R[in.a].SetInt(c); break;
        }
        break;
      }
      case OP_JMP:
        if (in.b < pc && v->ss->budget >= 0 && --v->ss->budget < 0) {
          SAVEPC();
          Raise(v, "instruction budget exceeded");
          THROW();
        }
        pc = in.b;
        break;
      case OP_JZ:
        if (R[in.a].IsFalse()) pc = in.b;
        break;
      case OP_JNZ:
        if (!R[in.a].IsFalse()) pc = in.b;
        break;
      case OP_JCMP: {
        const Value& a = R[in.a];
        const Value& b = R[in.c];
        bool r;
        if (in.flag >= 4) {
          r = IsEqual(a, b);
          if (in.flag == 5) r = !r;
        } else {
          int c;
          if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
            c = a.u.i < b.u.i ? -1 : a.u.i > b.u.i ? 1 : 0;
          } else {
            SAVEPC();
            Value ca = a, cb = b;
            if (!Compare(v, ca, cb, c)) THROW();
            R = v->stack.data() + base;
          }
          r = in.flag == 0 ? c < 0 : in.flag == 1 ? c <= 0 : in.flag == 2 ? c > 0 : c >= 0;
        }
        if (!r) pc = in.b;
        break;
      }
      case OP_CALL: {
        SAVEPC();
        if (v->ss->budget >= 0 && --v->ss->budget < 0) {
          Raise(v, "instruction budget exceeded");
          THROW();
        }
        int fi = base + in.a;
        int nargs = in.b;
        const Value& fn = v->stack[(size_t)fi];
        if (fn.type == OT_CLOSURE && !fn.clo()->fp()->generator) {
          if (!PushFrame(v, fi, nargs, fi, false)) THROW();
          RELOAD();
          break;
        }
        Value out;
        if (fn.type == OT_NATIVECLOSURE) {
          bool suspended;
          if (!CallNative(v, fi, nargs, out, suspended)) THROW();
          if (suspended) {
            if (v->execDepth != 1) {
              Raise(v, "cannot suspend through native calls");
              THROW();
            }
            v->state = SQ_VMSTATE_SUSPENDED;
            v->suspendTarget = fi;
            v->top = v->frames.back().top;
            --v->execDepth;
            result.SetNull();
            return true;
          }
        } else if (fn.type == OT_CLOSURE) {
          if (!MakeGenerator(v, fi, nargs, out)) THROW();
        } else {
          if (!CallValue(v, fi, nargs, out, raiseerror)) THROW();
        }
        R = v->stack.data() + base;
        R[in.a] = std::move(out);
        ClearRange(v, fi + 1, fi + 1 + nargs);
        break;
      }
      case OP_RETURN: {
        Value ret;
        if (in.flag) ret = R[in.a];
        Frame& f = v->frames.back();
        bool root = f.root;
        int target = f.target;
        int exitPc = f.genExitPc;
        int fbase = f.base;
        DropFrame(v);
        if (root) {
          result = std::move(ret);
          v->top = fbase;
          --v->execDepth;
          if (v->execDepth == 0) v->state = SQ_VMSTATE_IDLE;
          return true;
        }
        Frame& caller = v->frames.back();
        if (exitPc >= 0) caller.pc = exitPc;
        else if (target >= 0) v->stack[(size_t)target] = std::move(ret);
        v->top = caller.top;
        RELOAD();
        break;
      }
      case OP_CLOSURE: {
        FuncProto* fp = proto->protos[(size_t)in.b].proto();
        Value c(NewObj<Closure>(v->ss));
        c.clo()->proto = proto->protos[(size_t)in.b];
        Closure* cur = v->frames.back().closure.clo();
        c.clo()->outers.reserve(fp->outers.size());
        for (const OuterDesc& od : fp->outers)
          c.clo()->outers.push_back(od.fromLocal ? R[od.index] : cur->outers[(size_t)od.index]);
        R[in.a] = std::move(c);
        break;
      }
      case OP_FOREACH: {
        SAVEPC();
        Value cont = R[in.a];
        int kb = in.b;
        Value& it = R[kb + 2];
        switch (cont.type) {
          case OT_ARRAY: {
            SQInteger i = it.IsNull() ? 0 : it.u.i;
            auto& items = cont.arr()->items;
            if (i >= (SQInteger)items.size()) {
              pc = in.c;
              break;
            }
            R[kb].SetInt(i);
            R[kb + 1] = items[(size_t)i];
            R[kb + 2].SetInt(i + 1);
            break;
          }
          case OT_TABLE: {
            int i = it.IsNull() ? 0 : it.u.i;
            int n = cont.tab()->Next(i);
            if (n < 0) {
              pc = in.c;
              break;
            }
            R[kb] = cont.tab()->nodes[(size_t)n].key;
            R[kb + 1] = cont.tab()->nodes[(size_t)n].val;
            R[kb + 2].SetInt(n + 1);
            break;
          }
          case OT_STRING: {
            SQInteger i = it.IsNull() ? 0 : it.u.i;
            if (i >= cont.str()->len) {
              pc = in.c;
              break;
            }
            R[kb].SetInt(i);
            R[kb + 1].SetInt((SQInteger)(signed char)cont.str()->data[i]);
            R[kb + 2].SetInt(i + 1);
            break;
          }
          case OT_CLASS:
          case OT_INSTANCE: {
            Value fn;
            if (cont.type == OT_INSTANCE && GetMeta(cont, v->ss->mmNexti, fn)) {
              Value prev = it, next;
              Value args[1] = {prev};
              if (!CallWith(v, fn, cont, args, 1, next)) THROW();
              R = v->stack.data() + base;
              if (next.IsNull()) {
                pc = in.c;
                break;
              }
              Value val;
              if (!Get(v, cont, next, val, false, false)) {
                Raise(v, "the index '%s' does not exist", ToStringRaw(next).c_str());
                THROW();
              }
              R = v->stack.data() + base;
              R[kb] = next;
              R[kb + 1] = val;
              R[kb + 2] = next;
              break;
            }
            Class* c = cont.type == OT_CLASS ? cont.cls() : cont.inst()->cls.cls();
            Table* m = c->members.tab();
            int i = it.IsNull() ? 0 : it.u.i;
            int n = m->Next(i);
            if (n < 0) {
              pc = in.c;
              break;
            }
            int idx = m->nodes[(size_t)n].val.u.i & 0x3FFFFFFF;
            bool st = (m->nodes[(size_t)n].val.u.i & 0x40000000) != 0;
            R[kb] = m->nodes[(size_t)n].key;
            R[kb + 1] = (cont.type == OT_CLASS || st) ? c->defaults[(size_t)idx] : cont.inst()->values[(size_t)idx];
            R[kb + 2].SetInt(n + 1);
            break;
          }
          case OT_GENERATOR: {
            Generator* g = cont.gen();
            if (g->state == Generator::kDead) {
              pc = in.c;
              break;
            }
            if (g->state == Generator::kRunning) {
              Raise(v, "resuming active generator");
              THROW();
            }
            SQInteger i = it.IsNull() ? 0 : it.u.i;
            R[kb].SetInt(i);
            R[kb + 2].SetInt(i + 1);
            // resume it: the yielded value lands in the value register
            if (!PushGeneratorFrame(v, cont, base + kb + 1, in.c)) THROW();
            RELOAD();
            break;
          }
          default:
            Raise(v, "cannot iterate %s", TypeName(cont));
            THROW();
        }
        break;
      }
      case OP_RESUME: {
        SAVEPC();
        Value gv = R[in.b];
        if (gv.type != OT_GENERATOR) {
          Raise(v, "trying to resume a '%s',only genenerator can be resumed", TypeName(gv));
          THROW();
        }
        Generator* g = gv.gen();
        if (g->state == Generator::kDead) {
          Raise(v, "resuming dead generator");
          THROW();
        }
        if (g->state == Generator::kRunning) {
          Raise(v, "resuming active generator");
          THROW();
        }
        if (!PushGeneratorFrame(v, gv, base + in.a, -1)) THROW();
        RELOAD();
        break;
      }
      case OP_YIELD: {
        Frame& f = v->frames.back();
        if (f.gen.type != OT_GENERATOR) {
          SAVEPC();
          Raise(v, "yield outside a generator");
          THROW();
        }
        Value ret;
        if (in.flag) ret = R[in.a];
        Generator* g = f.gen.gen();
        int fidx = (int)v->frames.size() - 1;
        int gsize = f.top - f.base;
        g->regs.resize((size_t)gsize);
        for (int i = 0; i < gsize; ++i) g->regs[(size_t)i] = std::move(v->stack[(size_t)(f.base + i)]);
        g->traps.clear();
        while (!v->traps.empty() && v->traps.back().frame >= fidx) {
          g->traps.insert(g->traps.begin(), v->traps.back());
          v->traps.pop_back();
        }
        g->pc = pc;
        g->state = Generator::kSuspended;
        int target = f.target;
        Value keepGen = f.gen;  // the generator outlives its frame
        ClearRange(v, f.base, f.top);
        v->frames.pop_back();
        if (target >= 0) v->stack[(size_t)target] = std::move(ret);
        v->top = v->frames.back().top;
        RELOAD();
        break;
      }
      case OP_TYPEOF: {
        const Value& a = R[in.b];
        Value fn;
        if (a.type == OT_INSTANCE && GetMeta(a, v->ss->mmTypeof, fn)) {
          SAVEPC();
          Value out, ca = a;
          if (!CallWith(v, fn, ca, nullptr, 0, out)) THROW();
          R = v->stack.data() + base;
          R[in.a] = out;
          break;
        }
        R[in.a] = Str(v->ss, TypeName(a));
        break;
      }
      case OP_INSTANCEOF: {
        if (R[in.c].type != OT_CLASS) {
          SAVEPC();
          Raise(v, "cannot apply instanceof between a %s and a %s", TypeName(R[in.b]), TypeName(R[in.c]));
          THROW();
        }
        bool r = InstanceOf(R[in.b], R[in.c]);
        R[in.a].SetBool(r);
        break;
      }
      case OP_IN: {
        SAVEPC();
        Value out, key = R[in.b], obj = R[in.c];
        bool r = Get(v, obj, key, out, true, false);
        if (!r && obj.type != OT_ARRAY && obj.type != OT_STRING && !obj.IsNull() &&
            obj.type != OT_USERPOINTER && obj.type != OT_TABLE && obj.type != OT_INSTANCE &&
            obj.type != OT_CLASS) {
          r = false;
        }
        R = v->stack.data() + base;
        R[in.a].SetBool(r);
        break;
      }
      case OP_CLONE: {
        SAVEPC();
        Value out, a = R[in.b];
        if (!Clone(v, a, out)) THROW();
        R = v->stack.data() + base;
        R[in.a] = out;
        break;
      }
      case OP_NEWCLASS: {
        SAVEPC();
        Value c(NewObj<Class>(v->ss));
        c.cls()->members = NewTableV(v->ss);
        if (in.b >= 0) {
          Value b = R[in.b];
          if (b.type != OT_CLASS) {
            Raise(v, "trying to inherit from a %s", TypeName(b));
            THROW();
          }
          Class* bc = b.cls();
          c.cls()->base = b;
          c.cls()->defaults = bc->defaults;
          c.cls()->constructor = bc->constructor;
          for (auto& n : bc->members.tab()->nodes)
            if (!n.key.IsNull()) c.cls()->members.tab()->Set(n.key, n.val);
          bc->locked = true;
        }
        if (in.c >= 0) c.cls()->attributes = R[in.c];
        if (in.b >= 0) {
          Value b = R[in.b];
          Value fn;
          int idx;
          bool st;
          if (FindMember(b.cls(), v->ss->mmInherited, idx, st)) {
            fn = b.cls()->defaults[(size_t)idx];
            Value args[1] = {c};
            Value r;
            if (!CallWith(v, fn, b, args, 1, r)) THROW();
          }
        }
        R = v->stack.data() + base;
        R[in.a] = c;
        break;
      }
      case OP_THROW:
        SAVEPC();
        RaiseValue(v, R[in.a]);
        THROW();
      case OP_PUSHTRAP:
        v->traps.push_back(Trap{(int)v->frames.size() - 1, in.b, in.a});
        break;
      case OP_POPTRAP:
        for (int i = 0; i < in.b && !v->traps.empty(); ++i) v->traps.pop_back();
        break;
      case OP_DELEGATE: {
        Value t = R[in.c], d = R[in.b];
        if (t.type != OT_TABLE || (d.type != OT_TABLE && d.type != OT_NULL)) {
          SAVEPC();
          Raise(v, "delegate must be a table or null");
          THROW();
        }
        t.tab()->delegate = d;
        R[in.a] = t;
        break;
      }
      case OP_LEN: R[in.a].SetInt((SQInteger)R[in.b].arr()->items.size()); break;
      case OP_GETBASE: {
        Value owner = v->frames.back().closure.clo()->owner;
        if (owner.type == OT_CLASS) R[in.a] = owner.cls()->base;
        else R[in.a].SetNull();
        break;
      }
      default:
        // the compiler emits only the opcodes above; no range check on the hot path
        __builtin_unreachable();
    }
    continue;
  exception:
    if (v->lastError.IsNull()) Raise(v, "unknown error");
    if (!v->traps.empty() && v->traps.back().frame >= rootIdx) {
      Trap t = v->traps.back();
      v->traps.pop_back();
      while ((int)v->frames.size() - 1 > t.frame) DropFrame(v);
      Frame& f = v->frames.back();
      v->top = f.top;
      f.pc = t.catchPc;
      RELOAD();
      R[t.reg] = v->lastError;
      v->lastError.SetNull();
      continue;
    }
    // Only an error that nothing will catch is reported (a trap further out catches it).
    if (raiseerror && v->traps.empty()) ReportError(v);
    while ((int)v->frames.size() > rootIdx) {
      bool root = v->frames.back().root;
      int fbase = v->frames.back().base;
      DropFrame(v);
      if (root) {
        v->top = fbase;
        break;
      }
    }
    --v->execDepth;
    if (v->execDepth == 0) v->state = SQ_VMSTATE_IDLE;
    return false;
  }
}

bool WakeUp(SQVM* v, const Value& ret, Value& result, bool raiseerror) {
  if (v->state != SQ_VMSTATE_SUSPENDED || v->frames.empty())
    return Raise(v, "cannot resume a vm that is not running any code");
  v->top = v->frames.back().top;
  v->stack[(size_t)v->suspendTarget] = ret;
  v->state = SQ_VMSTATE_RUNNING;
  if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "native stack overflow");
  ++v->ss->cDepth;
  bool ok = Execute(v, result, raiseerror);
  --v->ss->cDepth;
  return ok;
}

}  // namespace sq
