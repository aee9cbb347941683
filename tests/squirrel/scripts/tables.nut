// Tables: slots, new slot, delete, iteration order, raw access.
local t = { a = 1, b = "two", ["c d"] = 3, [10] = "ten" function f() { return "f" } }
t.e <- 5
t["g"] <- 6
print(t.len() + " " + t.a + " " + t["c d"] + " " + t[10] + " " + t.f() + "\n")
foreach (k, v in t) if (k != "f") print(k + "=" + v + " ")
print("\n")
print(("a" in t) + " " + ("zz" in t) + "\n")
print(delete t.a + " " + t.len() + " " + ("a" in t) + "\n")
try { t.nothere = 1 } catch (e) { print(e + "\n") }
try { print(t.nothere) } catch (e) { print(e + "\n") }
try { delete t.nothere } catch (e) { print(e + "\n") }
print(t.rawget("b") + " " + t.rawin("b") + " " + t.rawdelete("b") + " " + t.rawdelete("b") + "\n")
try { t.rawget("b") } catch (e) { print(e + "\n") }
print(t.rawset("h", 7) + " " + t.h + "\n")
// Keys keep their type: 1, 1.0 and true are three slots.
local k = {}
k[1] <- "int"; k[1.0] <- "float"; k[true] <- "bool"
print(k.len() + " " + k[1] + " " + k[1.0] + " " + k[true] + "\n")
local cl = clone t
cl.e = "changed"
print(t.e + " " + cl.e + "\n")
print(t.clear() + " " + t.len() + "\n")
try { local n = {}; n[null] <- 1 } catch (e) { print(e + "\n") }
local nested = { inner = { deep = [1, { x = "deep" }] } }
print(nested.inner.deep[1].x + "\n")
::globalslot <- "global"
print(globalslot + " " + ::globalslot + "\n")
// Assignment never creates a slot; a global is found through the root when this lacks it.
globalslot = "changed"
print(::globalslot + "\n")
try { brandnew = 1 } catch (e) { print(e + "\n") }
// Table methods come after the table's own slots.
local m = { len = function() { return "own len" } }
print(m.len() + " " + {}.len() + "\n")
// No 3.x methods on tables.
try { t.setdelegate({}) } catch (e) { print(e + "\n") }
