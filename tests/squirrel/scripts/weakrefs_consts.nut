// Weak references, constants and enumerations, the root and const tables, compilestring.
local t = { x = 1 }
local w = t.weakref()
print(typeof w + " " + w.ref().x + " " + (t.weakref() == w) + "\n")
// Kept in a container slot, a weak reference reads as what it refers to.
local holder = { slot = w }
local list = [w]
print(typeof holder.slot + " " + holder.slot.x + " " + typeof list[0] + " " + typeof holder.rawget("slot") + "\n")
foreach (v in list) print(typeof v + "\n")
t = null
print((w.ref() == null) + " " + (holder.slot == null) + " " + (list[0] == null) + "\n")
print((5).weakref() + " " + typeof (1.5).weakref() + "\n")
const LIMIT = 10
const NAME = "const"
const RATIO = 0.5
enum Color { Red, Green = 5, Blue, Name = "n", Last }
print(LIMIT + " " + NAME + " " + RATIO + " " + Color.Red + " " + Color.Green + " " + Color.Blue + " " +
      Color.Name + " " + Color.Last + "\n")
function usesConst() { return LIMIT * 2 }
print(usesConst() + "\n")
print(("LIMIT" in getroottable()) + " ")
print(("usesConst" in getroottable()) + " " + getconsttable().NAME + " " + getconsttable().Color.Blue + "\n")
// A constant hides a global of the same name; :: still reaches the global; a local hides both.
::LIMIT <- "global"
print(LIMIT + " " + ::LIMIT + "\n")
local LIMIT = "local"
print(LIMIT + "\n")
// Constants persist in the machine: later compilations see them.
print(compilestring("return NAME + Color.Blue")() + "\n")
local src = compilestring("return 6 * 7")
print(src() + " " + src.getinfos().src + " " + compilestring("return 1", "named").getinfos().src + "\n")
foreach (bad in ["local = ", "const C = true", "const C = 1 + 1", "return Color",
                 "return Color.Purple", "NAME = 1"]) {
  try { compilestring(bad) } catch (e) { print(e + "\n") }
}
print(type([]) + " " + type(null) + " " + _charsize_ + " " + _intsize_ + "\n")
