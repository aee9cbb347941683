// Compiles the input as a script and runs it under an instruction budget, with a native that
// suspends, then wakes the machine a few times and closes it (suspended or not).
#include <cstddef>
#include <cstdint>

#include "squirrel/sqstdaux.h"
#include "squirrel/squirrel.h"

namespace {

void Print(HSQUIRRELVM, const SQChar*, ...) {}

SQInteger Suspend(HSQUIRRELVM v) {
  if (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED) return 0;
  return sq_suspendvm(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HSQUIRRELVM v = sq_open(1024);
  sqstd_seterrorhandlers(v);
  sq_setprintfunc(v, Print);
  sq_setinstructionbudget(v, 20000);
  sq_pushroottable(v);
  sq_pushstring(v, "Suspend", -1);
  sq_pushuserpointer(v, v);
  sq_newclosure(v, Suspend, 1);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  if (SQ_SUCCEEDED(sq_compilebuffer(v, reinterpret_cast<const char*>(data), (SQInteger)size, "fuzz.nut", SQTrue))) {
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQTrue);
    for (int frame = 0; frame < 4 && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED; ++frame)
      sq_wakeupvm(v, SQTrue, SQTrue, SQTrue);
  }
  sq_close(v);
  return 0;
}
