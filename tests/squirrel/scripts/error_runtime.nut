// An error that no one catches is reported with the file, the line and the call stack.
function inner(x) {
  return x.missing
}
function outer() {
  return inner({})
}
print("before\n")
outer()
print("not reached\n")
