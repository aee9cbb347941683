// Values and heap objects of the language. Objects are reference counted; every object is
// also linked into its machine's list so that closing the machine frees cycles too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "squirrel/squirrel.h"

namespace sq {

struct SharedState;
struct WeakRef;

struct GcLink {
  GcLink* prev = nullptr;
  GcLink* next = nullptr;
};

struct Obj : GcLink {
  uint32_t refs = 0;
  SQObjectType kind;
  WeakRef* weak = nullptr;
  explicit Obj(SQObjectType k) : kind(k) {}
  virtual ~Obj();
  // Drops every value the object holds (used when the machine closes).
  virtual void Clear() {}
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;
};

void DestroyObj(Obj* o);
inline void AddRef(Obj* o) { ++o->refs; }
inline void Release(Obj* o) {
  if (--o->refs == 0) DestroyObj(o);
}

struct String;
struct Table;
struct Array;
struct Closure;
struct NativeClosure;
struct FuncProto;
struct Generator;
struct Class;
struct Instance;

struct Value {
  SQObjectType type = OT_NULL;
  union U {
    int64_t raw;
    SQInteger i;
    SQFloat f;
    Obj* o;
    void* p;
  } u;

  Value() { u.raw = 0; }
  Value(const Value& v) : type(v.type), u(v.u) {
    if (type & SQOBJECT_REF_COUNTED) AddRef(u.o);
  }
  Value(Value&& v) noexcept : type(v.type), u(v.u) {
    v.type = OT_NULL;
    v.u.raw = 0;
  }
  explicit Value(Obj* o) : type(o->kind) {
    u.raw = 0;
    u.o = o;
    AddRef(o);
  }
  ~Value() {
    if (type & SQOBJECT_REF_COUNTED) Release(u.o);
  }
  [[gnu::always_inline]] Value& operator=(const Value& v) {
    if (v.type & SQOBJECT_REF_COUNTED) AddRef(v.u.o);
    SQObjectType ot = type;
    Obj* oo = u.o;
    type = v.type;
    u = v.u;
    if (ot & SQOBJECT_REF_COUNTED) Release(oo);
    return *this;
  }
  [[gnu::always_inline]] Value& operator=(Value&& v) noexcept {
    if (this != &v) {
      SQObjectType ot = type;
      Obj* oo = u.o;
      type = v.type;
      u = v.u;
      v.type = OT_NULL;
      v.u.raw = 0;
      if (ot & SQOBJECT_REF_COUNTED) Release(oo);
    }
    return *this;
  }
  static Value Int(SQInteger i) {
    Value v;
    v.type = OT_INTEGER;
    v.u.i = i;
    return v;
  }
  static Value Float(SQFloat f) {
    Value v;
    v.type = OT_FLOAT;
    v.u.f = f;
    return v;
  }
  static Value Bool(bool b) {
    Value v;
    v.type = OT_BOOL;
    v.u.i = b ? 1 : 0;
    return v;
  }
  static Value Ptr(void* p) {
    Value v;
    v.type = OT_USERPOINTER;
    v.u.p = p;
    return v;
  }
  void SetNull() {
    SQObjectType ot = type;
    Obj* oo = u.o;
    type = OT_NULL;
    u.raw = 0;
    if (ot & SQOBJECT_REF_COUNTED) Release(oo);
  }
  // The unused upper half of the payload stays zero, so numbers compare by their raw bits.
  void SetInt(SQInteger i) {
    if (type & SQOBJECT_REF_COUNTED) SetNull();
    type = OT_INTEGER;
    u.raw = (int64_t)(uint32_t)i;
  }
  void SetFloat(SQFloat f) {
    if (type & SQOBJECT_REF_COUNTED) SetNull();
    type = OT_FLOAT;
    uint32_t bits;
    memcpy(&bits, &f, 4);
    u.raw = (int64_t)bits;
  }
  void SetBool(bool b) {
    if (type & SQOBJECT_REF_COUNTED) SetNull();
    type = OT_BOOL;
    u.raw = b ? 1 : 0;
  }
  bool IsNull() const { return type == OT_NULL; }
  bool IsNumber() const { return (type & SQOBJECT_NUMERIC) != 0; }
  bool IsFalse() const {
    if (!(type & SQOBJECT_CANBEFALSE)) return false;
    if (type == OT_FLOAT) return u.f == 0.0f;
    return type == OT_NULL || u.i == 0;
  }
  SQFloat ToFloat() const { return type == OT_INTEGER ? (SQFloat)u.i : u.f; }
  SQInteger ToInt() const;
  String* str() const { return (String*)u.o; }
  Table* tab() const { return (Table*)u.o; }
  Array* arr() const { return (Array*)u.o; }
  Closure* clo() const { return (Closure*)u.o; }
  NativeClosure* nclo() const { return (NativeClosure*)u.o; }
  FuncProto* proto() const { return (FuncProto*)u.o; }
  Generator* gen() const { return (Generator*)u.o; }
  Class* cls() const { return (Class*)u.o; }
  Instance* inst() const { return (Instance*)u.o; }
  SQVM* thread() const { return (SQVM*)(Obj*)u.o; }
  WeakRef* wref() const { return (WeakRef*)u.o; }
};

// Exchanges two values without touching reference counts.
inline void SwapValues(Value& a, Value& b) {
  std::swap(a.type, b.type);
  std::swap(a.u, b.u);
}

// Identity as table keys and for == between values of one type: floats compare by their bits,
// so 0.0 and -0.0 differ and NaN equals itself.
inline bool RawEqual(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  if (a.type == OT_INTEGER || a.type == OT_BOOL || a.type == OT_FLOAT) return a.u.i == b.u.i;
  return a.u.p == b.u.p;
}

struct String : Obj {
  SharedState* ss;
  String* nextInBucket = nullptr;
  uint32_t hash;
  SQInteger len;
  char* data;
  String() : Obj(OT_STRING) {}
  ~String() override;
  static void operator delete(void* p) { ::operator delete(p); }
};


inline uint32_t HashValue(const Value& v) {
  if (v.type == OT_STRING) return static_cast<const String*>(v.u.o)->hash;
  if (v.type == OT_INTEGER || v.type == OT_BOOL) return (uint32_t)v.u.i * 2654435761u;
  if (v.type == OT_FLOAT) {
    uint32_t b;
    memcpy(&b, &v.u.f, 4);
    return b * 2654435761u;
  }
  uintptr_t p = (uintptr_t)v.u.p;
  return (uint32_t)((p >> 4) ^ (p >> 20)) * 2654435761u;
}

struct Table : Obj {
  struct Node {
    Value key;  // null marks a removed node
    Value val;
  };
  std::vector<Node> nodes;       // insertion order, so iteration is stable
  std::vector<int32_t> index;    // open addressing into nodes; -1 empty
  SQInteger count = 0;
  Value delegate;
  Table() : Obj(OT_TABLE) {}
  void Clear() override {
    nodes.clear();
    index.clear();
    count = 0;
    delegate.SetNull();
  }
  int Find(const Value& key) const {
    if (index.empty()) return -1;
    size_t mask = index.size() - 1;
    size_t i = HashValue(key) & mask;
    for (;;) {
      int32_t n = index[i];
      if (n < 0) return -1;
      const Value& k = nodes[(size_t)n].key;
      if (k.type == key.type && k.u.raw == key.u.raw) return n;
      i = (i + 1) & mask;
    }
  }
  Value* Get(const Value& key) {
    int i = Find(key);
    return i < 0 ? nullptr : &nodes[i].val;
  }
  // Sets or creates the slot.
  void Set(const Value& key, const Value& val);
  // Creates a slot known to be absent.
  void Insert(const Value& key, const Value& val);
  bool Remove(const Value& key);
  void Rehash(size_t want);
  // Next live node at or after position it; -1 when none.
  int Next(int it) const {
    while (it >= 0 && it < (int)nodes.size()) {
      if (!nodes[it].key.IsNull()) return it;
      ++it;
    }
    return -1;
  }
};

struct Array : Obj {
  std::vector<Value> items;
  Array() : Obj(OT_ARRAY) {}
  void Clear() override { items.clear(); }
};

struct LineInfo {
  int pc;
  int line;
};

struct LocalInfo {
  Value name;
  int reg;
  int startPc;
  int endPc;
};

struct Instr {
  uint8_t op;
  uint8_t flag;
  uint16_t a;
  int32_t b;
  int32_t c;
};

struct FuncProto : Obj {
  std::vector<Instr> code;
  std::vector<Value> constants;
  std::vector<Value> protos;
  std::vector<LineInfo> lines;
  std::vector<LocalInfo> locals;
  Value name;
  Value source;
  int nparams = 1;     // including this
  int ndefaults = 0;   // the last ndefaults parameters have default values
  int nouters = 0;     // free variables listed after the parameters
  int varargReg = -1;  // register holding the extra arguments, or -1
  bool varargs = false;
  bool generator = false;
  int stackSize = 2;
  FuncProto() : Obj(OT_FUNCPROTO) {}
  void Clear() override {
    constants.clear();
    protos.clear();
    locals.clear();
    name.SetNull();
    source.SetNull();
  }
  int LineOf(int pc) const;
};

struct Closure : Obj {
  Value proto;
  std::vector<Value> outers;    // copies of the listed free variables
  std::vector<Value> defaults;  // values of the default parameters
  Value env;                    // weak reference to the bound this (bindenv), or null
  Closure() : Obj(OT_CLOSURE) {}
  FuncProto* fp() const { return proto.proto(); }
  void Clear() override {
    proto.SetNull();
    outers.clear();
    defaults.clear();
    env.SetNull();
  }
};

struct NativeClosure : Obj {
  SQFUNCTION func = nullptr;
  std::vector<Value> outers;
  Value name;
  Value env;
  int nparamscheck = 0;  // 0 any; >0 exact; <0 at least -n
  NativeClosure() : Obj(OT_NATIVECLOSURE) {}
  void Clear() override {
    outers.clear();
    name.SetNull();
    env.SetNull();
  }
};

struct Trap {
  int frame;    // index of the frame that owns it
  int catchPc;
  int reg;      // register receiving the error
};

struct Generator : Obj {
  enum State { kSuspended, kRunning, kDead };
  Value closure;
  std::vector<Value> regs;
  std::vector<Trap> traps;  // frame field relative: 0
  int pc = 0;
  State state = kSuspended;
  Generator() : Obj(OT_GENERATOR) {}
  void Clear() override {
    closure.SetNull();
    regs.clear();
  }
};

// Metamethods, in the order of SharedState::metaNames.
enum MetaMethod {
  MT_ADD, MT_SUB, MT_MUL, MT_DIV, MT_MODULO, MT_UNM, MT_CMP, MT_CALL, MT_GET, MT_SET, MT_NEWSLOT,
  MT_DELSLOT, MT_CLONED, MT_TOSTRING, MT_TYPEOF, MT_NEXTI, MT_INHERITED, MT_NEWMEMBER, MT_COUNT
};

// A member of a class is an instance field (index into fields) or, with this bit, a value that
// lives in the class itself: a function or a static (index into methods).
constexpr SQInteger kClassLevel = 0x40000000;
constexpr SQInteger kMemberIndex = 0x3FFFFFFF;

struct Class : Obj {
  Value base;
  Value members;                // table: name -> integer (index, maybe kClassLevel)
  std::vector<Value> fields;    // defaults copied into each instance
  std::vector<Value> methods;   // functions and statics
  Value memberAttrs;            // table: name -> attributes, or null
  Value attributes;
  Value meta[MT_COUNT];
  Value constructor;
  bool locked = false;
  Class() : Obj(OT_CLASS) {}
  void Clear() override {
    base.SetNull();
    members.SetNull();
    fields.clear();
    methods.clear();
    memberAttrs.SetNull();
    attributes.SetNull();
    for (Value& m : meta) m.SetNull();
    constructor.SetNull();
  }
};

struct Instance : Obj {
  Value cls;
  std::vector<Value> values;
  SQUserPointer up = nullptr;
  Instance() : Obj(OT_INSTANCE) {}
  Class* klass() const { return cls.cls(); }
  void Clear() override {
    cls.SetNull();
    values.clear();
  }
};

struct WeakRef : Obj {
  Obj* target = nullptr;
  SQObjectType targetType = OT_NULL;
  WeakRef() : Obj(OT_WEAKREF) {}
  ~WeakRef() override {
    if (target) target->weak = nullptr;
  }
  Value Get() const {
    if (!target) return Value();
    return Value(target);
  }
};

// A weak reference kept in a container slot reads as what it refers to (null once freed).
inline void LoadSlot(Value& dst, const Value& slot) {
  if (slot.type == OT_WEAKREF) [[unlikely]]
    dst = slot.wref()->Get();
  else
    dst = slot;
}

}  // namespace sq
