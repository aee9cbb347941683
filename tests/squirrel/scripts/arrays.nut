// Arrays and the array delegate: mutators return null, indexes are checked.
local a = [3, 1, 2]
print(a.append(5) + " ")
a.push(4)
print(a.len() + " " + a.top() + "\n")
a.sort()
foreach (v in a) print(v + " ")
print("\n")
a.sort(function(x, y) { return y - x })
foreach (i, v in a) print(i + ":" + v + " ")
print("\n")
a.reverse()
print(a[0] + " " + a.pop() + " " + a.len() + "\n")
a.insert(0, 100)
print(a.remove(0) + " " + a.len() + "\n")
a.resize(6, "x")
print(a[5] + " " + a.len() + "\n")
a.resize(3)
local s = a.slice(1)
print(s.len() + " " + s[0] + " " + a.slice(-2, -1)[0] + "\n")
a.extend([7, 8])
print(a.len() + " " + (1 in a) + " " + (5 in a) + " " + (1.5 in a) + "\n")
local z = array(3, 0)
z[1] = "mid"
z[2.9] = "float index"
print(z[0] + " " + z[1] + " " + z[2] + " " + z.len() + "\n")
// Errors of the language, each with its own text (z reaches the functions as a free variable).
local tries = [
  function() : (z) { z[5] = 1 },
  function() : (z) { return z[-1] },
  function() : (z) { z[3] <- 1 },
  function() { [].pop() },
  function() { [].top() },
  function() : (z) { z.remove(7) },
  function() : (z) { z.slice(2, 1) },
  function() : (z) { z.slice(0, 9) },
  function() : (z) { z.insert(9, 0) },
  function() : (z) { z.sort(function(x, y) { throw "no" }) },
  function() : (z) { z.sort(function(x, y) { return "no" }) },
  function() : (z) { return z.map },
  function() : (z) { return z.find },
]
foreach (f in tries) {
  try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
local b = clone a
b[0] = "changed"
print(a[0] + " " + b[0] + "\n")
print(a.clear() + " " + a.len() + "\n")
// Sorting numbers of both kinds and strings.
local m = [2.5, 1, -3, 2]
m.sort()
foreach (v in m) print(v + " ")
local w = ["pear", "apple", "fig"]
w.sort()
foreach (v in w) print(v + " ")
print("\n")
