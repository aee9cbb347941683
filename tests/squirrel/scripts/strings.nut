// String literals, escapes, verbatim strings and the string delegate.
local s = "Hello, World"
print(s.len() + " " + s.slice(7) + " " + s.slice(-5, -1) + " " + s.slice(0, 5) + "\n")
print(s.find("o") + " " + s.find("o", 5) + " " + s.find("zz") + "\n")
print(s.tolower() + " " + s.toupper() + "\n")
print(s[0] + " " + s[1] + "\n")
print("tab\there\\ \"quoted\" \x41\x42\n")
print(@"verbatim \n ""quote""" + "\n")
print(@"two
lines" + "\n")
foreach (i, c in "abc") print(i + ":" + c.tochar() + " ")
print("\n")
print(("a" < "b") + " " + ("abc" > "abd") + " " + ("x" == "x") + "\n")
local t = "";
for (local i = 0; i < 5; i++) t += i;
print(t + " " + t.len() + "\n")
try { s.slice(5, 2) } catch (e) { print(e + "\n") }
try { "abc".tointeger() } catch (e) { print(e + "\n") }
