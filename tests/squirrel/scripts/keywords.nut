// Words of the language: 'base' is a plain name, 'parent' is a keyword; later forms are refused.
local base = "a local named base"
print(base + "\n")
local t = { base = 1, function check() { return base } }
print(t.check() + "\n")
class A { function who() { return "A" } }
class B extends A { function who() { return "B after " + A.who() } }
print(B().who() + "\n")
try { (class extends A { function f() { return base.who() } })().f() } catch (e) { print(e + "\n") }
try { compilestring("parent = {}") } catch (e) { print(e + "\n") }
try { compilestring("local t = {}; t.parent <- {}") } catch (e) { print(e + "\n") }

// Forms of later versions of the language do not compile.
foreach (src in [
  "local f = @(a) a + 1",
  "local function f() {}",
  "local c = 1 <=> 2",
  "# a comment",
  "local t = { \"key\": 1 }",
  "local t = { a = 1; b = 2 }",
  "class C { a = 1, b = 2 }",
  "function a.b() {}",
  "local x = 1e5",
  "local x = .5",
  "local x = 018",
  "local x = 0x123456789",
  "local c = ''",
  "local c = 'ab'",
  "local s = \"\\q\"",
  "local s = \"open",
  "local a = [1, 2]\n[0]",
  "break",
  "continue",
  "local a; delete a",
  "1 = 2",
]) {
  try { compilestring(src); print("compiled: " + src + "\n") } catch (e) { print(e + "\n") }
}
// Array methods of later versions are absent.
foreach (name in ["map", "filter", "reduce", "apply", "find"]) {
  try { [][name] } catch (e) { print(e + "\n") }
}
