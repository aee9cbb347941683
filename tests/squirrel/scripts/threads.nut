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
local bad = newthread(function() { throw "inside" })
try { bad.call() } catch (e) { print("error " + e + "\n") }
try { t.wakeup() } catch (e) { print(e + "\n") }
