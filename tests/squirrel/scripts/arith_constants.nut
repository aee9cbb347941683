// Integer and float arithmetic with a constant on the right and results stored straight into
// locals: signs, wrapping, the errors, metamethods and the value left behind by a failure.
local a = 17, b = -17, m = -2147483647 - 1
print((a % 5) + " " + (b % 5) + " " + (a % -5) + " " + (b % -5) + " " + (m % -1) + " " + (a % 1) + "\n")
print((a / 5) + " " + (b / 5) + " " + (a / -5) + " " + (m / 1) + " " + (a * 3) + " " + (b * -3) + "\n")
print((m * -1) + " " + (65536 * 65536) + " " + (2147483647 * 2) + " " + (m % 7) + " " + (m / 7) + "\n")
local f = 7.5
print((f % 2) + " " + (f * 2) + " " + (f / 2) + " " + (-f % 2) + " " + (f + 1) + "\n")
foreach (src in ["return 5 % 0", "return 5 / 0", "return -2147483648 / -1", "local x = 1; return x % 0",
                 "local s = \"a\"; return s * 2", "local s = \"a\"; return s % 2", "return null * 3"]) {
  try { print(compilestring(src)() + "\n") } catch (e) { print(e + "\n") }
}
// A failed operation leaves the local as it was.
local keep = 9
try { keep = keep % 0 } catch (e) { print(e + " " + keep + "\n") }
try { keep = keep * "x" } catch (e) { print(e + " " + keep + "\n") }
// The result may go into a local that is also an operand.
local x = 5
x = x * 3 + x
print(x + " ")
x = (x * 7) % 10
print(x + " ")
x = x < 10
print(x + "\n")
class V {
  n = 0
  constructor(k) { n = k }
  function _mul(o) { return V(n * o) }
  function _modulo(o) { return V(n % o) }
  function _div(o) { return V(n / o) }
}
local v = V(10)
v = v * 3
print(v.n + " ")
v = v % 7
print(v.n + " " + (v / 2).n + "\n")
