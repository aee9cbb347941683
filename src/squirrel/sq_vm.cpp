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
    case OT_INTEGER: snprintf(buf, sizeof buf, "%d", o.u.i); return buf;
    case OT_FLOAT: snprintf(buf, sizeof buf, "%g", (double)o.u.f); return buf;
    case OT_BOOL: return o.u.i ? "true" : "false";
    case OT_STRING: return std::string(o.str()->data, (size_t)o.str()->len);
    default:
      // Other values, null included, show their type and address (at least eight digits).
      snprintf(buf, sizeof buf, "(%s : 0x%08llX)", TypeName(o),
               (unsigned long long)(o.type & SQOBJECT_REF_COUNTED || o.type == OT_USERPOINTER ? (uintptr_t)o.u.p : 0));
      return buf;
  }
}

std::string KeyText(const Value& key) {
  char buf[64];
  std::string s;
  switch (key.type) {
    case OT_STRING: s.assign(key.str()->data, (size_t)key.str()->len); break;
    case OT_INTEGER: snprintf(buf, sizeof buf, "%d", key.u.i); s = buf; break;
    case OT_FLOAT: snprintf(buf, sizeof buf, "%.14g", (double)key.u.f); s = buf; break;
    default: s = TypeName(key); break;
  }
  if (s.size() > 50) s.resize(50);
  return s;
}

