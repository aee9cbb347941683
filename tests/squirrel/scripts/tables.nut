// Tables: slots, new slot, delete, iteration order, delegates and metamethods.
local t = { a = 1, b = "two", ["c d"] = 3, [10] = "ten" }
t.e <- 5
t["f"] <- 6
print(t.len() + " " + t.a + " " + t["c d"] + " " + t[10] + "\n")
foreach (k, v in t) print(k + "=" + v + " ")
print("\n")
print(("a" in t) + " " + ("zz" in t) + "\n")
print(delete t.a + " " + t.len() + " " + ("a" in t) + "\n")
try { t.nothere = 1 } catch (e) { print(e + "\n") }
try { print(t.nothere) } catch (e) { print(e + "\n") }
print(t.rawget("b") + " " + t.rawin("b") + "\n")
t.rawset("g", 7)
print(t.g + "\n")

local proto = { greet = function() { return "hi " + name } }
local d = delegate proto : { name = "d" }
print(d.greet() + "\n")
local e = { name = "e" }.setdelegate(proto)
print(e.greet() + " " + (e.getdelegate() == proto) + "\n")

local meta = {
  _get = function(k) { return "got " + k }
  _set = function(k, v) { ::print("set " + k + "=" + v + "\n") }
  _add = function(o) { return "added" }
  _call = function(self, x) { return "called " + x }
}
local m = {}.setdelegate(meta)
print(m.anything + "\n")
m.foo = 3
print((m + 1) + " " + m(5) + "\n")

local cl = clone t
cl.b = "changed"
print(t.b + " " + cl.b + "\n")
t.clear()
print(t.len() + "\n")
try { local n = {}; n[null] <- 1 } catch (e) { print(e + "\n") }
local nested = { inner = { deep = [1, { x = "deep" }] } }
print(nested.inner.deep[1].x + "\n")
::globalslot <- "global"
print(globalslot + " " + ::globalslot + "\n")
