// Threads (coroutines): call, suspend, wakeup, status, errors inside a thread.
local t = newthread(function(a, b) {
  print("start " + a + " " + b + "\n")
  local got = suspend(a + b)
  print("woke with " + got + "\n")
  got = suspend("second")
  return "finished " + got
})
print(t.getstatus() + "\n")
print(t.call(1, 2) + " " + t.getstatus() + "\n")
print(t.wakeup("w1") + "\n")
print(t.wakeup("w2") + " " + t.getstatus() + "\n")
local loops = newthread(function() { for (local i = 0; i < 3; i++) suspend(i); return "end" })
local r = loops.call()
while (loops.getstatus() == "suspended") { print(r + " "); r = loops.wakeup() }
print(r + "\n")
// suspend() without a value hands its this to the caller; wakeup() without one resumes with null.
local plain = newthread(function() { local w = suspend(); return w })
print((plain.call() == getroottable()) + " " + plain.wakeup() + "\n")
// A thread runs with the root table as this, and suspends from any depth of calls.
local deep = newthread(function() { return inner() })
function inner() { suspend("deep"); return "back" }
print(deep.call() + " " + deep.wakeup() + "\n")
local bad = newthread(function() { throw "inside" })
try { bad.call() } catch (e) { print("error " + e + "\n") }
try { t.wakeup() } catch (e) { print(e + "\n") }
try { newthread(function() { (function() { suspend() }).call(this) }).call() } catch (e) { print(e + "\n") }