bool RaiseNoIndex(SQVM* v, const Value& key) {
  return Raise(v, "the index '%s' does not exist", KeyText(key).c_str());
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

// Member of a class: where its value lives.
inline Value* MemberSlot(Class* c, Instance* inst, const Value& m) {
  SQInteger idx = m.u.i & kMemberIndex;
  if (m.u.i & kClassLevel) return &c->methods[(size_t)idx];
  return inst ? &inst->values[(size_t)idx] : &c->fields[(size_t)idx];
}

bool IsFunction(const Value& f) { return f.type == OT_CLOSURE || f.type == OT_NATIVECLOSURE; }

// A metamethod of an instance (its class) or a table (its delegate's own slots).
bool GetMeta(SQVM* v, const Value& self, MetaMethod m, Value& fn) {
  if (self.type == OT_INSTANCE) {
    const Value& f = self.inst()->klass()->meta[m];
    if (f.IsNull()) return false;
    fn = f;
    return true;
  }
  if (self.type == OT_TABLE) {
    const Value& d = self.tab()->delegate;
    if (d.type != OT_TABLE) return false;
    if (Value* f = d.tab()->Get(v->ss->metaNames[m])) {
      fn = *f;
      return true;
    }
  }
  return false;
}

// Runs a metamethod. An error inside it is dropped: the caller goes on as if there were none.
bool CallMeta(SQVM* v, const Value& fn, const Value& self, const Value* args, int nargs, Value& out) {
  if (CallWith(v, fn, self, args, nargs, out, false)) return true;
  v->lastError.SetNull();
  return false;
}

bool LookupDelegate(SQVM* v, const Value& self, const Value& key, Value& out) {
  Value d = GetDelegate(v, self);
  if (d.type != OT_TABLE) return false;
  if (Value* x = d.tab()->Get(key)) {
    out = *x;
    return true;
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

bool CallWith(SQVM* v, const Value& fn, const Value& thisv, const Value* args, int nargs, Value& out,
              bool raiseerror) {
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
  bool ok = CallValue(v, fi, nargs + 1, out, raiseerror);
  PopTo(v, fi);
  return ok;
}

bool Get(SQVM* v, const Value& self, const Value& key, Value& out, int flags) {
  bool raw = (flags & kGetRaw) != 0;
  switch (self.type) {
    case OT_TABLE: {
      Table* t = self.tab();
      if (Value* x = t->Get(key)) {
        LoadSlot(out, *x);
        return true;
      }
      if (raw) break;
      Value d = t->delegate;
      for (int guard = 0; d.type == OT_TABLE && guard < 1000; ++guard) {
        if (Value* x = d.tab()->Get(key)) {
          LoadSlot(out, *x);
          return true;
        }
        Value next = d.tab()->delegate;
        d = next;
      }
      if (LookupDelegate(v, self, key, out)) return true;
      Value fn;
      if (GetMeta(v, self, MT_GET, fn)) {
        Value args[1] = {key};
        if (CallMeta(v, fn, self, args, 1, out)) return true;
      }
      break;
    }
    case OT_INSTANCE: {
      Instance* inst = self.inst();
      Class* c = inst->klass();
      if (Value* m = c->members.tab()->Get(key)) {
        LoadSlot(out, *MemberSlot(c, inst, *m));
        return true;
      }
      if (raw) break;
      Value fn;
      if (GetMeta(v, self, MT_GET, fn)) {
        Value args[1] = {key};
        if (CallMeta(v, fn, self, args, 1, out)) return true;
      }
      if (LookupDelegate(v, self, key, out)) return true;
      break;
    }
    case OT_CLASS: {
      Class* c = self.cls();
      if (Value* m = c->members.tab()->Get(key)) {
        LoadSlot(out, *MemberSlot(c, nullptr, *m));
        return true;
      }
      // Built-in class methods can be called but not read.
      if (!raw && (flags & kGetForCall) && LookupDelegate(v, self, key, out)) return true;
      break;
    }
    case OT_ARRAY:
      if (key.IsNumber()) {
        SQInteger i = key.ToInt();
        auto& items = self.arr()->items;
        if (i < 0 || i >= (SQInteger)items.size()) return RaiseNoIndex(v, key);
        LoadSlot(out, items[(size_t)i]);
        return true;
      }
      if (!raw && LookupDelegate(v, self, key, out)) return true;
      break;
    case OT_STRING:
      if (key.IsNumber()) {
        SQInteger i = key.ToInt();
        String* s = self.str();
        if (i < 0 || i >= s->len) return RaiseNoIndex(v, key);
        out = Value::Int((SQInteger)(signed char)s->data[i]);
        return true;
      }
      if (!raw && LookupDelegate(v, self, key, out)) return true;
      break;
    case OT_NULL:
    case OT_USERPOINTER:
      break;
    default:
      if (!raw && LookupDelegate(v, self, key, out)) return true;
      break;
  }
  if ((flags & kGetRoot) && v->root.type == OT_TABLE && !RawEqual(self, v->root)) {
    if (Value* x = v->root.tab()->Get(key)) {
      LoadSlot(out, *x);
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
      if (raw) return false;
      // A slot found in the delegate chain is written there.
      Value d = self.tab()->delegate;
      for (int guard = 0; d.type == OT_TABLE && guard < 1000; ++guard) {
        if (Value* x = d.tab()->Get(key)) {
          *x = val;
          return true;
        }
        Value next = d.tab()->delegate;
        d = next;
      }
      Value fn;
      if (GetMeta(v, self, MT_SET, fn)) {
        Value args[2] = {key, val};
        Value r;
        if (CallMeta(v, fn, self, args, 2, r)) return true;
      }
      return false;
    }
    case OT_INSTANCE: {
      Instance* inst = self.inst();
      Class* c = inst->klass();
      if (Value* m = c->members.tab()->Get(key)) {
        if (!(m->u.i & kClassLevel)) {  // methods and statics are not written through instances
          inst->values[(size_t)(m->u.i & kMemberIndex)] = val;
          return true;
        }
      }
      if (raw) return false;
      Value fn;
      if (GetMeta(v, self, MT_SET, fn)) {
        Value args[2] = {key, val};
        Value r;
        if (CallMeta(v, fn, self, args, 2, r)) return true;
      }
      return false;
    }
    case OT_ARRAY:
      if (key.IsNumber()) {
        SQInteger i = key.ToInt();
        auto& items = self.arr()->items;
        if (i < 0 || i >= (SQInteger)items.size()) return RaiseNoIndex(v, key);
        items[(size_t)i] = val;
        return true;
      }
      return false;
    default:
      return false;
  }
}

namespace {

int MetaIndex(SQVM* v, const Value& key) {
  if (key.type != OT_STRING) return -1;
  for (int i = 0; i < MT_COUNT; ++i)
    if (v->ss->metaNames[i].u.o == key.u.o) return i;
  return -1;
}

bool TableNewSlot(SQVM* v, Table* t, const Value& key, const Value& val) {
  if (t->count >= v->ss->maxTableSlots && !t->Get(key)) return Raise(v, "table too big");
  t->Set(key, val);
  return true;
}

}  // namespace

bool AddClassMember(SQVM* v, const Value& cls, const Value& key, const Value& val, const Value& attrs,
                    bool bstatic) {
  if (key.IsNull()) return Raise(v, "null cannot be used as index");
  Class* c = cls.cls();
  if (c->locked) return Raise(v, "trying to modify a class that has already been instantiated");
  int mt = MetaIndex(v, key);
  if (mt >= 0 && IsFunction(val)) {  // a metamethod is not a member
    c->meta[mt] = val;
    return true;
  }
  Table* members = c->members.tab();
  if (Value* m = members->Get(key)) {
    *MemberSlot(c, nullptr, *m) = val;
  } else if (bstatic || IsFunction(val)) {
    members->Set(key, Value::Int((SQInteger)c->methods.size() | kClassLevel));
    c->methods.push_back(val);
  } else {
    members->Set(key, Value::Int((SQInteger)c->fields.size()));
    c->fields.push_back(val);
  }
  if (!attrs.IsNull()) {
    if (c->memberAttrs.IsNull()) c->memberAttrs = NewTableV(v->ss);
    c->memberAttrs.tab()->Set(key, attrs);
  }
  if (RawEqual(key, v->ss->ctorName)) c->constructor = val;
  return true;
}

bool NewSlot(SQVM* v, const Value& self, const Value& key, const Value& val, bool bstatic, bool raw) {
  if (key.IsNull()) return Raise(v, "null cannot be used as index");
  switch (self.type) {
    case OT_TABLE: {
      Table* t = self.tab();
      if (Value* x = t->Get(key)) {
        *x = val;
        return true;
      }
      Value fn;
      if (!raw && GetMeta(v, self, MT_NEWSLOT, fn)) {
        Value args[2] = {key, val};
        Value r;
        if (CallMeta(v, fn, self, args, 2, r)) return true;
      }
      return TableNewSlot(v, t, key, val);
    }
    case OT_CLASS:
      return AddClassMember(v, self, key, val, Value(), bstatic);
    case OT_INSTANCE: {
      Value fn;
      if (!raw && GetMeta(v, self, MT_NEWSLOT, fn)) {
        Value args[2] = {key, val};
        Value r;
        if (CallMeta(v, fn, self, args, 2, r)) return true;
      }
      return Raise(v, "class instances do not support the new slot operator");
    }
    default:
      return Raise(v, "indexing %s with %s", TypeName(self), TypeName(key));
  }
}

bool DeleteSlot(SQVM* v, const Value& self, const Value& key, Value& out, bool raw) {
  switch (self.type) {
    case OT_TABLE: {
      Value fn;
      if (!raw && GetMeta(v, self, MT_DELSLOT, fn)) {
        Value args[1] = {key};
        if (CallMeta(v, fn, self, args, 1, out)) return true;
      }
      if (Value* x = self.tab()->Get(key)) {
        LoadSlot(out, *x);
        self.tab()->Remove(key);
        return true;
      }
      return RaiseNoIndex(v, key);
    }
    case OT_INSTANCE: {
      Value fn;
      if (!raw && GetMeta(v, self, MT_DELSLOT, fn)) {
        Value args[1] = {key};
        if (CallMeta(v, fn, self, args, 1, out)) return true;
      }
      return Raise(v, "cannot delete a slot from instance");
    }
    default:
      return Raise(v, "attempt to delete a slot from a %s", TypeName(self));
  }
}

bool ToString(SQVM* v, const Value& o, Value& out) {
  if (o.type == OT_STRING) {
    out = o;
    return true;
  }
  if (o.type == OT_INSTANCE || o.type == OT_TABLE) {
    Value fn, r;
    if (GetMeta(v, o, MT_TOSTRING, fn) && CallMeta(v, fn, o, nullptr, 0, r) && r.type == OT_STRING) {
      out = r;
      return true;
    }
  }
  out = Str(v->ss, ToStringRaw(o));
  return true;
}

bool TypeOf(SQVM* v, const Value& o, Value& out) {
  if (o.type == OT_INSTANCE || o.type == OT_TABLE) {
    Value fn;
    if (GetMeta(v, o, MT_TYPEOF, fn) && CallMeta(v, fn, o, nullptr, 0, out)) return true;
  }
  out = Str(v->ss, TypeName(o));
  return true;
}

bool IsEqual(const Value& a, const Value& b) {
  if (a.type == b.type) return RawEqual(a, b);
  if (a.IsNumber() && b.IsNumber()) return a.ToFloat() == b.ToFloat();
  return false;
}

namespace {

int Sign(int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

// Integers compare by the sign of their 32-bit difference, as the language does.
inline int IntCompare(SQInteger a, SQInteger b) {
  return Sign((int32_t)((uint32_t)a - (uint32_t)b));
}

std::string CompareOperand(const Value& x) {
  if (x.type == OT_STRING || x.IsNumber()) return ToStringRaw(x);
  return TypeName(x);
}

}  // namespace

bool Compare(SQVM* v, const Value& a, const Value& b, int& result) {
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    result = IntCompare(a.u.i, b.u.i);
    return true;
  }
  if (a.IsNumber() && b.IsNumber()) {
    SQFloat x = a.ToFloat(), y = b.ToFloat();
    result = x < y ? -1 : x > y ? 1 : 0;
    return true;
  }
  if (a.type == OT_STRING && b.type == OT_STRING) {
    result = Sign(strcmp(a.str()->data, b.str()->data));
    return true;
  }
  if (a.type == OT_NULL || b.type == OT_NULL) {  // null is below anything
    result = a.type == b.type ? 0 : a.type == OT_NULL ? -1 : 1;
    return true;
  }
  if (a.type == b.type) {
    Value fn, r;
    if ((a.type == OT_INSTANCE || a.type == OT_TABLE) && GetMeta(v, a, MT_CMP, fn)) {
      Value args[1] = {b};
      if (CallMeta(v, fn, a, args, 1, r) && r.type == OT_INTEGER) {
        result = Sign(r.u.i);
        return true;
      }
    }
    uintptr_t x = (uintptr_t)a.u.p, y = (uintptr_t)b.u.p;
    if (a.type == OT_BOOL) {
      x = (uintptr_t)a.u.i;
      y = (uintptr_t)b.u.i;
    }
    result = x < y ? -1 : x > y ? 1 : 0;
    return true;
  }
  return Raise(v, "comparsion between '%s' and '%s'", CompareOperand(a).c_str(), CompareOperand(b).c_str());
}

bool Arith(SQVM* v, int op, const Value& a, const Value& b, Value& out) {
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
    switch (op) {
      case OP_ADD: out.SetInt((SQInteger)(x + y)); return true;
      case OP_SUB: out.SetInt((SQInteger)(x - y)); return true;
      case OP_MUL: out.SetInt((SQInteger)(x * y)); return true;
      case OP_DIV:
        if (b.u.i == 0 || (b.u.i == -1 && a.u.i == (SQInteger)0x80000000)) return Raise(v, "division by zero");
        out.SetInt(a.u.i / b.u.i);
        return true;
      case OP_MOD:
        if (b.u.i == 0) return Raise(v, "modulo by zero");
        out.SetInt(b.u.i == -1 ? 0 : a.u.i % b.u.i);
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
    MetaMethod m = op == OP_ADD ? MT_ADD : op == OP_SUB ? MT_SUB : op == OP_MUL ? MT_MUL : op == OP_DIV ? MT_DIV : MT_MODULO;
    Value fn;
    if (GetMeta(v, a, m, fn)) {
      Value args[1] = {b};
      if (CallMeta(v, fn, a, args, 1, out)) return true;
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
      Value fn, r;
      if (GetMeta(v, t, MT_CLONED, fn)) {
        Value args[1] = {self};
        CallMeta(v, fn, t, args, 1, r);
      }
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
      Value fn, r;
      if (GetMeta(v, n, MT_CLONED, fn)) {
        Value args[1] = {self};
        CallMeta(v, fn, n, args, 1, r);
      }
      out = n;
      return true;
    }
    default:
      return Raise(v, "cloning a %s", TypeName(self));
  }
}

bool InstanceOf(const Value& inst, const Value& cls) {
  if (inst.type != OT_INSTANCE || cls.type != OT_CLASS) return false;
  for (Class* c = inst.inst()->klass(); c; c = c->base.type == OT_CLASS ? c->base.cls() : nullptr)
    if (c == cls.u.o) return true;
  return false;
}

bool CreateInstance(SQVM* v, const Value& cls, Value& out) {
  // The first instance freezes the class and its bases.
  for (Class* c = cls.cls(); c && !c->locked; c = c->base.type == OT_CLASS ? c->base.cls() : nullptr) c->locked = true;
  Value n(NewObj<Instance>(v->ss));
  n.inst()->cls = cls;
  n.inst()->values = cls.cls()->fields;
  out = std::move(n);
  return true;
}

namespace {

bool CallNative(SQVM* v, int fi, int nargs, Value& out, bool& suspended) {
  suspended = false;
  NativeClosure* nc = v->stack[(size_t)fi].nclo();
  if (nc->nparamscheck > 0 && nargs != nc->nparamscheck) return Raise(v, "wrong number of parameters");
  if (nc->nparamscheck < 0 && nargs < -nc->nparamscheck) return Raise(v, "wrong number of parameters");
  if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "Native stack overflow");
  Value keep = v->stack[(size_t)fi];  // the closure stays alive while it runs
  int oldbase = v->stackbase, oldtop = v->top;
  int base = fi + 1;
  if (!EnsureStack(v, base + nargs + (int)nc->outers.size() + 32)) return false;
  if (nc->env.type == OT_WEAKREF) v->stack[(size_t)base] = nc->env.wref()->Get();
  v->stackbase = base;
  v->top = base + nargs;
  for (const Value& o : nc->outers) v->stack[(size_t)v->top++] = o;
  ++v->ss->cDepth;
  SQInteger ret = nc->func(v);
  --v->ss->cDepth;
  bool ok = true;
  if (ret == SQ_SUSPEND_FLAG && v->suspendRequested) {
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

// Fits the arguments of the closure in stack[fi] to its parameters: defaults fill missing
// ones, extra ones go to the vararg array; a bound environment replaces this.
inline bool PrepareArgs(SQVM* v, int fi, int nargs) {
  Closure* c = v->stack[(size_t)fi].clo();
  FuncProto* p = c->fp();
  int base = fi + 1;
  int need = base + p->stackSize + std::max(nargs - p->nparams, 0) + 8;
  if (need > (int)v->stack.size() && !EnsureStack(v, need)) return false;
  if (nargs != p->nparams) [[unlikely]] {
    int firstDefault = p->nparams - p->ndefaults;
    if (p->varargs && nargs > p->nparams) {
      // collected below
    } else if (nargs < p->nparams && nargs >= firstDefault && p->ndefaults > 0) {
      for (int i = nargs; i < p->nparams; ++i) v->stack[(size_t)(base + i)] = c->defaults[(size_t)(i - firstDefault)];
    } else {
      return Raise(v, "wrong number of parameters");
    }
  }
  if (p->varargs) [[unlikely]] {
    Value arr = NewArrayV(v->ss, 0);
    for (int i = p->nparams; i < nargs; ++i) {
      arr.arr()->items.push_back(std::move(v->stack[(size_t)(base + i)]));
      v->stack[(size_t)(base + i)].SetNull();
    }
    v->stack[(size_t)(base + p->varargReg)] = std::move(arr);
  }
  if (!c->env.IsNull()) [[unlikely]]
    v->stack[(size_t)base] = c->env.type == OT_WEAKREF ? c->env.wref()->Get() : c->env;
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
  for (int i = 0; i < p->stackSize; ++i) {
    g.gen()->regs[(size_t)i] = std::move(v->stack[(size_t)(base + i)]);
    v->stack[(size_t)(base + i)].SetNull();
  }
  out = g;
  return true;
}

inline bool PushFrame(SQVM* v, int fi, int nargs, int target, bool root) {
  if ((int)v->frames.size() >= kMaxFrames) [[unlikely]]
    return Raise(v, "stack overflow");
  if (!PrepareArgs(v, fi, nargs)) return false;
  Closure* c = v->stack[(size_t)fi].clo();
  Frame& f = v->frames.emplace_back();
  f.closure = c;
  f.gen = nullptr;
  f.base = fi + 1;
  f.pc = 0;
  f.target = target;
  f.top = f.base + c->fp()->stackSize;
  f.root = root;
  f.genExitPc = -1;
  v->top = f.top;
  return true;
}

// Releases what dead registers hold; plain numbers may stay, nothing reads them before a write.
inline void ClearRange(SQVM* v, int from, int to) {
  if (to > (int)v->stack.size()) to = (int)v->stack.size();
  for (Value *p = v->stack.data() + from, *e = v->stack.data() + to; p < e; ++p)
    if (p->type & SQOBJECT_REF_COUNTED) p->SetNull();
}

// Removes the top frame after an error or a return (traps of it go too).
inline void DropFrame(SQVM* v) {
  int idx = (int)v->frames.size() - 1;
  while (!v->traps.empty() && v->traps.back().frame >= idx) v->traps.pop_back();
  Frame f = v->frames.back();
  v->frames.pop_back();
  ClearRange(v, f.base, f.top);
  if (f.gen) [[unlikely]] {
    f.gen->state = Generator::kDead;
    f.gen->regs.clear();
    Release(f.gen);
  }
}

bool CallClass(SQVM* v, int fi, int nargs, Value& out) {
  Value cls = v->stack[(size_t)fi];
  Value inst;
  CreateInstance(v, cls, inst);
  Value ctor = cls.cls()->constructor;
  if (!ctor.IsNull()) {
    // The constructor's result is dropped; without one the arguments are ignored.
    int f2 = v->top;
    bool ok = Push(v, ctor) && Push(v, inst);
    for (int i = 1; ok && i < nargs; ++i) ok = Push(v, v->stack[(size_t)(fi + 1 + i)]);
    Value r;
    ok = ok && CallValue(v, f2, nargs, r, true);
    PopTo(v, f2);
    if (!ok) return false;
  }
  out = inst;
  return true;
}

bool CallMetaCall(SQVM* v, int fi, int nargs, Value& out) {
  Value self = v->stack[(size_t)fi];
  Value fn;
  if (GetMeta(v, self, MT_CALL, fn)) {
    std::vector<Value> args;
    for (int i = 0; i < nargs; ++i) args.push_back(v->stack[(size_t)(fi + 1 + i)]);
    if (CallMeta(v, fn, self, args.data(), (int)args.size(), out)) return true;
  }
  return Raise(v, "attempt to call '%s'", TypeName(self));
}

// Pushes the frame of a suspended generator above the current one; what it yields or returns
// lands in target (or, with exitPc set, its return ends a foreach there).
bool PushGeneratorFrame(SQVM* v, const Value& gv, int target, int exitPc) {
  Generator* g = gv.gen();
  int nb = v->frames.back().top + 1;
  Closure* gc = g->closure.clo();
  FuncProto* gp = gc->fp();
  if ((int)v->frames.size() >= kMaxFrames) return Raise(v, "stack overflow");
  if (!EnsureStack(v, nb + gp->stackSize + 8)) return false;
  for (int i = 0; i < gp->stackSize; ++i) v->stack[(size_t)(nb + i)] = std::move(g->regs[(size_t)i]);
  g->regs.clear();
  AddRef(g);
  Frame& f = v->frames.emplace_back();
  f.closure = gc;
  f.gen = g;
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
  const Value& fn = v->stack[(size_t)fi];
  switch (fn.type) {
    case OT_CLOSURE: {
      if (fn.clo()->fp()->generator) return MakeGenerator(v, fi, nargs, out);
      if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "Native stack overflow");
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
      if (suspended) return Raise(v, "cannot suspend through native calls/metamethods");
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
    FuncProto* p = f.closure->fp();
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
  Value h = v->errorHandler;
  if (h.IsNull()) return;
  Value r;
  Value err = v->lastError;
  Value args[1] = {err};
  CallWith(v, h, v->root, args, 1, r, false);
  v->lastError = err;
  v->errorReported = true;
}

namespace {

inline bool CmpResult(int kind, int c) {
  switch (kind) {
    case CMP_LT: return c < 0;
    case CMP_LE: return c <= 0;
    case CMP_GT: return c > 0;
    default: return c >= 0;
  }
}

// The whole comparison of JCMP and FORSTEP; false with an error raised.
inline bool Test(SQVM* v, const Value& a, const Value& b, int kind, bool& r) {
  if (kind >= CMP_EQ) {
    r = IsEqual(a, b) == (kind == CMP_EQ);
    return true;
  }
  int c;
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    c = IntCompare(a.u.i, b.u.i);
  } else {
    Value ca = a, cb = b;
    if (!Compare(v, ca, cb, c)) return false;
  }
  r = CmpResult(kind, c);
  return true;
}

// obj.key as the callee of a call: the function and the this it runs with.
bool PrepCall(SQVM* v, const Value& obj, const Value& key, bool fetchRoot, const Value& callerThis,
              Value& fn, Value& self) {
  if (obj.type == OT_CLASS) {
    // A class's own function runs with the caller's this; its built-in methods get the class.
    Class* c = obj.cls();
    if (Value* m = c->members.tab()->Get(key)) {
      LoadSlot(fn, *MemberSlot(c, nullptr, *m));
      self = callerThis;
      return true;
    }
  }
  v->lastError.SetNull();
  if (!Get(v, obj, key, fn, kGetForCall | (fetchRoot ? kGetRoot : 0))) {
    if (v->lastError.IsNull()) RaiseNoIndex(v, key);
    return false;
  }
  self = obj;
  return true;
}

bool DoForeach(SQVM* v, const Value& cont, int rbase, int kb, bool& done) {
  Value* R = v->stack.data() + rbase;
  Value& it = R[kb + 2];
  done = false;
  switch (cont.type) {
    case OT_ARRAY: {
      SQInteger i = it.IsNull() ? 0 : it.u.i;
      auto& items = cont.arr()->items;
      if (i >= (SQInteger)items.size()) {
        done = true;
        return true;
      }
      R[kb].SetInt(i);
      LoadSlot(R[kb + 1], items[(size_t)i]);
      R[kb + 2].SetInt(i + 1);
      return true;
    }
    case OT_TABLE: {
      Table* t = cont.tab();
      int n = t->Next(it.IsNull() ? 0 : it.u.i);
      if (n < 0) {
        done = true;
        return true;
      }
      R[kb] = t->nodes[(size_t)n].key;
      LoadSlot(R[kb + 1], t->nodes[(size_t)n].val);
      R[kb + 2].SetInt(n + 1);
      return true;
    }
    case OT_STRING: {
      SQInteger i = it.IsNull() ? 0 : it.u.i;
      if (i >= cont.str()->len) {
        done = true;
        return true;
      }
      R[kb].SetInt(i);
      R[kb + 1].SetInt((SQInteger)(signed char)cont.str()->data[i]);
      R[kb + 2].SetInt(i + 1);
      return true;
    }
    case OT_CLASS: {
      Class* c = cont.cls();
      Table* m = c->members.tab();
      int n = m->Next(it.IsNull() ? 0 : it.u.i);
      if (n < 0) {
        done = true;
        return true;
      }
      R[kb] = m->nodes[(size_t)n].key;
      LoadSlot(R[kb + 1], *MemberSlot(c, nullptr, m->nodes[(size_t)n].val));
      R[kb + 2].SetInt(n + 1);
      return true;
    }
    case OT_INSTANCE: {
      Value fn, next, prev = it;
      Value args[1] = {prev};
      if (!GetMeta(v, cont, MT_NEXTI, fn) || !CallMeta(v, fn, cont, args, 1, next)) return Raise(v, "_nexti failed");
      if (next.IsNull()) {
        done = true;
        return true;
      }
      Value val;
      v->lastError.SetNull();
      if (!Get(v, cont, next, val, 0)) return Raise(v, "_nexti returned an invalid idx");
      R = v->stack.data() + rbase;
      R[kb] = next;
      R[kb + 1] = val;
      R[kb + 2] = next;
      return true;
    }
    default:
      return Raise(v, "cannot iterate %s", TypeName(cont));
  }
}

bool NewClass(SQVM* v, const Value* base, const Value* attrs, Value& out) {
  if (base && base->type != OT_CLASS) return Raise(v, "trying to inherit from a %s", TypeName(*base));
  Value cv(NewObj<Class>(v->ss));
  Class* c = cv.cls();
  c->members = NewTableV(v->ss);
  if (attrs) c->attributes = *attrs;
  if (base) {
    // The new class copies what the base has now; later changes to the base do not reach it.
    Class* bc = base->cls();
    c->base = *base;
    c->fields = bc->fields;
    c->methods = bc->methods;
    c->constructor = bc->constructor;
    for (int i = 0; i < MT_COUNT; ++i) c->meta[i] = bc->meta[i];
    for (auto& n : bc->members.tab()->nodes)
      if (!n.key.IsNull()) c->members.tab()->Set(n.key, n.val);
    if (!bc->memberAttrs.IsNull()) {
      c->memberAttrs = NewTableV(v->ss);
      for (auto& n : bc->memberAttrs.tab()->nodes)
        if (!n.key.IsNull()) c->memberAttrs.tab()->Set(n.key, n.val);
    }
    if (!bc->meta[MT_INHERITED].IsNull()) {
      Value args[1] = {c->attributes};
      Value r;
      CallMeta(v, bc->meta[MT_INHERITED], cv, args, 1, r);
    }
  }
  out = std::move(cv);
  return true;
}

bool NewMember(SQVM* v, const Value& cls, const Value& key, const Value& val, const Value& attrs, bool bstatic) {
  if (cls.type != OT_CLASS) return Raise(v, "indexing %s with %s", TypeName(cls), TypeName(key));
  const Value& hook = cls.cls()->meta[MT_NEWMEMBER];
  if (!hook.IsNull()) {
    Value args[3] = {key, val, attrs};
    Value r;
    if (CallMeta(v, hook, cls, args, 3, r)) return true;
  }
  return AddClassMember(v, cls, key, val, attrs, bstatic);
}

bool SetDelegate(SQVM* v, const Value& t, const Value& d) {
  if (t.type != OT_TABLE) return Raise(v, "delegating a '%s'", TypeName(t));
  if (d.type != OT_TABLE && d.type != OT_NULL) return Raise(v, "using '%s' as delegate", TypeName(d));
  for (Value x = d; x.type == OT_TABLE; x = Value(x.tab()->delegate))
    if (x.u.o == t.u.o) return Raise(v, "delegate cycle detected");
  t.tab()->delegate = d;
  return true;
}

bool GetParent(SQVM* v, const Value& o, Value& out) {
  switch (o.type) {
    case OT_TABLE: out = o.tab()->delegate; return true;
    case OT_CLASS: out = o.cls()->base; return true;
    default: return Raise(v, "the %s type doesn't have a parent slot", TypeName(o));
  }
}

bool In(const Value& key, const Value& obj) {
  switch (obj.type) {
    case OT_TABLE: {
      Value t = obj;
      for (int guard = 0; t.type == OT_TABLE && guard < 1000; ++guard) {
        if (t.tab()->Get(key)) return true;
        t = Value(t.tab()->delegate);
      }
      return false;
    }
    case OT_INSTANCE: return obj.inst()->klass()->members.tab()->Get(key) != nullptr;
    case OT_CLASS: return obj.cls()->members.tab()->Get(key) != nullptr;
    case OT_ARRAY:
      return key.IsNumber() && key.ToInt() >= 0 && key.ToInt() < (SQInteger)obj.arr()->items.size();
    case OT_STRING: return key.IsNumber() && key.ToInt() >= 0 && key.ToInt() < obj.str()->len;
    default: return false;
  }
}

bool VarArg(SQVM* v, const Value* R, int varargReg, const Value& idx, Value& out) {
  if (varargReg < 0 || R[varargReg].arr()->items.empty()) return Raise(v, "the function doesn't have var args");
  if (!idx.IsNumber()) return Raise(v, "indexing 'vargv' with %s", TypeName(idx));
  const auto& items = R[varargReg].arr()->items;
  SQInteger i = idx.ToInt();
  if (i < 0 || i >= (SQInteger)items.size()) return Raise(v, "vargv index out of range");
  out = items[(size_t)i];
  return true;
}

}  // namespace

bool Execute(SQVM* v, Value& result, bool raiseerror) {
  int rootIdx = (int)v->frames.size() - 1;
  while (rootIdx > 0 && !v->frames[(size_t)rootIdx].root) --rootIdx;
  ++v->execDepth;
  v->state = SQ_VMSTATE_RUNNING;
  SharedState* const ss = v->ss;
  const bool limited = ss->budget >= 0;
  Value* R;
  const Value* K;
  const Instr* code;
  const Instr* ip;
  const Instr* in;
  Closure* cl;
  FuncProto* proto;
  Frame* fr;  // the running frame; moves when a call grows the frame list

  static const void* const kLabels[] = {
#define SQ_OP_LABEL(name) &&L_##name,
      SQ_OPCODES(SQ_OP_LABEL)
#undef SQ_OP_LABEL
  };
#define RELOAD()                                   \
  do {                                             \
    fr = &v->frames.back();                        \
    R = v->stack.data() + fr->base;                \
    cl = fr->closure;                              \
    proto = cl->fp();                              \
    K = proto->constants.data();                   \
    code = proto->code.data();                     \
    ip = code + fr->pc;                            \
  } while (0)
#define REFRESH() (fr = &v->frames.back(), R = v->stack.data() + fr->base)
#define SAVEPC() (fr->pc = (int)(ip - code))
#define DISPATCH()          \
  do {                      \
    in = ip++;              \
    goto* kLabels[in->op];  \
  } while (0)
#define THROW() goto exception
  // A jump back counts against the instruction budget (untrusted scripts cannot loop forever).
#define JUMP_TO(target)                                                    \
  do {                                                                     \
    const Instr* to_ = code + (target);                                    \
    if (limited && to_ <= in && --ss->budget < 0) {                        \
      SAVEPC();                                                            \
      Raise(v, "instruction budget exceeded");                            \
      THROW();                                                             \
    }                                                                      \
    ip = to_;                                                              \
  } while (0)

  RELOAD();
  DISPATCH();

L_LOADNULL:
  for (int i = 0; i < in->b; ++i) R[in->a + i].SetNull();
  DISPATCH();
L_LOADK:
  R[in->a] = K[in->b];
  DISPATCH();
L_LOADINT:
  R[in->a].SetInt(in->b);
  DISPATCH();
L_LOADFLOAT: {
  float f;
  memcpy(&f, &in->b, 4);
  R[in->a].SetFloat(f);
  DISPATCH();
}
L_LOADBOOL:
  R[in->a].SetBool(in->b != 0);
  DISPATCH();
L_MOVE:
  R[in->a] = R[in->b];
  DISPATCH();
L_GETOUTER:
  R[in->a] = cl->outers[(size_t)in->b];
  DISPATCH();

L_GET:
L_GETK: {
  {
    const Value& obj = R[in->b];
    const Value& key = in->op == OP_GET ? R[in->c] : K[in->c];
    if (obj.type == OT_TABLE) {
      if (Value* x = obj.tab()->Get(key)) {
        LoadSlot(R[in->a], *x);
        DISPATCH();
      }
    } else if (obj.type == OT_INSTANCE) {
      Instance* inst = obj.inst();
      Class* c = inst->klass();
      if (Value* m = c->members.tab()->Get(key)) {
        LoadSlot(R[in->a], *MemberSlot(c, inst, *m));
        DISPATCH();
      }
    } else if (obj.type == OT_ARRAY && key.type == OT_INTEGER) {
      auto& items = obj.arr()->items;
      if ((uint32_t)key.u.i < items.size()) {
        LoadSlot(R[in->a], items[(size_t)key.u.i]);
        DISPATCH();
      }
    }
  }
  SAVEPC();
  {
    Value key = in->op == OP_GET ? R[in->c] : K[in->c];
    Value obj = R[in->b];
    Value out;
    v->lastError.SetNull();
    if (!Get(v, obj, key, out, (in->flag & kFetchRoot) ? kGetRoot : 0)) {
      if (v->lastError.IsNull()) RaiseNoIndex(v, key);
      THROW();
    }
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
}

L_GETENV: {
  const Value& self = R[0];
  const Value& name = K[in->b];
  // c remembers where the name was found last time; checked before use
  uint32_t hint = (uint32_t)in->c;
  if (self.type == OT_TABLE) {
    Table* t = self.tab();
    if (hint < t->nodes.size() && t->nodes[hint].key.u.o == name.u.o && t->nodes[hint].key.type == OT_STRING) {
      LoadSlot(R[in->a], t->nodes[hint].val);
      DISPATCH();
    }
    int n = t->Find(name);
    if (n >= 0) {
      const_cast<Instr*>(in)->c = n;
      LoadSlot(R[in->a], t->nodes[(size_t)n].val);
      DISPATCH();
    }
  } else if (self.type == OT_INSTANCE) {
    Instance* inst = self.inst();
    Class* c = inst->klass();
    Table* m = c->members.tab();
    if (hint < m->nodes.size() && m->nodes[hint].key.u.o == name.u.o && m->nodes[hint].key.type == OT_STRING) {
      LoadSlot(R[in->a], *MemberSlot(c, inst, m->nodes[hint].val));
      DISPATCH();
    }
    int n = m->Find(name);
    if (n >= 0) {
      const_cast<Instr*>(in)->c = n;
      LoadSlot(R[in->a], *MemberSlot(c, inst, m->nodes[(size_t)n].val));
      DISPATCH();
    }
  }
  SAVEPC();
  {
    Value out;
    Value selfCopy = R[0];
    v->lastError.SetNull();
    if (!Get(v, selfCopy, K[in->b], out, kGetRoot)) {
      if (v->lastError.IsNull()) RaiseNoIndex(v, K[in->b]);
      THROW();
    }
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
}

L_SET:
L_SETK: {
  {
    const Value& obj = R[in->a];
    const Value& key = in->op == OP_SET ? R[in->b] : K[in->b];
    if (obj.type == OT_TABLE) {
      if (Value* x = obj.tab()->Get(key)) {
        *x = R[in->c];
        DISPATCH();
      }
    } else if (obj.type == OT_INSTANCE) {
      Instance* inst = obj.inst();
      if (Value* m = inst->klass()->members.tab()->Get(key)) {
        if (!(m->u.i & kClassLevel)) {
          inst->values[(size_t)(m->u.i & kMemberIndex)] = R[in->c];
          DISPATCH();
        }
      }
    } else if (obj.type == OT_ARRAY && key.type == OT_INTEGER) {
      auto& items = obj.arr()->items;
      if ((uint32_t)key.u.i < items.size()) {
        items[(size_t)key.u.i] = R[in->c];
        DISPATCH();
      }
    }
  }
  SAVEPC();
  {
    Value key = in->op == OP_SET ? R[in->b] : K[in->b];
    Value obj = R[in->a], val = R[in->c];
    v->lastError.SetNull();
    if (!Set(v, obj, key, val, false)) {
      if (!v->lastError.IsNull()) THROW();
      bool done = false;
      if ((in->flag & kFetchRoot) && v->root.type == OT_TABLE) done = Set(v, v->root, key, val, true);
      // A compound assignment to a class member is dropped without an error, as the language does.
      if (!done && !((in->flag & kCompound) && obj.type == OT_CLASS)) {
        RaiseNoIndex(v, key);
        THROW();
      }
    }
    REFRESH();
  }
  DISPATCH();
}

L_SETENV: {
  {
    const Value& self = R[0];
    const Value& name = K[in->b];
    if (self.type == OT_TABLE) {
      if (Value* x = self.tab()->Get(name)) {
        *x = R[in->a];
        DISPATCH();
      }
    } else if (self.type == OT_INSTANCE) {
      Instance* inst = self.inst();
      Table* m = inst->klass()->members.tab();
      uint32_t hint = (uint32_t)in->c;
      int n = (hint < m->nodes.size() && m->nodes[hint].key.u.o == name.u.o && m->nodes[hint].key.type == OT_STRING)
                  ? (int)hint
                  : m->Find(name);
      if (n >= 0) {
        const Value& mv = m->nodes[(size_t)n].val;
        if (!(mv.u.i & kClassLevel)) {
          const_cast<Instr*>(in)->c = n;
          inst->values[(size_t)(mv.u.i & kMemberIndex)] = R[in->a];
          DISPATCH();
        }
      }
    }
  }
  SAVEPC();
  {
    Value self = R[0], val = R[in->a];
    const Value& name = K[in->b];
    v->lastError.SetNull();
    if (!Set(v, self, name, val, false)) {
      if (!v->lastError.IsNull()) THROW();
      bool done = v->root.type == OT_TABLE && Set(v, v->root, name, val, true);
      if (!done && !((in->flag & kCompound) && self.type == OT_CLASS)) {
        RaiseNoIndex(v, name);
        THROW();
      }
    }
    REFRESH();
  }
  DISPATCH();
}

L_NEWSLOT:
  SAVEPC();
  {
    Value obj = R[in->a], key = R[in->b], val = R[in->c];
    if (!NewSlot(v, obj, key, val, in->flag != 0, false)) THROW();
  }
  REFRESH();
  DISPATCH();
L_NEWMEMBER:
  SAVEPC();
  {
    Value cls = R[in->a], key = R[in->b], val = R[in->c];
    Value attrs = (in->flag & 2) ? R[in->b - 1] : Value();
    if (!NewMember(v, cls, key, val, attrs, (in->flag & 1) != 0)) THROW();
  }
  REFRESH();
  DISPATCH();
L_DELETE:
  SAVEPC();
  {
    Value obj = R[in->b], key = R[in->c], out;
    if (!DeleteSlot(v, obj, key, out, false)) THROW();
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
L_LOADROOT:
  R[in->a] = v->root;
  DISPATCH();
L_NEWTABLE:
  R[in->a] = NewTableV(ss);
  DISPATCH();
L_NEWARRAY:
  {
    Value a = NewArrayV(ss, 0);
    a.arr()->items.reserve((size_t)std::max(0, in->b));
    R[in->a] = std::move(a);
  }
  DISPATCH();
L_APPEND:
  R[in->a].arr()->items.push_back(R[in->b]);
  DISPATCH();

L_ADD: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    R[in->a].SetInt((SQInteger)((uint32_t)a.u.i + (uint32_t)b.u.i));
    DISPATCH();
  }
  if (a.type == OT_FLOAT && b.type == OT_FLOAT) {
    R[in->a].SetFloat(a.u.f + b.u.f);
    DISPATCH();
  }
  goto arith;
}
L_SUB: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    R[in->a].SetInt((SQInteger)((uint32_t)a.u.i - (uint32_t)b.u.i));
    DISPATCH();
  }
  if (a.type == OT_FLOAT && b.type == OT_FLOAT) {
    R[in->a].SetFloat(a.u.f - b.u.f);
    DISPATCH();
  }
  goto arith;
}
L_MUL: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    R[in->a].SetInt((SQInteger)((uint32_t)a.u.i * (uint32_t)b.u.i));
    DISPATCH();
  }
  if (a.type == OT_FLOAT && b.type == OT_FLOAT) {
    R[in->a].SetFloat(a.u.f * b.u.f);
    DISPATCH();
  }
  goto arith;
}
L_DIV:
L_MOD:
arith:
  SAVEPC();
  {
    Value out, ca = R[in->b], cb = R[in->c];
    if (!Arith(v, in->op, ca, cb, out)) THROW();
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
L_ADDI: {
  const Value& a = R[in->b];
  if (a.type == OT_INTEGER) {
    R[in->a].SetInt((SQInteger)((uint32_t)a.u.i + (uint32_t)in->c));
    DISPATCH();
  }
  if (a.type == OT_FLOAT) {
    R[in->a].SetFloat(a.u.f + (SQFloat)in->c);
    DISPATCH();
  }
  SAVEPC();
  {
    Value out, ca = a;
    // flag 1: written as a subtraction of the negated constant
    if (!Arith(v, in->flag ? OP_SUB : OP_ADD, ca, Value::Int(in->flag ? -in->c : in->c), out)) THROW();
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
}
L_BAND:
L_BOR:
L_BXOR:
L_SHL:
L_SHR:
L_USHR: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  if (a.type != OT_INTEGER || b.type != OT_INTEGER) {
    SAVEPC();
    Raise(v, "bitwise op between '%s' and '%s'", TypeName(a), TypeName(b));
    THROW();
  }
  uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
  SQInteger r = 0;
  switch (in->op) {
    case OP_BAND: r = (SQInteger)(x & y); break;
    case OP_BOR: r = (SQInteger)(x | y); break;
    case OP_BXOR: r = (SQInteger)(x ^ y); break;
    case OP_SHL: r = (SQInteger)(x << (y & 31)); break;
    case OP_SHR: r = a.u.i >> (y & 31); break;
    default: r = (SQInteger)(x >> (y & 31)); break;
  }
  R[in->a].SetInt(r);
  DISPATCH();
}
L_UNM: {
  const Value& a = R[in->b];
  if (a.type == OT_INTEGER) {
    R[in->a].SetInt((SQInteger)(0u - (uint32_t)a.u.i));
    DISPATCH();
  }
  if (a.type == OT_FLOAT) {
    R[in->a].SetFloat(-a.u.f);
    DISPATCH();
  }
  SAVEPC();
  {
    Value fn, out, ca = a;
    if (!((ca.type == OT_INSTANCE || ca.type == OT_TABLE) && GetMeta(v, ca, MT_UNM, fn) &&
          CallMeta(v, fn, ca, nullptr, 0, out))) {
      Raise(v, "attempt to negate a %s", TypeName(ca));
      THROW();
    }
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
}
L_NOT:
  R[in->a].SetBool(R[in->b].IsFalse());
  DISPATCH();
L_BNOT:
  if (R[in->b].type != OT_INTEGER) {
    SAVEPC();
    Raise(v, "attempt to perform a bitwise op on a %s", TypeName(R[in->b]));
    THROW();
  }
  R[in->a].SetInt(~R[in->b].u.i);
  DISPATCH();
L_EQ:
  R[in->a].SetBool(IsEqual(R[in->b], R[in->c]));
  DISPATCH();
L_NE:
  R[in->a].SetBool(!IsEqual(R[in->b], R[in->c]));
  DISPATCH();
L_LT:
L_LE:
L_GT:
L_GE: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  int c;
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    c = IntCompare(a.u.i, b.u.i);
  } else {
    SAVEPC();
    Value ca = a, cb = b;
    if (!Compare(v, ca, cb, c)) THROW();
    REFRESH();
  }
  R[in->a].SetBool(CmpResult(in->op - OP_LT, c));
  DISPATCH();
}
L_JMP:
  JUMP_TO(in->b);
  DISPATCH();
L_JZ:
  if (R[in->a].IsFalse()) JUMP_TO(in->b);
  DISPATCH();
L_JNZ:
  if (!R[in->a].IsFalse()) JUMP_TO(in->b);
  DISPATCH();
L_JCMP: {
  const Value& a = R[in->a];
  bool r;
  if ((in->flag & kImmediate) && a.type == OT_INTEGER) {
    int32_t d = (int32_t)((uint32_t)a.u.i - (uint32_t)in->c);
    int kind = in->flag & kCmpKindMask;
    r = kind == CMP_EQ ? d == 0 : kind == CMP_NE ? d != 0 : CmpResult(kind, d);
  } else if (a.type == OT_INTEGER && !(in->flag & kImmediate) && R[in->c].type == OT_INTEGER) {
    int32_t d = (int32_t)((uint32_t)a.u.i - (uint32_t)R[in->c].u.i);
    int kind = in->flag & kCmpKindMask;
    r = kind == CMP_EQ ? d == 0 : kind == CMP_NE ? d != 0 : CmpResult(kind, d);
  } else {
    SAVEPC();
    {
      Value ca = a, b = (in->flag & kImmediate) ? Value::Int(in->c) : R[in->c];
      if (!Test(v, ca, b, in->flag & kCmpKindMask, r)) THROW();
    }
    REFRESH();
  }
  if (r == ((in->flag & kJumpIfTrue) != 0)) JUMP_TO(in->b);
  DISPATCH();
}
L_FORSTEP: {
  Value& a = R[in->a];
  int step = (in->flag & kStepDown) ? -1 : 1;
  bool r;
  if (a.type == OT_INTEGER) {
    a.u.i = (SQInteger)((uint32_t)a.u.i + (uint32_t)step);
    SQInteger rhs;
    if (in->flag & kImmediate) {
      rhs = in->c;
    } else if (R[in->c].type == OT_INTEGER) {
      rhs = R[in->c].u.i;
    } else {
      goto forstep_slow;
    }
    int32_t d = (int32_t)((uint32_t)a.u.i - (uint32_t)rhs);
    int kind = in->flag & kCmpKindMask;
    r = kind == CMP_EQ ? d == 0 : kind == CMP_NE ? d != 0 : CmpResult(kind, d);
    if (r) JUMP_TO(in->b);
    DISPATCH();
  }
  {
    SAVEPC();
    Value out, ca = a;
    bool sub = (in->flag & kStepSub) != 0;
    if (!Arith(v, sub ? OP_SUB : OP_ADD, ca, Value::Int(sub ? -step : step), out)) THROW();
    REFRESH();
    R[in->a] = std::move(out);
  }
forstep_slow:
  SAVEPC();
  {
    Value b = (in->flag & kImmediate) ? Value::Int(in->c) : R[in->c];
    Value ca = R[in->a];
    if (!Test(v, ca, b, in->flag & kCmpKindMask, r)) THROW();
  }
  REFRESH();
  if (r) JUMP_TO(in->b);
  DISPATCH();
}

L_PREPCALLK:
  if (in->flag & kFetchRoot) {
    // A name called through this; b remembers where it was found last time.
    const Value& name = K[in->c];
    const Value& self = R[0];
    Table* t = nullptr;
    Instance* inst = nullptr;
    if (self.type == OT_TABLE) {
      t = self.tab();
    } else if (self.type == OT_INSTANCE) {
      inst = self.inst();
      t = inst->klass()->members.tab();
    }
    if (t) {
      uint32_t hint = (uint32_t)in->b;
      int n = (hint < t->nodes.size() && t->nodes[hint].key.u.o == name.u.o && t->nodes[hint].key.type == OT_STRING)
                  ? (int)hint
                  : t->Find(name);
      if (n >= 0) {
        const_cast<Instr*>(in)->b = n;
        const Value* slot = &t->nodes[(size_t)n].val;
        if (inst) slot = MemberSlot(inst->klass(), inst, *slot);
        if (slot->type != OT_WEAKREF) {
          R[in->a + 1] = R[0];
          R[in->a] = *slot;
          DISPATCH();
        }
      }
    }
    goto prepcall_slow;
  }
  // any other object: as PREPCALL
L_PREPCALL: {
  const Value& key = in->op == OP_PREPCALL ? R[in->c] : K[in->c];
  const Value& obj = R[in->b];
  if (obj.type == OT_INSTANCE) {
    Instance* inst = obj.inst();
    Class* c = inst->klass();
    if (Value* m = c->members.tab()->Get(key)) {
      Value* slot = MemberSlot(c, inst, *m);
      if (slot->type != OT_WEAKREF) {
        R[in->a + 1] = R[in->b];  // first: the function may go where the object was
        R[in->a] = *slot;
        DISPATCH();
      }
    }
  } else if (obj.type == OT_TABLE) {
    if (Value* x = obj.tab()->Get(key)) {
      if (x->type != OT_WEAKREF) {
        R[in->a + 1] = R[in->b];
        R[in->a] = *x;
        DISPATCH();
      }
    }
  }
}
prepcall_slow:
  SAVEPC();
  {
    bool fetchRoot = (in->flag & kFetchRoot) != 0;
    Value obj = R[fetchRoot ? 0 : in->b];
    Value key = in->op == OP_PREPCALL ? R[in->c] : K[in->c];
    Value callerThis = R[0], fn, self;
    if (!PrepCall(v, obj, key, fetchRoot, callerThis, fn, self)) THROW();
    REFRESH();
    R[in->a] = std::move(fn);
    R[in->a + 1] = std::move(self);
  }
  DISPATCH();

L_CALL: {
  SAVEPC();
  if (limited && --ss->budget < 0) {
    Raise(v, "instruction budget exceeded");
    THROW();
  }
  int fi = (int)(R - v->stack.data()) + in->a;
  int nargs = in->b;
  const Value& fn = R[in->a];
  if (fn.type == OT_CLOSURE) [[likely]] {
    Closure* c = fn.clo();
    FuncProto* p = c->fp();
    int base = fi + 1;
    if (nargs == p->nparams && !p->generator && !p->varargs && c->env.IsNull() &&
        base + p->stackSize + 8 <= (int)v->stack.size() && v->frames.size() < (size_t)kMaxFrames) [[likely]] {
      // The common call: arguments already in place, nothing to adjust.
      fr = &v->frames.emplace_back();
      fr->closure = c;
      fr->gen = nullptr;
      fr->base = base;
      fr->pc = 0;
      fr->target = fi;
      fr->top = base + p->stackSize;
      fr->root = false;
      fr->genExitPc = -1;
      v->top = fr->top;
      R = v->stack.data() + base;
      cl = c;
      proto = p;
      K = p->constants.data();
      ip = code = p->code.data();
      DISPATCH();
    }
    if (!p->generator) {
      if (!PushFrame(v, fi, nargs, fi, false)) THROW();
      RELOAD();
      DISPATCH();
    }
  }
  {
    Value out;
    if (fn.type == OT_NATIVECLOSURE) {
      bool suspended;
      if (!CallNative(v, fi, nargs, out, suspended)) THROW();
      if (suspended) {
        if (v->execDepth != 1) {
          Raise(v, "cannot suspend through native calls/metamethods");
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
    REFRESH();
    R[in->a] = std::move(out);
  }
  ClearRange(v, fi + 1, fi + 1 + nargs);
  DISPATCH();
}

L_RETURN: {
  if (!fr->root && !fr->gen && (v->traps.empty() || v->traps.back().frame < (int)v->frames.size() - 1)) [[likely]] {
    // Back to the calling script: the result goes to the slot of the called function.
    {
      Value ret;
      if (in->flag) ret = std::move(R[in->a]);
      int target = fr->target;
      ClearRange(v, fr->base, fr->top);
      v->frames.pop_back();
      v->stack[(size_t)target] = std::move(ret);
    }
    RELOAD();
    v->top = fr->top;
    DISPATCH();
  }
  {
    Value ret;
    if (in->flag) ret = std::move(R[in->a]);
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
  }
  RELOAD();
  DISPATCH();
}

L_CLOSURE:
  {
    const Value& pv = proto->protos[(size_t)in->b];
    FuncProto* fp = pv.proto();
    Value c(NewObj<Closure>(ss));
    Closure* nc = c.clo();
    nc->proto = pv;
    const Value* from = &R[in->a];
    if (fp->ndefaults) nc->defaults.assign(from, from + fp->ndefaults);
    if (fp->nouters) nc->outers.assign(from + fp->ndefaults, from + fp->ndefaults + fp->nouters);
    R[in->a] = std::move(c);
  }
  DISPATCH();

L_FOREACH: {
  SAVEPC();
  int kb = in->b;
  if (R[in->a].type == OT_GENERATOR) {
    Generator* g = R[in->a].gen();
    if (g->state == Generator::kDead) {
      ip = code + in->c;
      DISPATCH();
    }
    if (g->state == Generator::kRunning) {
      Raise(v, "resuming active generator");
      THROW();
    }
    SQInteger i = R[kb + 2].IsNull() ? 0 : R[kb + 2].u.i;
    R[kb].SetInt(i);
    R[kb + 2].SetInt(i + 1);
    // resume it: the yielded value lands in the value register
    if (!PushGeneratorFrame(v, R[in->a], (int)(R - v->stack.data()) + kb + 1, in->c)) THROW();
    RELOAD();
    DISPATCH();
  }
  bool done;
  {
    Value cont = R[in->a];
    if (!DoForeach(v, cont, (int)(R - v->stack.data()), kb, done)) THROW();
  }
  REFRESH();
  if (done) ip = code + in->c;
  DISPATCH();
}

L_TYPEOF:
  SAVEPC();
  {
    Value out, a = R[in->b];
    TypeOf(v, a, out);
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
L_CLONE:
  SAVEPC();
  {
    Value out, a = R[in->b];
    if (!Clone(v, a, out)) THROW();
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
L_RESUME: {
  SAVEPC();
  const Value& gv = R[in->b];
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
  if (!PushGeneratorFrame(v, gv, (int)(R - v->stack.data()) + in->a, -1)) THROW();
  RELOAD();
  DISPATCH();
}
L_INSTANCEOF: {
  const Value& a = R[in->b];
  const Value& c = R[in->c];
  if (a.type != OT_INSTANCE || c.type != OT_CLASS) {
    SAVEPC();
    Raise(v, "cannot apply instanceof between a %s and a %s", TypeName(c), TypeName(a));
    THROW();
  }
  R[in->a].SetBool(InstanceOf(a, c));
  DISPATCH();
}
L_IN:
  R[in->a].SetBool(In(R[in->b], R[in->c]));
  DISPATCH();
L_NEWCLASS:
  SAVEPC();
  {
    Value base = in->b >= 0 ? R[in->b] : Value();
    Value attrs = in->c >= 0 ? R[in->c] : Value();
    Value out;
    if (!NewClass(v, in->b >= 0 ? &base : nullptr, in->c >= 0 ? &attrs : nullptr, out)) THROW();
    REFRESH();
    R[in->a] = std::move(out);
  }
  DISPATCH();
L_THROW:
  SAVEPC();
  RaiseValue(v, R[in->a]);
  THROW();
L_PUSHTRAP:
  v->traps.push_back(Trap{(int)v->frames.size() - 1, in->b, in->a});
  DISPATCH();
L_POPTRAP:
  for (int i = 0; i < in->b && !v->traps.empty(); ++i) v->traps.pop_back();
  DISPATCH();
L_YIELD: {
  if (!v->frames.back().gen) {
    SAVEPC();
    Raise(v, "yield outside a generator");
    THROW();
  }
  {
  Frame& f = v->frames.back();
  Value ret;
  if (in->flag) ret = R[in->a];
  Generator* g = f.gen;
  int fidx = (int)v->frames.size() - 1;
  int gsize = f.top - f.base;
  g->regs.resize((size_t)gsize);
  for (int i = 0; i < gsize; ++i) g->regs[(size_t)i] = std::move(v->stack[(size_t)(f.base + i)]);
  g->traps.clear();
  while (!v->traps.empty() && v->traps.back().frame >= fidx) {
    g->traps.insert(g->traps.begin(), v->traps.back());
    v->traps.pop_back();
  }
  g->pc = (int)(ip - code);
  g->state = Generator::kSuspended;
  int target = f.target;
  v->frames.pop_back();
  if (target >= 0) v->stack[(size_t)target] = std::move(ret);
  v->top = v->frames.back().top;
  Release(g);  // the frame's reference
  }
  RELOAD();
  DISPATCH();
}
L_DELEGATE:
  SAVEPC();
  {
    Value t = R[in->c], d = R[in->b];
    if (!SetDelegate(v, t, d)) THROW();
    REFRESH();
    R[in->a] = std::move(t);
  }
  DISPATCH();
L_VARGC: {
  int reg = proto->varargReg;
  R[in->a].SetInt(reg < 0 ? 0 : (SQInteger)R[reg].arr()->items.size());
  DISPATCH();
}
L_VARGV:
  SAVEPC();
  {
    Value out;
    if (!VarArg(v, R, proto->varargReg, R[in->c], out)) THROW();
    R[in->a] = std::move(out);
  }
  DISPATCH();
L_GETPARENT:
  SAVEPC();
  {
    Value out, o = R[in->b];
    if (!GetParent(v, o, out)) THROW();
    R[in->a] = std::move(out);
  }
  DISPATCH();

exception:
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
    DISPATCH();
  }
  // The error leaves this run of the interpreter: a caller that asked for it reports it here,
  // even when a script further out catches it.
  if (raiseerror) ReportError(v);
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
#undef RELOAD
#undef REFRESH
#undef SAVEPC
#undef DISPATCH
#undef THROW
#undef JUMP_TO
}

bool WakeUp(SQVM* v, const Value& ret, Value& result, bool raiseerror) {
  if (v->state != SQ_VMSTATE_SUSPENDED || v->frames.empty())
    return Raise(v, "cannot resume a vm that is not running any code");
  v->top = v->frames.back().top;
  v->stack[(size_t)v->suspendTarget] = ret;
  v->state = SQ_VMSTATE_RUNNING;
  if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "Native stack overflow");
  ++v->ss->cDepth;
  bool ok = Execute(v, result, raiseerror);
  --v->ss->cDepth;
  return ok;
}

}  // namespace sq
