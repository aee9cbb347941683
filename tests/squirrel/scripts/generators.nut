// Generators: yield, resume, foreach over a generator, status, dead generators.
function range(n) { for (local i = 0; i < n; i++) yield i * i; return "done" }
foreach (i, v in range(4)) print(i + ":" + v + " ")
print("\n")
local g = range(2)
print(g.getstatus() + " ")
print(resume g)
print(" " + resume g + " " + resume g + " " + g.getstatus() + "\n")
try { resume g } catch (e) { print(e + "\n") }
function fib() { local a = 0, b = 1; while (true) { yield a; local t = a + b; a = b; b = t } }
local f = fib()
local out = []
for (local i = 0; i < 10; i++) out.append(resume f)
foreach (v in out) print(v + " ")
print("\n")
function guarded() { try { yield 1; throw "boom" } catch (e) { yield "caught " + e } yield 3 }
foreach (v in guarded()) print(v + " ")
print("\n")
function withargs(a, b) { yield a; yield b }
foreach (v in withargs("x", "y")) print(v)
print("\n")
