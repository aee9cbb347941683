// Runs a script file: prints go to stdout, errors are reported by the standard handlers.
// Exit status 1 when the script could not be compiled or raised an error.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "squirrel/sqstdaux.h"
#include "squirrel/squirrel.h"

namespace {

void Print(HSQUIRRELVM, const SQChar* format, ...) {
  va_list ap;
  va_start(ap, format);
  vprintf(format, ap);
  va_end(ap);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sqrun script.nut\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();
  HSQUIRRELVM v = sq_open(1024);
  sqstd_seterrorhandlers(v);
  sq_setprintfunc(v, Print);
  int rc = 1;
  if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), argv[1], SQTrue))) {
    sq_pushroottable(v);
    if (SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue))) rc = 0;
  }
  sq_close(v);
  return rc;
}
