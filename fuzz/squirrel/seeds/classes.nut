// Classes, metamethods, generators and exceptions.
class Point {
  x = 0; y = 0
  constructor(a, b) { x = a; y = b }
  function _add(o) { return Point(x + o.x, y + o.y) }
  function _tostring() { return "(" + x + "," + y + ")" }
}
class Named extends Point {
  name = null
  constructor(n) { base.constructor(1, 2); name = n }
}
function count(n) { for (local i = 0; i < n; i++) yield i }
local g = count(4)
local sum = Point(0, 0)
foreach (v in g) sum = sum + Point(v, -v)
try {
  throw "stop"
} catch (e) {
  sum = sum + Named(e)
}
local s = sum.tostring() + ("abc".slice(1)).toupper()
print(s + "\n")
