// try/catch/throw with any value, errors from the machine, nesting and rethrow.
try { throw "text" } catch (e) { print("1 " + e + "\n") }
try { throw 42 } catch (e) { print("2 " + (e + 1) + "\n") }
try { throw { code = 7 } } catch (e) { print("3 " + e.code + "\n") }
try { local x = null; x.y } catch (e) { print("4 " + e + "\n") }
try { 1 / 0 } catch (e) { print("5 " + e + "\n") }
try { local u = undefinedname } catch (e) { print("6 " + e + "\n") }
try { [1] + 1 } catch (e) { print("7 " + e + "\n") }
try {
  try { throw "inner" } catch (e) { throw "re-" + e }
} catch (e) { print("8 " + e + "\n") }
function thrower(n) { if (n == 0) throw "deep"; return thrower(n - 1) }
try { thrower(50) } catch (e) { print("9 " + e + "\n") }
for (local i = 0; i < 3; i++) {
  try { if (i == 1) continue; if (i == 2) break; print("loop " + i + "\n") } catch (e) {}
}
try { throw "after loop" } catch (e) { print("10 " + e + "\n") }
function inner() { try { return "from try" } catch (e) { return "no" } }
print(inner() + "\n")
try { "abc" < 1 } catch (e) { print("11 " + e + "\n") }
try { null() } catch (e) { print("12 " + e + "\n") }
try { assert(1 == 2) } catch (e) { print("13 " + e + "\n") }
function forever(n) { return forever(n + 1) + 1 }
try { forever(0) } catch (e) { print("14 " + e + "\n") }
try { throw null } catch (e) { print("15 " + (e == null) + "\n") }
try { 7 % 0 } catch (e) { print("16 " + e + "\n") }
try { (-2147483647 - 1) / -1 } catch (e) { print("17 " + e + "\n") }
try { 1 & 1.5 } catch (e) { print("18 " + e + "\n") }
try { ~"a" } catch (e) { print("19 " + e + "\n") }
try { -{} } catch (e) { print("20 " + e + "\n") }
try { clone 5 } catch (e) { print("21 " + e + "\n") }
try { foreach (x in 5) {} } catch (e) { print("22 " + e + "\n") }
try { delete [].x } catch (e) { print("23 " + e + "\n") }
print("end\n")
