// Functions: parameters, varargs, recursion, this of a call, environments, function methods.
function add(a, b) { return a + b }
print(add(2, 3) + "\n")
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1) }
print(fact(10) + "\n")

function va(first, ...) {
  local s = first + ":" + vargc
  for (local i = 0; i < vargc; i++) s += "," + vargv[i]
  return s
}
print(va(1) + " " + va(1, 2, 3) + "\n")
function noextras() { return vargc }
print(noextras() + "\n")
try { (function() { return vargv[0] })() } catch (e) { print(e + "\n") }
foreach (f in [function(...) { return vargv[5] }, function(...) { return vargv["x"] }]) {
  try { f(1) } catch (e) { print(e + "\n") }
}
try { va(1); vargv[0] } catch (e) { print(e + "\n") }

try { add(1) } catch (e) { print(e + "\n") }
try { add(1, 2, 3) } catch (e) { print(e + "\n") }

// A method call passes the object; any other call passes the caller's this.
local obj = { name = "obj", who = function() { return name } }
print(obj.who() + "\n")
local g = obj.who
local env = { name = "env" }
name <- "root"
print(g() + " " + g.call(env) + " " + g.acall([env]) + " " + g.pacall([env]) + "\n")
local bound = g.bindenv(env)
obj.bound <- bound
print(bound() + " " + obj.bound() + "\n")
print(add.pcall(this, 1, 2) + "\n")
print(typeof add + " " + add.getinfos().name + " " + add.getinfos().parameters.len() + "\n")
print(print.getinfos().native + " " + print.getinfos().paramscheck + "\n")
// The protected forms still hand the error to the caller.
try { add.pcall(this, 1) } catch (e) { print("pcall: " + e + "\n") }

function rec(n) { return n == 0 ? 0 : 1 + rec(n - 1) }
print(rec(5000) + "\n")
// return on its own line returns null; a '(' on the next line calls the previous expression.
function early() {
  return
  "unreached"
}
print(early() + "\n")
local h = function(x) { return function(y) { return "called " + y } }
local r = h
(1)(2)
print(r + "\n")
