// Functions, closures and free variables, varargs, recursion, environments.
function add(a, b) { return a + b }
print(add(2, 3) + "\n")
local function fact(n) { return n <= 1 ? 1 : n * ::fact2(n - 1) }
function fact2(n) { return n <= 1 ? 1 : n * fact2(n - 1) }
print(fact(10) + "\n")

// A free variable is copied into the closure when it is made.
local x = 10
local f = function() { return x }
x = 20
print(f() + "\n")

function counter() {
  local n = 0
  return function() { n += 1; return n }
}
local c = counter()
c(); c()
print(c() + "\n")

function nested() {
  local a = 1
  return function() { local b = 2; return function() { return a + b } }
}
print(nested()()() + "\n")

function va(first, ...) {
  local s = first + ":" + vargc
  for (local i = 0; i < vargc; i++) s += "," + vargv[i]
  return s
}
print(va(1) + " " + va(1, 2, 3) + "\n")

try { add(1) } catch (e) { print(e + "\n") }

local obj = { name = "obj", who = function() { return name } }
print(obj.who() + "\n")
local g = obj.who
local env = { name = "env" }
print(g.call(env) + " " + g.acall([env]) + " " + g.bindenv(env)() + "\n")
print(add.pcall(this, 1, 2) + "\n")
print(typeof add + " " + add.getinfos().name + "\n")

function rec(n) { return n == 0 ? 0 : 1 + rec(n - 1) }
print(rec(5000) + "\n")
