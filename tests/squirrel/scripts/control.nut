// Statements: if/else, while, do-while, for, foreach, switch with fall-through, break, continue.
for (local i = 0; i < 10; i++) {
  if (i % 2 == 0) continue
  else if (i > 7) break
  print(i + " ")
}
print("\n")
local n = 3
while (n) { print(n--); }
print("\n")
do print("once") while (false)
print("\n")
function sw(x) {
  local r = ""
  switch (x) {
    case 1: r += "one "
    case 2: local t = "two "; r += t; break
    case "s": r += "string "; break
    default: r += "other "
  }
  return r
}
print(sw(1) + "|" + sw(2) + "|" + sw("s") + "|" + sw(9) + "\n")
for (local i = 0, j = 10; i < j; i += 3, j -= 3) print(i + "-" + j + " ")
print("\n")
foreach (k, v in [10, 20]) { foreach (w in [1, 2]) { if (w == 2) break; print(k + v + w + " ") } }
print("\n")
local total = 0
for (;;) { total++; if (total > 4) break }
print(total + "\n")
local i = 0
while (true) { switch (i) { case 2: i = 10; continue; default: i++ } if (i > 5) break }
print(i + "\n")
if (0) print("no") else print("yes")
print("\n")
local a = 1, b = 2; a = b = 5
print(a + b + "\n")
local arr = [1]; arr[0] += 4; arr[0]++; ++arr[0]
print(arr[0] + "\n")
local tab = { v = 1 }; tab.v *= 6; tab.v--
print(tab.v + " " + (tab.v++) + " " + tab.v + "\n")
// Counting loops down, by other steps, with a float counter and with a bound that changes.
for (local k = 3; k > 0; k--) print(k)
for (local k = 0; k <= 6; k += 2) print(k)
for (local f = 0.5; f < 2; f++) print(" " + f)
local limit = 3
for (local k = 0; k < limit; k++) { print(" " + k); limit = 2 }
print("\n")
// An else-if chain may be as long as a scene needs.
function grade(x) {
  if (x < 1) return "a"
  else if (x < 2) return "b"
  else if (x < 3) return "c"
  else return "d"
}
print(grade(0) + grade(1) + grade(2) + grade(7) + "\n")
// The right side of && takes the in after it; == and < share a level and group from the left.
print((0 && 3 in [5]) + "\n")
try { 1 == 2 < 3 } catch (e) { print(e + "\n") }
