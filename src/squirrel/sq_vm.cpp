// The interpreter loop and the object operations it shares with the library and the C API.
// Script-to-script calls push frames on the thread's own frame list and never recurse on the
// C stack, so a native can suspend the machine at any depth of script calls.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "squirrel/sq_vm.h"

namespace sq {

// Formats the message into a new string object as the thread's last error; text beyond 511 bytes
// is cut. The result is false so that a failing function can end with return Raise(...). Clearing
// errorReported marks the error as new, so that ReportError will pass it to the handler.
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

// Like Raise, but the error may be a value of any type, as a script's throw allows. It is stored
// as it is, with no text made from it.
bool RaiseValue(SQVM* v, const Value& err) {
  v->lastError = err;
  v->errorReported = false;
  return false;
}

// Names as scripts see them. Script closures, native closures and function prototypes share the
// name function, so a message cannot tell them apart.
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

// Plain text of a value without running metamethods; ToString tries MT_TOSTRING first and falls
// back to this. A string gives its bytes by length, so zero bytes inside it survive.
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

// Short form of a key for error messages, cut to 50 bytes. Floats get 14 digits here against the
// six of ToStringRaw: the 32-bit float nearest 0.1 reads 0.10000000149012, so a key that is
// slightly off is visible.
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

// Callers that must tell a missing slot from another failure clear lastError before a lookup and
// call this if it is still null afterwards.
bool RaiseNoIndex(SQVM* v, const Value& key) {
  return Raise(v, "the index '%s' does not exist", KeyText(key).c_str());
}

// Push with room made when top has reached the end of the storage: 1024 slots become 2064. Growing
// moves the stack, so pointers and references into it are stale after this returns. The limit is
// tested when growth is needed, not on each push.
bool PushGrowing(SQVM* v, const Value& val) {
  if (v->top < (int)v->stack.size()) return Push(v, val);
  if (v->top >= kMaxStack) return Raise(v, "stack overflow");
  Value copy = val;  // val may live in the stack that is about to move
  v->stack.resize(v->stack.size() * 2 + 16);
  v->stack[(size_t)v->top++] = std::move(copy);
  return true;
}

// Nulls the slots it gives up, so the objects they held are released now and not when the slot is
// next written. With top already at or below newtop nothing happens.
void PopTo(SQVM* v, int newtop) {
  while (v->top > newtop) v->stack[(size_t)--v->top].SetNull();
}

namespace {

// Makes the storage hold at least need slots, doubling it if that is more: at 1000 slots a need of
// 1010 gives 2000. It does not change top. A resize moves the stack, so callers fetch their
// registers again by index.
bool EnsureStack(SQVM* v, int need) {
  if (need > kMaxStack) return Raise(v, "stack overflow");
  if (need > (int)v->stack.size()) v->stack.resize((size_t)std::max(need, (int)v->stack.size() * 2));
  return true;
}

// Member of a class: where its value lives.
inline Value* MemberSlot(Class* c, Instance* inst, const Value& m) {
  // The integer stored under a member's name carries an index and one level bit: 0x40000003 is
  // methods[3], plain 3 is field 3. A field is read from the instance if there is one, otherwise
  // its default is taken from the class.
  SQInteger idx = m.u.i & kMemberIndex;
  if (m.u.i & kClassLevel) return &c->methods[(size_t)idx];
  return inst ? &inst->values[(size_t)idx] : &c->fields[(size_t)idx];
}

bool IsFunction(const Value& f) { return f.type == OT_CLOSURE || f.type == OT_NATIVECLOSURE; }

// The slot of obj[key] when it is a table's own slot, an instance's member or an array item;
// null otherwise (the full lookup then decides).
[[gnu::always_inline]] inline Value* DirectSlot(const Value& obj, const Value& key, bool& classLevel) {
  // The result points into a container, so it is good only until that container changes.
  // classLevel is set for an instance's method or static: reading it is fine, but the SET handlers
  // must leave it to the full path.
  classLevel = false;
  if (obj.type == OT_TABLE) return obj.tab()->Get(key);
  if (obj.type == OT_INSTANCE) {
    Instance* inst = obj.inst();
    Class* c = inst->klass();
    Value* m = c->members.tab()->Get(key);
    if (!m) return nullptr;
    classLevel = (m->u.i & kClassLevel) != 0;
    return MemberSlot(c, inst, *m);
  }
  if (obj.type == OT_ARRAY && key.type == OT_INTEGER) {
    auto& items = obj.arr()->items;
    // As unsigned, a negative index becomes huge and fails the same test: -1 is 4294967295. A
    // failed test returns null, and the full lookup raises the error.
    if ((uint32_t)key.u.i < items.size()) return &items[(size_t)key.u.i];
  }
  return nullptr;
}

// Where a name read through this lives: a table's own slot or an instance's member. The node
// found last time (hint) is tried first and then remembered. Null when this has no such slot.
[[gnu::always_inline]] inline Value* SlotOfThis(const Value& self, const Value& name, int32_t& hint,
                                                bool& classLevel) {
  Table* t;
  Instance* inst = nullptr;
  if (self.type == OT_TABLE) {
    t = self.tab();
  } else if (self.type == OT_INSTANCE) {
    inst = self.inst();
    t = inst->klass()->members.tab();
  } else {
    return nullptr;
  }
  // The hint is a guess and is checked before use: it must lie within nodes, and that node must
  // hold the same string object. Interning makes the address test enough. If the test fails, say
  // after a Rehash or with another table as this, Find answers. A negative hint turns into a huge
  // number and fails too.
  uint32_t h = (uint32_t)hint;
  int n = (h < t->nodes.size() && t->nodes[h].key.u.o == name.u.o && t->nodes[h].key.type == OT_STRING)
              ? (int)h
              : t->Find(name);
  if (n < 0) return nullptr;
  hint = n;
  Value* slot = &t->nodes[(size_t)n].val;
  // For an instance the node holds the member's integer, not its value, so the level bit is read
  // here before MemberSlot follows the index.
  classLevel = inst && (slot->u.i & kClassLevel);
  return inst ? MemberSlot(inst->klass(), inst, *slot) : slot;
}

// A metamethod of an instance (its class) or a table (its delegate's own slots).
bool GetMeta(SQVM* v, const Value& self, MetaMethod m, Value& fn) {
  // An instance uses the array of its class, filled by AddClassMember and copied on inheritance.
  // For a table the name is looked up in the delegate itself and not further along the chain, so a
  // handler set two delegates up is not found.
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
  // The last argument keeps the error handler from being called as the error leaves the
  // metamethod. lastError is cleared because callers read a non-null lastError after a failed
  // lookup as an error to pass on.
  if (CallWith(v, fn, self, args, nargs, out, false)) return true;
  v->lastError.SetNull();
  return false;
}

// Looks in the delegate shared by the whole type, which holds the built-in methods, and not in a
// table's own delegate. out is left alone on a miss.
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

// The delegate common to all values of the type, as against the one a script gives to a single
// table. Bool shares it with the numbers. Null and other types without one give a null value,
// which LookupDelegate takes as nothing found.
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

// Calls fn from C++: lays out fn, this and the arguments from top upwards, as CallValue expects,
// and counts this as the first argument, so two args make three. On success and on failure top
// goes back to where it was. A push can move the stack, so args should not point into it; the
// callers here pass copies.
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

// Reads self[key]. False with lastError still null means there is no such slot, while a numeric
// index out of range in an array or string raises at once; callers therefore clear lastError
// first. Raw reads skip delegates and metamethods. For other reads these follow in an order that
// differs by type, and the root table comes last if the flag asks for it.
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
      // The table's own delegate chain goes before the type's shared delegate, so a script can
      // override a built-in method by a slot of the same name. The walk ends after 1000 links
      // whatever the chain looks like.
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
      // The MT_GET handler is asked after the shared delegate for a table, but before it for an
      // instance below. If it fails, the search goes on as if it were not there.
      if (GetMeta(v, self, MT_GET, fn)) {
        Value args[1] = {key};
        if (CallMeta(v, fn, self, args, 1, out)) return true;
      }
      break;
    }
    case OT_INSTANCE: {
      Instance* inst = self.inst();
      Class* c = inst->klass();
      // Members live in the class's table, and the value comes from the instance or the class by
      // the member's level. Base classes need no walk here, because NewClass copied their members
      // down.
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
      // Without an instance a field reads as its default value, and a method or static as what the
      // class holds.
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
        // A float key is cut to an integer, so 1.7 reads item 1. Out of range is an error at once
        // and does not fall back to the root table.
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
        // Characters are signed: the byte 0xE9 reads as -23. DoForeach gives the same numbers.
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
  // Names read through this fall back to the root table's own slots. If self is the root, they
  // were already searched. The root's delegates and metamethods are not consulted.
  if ((flags & kGetRoot) && v->root.type == OT_TABLE && !RawEqual(self, v->root)) {
    if (Value* x = v->root.tab()->Get(key)) {
      LoadSlot(out, *x);
      return true;
    }
  }
  return false;
}

// Writes to a slot that exists; creating one is left to NewSlot. False with lastError null means
// no place was found, and SlowSet then decides whether to try the root or raise. Classes and
// strings fall to the default and are refused without an error.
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
      // Writing through the chain changes the delegate, and so what other tables sharing it read.
      // The nearest table holding the key wins.
      for (int guard = 0; d.type == OT_TABLE && guard < 1000; ++guard) {
        if (Value* x = d.tab()->Get(key)) {
          *x = val;
          return true;
        }
        Value next = d.tab()->delegate;
        d = next;
      }
      Value fn;
      // Reached if neither the table nor its chain has the key. A handler that returns normally
      // counts as having stored the value, whatever it did with it.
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
          // Instance values are the object's own copies, so the write does not touch the class
          // default or other instances. A method or static goes on to the MT_SET handler below
          // instead, if the write is not raw.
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
        // Arrays do not grow by assignment: writing at the index equal to the size raises too.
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
  // Comparing addresses works because strings are interned within one SharedState, and the
  // position found is the MetaMethod number, as metaNames has the same order.
  for (int i = 0; i < MT_COUNT; ++i)
    if (v->ss->metaNames[i].u.o == key.u.o) return i;
  return -1;
}

// Creates a slot that the table does not have yet.
bool TableNewSlot(SQVM* v, Table* t, const Value& key, const Value& val) {
  // count leaves out removed nodes, so deleting slots makes room again under the limit.
  if (t->count >= v->ss->maxTableSlots) return Raise(v, "table too big");
  t->Insert(key, val);
  return true;
}

}  // namespace

