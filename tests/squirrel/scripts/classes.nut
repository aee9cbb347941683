// Classes: members, inheritance, calls to the base class through its name, statics,
// metamethods, instanceof, attributes, freezing by the first instance.
class Animal </ kind = "base" /> {
  name = null
  static count = 0
  constructor(n) { name = n }
  function speak() { return name + " makes a sound" }
  function _tostring() { return "Animal(" + name + ")" }
}
class Dog extends Animal {
  tricks = null
  // Animal.constructor and Animal.speak run with this Dog as this.
  constructor(n) { Animal.constructor(n); tricks = [] }
  function speak() { return Animal.speak() + ": woof" }
  function learn(t) { tricks.append(t); return this }
}
local d = Dog("rex")
d.learn("sit").learn("roll")
print(d.speak() + " " + d.tricks.len() + "\n")
print((d instanceof Dog) + " " + (d instanceof Animal) + " " + (Animal("x") instanceof Dog) + "\n")
print((Dog.parent == Animal) + " " + (Animal.parent == null) + "\n")
try { d.parent } catch (e) { print(e + "\n") }
print(d + " " + d.tostring() + "\n")
print(typeof d + " " + typeof Dog + " " + (d.getclass() == Dog) + "\n")
print(Animal.getattributes(null).kind + " " + Dog.getattributes(null) + "\n")
print(Animal.count + " " + d.count + "\n")
try { d.count = 5 } catch (e) { print(e + "\n") }
try { d.speak = 5 } catch (e) { print(e + "\n") }
Animal.count += 1  // a compound assignment to a class member is dropped
try { Animal.count = 1 } catch (e) { print(e + "\n") }
print(Animal.count + "\n")

class Vec {
  x = 0; y = 0
  constructor(a, b) { x = a; y = b }
  function _add(o) { return ::Vec(x + o.x, y + o.y) }
  function _sub(o) { return ::Vec(x - o.x, y - o.y) }
  function _mul(k) { return ::Vec(x * k, y * k) }
  function _unm() { return ::Vec(-x, -y) }
  function _cmp(o) { return (x + y) - (o.x + o.y) }
  function _tostring() { return "(" + x + "," + y + ")" }
  function _get(k) { if (k == "sum") return x + y; throw "no member " + k }
  function _typeof() { return "Vec" }
}
local v = Vec(1, 2) + Vec(3, 4)
print(v + " " + (v - Vec(1, 1)) + " " + (v * 2) + " " + (-v) + "\n")
print((Vec(1, 1) < Vec(2, 2)) + " " + (Vec(3, 3) > Vec(1, 1)) + " " + v.sum + " " + typeof v + "\n")
// An error inside a metamethod is dropped: the lookup fails as if there were no _get.
try { v.nope } catch (e) { print(e + "\n") }
try { v.newmember <- 1 } catch (e) { print(e + "\n") }
try { delete v.x } catch (e) { print(e + "\n") }
print(("_add" in Vec) + " " + ("x" in v) + " " + v.rawin("y") + "\n")

class Counter {
  n = 0
  function _nexti(prev) { if (prev == null) return 0; return prev < 2 ? prev + 1 : null }
  function _get(i) { return i * 100 }
  function _cloned(orig) { n = orig.n + 1 }
}
local c = Counter()
foreach (k, val in c) print(k + "=" + val + " ")
print("\n")
c.n = 5
print((clone c).n + "\n")
try { foreach (k in Animal("a")) {} } catch (e) { print(e + "\n") }

local Anon = class { value = 42; function get() { return value } }
print(Anon().get() + "\n")
try { Dog.extra <- 1 } catch (e) { print(e + "\n") }
try { Animal.extra <- 1 } catch (e) { print(e + "\n") }
class Open { a = 1 }
Open.b <- 2
Open.a <- 3
print(Open().a + Open().b + "\n")
class Shared { list = [] }
local s1 = Shared(), s2 = Shared()
s1.list.append(1)
print(s2.list.len() + "\n")  // a table or array default is shared by the instances
foreach (k, v in Vec) if (k == "x") print("member " + k + "\n")
class WithFn { val = 0; function constructor(x) { val = x } }
print(WithFn(3).val + " " + WithFn.instance().val + "\n")
class NoCtor { v = 1 }
print(NoCtor(1, 2, 3).v + "\n")  // without a constructor the arguments are ignored
try { class Bad extends 5 {} } catch (e) { print(e + "\n") }
try { print(5 instanceof Animal) } catch (e) { print(e + "\n") }
try { local f = Animal.instance } catch (e) { print(e + "\n") }
// An error in a constructor is caught like any other, without a report.
class Fails { constructor() { throw "constructor failed" } }
try { Fails() } catch (e) { print(e + "\n") }
