// Delegates, closures, arrays sorted with a comparer, integer and float maths.
local proto = { function get(k) { return k * 2 } }
local t = delegate proto : { n = 5 }
local adders = []
for (local i = 0; i < 4; i++) adders.append(function(x) { return x + 1 })
local a = [5, 3, 9, 1]
a.sort(function(p, q) { return p <=> q })
local r = t.get(a[0]) + adders[3](1) + (7 / 2) + (7.0 / 2) + (1 << 4) + (-7 % 3) + 0x1F
local str = r + "" + "\n" + @"verbatim \ text" + 'c'
print(str + "\n")