bool AddClassMember(SQVM* v, const Value& cls, const Value& key, const Value& val, const Value& attrs,
                    bool bstatic) {
  // A null key marks a removed node in Table, so it cannot be stored as a name.
  if (key.IsNull()) return Raise(v, "null cannot be used as index");
  Class* c = cls.cls();
  // Instances take a copy of the fields when created. A field added later would have an index
  // beyond the end of their values, so the class is closed from the first instance on.
  if (c->locked) return Raise(v, "trying to modify a class that has already been instantiated");
  int mt = MetaIndex(v, key);
  // A function under such a name becomes a metamethod; another kind of value is kept as an
  // ordinary member. Instances find metamethods through GetMeta and not by name.
  if (mt >= 0 && IsFunction(val)) {  // a metamethod is not a member
    c->meta[mt] = val;
    return true;
  }
  Table* members = c->members.tab();
  // A name that exists, inherited or not, keeps its index and level and just gets the new value.
  // The base is untouched, as its arrays were copied.
  if (Value* m = members->Get(key)) {
    *MemberSlot(c, nullptr, *m) = val;
  } else if (bstatic || IsFunction(val)) {
    // The index is the array's size before the push: with two methods present the next is stored
    // as 0x40000002. The two steps must stay in this order.
    members->Set(key, Value::Int((SQInteger)c->methods.size() | kClassLevel));
    c->methods.push_back(val);
  } else {
    members->Set(key, Value::Int((SQInteger)c->fields.size()));
    c->fields.push_back(val);
  }
  // The attribute table is made on first use, and a null attrs leaves earlier attributes of the
  // member in place.
  if (!attrs.IsNull()) {
    if (c->memberAttrs.IsNull()) c->memberAttrs = NewTableV(v->ss);
    c->memberAttrs.tab()->Set(key, attrs);
  }
  // The constructor is also an ordinary member, and this copy spares CallClass and Construct a
  // lookup by name.
  if (RawEqual(key, v->ss->ctorName)) c->constructor = val;
  return true;
}

// An existing slot of a table is simply overwritten and MT_NEWSLOT is not asked; for a missing one
// the handler comes first, and if it succeeds nothing more is stored here. An instance can accept
// a new slot only through its handler. For a class this adds a member without attributes.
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
        if (Value* x = t->Get(key)) {  // it may have made the slot before it failed
          *x = val;
          return true;
        }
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

