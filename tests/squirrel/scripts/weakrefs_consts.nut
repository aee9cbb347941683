// Weak references, constants and enumerations, the root and const tables.
local t = { x = 1 }
local w = t.weakref()
print(typeof w + " " + w.ref().x + "\n")
t = null
print((w.ref() == null) + "\n")
print(5.weakref() + "\n")
const LIMIT = 10
const NAME = "const"
enum Color { Red, Green = 5, Blue }
print(LIMIT + " " + NAME + " " + Color.Red + " " + Color.Green + " " + Color.Blue + "\n")
function usesConst() { return LIMIT * 2 }
print(usesConst() + "\n")
print(("LIMIT" in getroottable()) + " ")
print(("usesConst" in getroottable()) + " " + getconsttable().NAME + "\n")
local src = compilestring("return 6 * 7")
print(src() + "\n")
try { compilestring("local = ") } catch (e) { print("compile: " + e + "\n") }
print(type([]) + " " + type(null) + "\n")
