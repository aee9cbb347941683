// Arrays and the array delegate.
local a = [3, 1, 2]
a.append(5)
a.push(4)
print(a.len() + " " + a.top() + "\n")
a.sort()
foreach (v in a) print(v + " ")
print("\n")
a.sort(function(x, y) { return y <=> x })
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
print(s.len() + " " + s[0] + "\n")
print(a.map(function(v) { return v * 10 })[2] + "\n")
print(a.reduce(function(acc, v) { return acc + v }) + "\n")
print(a.filter(function(i, v) { return v > 1 }).len() + "\n")
a.apply(function(v) { return v + 1 })
print(a[0] + " " + a.find(4) + " " + a.find(99) + "\n")
a.extend([7, 8])
print(a.len() + "\n")
local z = array(3, 0)
z[1] = "mid"
print(z[0] + " " + z[1] + " " + z.len() + "\n")
try { z[5] = 1 } catch (e) { print(e + "\n") }
try { print(z[-1]) } catch (e) { print(e + "\n") }
try { [].pop() } catch (e) { print(e + "\n") }
local b = clone a
b[0] = "changed"
print(a[0] + " " + b[0] + "\n")
a.clear()
print(a.len() + "\n")
