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
    case 2: r += "two "; break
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
