/*
 * Creates, shares and frees the reference-counted heap objects of the machine, and holds the hash
 * table behind script tables. Strings go through one intern table per SharedState, so equal texts
 * are one object and can be compared by address. When a count reaches zero, DestroyObj unlinks the
 * object from the machine's list and deletes it, and the destructors clear weak references and
 * intern entries. FreeSharedState ends everything at once, including cycles that counting cannot
 * free. Table keeps its nodes in insertion order and a separate index that finds them by hash.
 */
#include <cstdio>

#include "squirrel/sq_vm.h"

namespace sq {

namespace {

// Objects freed while another is being freed wait here, so long chains do not recurse.
thread_local std::vector<Obj*> g_dying;
thread_local bool g_destroying = false;

// A string made of one or two pieces (a concatenation is interned without a copy first).
struct Pieces {
  const char* a;
  SQInteger alen;
  const char* b;
  SQInteger blen;
  char At(SQInteger i) const { return i < alen ? a[i] : b[i - alen]; }
  bool Equals(const String* x) const {
    return memcmp(x->data, a, (size_t)alen) == 0 && memcmp(x->data + alen, b, (size_t)blen) == 0;
  }
};

// Long strings are hashed on a sample of their bytes, so building them stays linear.
uint32_t HashPieces(const Pieces& p) {
  // Up to 31 bytes the step is 1 and each byte counts; 100 bytes give step 4 and 25 samples. The
  // length seeds the hash, so texts with equal samples but other lengths start from different
  // values.
  SQInteger len = p.alen + p.blen;
  uint32_t h = 2166136261u ^ (uint32_t)len;
  SQInteger step = (len >> 5) + 1;
  for (SQInteger i = 0; i < len; i += step) {
    h ^= (unsigned char)p.At(i);
    h *= 16777619u;
  }
  return h;
}

String* Intern(SharedState* ss, const Pieces& p) {
  SQInteger len = p.alen + p.blen;
  uint32_t h = HashPieces(p);
  StringTable& st = ss->strings;
  if (st.buckets.empty()) st.buckets.assign(256, nullptr);
  for (String* x = st.buckets[h & (st.buckets.size() - 1)]; x; x = x->nextInBucket) {
    if (x->hash == h && x->len == len && p.Equals(x)) return x;
  }
  // Growth comes before the new string is linked, so its slot is computed from the final size. The
  // size starts at 256 and doubles, which keeps it a power of two as the masks need.
  if (st.count >= st.buckets.size()) {
    std::vector<String*> nb(st.buckets.size() * 2, nullptr);
    for (String* b : st.buckets) {
      while (b) {
        String* n = b->nextInBucket;
        String** slot = &nb[b->hash & (nb.size() - 1)];
        b->nextInBucket = *slot;
        *slot = b;
        b = n;
      }
    }
    st.buckets.swap(nb);
  }
  // Header, bytes and closing zero share one allocation, so freeing the object frees the text.
  void* mem = ::operator new(sizeof(String) + (size_t)len + 1);
  String* str = new (mem) String();
  str->ss = ss;
  str->hash = h;
  str->len = len;
  str->data = (char*)(str + 1);
  memcpy(str->data, p.a, (size_t)p.alen);
  memcpy(str->data + p.alen, p.b, (size_t)p.blen);
  str->data[len] = 0;
  GcLink* l = str;
  l->next = ss->objects.next;
  l->prev = &ss->objects;
  ss->objects.next->prev = l;
  ss->objects.next = l;
  String** slot = &st.buckets[h & (st.buckets.size() - 1)];
  str->nextInBucket = *slot;
  *slot = str;
  ++st.count;
  return str;
}

}  // namespace

Obj::~Obj() {
  if (weak) {
    weak->target = nullptr;
    weak = nullptr;
  }
}

// Deleting an object can release others and come back here; those calls just queue, and the
// outermost one empties the queue.
void DestroyObj(Obj* o) {
  g_dying.push_back(o);
  if (g_destroying) return;
  g_destroying = true;
  while (!g_dying.empty()) {
    Obj* x = g_dying.back();
    g_dying.pop_back();
    GcLink* l = x;
    if (l->prev) {
      l->prev->next = l->next;
      l->next->prev = l->prev;
      l->prev = l->next = nullptr;
    }
    delete x;
  }
  g_destroying = false;
}

SQInteger Value::ToInt() const {
  if (type == OT_INTEGER || type == OT_BOOL) return u.i;
  if (type == OT_FLOAT) {
    float f = u.f;
    if (!(f == f)) return 0;
    // As a float this bound rounds up to 2147483648, so a value past the range is clamped before
    // the cast could overflow.
    if (f >= 2147483647.0f) return 2147483647;
    if (f <= -2147483648.0f) return (SQInteger)0x80000000u;
    return (SQInteger)f;
  }
  return 0;
}

// Takes the string out of its bucket. FreeSharedState empties the buckets beforehand, and then
// there is nothing to search.
String::~String() {
  StringTable& st = ss->strings;
  if (!st.buckets.empty()) {
    String** p = &st.buckets[hash & (st.buckets.size() - 1)];
    while (*p) {
      if (*p == this) {
        *p = nextInBucket;
        --st.count;
        break;
      }
      p = &(*p)->nextInBucket;
    }
  }
}

String* NewString(SharedState* ss, const char* s, SQInteger len) {
  if (!s) s = "";
  if (len < 0) len = (SQInteger)strlen(s);
  return Intern(ss, Pieces{s, len, "", 0});
}

String* ConcatStrings(SharedState* ss, const char* a, SQInteger alen, const char* b, SQInteger blen) {
  return Intern(ss, Pieces{a, alen, b, blen});
}

// Drops removed nodes and rebuilds the index at least twice as large as want: 5 gives 16. Node
// positions may change.
void Table::Rehash(size_t want) {
  size_t cap = 8;
  while (cap < want * 2) cap <<= 1;
  std::vector<Node> live;
  live.reserve(cap / 2);
  for (Node& n : nodes)
    if (!n.key.IsNull()) live.push_back(std::move(n));
  nodes.swap(live);
  index.assign(cap, -1);
  for (size_t j = 0; j < nodes.size(); ++j) {
    size_t i = HashValue(nodes[j].key) & (cap - 1);
    while (index[i] >= 0) i = (i + 1) & (cap - 1);
    index[i] = (int32_t)j;
  }
}

void Table::Set(const Value& key, const Value& val) {
  int n = Find(key);
  if (n >= 0) {
    nodes[(size_t)n].val = val;
    return;
  }
  Insert(key, val);
}

void Table::Insert(const Value& key, const Value& val) {
  // At least half the index stays empty, counting removed nodes as used, so probing in Find
  // reaches a -1 and ends.
  if (index.empty() || (nodes.size() + 1) * 2 > index.size()) Rehash((size_t)count + 1);
  size_t mask = index.size() - 1;
  size_t i = HashValue(key) & mask;
  while (index[i] >= 0) i = (i + 1) & mask;
  index[i] = (int32_t)nodes.size();
  nodes.push_back(Node{key, val});
  ++count;
}

bool Table::Remove(const Value& key) {
  int n = Find(key);
  if (n < 0) return false;
  // The index keeps pointing at the node: a null key matches nothing and keeps probing.
  nodes[(size_t)n].key.SetNull();
  nodes[(size_t)n].val.SetNull();
  --count;
  return true;
}

}  // namespace sq