// MT_DELSLOT goes first, even when the slot exists, and its return value becomes the result. If
// there is no handler, or it fails, the table drops the slot itself; an instance has no slot to
// drop and raises.
bool DeleteSlot(SQVM* v, const Value& self, const Value& key, Value& out, bool raw) {
  switch (self.type) {
    case OT_TABLE: {
      Value fn;
      if (!raw && GetMeta(v, self, MT_DELSLOT, fn)) {
        Value args[1] = {key};
        if (CallMeta(v, fn, self, args, 1, out)) return true;
      }
      if (Value* x = self.tab()->Get(key)) {
        // The value has to be taken before Remove, which nulls it.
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

// Asks MT_TOSTRING for instances and tables. A handler that fails or returns something other than
// a string is ignored, and the type and address are used. No path returns false.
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

// MT_TYPEOF may answer with a value of any type, as its result is not checked. Otherwise the name
// from TypeName is used.
bool TypeOf(SQVM* v, const Value& o, Value& out) {
  if (o.type == OT_INSTANCE || o.type == OT_TABLE) {
    Value fn;
    if (GetMeta(v, o, MT_TYPEOF, fn) && CallMeta(v, fn, o, nullptr, 0, out)) return true;
  }
  out = Str(v->ss, TypeName(o));
  return true;
}

// No metamethod runs and no error is raised here, which lets the EQ and NE handlers do without a
// slow path. Strings compare by address thanks to interning. Integer against float compares as
// 32-bit floats: 1 equals 1.0, and 16777217 equals 16777216.0 because the integer rounds.
bool IsEqual(const Value& a, const Value& b) {
  if (a.type == b.type) return RawEqual(a, b);
  if (a.IsNumber() && b.IsNumber()) return a.ToFloat() == b.ToFloat();
  return false;
}

namespace {

int Sign(int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

// Integers compare by the sign of their 32-bit difference, as the language does.
inline int IntCompare(SQInteger a, SQInteger b) {
  // The subtraction is unsigned so that it wraps instead of overflowing. JCMP and the loop
  // handlers repeat the same difference, so they agree with this: 2147483647 against -1 gives
  // 0x80000000, a negative number, and orders the first below the second.
  return Sign((int32_t)((uint32_t)a - (uint32_t)b));
}

// Numbers and strings show their value in the message, other operands their type.
std::string CompareOperand(const Value& x) {
  if (x.type == OT_STRING || x.IsNumber()) return ToStringRaw(x);
  return TypeName(x);
}

}  // namespace

// Three-way order behind the less and greater operators: result is -1, 0 or 1, and a false return
// means an error was raised. Null is settled before the types are compared, so null against a
// table is ordered, while a string against a table raises.
bool Compare(SQVM* v, const Value& a, const Value& b, int& result) {
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    result = IntCompare(a.u.i, b.u.i);
    return true;
  }
  if (a.IsNumber() && b.IsNumber()) {
    // A NaN makes both tests false, so the result is 0 and it counts as equal to the other number
    // here.
    SQFloat x = a.ToFloat(), y = b.ToFloat();
    result = x < y ? -1 : x > y ? 1 : 0;
    return true;
  }
  if (a.type == OT_STRING && b.type == OT_STRING) {
    // Byte values decide, and the comparison ends at the first zero byte.
    result = Sign(strcmp(a.str()->data, b.str()->data));
    return true;
  }
  if (a.type == OT_NULL || b.type == OT_NULL) {  // null is below anything
    result = a.type == b.type ? 0 : a.type == OT_NULL ? -1 : 1;
    return true;
  }
  if (a.type == b.type) {
    Value fn, r;
    // Asked on the left operand, with the right one as argument. An answer that is not an integer
    // is ignored, and the objects are then ordered by address: consistent while they live, but
    // without meaning between runs.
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

// The full version of the five arithmetic operators, behind the fast paths of the loop. It tries
// integers, then mixed numbers, then string joining, then the left operand's metamethod. a and b
// must not refer to the stack, since a metamethod may move it; SlowArith and SlowStep pass copies.
bool Arith(SQVM* v, int op, const Value& a, const Value& b, Value& out) {
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    // Unsigned arithmetic wraps where signed would be undefined: 2147483647 + 1 gives -2147483648.
    uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
    switch (op) {
      case OP_ADD: out.SetInt((SQInteger)(x + y)); return true;
      case OP_SUB: out.SetInt((SQInteger)(x - y)); return true;
      case OP_MUL: out.SetInt((SQInteger)(x * y)); return true;
      case OP_DIV:
        // The lowest integer divided by -1 would be 2147483648, which does not fit, so it is
        // raised as an error together with division by zero.
        if (b.u.i == 0 || (b.u.i == -1 && a.u.i == (SQInteger)0x80000000)) return Raise(v, "division by zero");
        out.SetInt(a.u.i / b.u.i);
        return true;
      case OP_MOD:
        if (b.u.i == 0) return Raise(v, "modulo by zero");
        // The remainder by -1 is 0 for each integer, but computing it for the lowest one is
        // undefined in C++, so the answer is given directly.
        out.SetInt(b.u.i == -1 ? 0 : a.u.i % b.u.i);
        return true;
    }
  }
  // Two integers have been dealt with above, so at least one operand is a float here. Division by
  // 0.0 raises nothing and follows float rules.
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
    // Numbers are written into a buffer here; only the result becomes a string object.
    char bufs[2][32];
    // hold keeps a string made by ToString alive while p points into its bytes. An integer is
    // written to bufs instead and makes no object; a float takes the ToString way.
    Value hold[2];
    const char* p[2];
    SQInteger n[2];
    const Value* ops[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      const Value& x = *ops[i];
      if (x.type == OT_STRING) {
        p[i] = x.str()->data;
        n[i] = x.str()->len;
      } else if (x.type == OT_INTEGER) {
        n[i] = snprintf(bufs[i], sizeof bufs[i], "%d", x.u.i);
        p[i] = bufs[i];
      } else {
        if (!ToString(v, x, hold[i])) return false;
        p[i] = hold[i].str()->data;
        n[i] = hold[i].str()->len;
      }
    }
    // The sum is taken in 64 bits, as two long strings could overflow 32.
    if ((int64_t)n[0] + n[1] > kMaxString) return Raise(v, "string too long");
    out = Value(ConcatStrings(v->ss, p[0], n[0], p[1], n[1]));
    return true;
  }
  if (a.type == OT_INSTANCE || a.type == OT_TABLE) {
    MetaMethod m = op == OP_ADD ? MT_ADD : op == OP_SUB ? MT_SUB : op == OP_MUL ? MT_MUL : op == OP_DIV ? MT_DIV : MT_MODULO;
    Value fn;
    // The right operand's metamethod is not tried: with an instance v that has a handler, v * 2
    // works and 2 * v raises.
    if (GetMeta(v, a, m, fn)) {
      Value args[1] = {b};
      if (CallMeta(v, fn, a, args, 1, out)) return true;
    }
  }
  static const char kOps[] = "+-*/%";
  // The operator's sign is found by position, so OP_ADD to OP_MOD must stay in a row in the order
  // of kOps.
  return Raise(v, "arith op %c on between '%s' and '%s'", kOps[op - OP_ADD], TypeName(a), TypeName(b));
}

// Makes a shallow copy: contained objects are shared, not copied. MT_CLONED runs with the copy as
// this and the original as argument; its result and its failure are both ignored.
bool Clone(SQVM* v, const Value& self, Value& out) {
  switch (self.type) {
    case OT_TABLE: {
      Value t = NewTableV(v->ss);
      Table* src = self.tab();
      for (auto& n : src->nodes)
        if (!n.key.IsNull()) t.tab()->Set(n.key, n.val);
      // Set before the handler is looked up, because GetMeta finds a table's metamethods in its
      // delegate.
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
      // Just the pointer is copied, so both instances now refer to the same native data.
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

// Follows base links by identity from the instance's class upwards. Operands of other types give
// false; the INSTANCEOF handler raises for them before it gets here.
bool InstanceOf(const Value& inst, const Value& cls) {
  if (inst.type != OT_INSTANCE || cls.type != OT_CLASS) return false;
  for (Class* c = inst.inst()->klass(); c; c = c->base.type == OT_CLASS ? c->base.cls() : nullptr)
    if (c == cls.u.o) return true;
  return false;
}

// The walk stops at a class already locked, because its bases were locked along with it. The
// constructor is not called here; CallClass and Construct do that.
bool CreateInstance(SQVM* v, const Value& cls, Value& out) {
  // The first instance freezes the class and its bases.
  for (Class* c = cls.cls(); c && !c->locked; c = c->base.type == OT_CLASS ? c->base.cls() : nullptr) c->locked = true;
  Value n(NewObj<Instance>(v->ss));
  n.inst()->cls = cls;
  // A default that is a table or array is shared by the instances, since copying the vector copies
  // references.
  n.inst()->values = cls.cls()->fields;
  out = std::move(n);
  return true;
}

namespace {

// Whether a native accepts nargs arguments (this included).
inline bool NativeTakes(const NativeClosure* nc, int nargs) {
  // 0 accepts any count, 2 exactly two, -2 two or more. As this is counted, a native without
  // parameters of its own has 1.
  return nc->nparamscheck == 0 || nc->nparamscheck == nargs || (nc->nparamscheck < 0 && nargs >= -nc->nparamscheck);
}

// After a native returned ret: its result into out (or the suspension noted), the registers it
// used released, the caller's base and top back. The closure at fi is still alive.
bool EndNative(SQVM* v, int fi, int nargs, int oldbase, int oldtop, SQInteger ret, Value& out, bool& suspended) {
  // stack[fi] holds the closure and is left alone here; a call from a script later puts out in its
  // place.
  int base = fi + 1;
  bool ok = true;
  // A suspension needs both the special return value and the request noted on the thread.
  if (ret == SQ_SUSPEND_FLAG && v->suspendRequested) {
    suspended = true;
    out.SetNull();
  } else if (ret < 0) {
    // A native may return a negative number without having set an error; this gives the failure a
    // text, so lastError is not null when the caller sees false.
    if (v->lastError.IsNull()) Raise(v, "unknown error");
    ok = false;
  } else if (ret > 0 && v->top > base - 1) {
    out = v->stack[(size_t)v->top - 1];
  } else {
    out.SetNull();
  }
  v->suspendRequested = false;
  // The native may have pushed above its arguments or popped some of them, so clearing runs to the
  // higher of the two ends.
  int clearTo = std::max(v->top, base + nargs);
  for (int i = base; i < clearTo && i < (int)v->stack.size(); ++i) v->stack[(size_t)i].SetNull();
  v->stackbase = oldbase;
  v->top = oldtop;
  return ok;
}

// General call of a native. It gets a window of the stack: stackbase at this, then the arguments,
// then its outers on top. Failures before the call leave top and stackbase as they were, so they
// can return directly.
bool CallNative(SQVM* v, int fi, int nargs, Value& out, bool& suspended) {
  suspended = false;
  NativeClosure* nc = v->stack[(size_t)fi].nclo();
  if (!NativeTakes(nc, nargs)) return Raise(v, "wrong number of parameters");
  // cDepth counts natives and interpreter runs nested on the C stack, and the limit turns runaway
  // nesting into a script error.
  if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "Native stack overflow");
  Value keep = v->stack[(size_t)fi];  // the closure stays alive while it runs
  int oldbase = v->stackbase, oldtop = v->top;
  int base = fi + 1;
  // 32 spare slots lie beyond the outers, so a native can push some values without growing the
  // stack.
  if (!EnsureStack(v, base + nargs + (int)nc->outers.size() + 32)) return false;
  // A bound environment replaces this; if the object has been freed, this becomes null.
  if (nc->env.type == OT_WEAKREF) v->stack[(size_t)base] = nc->env.wref()->Get();
  v->stackbase = base;
  v->top = base + nargs;
  for (const Value& o : nc->outers) v->stack[(size_t)v->top++] = o;
  ++v->ss->cDepth;
  SQInteger ret = nc->func(v);
  --v->ss->cDepth;
  return EndNative(v, fi, nargs, oldbase, oldtop, ret, out, suspended);
}

// Fits the arguments of the closure in stack[fi] to its parameters: defaults fill missing
// ones, extra ones go to the vararg array; a bound environment replaces this.
inline bool PrepareArgs(SQVM* v, int fi, int nargs) {
  Closure* c = v->stack[(size_t)fi].clo();
  FuncProto* p = c->fp();
  int base = fi + 1;
  // Arguments beyond nparams get room of their own on top of the registers, with 8 slots to spare.
  // The resize may move the stack; c and p point to heap objects and stay good.
  int need = base + p->stackSize + std::max(nargs - p->nparams, 0) + 8;
  if (need > (int)v->stack.size() && !EnsureStack(v, need)) return false;
  if (nargs != p->nparams) [[unlikely]] {
    // nparams 4 with 2 defaults gives firstDefault 2. Called with 3 arguments, this included,
    // position 3 gets defaults[1]; called with 1, the call is refused.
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
    // The array is made even without extra arguments, because VARGC and VARGV read the register as
    // an array. It is stored after the extras were moved out, since its register may be one of
    // their slots.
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

// Calling a generator function runs none of its code. The arguments are fitted as for a normal
// call, and the registers then move from the stack into the object, to wait at pc 0 until a resume
// or foreach pushes a frame.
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

// Starts a script call whose closure sits at fi. target is the absolute stack slot for the result,
// or -1 for none; root marks the frame at which an Execute run ends. The arguments are fitted
// before the frame is added, so a failure leaves the frame list as it was.
inline bool PushFrame(SQVM* v, int fi, int nargs, int target, bool root) {
  if ((int)v->frames.size() >= kMaxFrames) [[unlikely]]
    return Raise(v, "stack overflow");
  if (!PrepareArgs(v, fi, nargs)) return false;
  Closure* c = v->stack[(size_t)fi].clo();
  Frame& f = v->frames.emplace_back();
  // The pointer is not counted: the closure must be kept alive by the stack slot at fi or, for
  // Construct, by the class.
  f.closure = c;
  f.gen = nullptr;
  f.base = fi + 1;
  f.ip = c->fp()->code.data();
  f.target = target;
  f.top = f.base + c->fp()->stackSize;
  f.root = root;
  // special sends RETURN to SlowReturn, which knows about roots and calls without a target.
  f.special = root || target < 0;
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
  // Traps are stored innermost last, so those of this frame are at the end.
  int idx = (int)v->frames.size() - 1;
  while (!v->traps.empty() && v->traps.back().frame >= idx) v->traps.pop_back();
  // A copy is needed, as the fields are used after pop_back.
  Frame f = v->frames.back();
  v->frames.pop_back();
  ClearRange(v, f.base, f.top);
  if (f.gen) [[unlikely]] {
    // A generator whose frame goes this way has returned or failed and cannot be resumed; DoYield
    // takes its frame off by itself. The release gives back the reference taken in
    // PushGeneratorFrame and comes last, since it may free the generator.
    f.gen->state = Generator::kDead;
    f.gen->regs.clear();
    Release(f.gen);
  }
}

bool CallClass(SQVM* v, int fi, int nargs, Value& out, bool raiseerror) {
  // Held in a local because the pushes below may move the stack.
  Value cls = v->stack[(size_t)fi];
  Value inst;
  CreateInstance(v, cls, inst);
  Value ctor = cls.cls()->constructor;
  if (!ctor.IsNull()) {
    // The constructor's result is dropped; without one the arguments are ignored.
    int f2 = v->top;
    bool ok = Push(v, ctor) && Push(v, inst);
    // Index 0 is the caller's this, which the instance replaces, so copying starts at 1 and the
    // count stays nargs.
    for (int i = 1; ok && i < nargs; ++i) ok = Push(v, v->stack[(size_t)(fi + 1 + i)]);
    Value r;
    // Runs to the end on the C stack, unlike Construct, which serves script constructors called
    // from the loop.
    ok = ok && CallValue(v, f2, nargs, r, raiseerror);
    PopTo(v, f2);
    if (!ok) return false;
  }
  out = inst;
  return true;
}

// Makes tables and instances callable through MT_CALL. The object becomes this, and the caller's
// this is passed as the first argument: obj(5) called with environment e gives the handler e and
// 5. An error inside the handler is dropped, and the call fails with the message below.
bool CallMetaCall(SQVM* v, int fi, int nargs, Value& out) {
  Value self = v->stack[(size_t)fi];
  Value fn;
  if (GetMeta(v, self, MT_CALL, fn)) {
    std::vector<Value> args;
    // Copied off the stack, because CallWith pushes and may move it.
    for (int i = 0; i < nargs; ++i) args.push_back(v->stack[(size_t)(fi + 1 + i)]);
    if (CallMeta(v, fn, self, args.data(), (int)args.size(), out)) return true;
  }
  return Raise(v, "attempt to call '%s'", TypeName(self));
}

// Pushes the frame of a suspended generator above the current one; what it yields or returns
// lands in target (or, with exitPc set, its return ends a foreach there).
bool PushGeneratorFrame(SQVM* v, const Value& gv, int target, int exitPc) {
  // The generator must be suspended, which DoResume and DoForeachOp check first. Its frame may
  // land elsewhere on the stack at each resume, so the registers are copied to their new place and
  // the traps get a new frame index.
  Generator* g = gv.gen();
  int nb = v->frames.back().top + 1;
  Closure* gc = g->closure.clo();
  FuncProto* gp = gc->fp();
  if ((int)v->frames.size() >= kMaxFrames) return Raise(v, "stack overflow");
  if (!EnsureStack(v, nb + gp->stackSize + 8)) return false;
  for (int i = 0; i < gp->stackSize; ++i) v->stack[(size_t)(nb + i)] = std::move(g->regs[(size_t)i]);
  g->regs.clear();
  // The frame owns one reference, so the generator survives even if the script drops its last one
  // while it runs. DoYield, DropFrame or SQVM::Clear gives it back.
  AddRef(g);
  Frame& f = v->frames.emplace_back();
  f.closure = gc;
  f.gen = g;
  f.base = nb;
  // Continues after the last yield; pc is 0 on the first run.
  f.ip = gp->code.data() + g->pc;
  f.target = target;
  f.top = nb + gp->stackSize;
  f.root = false;
  // Makes RETURN take the slow path, which marks the generator dead and handles genExitPc.
  f.special = true;
  f.genExitPc = exitPc;
  for (Trap t : g->traps) {
    // The stored index is from the run that yielded; the exception code needs the present one.
    t.frame = (int)v->frames.size() - 1;
    v->traps.push_back(t);
  }
  g->traps.clear();
  g->state = Generator::kRunning;
  v->top = f.top;
  return true;
}

}  // namespace

// Calls whatever sits in stack[fi], with this at fi + 1 and nargs counting this, and returns when
// it has finished. Script functions get a root frame and an interpreter run of their own, one
// level deeper on the C stack. fn refers into the stack, which may move during a call, so it is
// not read after one.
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
      // The run leaves top at the callee's base, so it is raised again to cover the values the
      // caller still has there. After a suspension top is left as the suspended call set it.
      if (v->state != SQ_VMSTATE_SUSPENDED) v->top = std::max(savedTop, v->top);
      return ok;
    }
    case OT_NATIVECLOSURE: {
      bool suspended;
      bool ok = CallNative(v, fi, nargs, out, suspended);
      // The C++ code that called this is waiting on the C stack for the result and cannot be set
      // aside, so a suspension here becomes an error.
      if (suspended) return Raise(v, "cannot suspend through native calls/metamethods");
      return ok;
    }
    case OT_CLASS:
      return CallClass(v, fi, nargs, out, raiseerror);
    case OT_INSTANCE:
    case OT_TABLE:
      return CallMetaCall(v, fi, nargs, out);
    default:
      return Raise(v, "attempt to call '%s'", TypeName(fn));
  }
}

// Lists the innermost function first and appends to out. ip was saved as the next instruction, so
// one is taken off to get the line of the call itself; a frame that has not begun stays at 0.
void CallStackText(SQVM* v, std::string& out) {
  char buf[512];
  for (int i = (int)v->frames.size() - 1; i >= 0; --i) {
    const Frame& f = v->frames[(size_t)i];
    FuncProto* p = f.closure->fp();
    int pc = PcOf(f);
    pc = pc > 0 ? pc - 1 : 0;
    snprintf(buf, sizeof buf, "*FUNCTION [%s()] %s line [%d]\n",
             p->name.type == OT_STRING ? p->name.str()->data : "unknown",
             p->source.type == OT_STRING ? p->source.str()->data : "unknown", p->LineOf(pc));
    out += buf;
  }
}

// Passes lastError to the handler once per error; the flag is set before the call, so the same
// error does not come back here. With no handler the error merely counts as reported. The
// handler's run may overwrite lastError and the flag, hence both are restored afterwards.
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

// Whether a comparison kind holds for the sign of a three-way result, without branches: bit
// (sign + 1) of a mask per kind.
inline bool KindHolds(int kind, int c) {
  // Bits 0, 1 and 2 stand for below, equal and above; the masks follow the kinds less, less or
  // equal, greater, greater or equal, equal, not equal. Kind 1 with c = 0 tests bit 1 of 0b011 and
  // holds; with c = 7 it tests bit 2 and does not. Only the sign of c counts, so a raw difference
  // will do.
  static constexpr uint8_t kMask[6] = {0b001, 0b011, 0b100, 0b110, 0b010, 0b101};
  return (kMask[kind] >> ((c > 0) - (c < 0) + 1)) & 1;
}

// The whole comparison of JCMP and FORSTEP; false with an error raised.
bool Test(SQVM* v, const Value& a, const Value& b, int kind, bool& r) {
  // Equality goes through IsEqual, so unlike types get an answer; the ordering kinds may raise for
  // them.
  if (kind >= CMP_EQ) {
    r = IsEqual(a, b) == (kind == CMP_EQ);
    return true;
  }
  int c;
  // Copied because a metamethod in Compare may move the stack under a and b.
  Value ca = a, cb = b;
  if (!Compare(v, ca, cb, c)) return false;
  r = KindHolds(kind, c);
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
  // This holds for a function found in a delegate or the root as well: it runs with the object the
  // call was written on.
  self = obj;
  return true;
}

// One step of a foreach. The key goes to register kb, the value to kb + 1, and kb + 2 remembers
// where the next step starts, null before the first. done ends the loop and leaves key and value
// as they were. Generators are handled earlier by DoForeachOp.
bool DoForeach(SQVM* v, const Value& cont, int rbase, int kb, bool& done) {
  Value* R = v->stack.data() + rbase;
  Value& it = R[kb + 2];
  done = false;
  switch (cont.type) {
    case OT_ARRAY: {
      SQInteger i = it.IsNull() ? 0 : it.u.i;
      auto& items = cont.arr()->items;
      // The size is read again at each step, so items appended by the loop body are visited as
      // well.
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
      // The position counts nodes, removed ones included: with node 1 removed, position 1 leads to
      // node 2 and the next step starts at 3.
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
      // The handler gets the previous key, null at first, and returns the next one; null ends the
      // loop. The value is then fetched by an ordinary Get with that key.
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
      // The metamethods may have moved the stack, so the register pointer is computed again before
      // the writes.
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

// Builds a flattened class: the base's members, metamethods and constructor are copied, so later
// lookups need no walk through bases. base and attrs are null pointers if the script gave none.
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
    // Copied in full and in order, so the indices in the copied member table fit the new arrays,
    // and new members are added behind them.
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
    // Taken from the base and called with the new class as this and its attributes as argument,
    // once the copy is complete. Its errors are dropped.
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
  // An MT_NEWMEMBER handler that succeeds replaces the adding altogether, so the member exists
  // only if the handler stored it. A missing or failing handler leads to AddClassMember.
  const Value& hook = cls.cls()->meta[MT_NEWMEMBER];
  if (!hook.IsNull()) {
    Value args[3] = {key, val, attrs};
    Value r;
    if (CallMeta(v, hook, cls, args, 3, r)) return true;
  }
  return AddClassMember(v, cls, key, val, attrs, bstatic);
}

// Gives a table its delegate, or takes it away with null. The walk starts at d itself, so a table
// cannot be its own delegate either. Refusing cycles lets Get, Set and In follow a chain to its
// end.
bool SetDelegate(SQVM* v, const Value& t, const Value& d) {
  if (t.type != OT_TABLE) return Raise(v, "delegating a '%s'", TypeName(t));
  if (d.type != OT_TABLE && d.type != OT_NULL) return Raise(v, "using '%s' as delegate", TypeName(d));
  for (Value x = d; x.type == OT_TABLE; x = Value(x.tab()->delegate))
    if (x.u.o == t.u.o) return Raise(v, "delegate cycle detected");
  t.tab()->delegate = d;
  return true;
}

// A table without delegate and a class without base give null and no error.
bool GetParent(SQVM* v, const Value& o, Value& out) {
  switch (o.type) {
    case OT_TABLE: out = o.tab()->delegate; return true;
    case OT_CLASS: out = o.cls()->base; return true;
    default: return Raise(v, "the %s type doesn't have a parent slot", TypeName(o));
  }
}

// Tests for presence without running code: metamethods and the shared type delegates are not
// asked. Tables search their delegate chain, while arrays and strings test whether a number is
// within range.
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
  // An empty array raises as well: a call without extra arguments counts as having none to read.
  if (varargReg < 0 || R[varargReg].arr()->items.empty()) return Raise(v, "the function doesn't have var args");
  if (!idx.IsNumber()) return Raise(v, "indexing 'vargv' with %s", TypeName(idx));
  const auto& items = R[varargReg].arr()->items;
  SQInteger i = idx.ToInt();
  if (i < 0 || i >= (SQInteger)items.size()) return Raise(v, "vargv index out of range");
  out = items[(size_t)i];
  return true;
}


// ---- slow paths of the interpreter ----
// Kept out of line so that the loop keeps its registers for the fast paths. Each gets the
// absolute index of the frame's register 0: the stack may move while it runs.
#define SQ_SLOW [[gnu::noinline]]

// The pointer must not be kept across a call that can run script code or grow the stack.
inline Value* Regs(SQVM* v, int base) { return v->stack.data() + base; }

SQ_SLOW bool SlowGet(SQVM* v, int base, const Instr* in, const Value* K) {
  // Key and object are copied before Get, since a metamethod may move the stack. K points into the
  // function's constants, which a stack move does not touch. The target register is looked up
  // again for the write.
  Value* R = Regs(v, base);
  Value key = in->op == OP_GET ? R[in->c] : K[in->c];
  Value obj = R[in->b];
  Value out;
  v->lastError.SetNull();
  if (!Get(v, obj, key, out, (in->flag & kFetchRoot) ? kGetRoot : 0)) {
    if (v->lastError.IsNull()) RaiseNoIndex(v, key);
    return false;
  }
  Regs(v, base)[in->a] = std::move(out);
  return true;
}

// The miss path of GETENV: a name looked up through this, register 0, and then in the root table.
// b is the constant with the name; c is the loop's hint and plays no part here.
SQ_SLOW bool SlowGetEnv(SQVM* v, int base, const Instr* in, const Value* K) {
  Value self = Regs(v, base)[0];
  Value out;
  v->lastError.SetNull();
  if (!Get(v, self, K[in->b], out, kGetRoot)) {
    if (v->lastError.IsNull()) RaiseNoIndex(v, K[in->b]);
    return false;
  }
  Regs(v, base)[in->a] = std::move(out);
  return true;
}

// obj[key] = val for SET, SETK and SETENV: the root's own slot last for names read through this;
// a compound assignment to a class member is dropped without an error, as the language does.
SQ_SLOW bool SlowSet(SQVM* v, const Value& obj, const Value& key, const Value& val, bool fetchRoot, bool compound) {
  // Tries the object with its delegates and metamethods, then the root's own slot. A Set that
  // failed with lastError set has raised a real error, such as an array index out of range, and is
  // not retried. An unknown name raises; plain assignment does not create slots.
  v->lastError.SetNull();
  if (Set(v, obj, key, val, false)) return true;
  if (!v->lastError.IsNull()) return false;
  if (fetchRoot && v->root.type == OT_TABLE && Set(v, v->root, key, val, true)) return true;
  if (compound && obj.type == OT_CLASS) return true;
  return RaiseNoIndex(v, key);
}

SQ_SLOW bool SlowSetOp(SQVM* v, int base, const Instr* in, const Value* K) {
  Value* R = Regs(v, base);
  // Operands are laid out differently: SETENV has the value in a and the name in b, while SET and
  // SETK have object, key and value in a, b and c. They are copied because Set may run script
  // code.
  if (in->op == OP_SETENV) {
    Value self = R[0], val = R[in->a];
    return SlowSet(v, self, K[in->b], val, true, (in->flag & kCompound) != 0);
  }
  Value key = in->op == OP_SET ? R[in->b] : K[in->b];
  Value obj = R[in->a], val = R[in->c];
  return SlowSet(v, obj, key, val, (in->flag & kFetchRoot) != 0, (in->flag & kCompound) != 0);
}

// ADD .. MOD, ADDI (flag 1: written as a subtraction of the negated constant), MULI, MODI.
SQ_SLOW bool SlowArith(SQVM* v, int base, const Instr* in) {
  Value* R = Regs(v, base);
  Value out, a = R[in->b], b;
  int op = in->op;
  // i - 3 arrives as ADDI with c = -3 and flag 1; it is turned back into a subtraction of 3, so
  // that the subtraction metamethod is called and an error shows a minus sign.
  if (op == OP_ADDI) {
    op = in->flag ? OP_SUB : OP_ADD;
    b = Value::Int(in->flag ? -in->c : in->c);
  } else if (op == OP_MULI || op == OP_MODI) {
    op = op == OP_MULI ? OP_MUL : OP_MOD;
    b = Value::Int(in->c);
  } else {
    b = R[in->c];
  }
  if (!Arith(v, op, a, b, out)) return false;
  Regs(v, base)[in->a] = std::move(out);
  return true;
}

SQ_SLOW bool SlowCompareOp(SQVM* v, int base, const Instr* in) {
  Value* R = Regs(v, base);
  int c;
  Value a = R[in->b], b = R[in->c];
  if (!Compare(v, a, b, c)) return false;
  // OP_LT to OP_GE must follow each other in the order of the comparison kinds.
  Regs(v, base)[in->a].SetBool(KindHolds(in->op - OP_LT, c));
  return true;
}

// JCMP, JCMPI, and the test of FORSTEP and FORSTEPI.
SQ_SLOW bool SlowTest(SQVM* v, int base, const Instr* in, bool& r) {
  Value* R = Regs(v, base);
  // FORLTI is in the list because the loop sends it here when its counter is not an integer. Its
  // flag must therefore carry the comparison kind as well.
  bool imm = in->op == OP_JCMPI || in->op == OP_FORSTEPI || in->op == OP_FORLTI;
  Value a = R[in->a], b = imm ? Value::Int(in->c) : R[in->c];
  return Test(v, a, b, in->flag & kCmpKindMask, r);
}

// Steps a loop counter that is not an integer. kStepSub keeps the operator as subtraction, so the
// matching metamethod runs: a step down gives a - 1 with it and a + -1 without it. For floats both
// come to the same.
SQ_SLOW bool SlowStep(SQVM* v, int base, const Instr* in) {
  bool sub = (in->flag & kStepSub) != 0;
  int step = (in->flag & kStepDown) ? -1 : 1;
  Value out, a = Regs(v, base)[in->a];
  if (!Arith(v, sub ? OP_SUB : OP_ADD, a, Value::Int(sub ? -step : step), out)) return false;
  Regs(v, base)[in->a] = std::move(out);
  return true;
}

SQ_SLOW bool SlowPrepCall(SQVM* v, int base, const Instr* in, const Value* K) {
  Value* R = Regs(v, base);
  bool fetchRoot = (in->flag & kFetchRoot) != 0;
  // With kFetchRoot the object is this in register 0, and b is then no register number, since
  // PREPCALLK uses it as a hint.
  Value obj = R[fetchRoot ? 0 : in->b];
  Value key = in->op == OP_PREPCALL ? R[in->c] : K[in->c];
  Value callerThis = R[0], fn, self;
  if (!PrepCall(v, obj, key, fetchRoot, callerThis, fn, self)) return false;
  R = Regs(v, base);
  // CALL expects the function in a and its this in a + 1, with the arguments behind.
  R[in->a] = std::move(fn);
  R[in->a + 1] = std::move(self);
  return true;
}

// Handles what the loop does not do itself: negating something other than a number, inverting
// something other than an integer, and typeof, clone and parent in general. Negation tries MT_UNM;
// bitwise inversion has no metamethod and raises.
SQ_SLOW bool SlowUnary(SQVM* v, int base, const Instr* in) {
  Value a = Regs(v, base)[in->b], out;
  switch (in->op) {
    case OP_UNM: {
      Value fn;
      if (!((a.type == OT_INSTANCE || a.type == OT_TABLE) && GetMeta(v, a, MT_UNM, fn) &&
            CallMeta(v, fn, a, nullptr, 0, out)))
        return Raise(v, "attempt to negate a %s", TypeName(a));
      break;
    }
    case OP_BNOT:
      return Raise(v, "attempt to perform a bitwise op on a %s", TypeName(a));
    case OP_TYPEOF:
      TypeOf(v, a, out);
      break;
    case OP_CLONE:
      if (!Clone(v, a, out)) return false;
      break;
    case OP_GETPARENT:
      if (!GetParent(v, a, out)) return false;
      break;
    default:
      return Raise(v, "internal error: unexpected instruction");
  }
  Regs(v, base)[in->a] = std::move(out);
  return true;
}

// NEWSLOT, NEWMEMBER, DELETE, DELEGATE, NEWCLASS, INSTANCEOF errors, VARGV.
SQ_SLOW bool SlowObjectOp(SQVM* v, int base, const Instr* in) {
  Value* R = Regs(v, base);
  Value out;
  switch (in->op) {
    case OP_NEWSLOT: {
      // NEWSLOT and NEWMEMBER leave no result, so they return directly; the other cases fill out,
      // which goes into register a at the end.
      Value obj = R[in->a], key = R[in->b], val = R[in->c];
      return NewSlot(v, obj, key, val, in->flag != 0, false);
    }
    case OP_NEWMEMBER: {
      Value cls = R[in->a], key = R[in->b], val = R[in->c];
      // Flag 2 means the attributes stand in the register before the key; flag 1 marks a static.
      Value attrs = (in->flag & 2) ? R[in->b - 1] : Value();
      return NewMember(v, cls, key, val, attrs, (in->flag & 1) != 0);
    }
    case OP_DELETE: {
      Value obj = R[in->b], key = R[in->c];
      if (!DeleteSlot(v, obj, key, out, false)) return false;
      break;
    }
    case OP_DELEGATE: {
      // c is the table and b its delegate; the table itself is the value of the expression.
      Value t = R[in->c], d = R[in->b];
      if (!SetDelegate(v, t, d)) return false;
      out = t;
      break;
    }
    case OP_NEWCLASS: {
      // A negative register number means that there is no base, or that there are no attributes.
      Value b = in->b >= 0 ? R[in->b] : Value();
      Value attrs = in->c >= 0 ? R[in->c] : Value();
      if (!NewClass(v, in->b >= 0 ? &b : nullptr, in->c >= 0 ? &attrs : nullptr, out)) return false;
      break;
    }
    case OP_VARGV: {
      Value idx = R[in->c];
      if (!VarArg(v, R, v->frames.back().closure->fp()->varargReg, idx, out)) return false;
      break;
    }
    default:
      return Raise(v, "internal error: unexpected instruction");
  }
  Regs(v, base)[in->a] = std::move(out);
  return true;
}

// Creates an instance of the class in stack[fi] and pushes the frame of its script
// constructor; the instance is the value of the call.
SQ_SLOW bool Construct(SQVM* v, int fi, int nargs) {
  Value cls = v->stack[(size_t)fi];
  Value inst;
  CreateInstance(v, cls, inst);
  // The constructor stays alive through the class, which the instance holds and which can no
  // longer change.
  v->stack[(size_t)fi] = cls.cls()->constructor;
  v->stack[(size_t)fi + 1] = inst;
  bool ok = PushFrame(v, fi, nargs, -1, false);
  // PushFrame finds the constructor in stack[fi], so the slot can take the instance only after it
  // returned. The constructor's own result has target -1 and goes nowhere.
  v->stack[(size_t)fi] = inst;
  return ok;
}

SQ_SLOW void MakeClosure(SQVM* v, Value* R, const Instr* in, FuncProto* proto) {
  const Value& pv = proto->protos[(size_t)in->b];
  FuncProto* fp = pv.proto();
  Value c(NewObj<Closure>(v->ss));
  Closure* nc = c.clo();
  nc->proto = pv;
  // The registers from a onwards hold the default values and then the captured variables. Both are
  // copied, so assigning to a variable later does not change the closure. The closure is stored
  // last, because register a may be one of the sources.
  const Value* from = &R[in->a];
  if (fp->ndefaults) nc->defaults.assign(from, from + fp->ndefaults);
  if (fp->nouters) nc->outers.assign(from + fp->ndefaults, from + fp->ndefaults + fp->nouters);
  R[in->a] = std::move(c);
}

// A call of anything but a plain script function: natives, generators, classes, objects with
// _call. suspended is set when a native suspended the machine.
SQ_SLOW bool SlowCall(SQVM* v, int fi, int nargs, bool raiseerror, bool& suspended) {
  suspended = false;
  Value out;
  const Value& fn = v->stack[(size_t)fi];
  if (fn.type == OT_NATIVECLOSURE) {
    if (!CallNative(v, fi, nargs, out, suspended)) return false;
    if (suspended) {
      // Only the outermost run can be left and entered again; a nested one has a C++ caller
      // waiting for it.
      if (v->execDepth != 1) {
        suspended = false;
        return Raise(v, "cannot suspend through native calls/metamethods");
      }
      return true;
    }
  } else if (fn.type == OT_CLOSURE) {
    // A closure that gets here is a generator function, as CALL has started the others itself.
    if (!MakeGenerator(v, fi, nargs, out)) return false;
  } else {
    if (!CallValue(v, fi, nargs, out, raiseerror)) return false;
  }
  v->stack[(size_t)fi] = std::move(out);
  ClearRange(v, fi + 1, fi + 1 + nargs);
  return true;
}

enum NativeOutcome { kNativeDone, kNativeFailed, kNativeSuspended, kNativeNotPlain };

// A native that returned an error or suspended: kept out of the common path.
[[gnu::noinline, gnu::cold]] NativeOutcome NativeStopped(SQVM* v, int fi, int nargs, int oldbase, int oldtop,
                                                         SQInteger ret) {
  Value out;
  bool suspended = false;
  // With a negative ret EndNative succeeds only for a suspension, so success here means suspended.
  if (!EndNative(v, fi, nargs, oldbase, oldtop, ret, out, suspended)) return kNativeFailed;
  return kNativeSuspended;
}

// A native called from a script, its own function so that it gets registers of its own: no
// extra reference to the closure (its slot keeps it, and the native cannot reach that slot),
// the result moved into place. kNativeNotPlain: nothing done, the general call path runs it.
SQ_SLOW NativeOutcome CallNativeFromScript(SQVM* v, int fi, int nargs) {
  Value* S = v->stack.data();
  NativeClosure* nc = S[fi].nclo();
  SharedState* ss = v->ss;
  const int base = fi + 1;
  const int nout = (int)nc->outers.size();
  // These cases need an error, a replaced this or a larger stack, which CallNative deals with.
  // Nothing has been changed so far, so the call can start afresh there.
  if (!NativeTakes(nc, nargs) || nc->env.type != OT_NULL || ss->cDepth >= kMaxNativeDepth ||
      base + nargs + nout + 32 > (int)v->stack.size()) [[unlikely]]
    return kNativeNotPlain;
  const int oldbase = v->stackbase, oldtop = v->top;
  const Value* outers = nc->outers.data();
  // The outers go right above the arguments, where CallNative puts them too.
  Value* dst = S + base + nargs;
  // Both types are tested: a counted outer would need AddRef, and a counted value in the slot
  // would need Release.
  if (nout == 1 && !((outers[0].type | dst[0].type) & SQOBJECT_REF_COUNTED)) [[likely]] {
    // the usual user pointer over a dead number: a plain copy
    dst[0].type = outers[0].type;
    dst[0].u = outers[0].u;
  } else {
    for (int i = 0; i < nout; ++i) dst[i] = outers[i];
  }
  v->stackbase = base;
  v->top = base + nargs + nout;
  ++ss->cDepth;
  const SQInteger ret = nc->func(v);
  --ss->cDepth;
  if (ret < 0) [[unlikely]]
    return NativeStopped(v, fi, nargs, oldbase, oldtop, ret);
  // The native may have grown the stack, so S from before the call is stale.
  S = v->stack.data();
  const int ntop = v->top;
  Value* const e = S + std::max(ntop, base + nargs);
  if (ret == 0 || ntop - 1 > fi) {
    // The closure leaves its slot (its reference dropped last) and the result takes it.
    Obj* closure = S[fi].u.o;
    if (ret > 0) {
      Value& r = S[ntop - 1];
      S[fi].type = r.type;
      S[fi].u = r.u;
      r.type = OT_NULL;
      r.u.raw = 0;
    } else {
      S[fi].type = OT_NULL;
      S[fi].u.raw = 0;
    }
    Release(closure);
  }
  Value* p = S + base;
  // Runs at least once, as this is among the arguments. Each slot is nulled before its object is
  // released, so it does not point at something freed.
  do {
    if (p->type & SQOBJECT_REF_COUNTED) {
      Obj* o = p->u.o;
      p->type = OT_NULL;
      p->u.raw = 0;
      Release(o);
    }
  } while (++p < e);
  v->suspendRequested = false;
  v->stackbase = oldbase;
  v->top = oldtop;
  return kNativeDone;
}

// Puts a running generator back into its object: registers, traps and position are saved, the
// frame is removed, and the value goes to the slot the resumer chose. Unlike DropFrame it leaves
// the generator suspended and not dead.
SQ_SLOW bool DoYield(SQVM* v, const Instr* in) {
  Frame& f = v->frames.back();
  if (!f.gen) return Raise(v, "yield outside a generator");
  Value ret;
  if (in->flag) ret = v->stack[(size_t)(f.base + in->a)];
  Generator* g = f.gen;
  int fidx = (int)v->frames.size() - 1;
  int gsize = f.top - f.base;
  g->regs.resize((size_t)gsize);
  for (int i = 0; i < gsize; ++i) g->regs[(size_t)i] = std::move(v->stack[(size_t)(f.base + i)]);
  g->traps.clear();
  while (!v->traps.empty() && v->traps.back().frame >= fidx) {
    // Taken from the end and inserted in front, so the innermost trap stays last.
    g->traps.insert(g->traps.begin(), v->traps.back());
    v->traps.pop_back();
  }
  // The place after the yield, as an index into the code, from which PushGeneratorFrame makes a
  // new ip.
  g->pc = (int)(in + 1 - f.closure->fp()->code.data());
  g->state = Generator::kSuspended;
  // Read before pop_back, which ends the life of f.
  int target = f.target;
  v->frames.pop_back();
  if (target >= 0) v->stack[(size_t)target] = std::move(ret);
  // There is a frame below, since PushGeneratorFrame pushes above a running one.
  v->top = v->frames.back().top;
  Release(g);  // the frame's reference
  return true;
}

// A return that is not the plain return to a calling script: the end of an interpreter run,
// of a generator, or of a frame with traps. True when the run is over.
SQ_SLOW bool SlowReturn(SQVM* v, const Instr* in, Value& result) {
  Value ret;
  Frame& f = v->frames.back();
  // Moved out first, because DropFrame clears the registers. The frame's fields are copied below
  // for the same reason.
  if (in->flag) ret = std::move(v->stack[(size_t)(f.base + in->a)]);
  bool root = f.root;
  int target = f.target;
  int exitPc = f.genExitPc;
  int fbase = f.base;
  DropFrame(v);
  // A root frame ends this Execute run: the value goes to the C++ caller, top drops to the frame's
  // base, and the thread is idle once no run is left.
  if (root) {
    result = std::move(ret);
    v->top = fbase;
    --v->execDepth;
    if (v->execDepth == 0) v->state = SQ_VMSTATE_IDLE;
    return true;
  }
  Frame& caller = v->frames.back();
  // A generator that returns inside a foreach ends the loop: the caller goes on at the loop's exit
  // and the returned value is dropped. Otherwise the value goes to target, and a constructor's -1
  // drops it.
  if (exitPc >= 0) caller.ip = caller.closure->fp()->code.data() + exitPc;
  else if (target >= 0) v->stack[(size_t)target] = std::move(ret);
  v->top = caller.top;
  return false;
}

SQ_SLOW bool DoForeachOp(SQVM* v, int base, const Instr* in, bool& done, bool& pushed) {
  Value* R = Regs(v, base);
  int kb = in->b;
  pushed = false;
  // A generator is resumed by pushing its frame, which the interpreter loop then runs; the step is
  // complete when it yields.
  if (R[in->a].type == OT_GENERATOR) {
    Generator* g = R[in->a].gen();
    done = g->state == Generator::kDead;
    if (done) return true;
    if (g->state == Generator::kRunning) return Raise(v, "resuming active generator");
    // The key of a generator loop counts the yields from 0.
    SQInteger i = R[kb + 2].IsNull() ? 0 : R[kb + 2].u.i;
    R[kb].SetInt(i);
    R[kb + 2].SetInt(i + 1);
    // resume it: the yielded value lands in the value register; its return ends the loop
    int exitPc = (int)(in - v->frames.back().closure->fp()->code.data()) + in->c;
    Value gv = R[in->a];
    // exitPc is where a finished loop would jump: a FOREACH at index 10 with c = 5 gives 15.
    if (!PushGeneratorFrame(v, gv, base + kb + 1, exitPc)) return false;
    pushed = true;
    return true;
  }
  Value cont = R[in->a];
  return DoForeach(v, cont, base, kb, done);
}

// Checks the state and pushes the frame, but does not run it. The next yield or return puts its
// value into register a of the resuming frame.
SQ_SLOW bool DoResume(SQVM* v, int base, const Instr* in) {
  Value gv = Regs(v, base)[in->b];
  if (gv.type != OT_GENERATOR) return Raise(v, "trying to resume a '%s',only genenerator can be resumed", TypeName(gv));
  Generator* g = gv.gen();
  if (g->state == Generator::kDead) return Raise(v, "resuming dead generator");
  if (g->state == Generator::kRunning) return Raise(v, "resuming active generator");
  return PushGeneratorFrame(v, gv, base + in->a, -1);
}

#undef SQ_SLOW

}  // namespace

// Runs script code until the nearest root frame returns, an error leaves it, or the outermost run
// is suspended. CallValue has just pushed that frame, or WakeUp found it still in place. Script
// calls made on the way add frames to this run; natives that call back start another one. True
// means result is set, to null on suspension; false means lastError holds the error.
bool Execute(SQVM* v, Value& result, bool raiseerror) {
  // The root is the last frame for a new call, but after a suspension deep in script calls it lies
  // further down.
  int rootIdx = (int)v->frames.size() - 1;
  while (rootIdx > 0 && !v->frames[(size_t)rootIdx].root) --rootIdx;
  ++v->execDepth;
  v->state = SQ_VMSTATE_RUNNING;
  SharedState* const ss = v->ss;
  // Read once: a budget set while this run is going does not switch the checks on.
  const bool limited = ss->budget >= 0;
  Value* R;
  const Value* K;
  const Instr* in;  // the instruction being run
  Frame* fr;        // the running frame; moves when a call grows the frame list

  // The table is indexed by opcode, so SQ_OPCODES must list the names in the order of their
  // numbers, and a new opcode needs a label of its name below. Each handler jumps straight to the
  // next one, without a common loop head.
  static const void* const kLabels[] = {
#define SQ_OP_LABEL(name) &&L_##name,
      SQ_OPCODES(SQ_OP_LABEL)
#undef SQ_OP_LABEL
  };
  // Handlers end in NEXT or a jump, never inside the scope of a Value: a computed goto out of
  // such a scope would skip its destructor.
#define RELOAD()                                      \
  do {                                                \
    fr = &v->frames.back();                           \
    R = v->stack.data() + fr->base;                   \
    K = fr->closure->fp()->constants.data();          \
    in = fr->ip;                                      \
  } while (0)
// For use after a call that may have moved the stack or the frame list while the same frame stays
// in charge. RELOAD is for a change of frame, as it also takes instruction and constants from the
// new one.
#define REFRESH() (fr = &v->frames.back(), R = v->stack.data() + fr->base)
// The saved position is the next instruction. Error texts subtract one for the line, and a return
// to this frame goes on from it.
#define SAVEPC() (fr->ip = in + 1)
#define DISPATCH() goto* kLabels[in->op]
#define NEXT() \
  do {         \
    ++in;      \
    DISPATCH(); \
  } while (0)
// lastError has to be set before this jump, and the position saved, as the call stack text reads
// it.
#define THROW() goto exception
  // Jumps are relative to the jumping instruction. A jump back counts against the instruction
  // budget (untrusted scripts cannot loop forever).
#define JUMP(offset)                                                      \
  do {                                                                    \
    int off_ = (offset);                                                  \
    if (limited && off_ <= 0 && --ss->budget < 0) {                       \
      SAVEPC();                                                           \
      Raise(v, "instruction budget exceeded");                           \
      THROW();                                                            \
    }                                                                     \
    in += off_;                                                           \
    DISPATCH();                                                           \
  } while (0)
// Saves the position, runs the call, and renews the pointers before deciding anything, because the
// slow path may have moved the stack. References into R taken earlier are stale after it.
#define SLOW(call)  \
  do {              \
    SAVEPC();       \
    bool ok_ = call; \
    REFRESH();      \
    if (!ok_) THROW(); \
  } while (0)

  RELOAD();
  DISPATCH();

L_LOADNULL:
  for (int i = 0; i < in->b; ++i) R[in->a + i].SetNull();
  NEXT();
L_LOADK:
  R[in->a] = K[in->b];
  NEXT();
L_LOADINT:
  R[in->a].SetInt(in->b);
  NEXT();
L_LOADFLOAT: {
  float f;
  // The operand carries the float's 32 bits, not a number to convert.
  memcpy(&f, &in->b, 4);
  R[in->a].SetFloat(f);
  NEXT();
}
L_LOADBOOL:
  R[in->a].SetBool(in->b != 0);
  NEXT();
L_MOVE:
  R[in->a] = R[in->b];
  NEXT();
L_GETOUTER:
  // Captured variables are copies held by the closure, so there is no link to the variable's old
  // frame.
  R[in->a] = fr->closure->outers[(size_t)in->b];
  NEXT();

L_GET:
L_GETK: {
  bool classLevel;
  // classLevel does not matter for reading. A miss, including an array index out of range or a
  // slot in a delegate, goes to SlowGet.
  if (const Value* slot = DirectSlot(R[in->b], in->op == OP_GET ? R[in->c] : K[in->c], classLevel)) {
    LoadSlot(R[in->a], *slot);
    NEXT();
  }
  SLOW(SlowGet(v, fr->base, in, K));
  NEXT();
}

L_GETENV: {
  // c remembers where the name was found last time
  bool classLevel;
  // The hint is kept in the instruction, hence the cast. Closures of the same function share that
  // instruction, and a hint that does not fit costs just a lookup.
  if (const Value* slot = SlotOfThis(R[0], K[in->b], const_cast<Instr*>(in)->c, classLevel)) {
    LoadSlot(R[in->a], *slot);
    NEXT();
  }
  SLOW(SlowGetEnv(v, fr->base, in, K));
  NEXT();
}

L_SET:
L_SETK: {
  bool classLevel;
  // An existing slot is overwritten in place. A missing one, a delegate's slot or a class-level
  // member goes to SlowSetOp.
  Value* slot = DirectSlot(R[in->a], in->op == OP_SET ? R[in->b] : K[in->b], classLevel);
  if (slot && !classLevel) {  // methods and statics are not written through instances
    *slot = R[in->c];
    NEXT();
  }
  SLOW(SlowSetOp(v, fr->base, in, K));
  NEXT();
}

L_SETENV: {
  bool classLevel;
  Value* slot = SlotOfThis(R[0], K[in->b], const_cast<Instr*>(in)->c, classLevel);
  if (slot && !classLevel) {  // methods and statics are not written through instances
    *slot = R[in->a];
    NEXT();
  }
  SLOW(SlowSetOp(v, fr->base, in, K));
  NEXT();
}

L_NEWSLOT:
L_NEWMEMBER:
L_DELETE:
L_DELEGATE:
L_NEWCLASS:
L_VARGV:
  // None of these has a fast path; SlowObjectOp tells them apart by the opcode.
  SLOW(SlowObjectOp(v, fr->base, in));
  NEXT();
L_LOADROOT:
  R[in->a] = v->root;
  NEXT();
L_NEWTABLE:
  R[in->a] = NewTableV(ss);
  NEXT();
L_NEWARRAY:
  R[in->a] = NewArrayV(ss, 0);
  // b is a number of items to reserve room for; the array stays empty until APPEND fills it.
  R[in->a].arr()->items.reserve((size_t)std::max(0, in->b));
  NEXT();
L_APPEND:
  R[in->a].arr()->items.push_back(R[in->b]);
  NEXT();

  // Two integers or two floats stay on the fast path; anything else goes to Arith.
#define ARITH_FAST(op)                                                         \
  do {                                                                         \
    const Value& a = R[in->b];                                                 \
    const Value& b = R[in->c];                                                 \
    if (a.type == OT_INTEGER && b.type == OT_INTEGER) {                        \
      R[in->a].SetInt((SQInteger)((uint32_t)a.u.i op (uint32_t)b.u.i));        \
      NEXT();                                                                  \
    }                                                                          \
    if (a.type == OT_FLOAT && b.type == OT_FLOAT) {                            \
      R[in->a].SetFloat(a.u.f op b.u.f);                                       \
      NEXT();                                                                  \
    }                                                                          \
    goto arith;                                                                \
  } while (0)
L_ADD:
  // Integer results wrap at 32 bits, the same as in Arith, so both paths give one answer.
  ARITH_FAST(+);
L_SUB:
  ARITH_FAST(-);
L_MUL:
  ARITH_FAST(*);
#undef ARITH_FAST
  // An integer or float operand with an integer immediate stays on the fast path.
#define IMMEDIATE_FAST(op)                                                    \
  do {                                                                        \
    const Value& a = R[in->b];                                                \
    if (a.type == OT_INTEGER) {                                               \
      R[in->a].SetInt((SQInteger)((uint32_t)a.u.i op (uint32_t)in->c));       \
      NEXT();                                                                 \
    }                                                                         \
    if (a.type == OT_FLOAT) {                                                 \
      R[in->a].SetFloat(a.u.f op (SQFloat)in->c);                             \
      NEXT();                                                                 \
    }                                                                         \
    goto arith;                                                               \
  } while (0)
L_ADDI:
  IMMEDIATE_FAST(+);
L_MULI:
  IMMEDIATE_FAST(*);
#undef IMMEDIATE_FAST
  // Integer / and % by anything but 0 and -1 (errors, and the one quotient that overflows)
  // stay on the fast path; so does / of two floats.
#define DIVIDE_FAST(op, y)                                                    \
  do {                                                                        \
    const Value& a = R[in->b];                                                \
    if (a.type == OT_INTEGER && (uint32_t)(y) + 1u > 1u) {                     \
      R[in->a].SetInt(a.u.i op (y));                                          \
      NEXT();                                                                 \
    }                                                                         \
  } while (0)
L_MODI:
  // One comparison sorts out both special divisors: adding 1 as unsigned turns 0 into 1 and -1
  // into 0, and neither is above 1. A divisor of 5 gives 6 and passes, and -2 gives 4294967295 and
  // passes too.
  DIVIDE_FAST(%, in->c);
  goto arith;
L_MOD:
  // A divisor that fails the test falls through to the slow path, which raises for 0 and gives 0
  // for -1.
  if (R[in->c].type == OT_INTEGER) DIVIDE_FAST(%, R[in->c].u.i);
  goto arith;
L_DIV:
  if (R[in->c].type == OT_INTEGER) DIVIDE_FAST(/, R[in->c].u.i);
  if (R[in->b].type == OT_FLOAT && R[in->c].type == OT_FLOAT) {
    R[in->a].SetFloat(R[in->b].u.f / R[in->c].u.f);
    NEXT();
  }
  goto arith;
#undef DIVIDE_FAST
arith:
  // Shared end of the arithmetic handlers; in still names the original instruction, from which
  // SlowArith reads the operator and operands.
  SLOW(SlowArith(v, fr->base, in));
  NEXT();
L_BAND:
L_BOR:
L_BXOR:
L_SHL:
L_SHR:
L_USHR: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  // No metamethods and no conversion: a float operand raises as well.
  if (a.type != OT_INTEGER || b.type != OT_INTEGER) {
    SAVEPC();
    Raise(v, "bitwise op between '%s' and '%s'", TypeName(a), TypeName(b));
    THROW();
  }
  // Shift counts use their low five bits, so shifting by 33 shifts by 1. SHR keeps the sign and
  // USHR fills with zeros: for a shift by 1, -8 gives -4 and 2147483644.
  uint32_t x = (uint32_t)a.u.i, y = (uint32_t)b.u.i;
  SQInteger r;
  switch (in->op) {
    case OP_BAND: r = (SQInteger)(x & y); break;
    case OP_BOR: r = (SQInteger)(x | y); break;
    case OP_BXOR: r = (SQInteger)(x ^ y); break;
    case OP_SHL: r = (SQInteger)(x << (y & 31)); break;
    case OP_SHR: r = a.u.i >> (y & 31); break;
    default: r = (SQInteger)(x >> (y & 31)); break;
  }
  R[in->a].SetInt(r);
  NEXT();
}
L_UNM: {
  const Value& a = R[in->b];
  if (a.type == OT_INTEGER) {
    // Subtracting from 0 as unsigned wraps, so the lowest integer gives itself and does not
    // overflow.
    R[in->a].SetInt((SQInteger)(0u - (uint32_t)a.u.i));
    NEXT();
  }
  if (a.type == OT_FLOAT) {
    R[in->a].SetFloat(-a.u.f);
    NEXT();
  }
  SLOW(SlowUnary(v, fr->base, in));
  NEXT();
}
L_NOT:
  R[in->a].SetBool(R[in->b].IsFalse());
  NEXT();
L_BNOT:
  if (R[in->b].type == OT_INTEGER) {
    R[in->a].SetInt(~R[in->b].u.i);
    NEXT();
  }
  goto unary_slow;
L_TYPEOF:
L_CLONE:
L_GETPARENT:
unary_slow:
  SLOW(SlowUnary(v, fr->base, in));
  NEXT();
L_EQ:
  // IsEqual runs no script code, so references into R stay good and no position has to be saved.
  R[in->a].SetBool(IsEqual(R[in->b], R[in->c]));
  NEXT();
L_NE:
  R[in->a].SetBool(!IsEqual(R[in->b], R[in->c]));
  NEXT();
L_LT:
L_LE:
L_GT:
L_GE: {
  const Value& a = R[in->b];
  const Value& b = R[in->c];
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    R[in->a].SetBool(KindHolds(in->op - OP_LT, IntCompare(a.u.i, b.u.i)));
    NEXT();
  }
  SLOW(SlowCompareOp(v, fr->base, in));
  NEXT();
}
L_JMP:
  JUMP(in->b);
L_JZ:
  // JUMP dispatches by itself, so NEXT is reached only if the condition fails.
  if (R[in->a].IsFalse()) JUMP(in->b);
  NEXT();
L_JNZ:
  if (!R[in->a].IsFalse()) JUMP(in->b);
  NEXT();
L_JCMP: {
  const Value& a = R[in->a];
  const Value& b = R[in->c];
  bool r;
  if (a.type == OT_INTEGER && b.type == OT_INTEGER) {
    // KindHolds takes the raw difference, as it looks at the sign alone.
    r = KindHolds(in->flag & kCmpKindMask, (int32_t)((uint32_t)a.u.i - (uint32_t)b.u.i));
  } else {
    // a and b may be stale after this, so only r is used below.
    SLOW(SlowTest(v, fr->base, in, r));
  }
  // The flag says which outcome jumps, so the same instruction can skip code on a failed test or
  // branch on a passed one.
  if (r == ((in->flag & kJumpIfTrue) != 0)) JUMP(in->b);
  NEXT();
}
L_JCMPI: {
  const Value& a = R[in->a];
  bool r;
  if (a.type == OT_INTEGER) {
    r = KindHolds(in->flag & kCmpKindMask, (int32_t)((uint32_t)a.u.i - (uint32_t)in->c));
  } else {
    SLOW(SlowTest(v, fr->base, in, r));
  }
  if (r == ((in->flag & kJumpIfTrue) != 0)) JUMP(in->b);
  NEXT();
}
// Counts up by one and loops while below a constant, in one instruction. With c = 10 a counter of
// 8 becomes 9 and jumps; 9 becomes 10 and leaves the loop.
L_FORLTI: {
  Value& a = R[in->a];
  if (a.type == OT_INTEGER) {
    // Writing the number alone is enough, as the type stays integer.
    a.u.i = (SQInteger)((uint32_t)a.u.i + 1u);
    if ((int32_t)((uint32_t)a.u.i - (uint32_t)in->c) < 0) JUMP(in->b);
    NEXT();
  }
  goto forstep;
}
// FORSTEP compares with a register and FORSTEPI with the constant c; FORLTI arrives here when its
// counter is not an integer.
L_FORSTEP:
L_FORSTEPI:
forstep: {
  Value& a = R[in->a];
  bool r;
  if (a.type == OT_INTEGER) {
    // Adding 0xFFFFFFFF is the same as subtracting 1 in wrapping arithmetic.
    a.u.i = (SQInteger)((uint32_t)a.u.i + ((in->flag & kStepDown) ? 0xFFFFFFFFu : 1u));
    if (in->op != OP_FORSTEP) {
      r = KindHolds(in->flag & kCmpKindMask, (int32_t)((uint32_t)a.u.i - (uint32_t)in->c));
      if (r) JUMP(in->b);
      NEXT();
    }
    // With another kind of limit the counter has already been stepped, so control goes on to the
    // test below and not through SlowStep.
    if (R[in->c].type == OT_INTEGER) {
      r = KindHolds(in->flag & kCmpKindMask, (int32_t)((uint32_t)a.u.i - (uint32_t)R[in->c].u.i));
      if (r) JUMP(in->b);
      NEXT();
    }
  } else {
    SLOW(SlowStep(v, fr->base, in));
  }
  SLOW(SlowTest(v, fr->base, in, r));
  if (r) JUMP(in->b);
  NEXT();
}

L_PREPCALLK:
  if (in->flag & kFetchRoot) {
    // A name called through this; b remembers where it was found last time.
    bool classLevel;
    const Value* slot = SlotOfThis(R[0], K[in->c], const_cast<Instr*>(in)->b, classLevel);
    // A weak reference must be replaced by its target before the call, which the slow path does.
    if (slot && slot->type != OT_WEAKREF) {
      R[in->a + 1] = R[0];
      R[in->a] = *slot;
      NEXT();
    }
    goto prepcall_slow;
  }
  // any other object: as PREPCALL
L_PREPCALL: {
  bool classLevel;
  // Table slots, instance members and array items can be called this way, with the container as
  // this.
  const Value* slot = DirectSlot(R[in->b], in->op == OP_PREPCALL ? R[in->c] : K[in->c], classLevel);
  if (slot && slot->type != OT_WEAKREF) {
    R[in->a + 1] = R[in->b];  // first: the function may go where the object was
    R[in->a] = *slot;
    NEXT();
  }
}
prepcall_slow:
  SLOW(SlowPrepCall(v, fr->base, in, K));
  NEXT();

L_CALL: {
  // Saved at the start, since the return to this frame, an error and a suspension all need it.
  SAVEPC();
  // Calls count too, so recursion without a loop also uses up the budget.
  if (limited && --ss->budget < 0) {
    Raise(v, "instruction budget exceeded");
    THROW();
  }
  // An absolute index: the function sits there, then this, then the arguments, and later the
  // result takes the function's place.
  int fi = fr->base + in->a;
  const Value& fn = R[in->a];
  if (fn.type == OT_CLOSURE) [[likely]] {
    Closure* c = fn.clo();
    FuncProto* p = c->fp();
    int base = fi + 1;
    if (in->b == p->nparams && !p->generator && !p->varargs && c->env.IsNull() &&
        base + p->stackSize + 8 <= (int)v->stack.size() && v->frames.size() < (size_t)kMaxFrames) [[likely]] {
      // The common call: arguments already in place, nothing to adjust.
      fr = &v->frames.emplace_back();
      // Not counted; the callee's slot keeps the closure alive until RETURN swaps the result in.
      fr->closure = c;
      fr->gen = nullptr;
      fr->base = base;
      fr->ip = p->code.data();
      fr->target = fi;
      fr->top = base + p->stackSize;
      fr->root = false;
      fr->special = false;
      fr->genExitPc = -1;
      v->top = fr->top;
      // Set by hand instead of through RELOAD, because the values are already known.
      R = v->stack.data() + base;
      K = p->constants.data();
      in = fr->ip;
      DISPATCH();
    }
    if (!p->generator) {
      // Defaults, varargs, a bound this, a stack that must grow and a wrong argument count are
      // settled in PushFrame.
      if (!PushFrame(v, fi, in->b, fi, false)) THROW();
      RELOAD();
      DISPATCH();
    }
  } else if (fn.type == OT_NATIVECLOSURE) {
    const NativeOutcome o = CallNativeFromScript(v, fi, in->b);
    REFRESH();
    if (o == kNativeDone) [[likely]]
      NEXT();
    // kNativeNotPlain is not tested here: it falls through to SlowCall below.
    if (o == kNativeFailed) THROW();
    if (o == kNativeSuspended) {
      if (v->execDepth != 1) {
        Raise(v, "cannot suspend through native calls/metamethods");
        THROW();
      }
      goto call_suspended;
    }
  } else if (fn.type == OT_CLASS) {
    // Native constructors, generator constructors and classes without a constructor take the
    // SlowCall path.
    const Value& ctor = fn.cls()->constructor;
    if (ctor.type == OT_CLOSURE && !ctor.clo()->fp()->generator) {
      // A script constructor runs as an ordinary call: its errors are caught like any
      // other's, and it may suspend.
      bool ok = Construct(v, fi, in->b);
      REFRESH();
      if (!ok) THROW();
      // The top frame is now the constructor's; without RELOAD the caller's code would go on.
      RELOAD();
      DISPATCH();
    }
  }
  bool suspended;
  // Generators, classes, callable objects and natives that were not plain end up here; values that
  // cannot be called raise inside.
  bool ok = SlowCall(v, fi, in->b, raiseerror, suspended);
  REFRESH();
  if (!ok) THROW();
  if (suspended) goto call_suspended;
  NEXT();
}
  // A native suspended the machine at the call: the wake-up puts its result in the call's slot.
call_suspended:
  // The frames stay as they are, with the position after the call already saved. The return is
  // true with a null result, so the state alone tells the caller that the thread is not finished.
  // execDepth drops here, and the Execute started by WakeUp raises it again.
  v->state = SQ_VMSTATE_SUSPENDED;
  v->suspendTarget = fr->base + in->a;
  v->top = fr->top;
  --v->execDepth;
  result.SetNull();
  return true;

L_RETURN:
  // The fast way needs a frame with a plain target and no traps of its own. Testing the last trap
  // is enough, since traps are kept in frame order.
  if (!fr->special && (v->traps.empty() || v->traps.back().frame < (int)v->frames.size() - 1)) [[likely]] {
    // Back to the calling script: the result goes to the slot of the called function.
    Value* target = v->stack.data() + fr->target;
    // The result takes the place of the called closure, which the frame's registers then
    // release with the rest.
    if (in->flag) {
      SwapValues(*target, R[in->a]);
    } else {
      // The closure goes to register 0 to be released with the rest, and what register 0 held is
      // released from the target, which ends up null.
      SwapValues(*target, R[0]);
      target->SetNull();
    }
    ClearRange(v, fr->base, fr->top);
    v->frames.pop_back();
    RELOAD();
    v->top = fr->top;
    DISPATCH();
  }
  // True ends this run with result set; otherwise the caller's frame is on top now.
  if (SlowReturn(v, in, result)) return true;
  RELOAD();
  DISPATCH();

L_CLOSURE:
  // Needs no SLOW: it runs no script code and does not grow the stack, so R stays good.
  MakeClosure(v, R, in, fr->closure->fp());
  NEXT();

L_FOREACH: {
  bool done, pushed;
  SLOW(DoForeachOp(v, fr->base, in, done, pushed));
  // The generator's frame is on top and has to run until it yields. Control then comes back to the
  // instruction after FOREACH, whose position SLOW has saved.
  if (pushed) {
    RELOAD();
    DISPATCH();
  }
  if (done) JUMP(in->c);
  NEXT();
}
L_RESUME:
  // The generator's frame is on top after this, and RELOAD enters it.
  SLOW(DoResume(v, fr->base, in));
  RELOAD();
  DISPATCH();
L_INSTANCEOF: {
  const Value& a = R[in->b];
  const Value& c = R[in->c];
  if (a.type != OT_INSTANCE || c.type != OT_CLASS) {
    SAVEPC();
    Raise(v, "cannot apply instanceof between a %s and a %s", TypeName(c), TypeName(a));
    THROW();
  }
  R[in->a].SetBool(InstanceOf(a, c));
  NEXT();
}
L_IN:
  // In runs no metamethods and raises nothing, so no slow path is needed.
  R[in->a].SetBool(In(R[in->b], R[in->c]));
  NEXT();
L_THROW:
  SAVEPC();
  RaiseValue(v, R[in->a]);
  THROW();
L_PUSHTRAP:
  // b is an absolute index into the code, unlike the offsets of the jumps, and a is the register
  // for the error.
  v->traps.push_back(Trap{(int)v->frames.size() - 1, in->b, in->a});
  NEXT();
L_POPTRAP:
  for (int i = 0; i < in->b && !v->traps.empty(); ++i) v->traps.pop_back();
  NEXT();
L_YIELD:
  // The generator's frame is gone after this, and RELOAD goes on in the one that resumed it.
  SLOW(DoYield(v, in));
  RELOAD();
  DISPATCH();
L_VARGC: {
  int reg = fr->closure->fp()->varargReg;
  // A function without varargs has no array register and counts 0.
  R[in->a].SetInt(reg < 0 ? 0 : (SQInteger)R[reg].arr()->items.size());
  NEXT();
}

exception:
  // A trap below rootIdx belongs to an outer run, with C++ code in between; this run must end with
  // false first, and the outer one can then look at its own traps.
  if (!v->traps.empty() && v->traps.back().frame >= rootIdx) {
    // The trap is removed before its catch code runs, so an error thrown there goes to the next
    // one out.
    Trap t = v->traps.back();
    v->traps.pop_back();
    while ((int)v->frames.size() - 1 > t.frame) DropFrame(v);
    // Frames above the trap's owner are gone by now; the owner itself stays, with its registers.
    Frame& f = v->frames.back();
    v->top = f.top;
    f.ip = f.closure->fp()->code.data() + t.catchPc;
    RELOAD();
    // The catch code gets the error in its register, and lastError is then cleared because later
    // lookups read it as a sign of failure.
    R[t.reg] = v->lastError;
    v->lastError.SetNull();
    DISPATCH();
  }
  // The error leaves this run of the interpreter: a caller that asked for it reports it here,
  // even when a script further out catches it.
  if (raiseerror) ReportError(v);
  // The frames are dropped after the report, so they are still in place while the error handler
  // runs. The root frame is the last to go, and top returns to where its registers began.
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
#undef NEXT
#undef THROW
#undef JUMP
#undef SLOW
}

// Continues a suspended thread. ret becomes the value of the call that suspended it, and Execute
// picks up at the saved position of the top frame, looking for the root further down the list.
// result and the return value mean the same as for a first call, and the thread may be suspended
// again.
bool WakeUp(SQVM* v, const Value& ret, Value& result, bool raiseerror) {
  if (v->state != SQ_VMSTATE_SUSPENDED || v->frames.empty())
    return Raise(v, "cannot resume a vm that is not running any code");
  v->top = v->frames.back().top;
  // suspendTarget is an absolute index, noted when the call was suspended.
  v->stack[(size_t)v->suspendTarget] = ret;
  v->state = SQ_VMSTATE_RUNNING;
  if (v->ss->cDepth >= kMaxNativeDepth) return Raise(v, "Native stack overflow");
  // An Execute run takes C stack, so it is counted as in CallValue.
  ++v->ss->cDepth;
  bool ok = Execute(v, result, raiseerror);
  --v->ss->cDepth;
  return ok;
}

}  // namespace sq
