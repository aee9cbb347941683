// Suspends the machine from a native and from a loop, so the target wakes it up again.
local total = 0
for (local i = 0; i < 3; i++) {
  total += i
  Suspend()
}
local t = { a = 1, b = [1, 2, 3], c = "text" }
foreach (k, v in t) total += typeof v == "integer" ? v : 0
return total