SQVM::~SQVM() { SQVM::Clear(); }

void SQVM::Clear() {
  // Frames of generators hold a reference to them.
  for (sq::Frame& f : frames)
    if (f.gen) sq::Release(f.gen);
  frames.clear();
  stack.clear();
  traps.clear();
  root.SetNull();
  errorHandler.SetNull();
  lastError.SetNull();
  suspendValue.SetNull();
  top = 0;
}

namespace sq {

// Needs lines sorted by pc: the last entry at or before pc wins, and 0 means none.
int FuncProto::LineOf(int pc) const {
  int line = 0;
  for (const LineInfo& li : lines) {
    if (li.pc > pc) break;
    line = li.line;
  }
  return line;
}

Value NewTableV(SharedState* ss) { return Value(NewObj<Table>(ss)); }

Value NewArrayV(SharedState* ss, SQInteger n) {
  Value v(NewObj<Array>(ss));
  if (n > 0) v.arr()->items.resize((size_t)n);
  return v;
}

SQVM* NewThread(SQVM* creator, int stacksize) {
  SQVM* t = NewObj<SQVM>(creator->ss);
  t->ss = creator->ss;
  t->stack.resize((size_t)(stacksize > 16 ? stacksize : 16));
  t->root = creator->root;
  t->errorHandler = creator->errorHandler;
  return t;
}

// An object has at most one WeakRef, and its pointer to it is not counted.
WeakRef* GetWeakRef(SharedState* ss, Obj* o) {
  if (o->weak) return o->weak;
  WeakRef* w = NewObj<WeakRef>(ss);
  w->target = o;
  w->targetType = o->kind;
  o->weak = w;
  return w;
}

void FreeSharedState(SharedState* ss, SQVM* mainvm) {
  // Pin everything, empty every container, then free: cycles go as well.
  for (GcLink* l = ss->objects.next; l != &ss->objects; l = l->next) ++static_cast<Obj*>(l)->refs;
  for (GcLink* l = ss->objects.next; l != &ss->objects; l = l->next) static_cast<Obj*>(l)->Clear();
  mainvm->Clear();
  ss->consts.SetNull();
  Value* vals[] = {&ss->tableDelegate, &ss->arrayDelegate, &ss->stringDelegate, &ss->numberDelegate,
                   &ss->closureDelegate, &ss->generatorDelegate, &ss->threadDelegate,
                   &ss->classDelegate, &ss->instanceDelegate, &ss->weakrefDelegate, &ss->ctorName};
  for (Value* v : vals) v->SetNull();
  for (Value& m : ss->metaNames) m.SetNull();
  std::vector<Obj*> all;
  for (GcLink* l = ss->objects.next; l != &ss->objects; l = l->next) all.push_back(static_cast<Obj*>(l));
  // Weak links are cut first because the objects are deleted in list order, and a destructor must
  // not touch one already gone.
  for (Obj* o : all) {
    o->weak = nullptr;
    if (o->kind == OT_WEAKREF) static_cast<WeakRef*>(o)->target = nullptr;
    GcLink* l = o;
    l->prev = l->next = nullptr;
  }
  ss->objects.next = ss->objects.prev = &ss->objects;
  ss->strings.buckets.clear();
  ss->strings.count = 0;
  for (Obj* o : all) delete o;
}

}  // namespace sq
