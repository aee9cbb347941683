// Delegation: 'delegate d : t', parent, lookups and writes through the chain, metamethods.
local proto = { greet = function() { return "hi " + name }, shared = "proto", count = 0 }
local d = delegate proto : { name = "d" }
print(d.greet() + " " + (d.parent == proto) + " " + (proto.parent == null) + "\n")
// rawin and rawget see the table itself only; 'in' sees the chain.
print(d.rawin("shared") + " " + ("shared" in d) + " " + d.rawin("name") + "\n")
try { d.rawget("shared") } catch (e) { print(e + "\n") }
// Writing a slot that only the delegate has writes it there.
d.count = 5
print(proto.count + " " + d.rawin("count") + "\n")
// <- creates the slot in the table itself.
d.shared <- "own"
print(d.shared + " " + proto.shared + "\n")
// Delegates chain.
local base = { deep = "from base" }
delegate base : proto
print(d.deep + " " + (d.parent.parent == base) + "\n")
// A bare parent is this.parent.
d.up <- function() { return parent }
print((d.up() == proto) + "\n")
// Removing the delegate.
local plain = delegate null : { x = 1 }
print((plain.parent == null) + "\n")
foreach (f in [function() { delegate {} : [] }, function() { delegate 5 : {} },
               function() { local a = {}; local b = delegate a : {}; delegate b : a },
               function() { return [].parent }]) {
  try { f() } catch (e) { print(e + "\n") }
}

local meta = {
  _get = function(k) { return "got " + k }
  _set = function(k, v) { ::print("set " + k + "=" + v + "\n") }
  _newslot = function(k, v) { ::print("newslot " + k + "\n") }
  _delslot = function(k) { return "deleted " + k }
  _add = function(o) { return "added " + o }
  _sub = function(o) { throw "sub fails" }
  _call = function(self, x) { return "called " + x }
  _typeof = function() { return "special" }
  _tostring = function() { return "I am m" }
  _cmp = function(o) { return 0 }
  _cloned = function(orig) { ::print("cloned\n") }
  len = function() { return "meta len" }
}
local m = delegate meta : {}
print(m.anything + " " + m.len() + "\n")  // the chain, then table methods, then _get
m.foo = 3
m.bar <- 4
print(delete m.baz + " " + m.len() + "\n")
print((m + 1) + " " + m(5) + " " + typeof m + " " + type(m) + " " + m + "\n")
try { m - 1 } catch (e) { print(e + "\n") }
print((m <= {}) + "\n")
local mc = clone m
// Metamethods are looked up in the immediate delegate only.
local outer = delegate (delegate meta : {}) : {}
try { outer.missing } catch (e) { print(e + "\n") }
print(typeof outer + "\n")
