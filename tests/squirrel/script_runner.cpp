/*
 * Compiles and calls a script on its own machine, gathering the printed pieces in one global that
 * is cleared at the start, so runs must not overlap.
 */
#include "script_runner.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "squirrel/sqstdaux.h"
#include "squirrel/squirrel.h"

namespace {

std::string g_out;

void CollectPrinted(HSQUIRRELVM, const SQChar* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_out += buf;
}

}  // namespace

std::string RunScriptText(const std::string& source, const std::string& name) {
  g_out.clear();
  HSQUIRRELVM v = sq_open(1024);
  sqstd_seterrorhandlers(v);
  sq_setprintfunc(v, CollectPrinted);
  // The last SQTrue sends compile errors to the handlers set above; the call is then skipped.
  if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), (SQInteger)source.size(), name.c_str(), SQTrue))) {
    // The root table becomes the script's `this`, the single argument counted below.
    sq_pushroottable(v);
    sq_call(v, 1, SQFalse, SQTrue);
  }
  sq_close(v);
  return g_out;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
