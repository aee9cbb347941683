// Name lookup: locals of an enclosing function are not visible; other names are read through
// this and then the root table; free variables are listed and copied when the closure is made.
state <- "global state"
local state = "script local"
class Scene {
  state = "member state"
  function show() { return state }          // this.state, not the script's local
  function global() { return ::state }
}
print(Scene().show() + " | " + Scene().global() + "\n")

count <- "global count"
function outer() {
  local count = "outer local"
  local f = function() { return count }     // the root's count: the local is not seen
  return f()
}
print(outer() + "\n")

// A listed free variable is a copy taken when the closure is made.
local x = 10
local f = function() : (x) { return x }
x = 20
print(f() + " " + x + "\n")

function counter() {
  local n = 0
  return function() : (n) { n += 1; return n }  // += computes but keeps no change
}
local c = counter()
c(); c()
print(c() + "\n")

// A free variable of an enclosing function can be listed again; other names are read at creation.
function nested() {
  local a = 1
  return function() : (a) { local b = 2; return function() : (a, b) { return a + b } }
}
print(nested()()() + "\n")
::fromroot <- "read when made"
local g = function() : (fromroot) { return fromroot }
::fromroot <- "changed later"
print(g() + "\n")
try { local h = function() : (nosuchname) { return 1 } } catch (e) { print(e + "\n") }

// A nested function runs with its caller's this.
local obj = { name = "obj", run = function() { local inner = function() { return name }; return inner() } }
name <- "root name"
print(obj.run() + "\n")

// 'local x = x' reads the outer x through this; a local lives to the end of its block.
value <- "from root"
local value = value
print(value + "\n")
{ local scoped = 1 }
try { print(scoped) } catch (e) { print(e + "\n") }

// function and class statements make slots in this, even inside a function.
function maker() { function made() { return "made" } class Made { v = 1 } }
maker()
print(made() + " " + Made().v + "\n")
local t = { function inside() { function deeper() { return "deeper" } } }
t.inside()
print(("deeper" in t) + " " + t.deeper() + "\n")

// Errors of the free variable list.
foreach (bad in ["local a = 1; local f = function() : (a) { a = 2 }",
                 "local a = 1; local f = function() : (a) { a <- 2 }",
                 "local f = function() : (this) { }",
                 "local a; local f = function() : (a) { return delete a }"]) {
  try { compilestring(bad) } catch (e) { print(e + "\n") }
}
