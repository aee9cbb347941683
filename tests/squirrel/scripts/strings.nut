// String literals, escapes, verbatim strings and the string delegate.
local s = "Hello, World"
print(s.len() + " " + s.slice(7) + " " + s.slice(-5, -1) + " " + s.slice(0, 5) + "\n")
print(s.find("o") + " " + s.find("o", 5) + " " + (s.find("zz") == null) + "\n")
print(s.tolower() + " " + s.toupper() + "\n")
print(s[0] + " " + s[1] + "\n")
print("tab\there\\ \"quoted\" \x41\x42 \x0041|\x414243|\n")
print(@"verbatim \n ""quote""" + "\n")
print(@"two
lines" + "\n")
foreach (i, c in "abc") print(i + ":" + c.tochar() + " ")
print("\n")
print(("a" < "b") + " " + ("abc" > "abd") + " " + ("x" == "x") + " " + ("" < "a") + "\n")
local t = "";
for (local i = 0; i < 5; i++) t += i;
print(t + " " + t.len() + "\n")
// Numbers in text: a '.' makes it a float, leading blanks and trailing text are allowed.
print("42".tointeger() + 1 + " " + "2.5".tofloat() * 2 + " " + "  7xyz".tointeger() + " " +
      "1e3".tofloat() + " " + "3.9".tointeger() + " " + "12".tofloat() + "\n")
try { s.slice(5, 2) } catch (e) { print(e + "\n") }
try { s.slice(2, 40) } catch (e) { print(e + "\n") }
try { "abc".tointeger() } catch (e) { print(e + "\n") }
try { s[12] } catch (e) { print(e + "\n") }
try { s[-1] } catch (e) { print(e + "\n") }
// + turns either side into text; other values show their type.
print("n:" + null + " t:" + true + " f:" + 0.5 + " " + (1 + "1") + "\n")
print(("x" + {}).slice(0, 9) + " " + ("" + [1]).slice(0, 9) + "\n")
