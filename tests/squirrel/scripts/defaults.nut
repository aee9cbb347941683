// Default parameter values: evaluated once, where the closure is made.
function f(a, b = 10, c = "c") { return a + " " + b + " " + c }
print(f(1) + " | " + f(1, 2) + " | " + f(1, 2, 3) + "\n")
try { f() } catch (e) { print(e + "\n") }
try { f(1, 2, 3, 4) } catch (e) { print(e + "\n") }

// A default is computed in the enclosing function when the closure is created.
local base = 100
local g = function(x = base + 1) { return x }
base = 0
print(g() + " " + g(5) + "\n")

// A table default is one table, shared by every call.
function collect(item, into = {}) { into[item] <- true; return into.len() }
collect("a")
print(collect("b") + "\n")

// Methods and constructors take defaults too.
class Box {
  w = 0; h = 0
  constructor(width, height = 1) { w = width; h = height }
  function area(scale = 1) { return w * h * scale }
}
print(Box(3).area() + " " + Box(3, 2).area(10) + "\n")
print(f.getinfos().parameters.len() + "\n")

foreach (bad in ["function h(a = 1, b) {}", "function h(a = 1, ...) {}", "function h(a = ) {}"]) {
  try { compilestring(bad) } catch (e) { print(e + "\n") }
}
