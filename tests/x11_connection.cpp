#include "x11_connection.h"

#include <map>
#include <mutex>

// Xlib's interface for extensions: the hook that sees an error of one connection before the
// process-wide handler does. Last, as it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace testx11 {
namespace {

std::mutex g_lock;
std::map<Display*, int> g_errors;

// Keeps the error on its connection; False drops it before the process's handler.
Bool Keep(Display* display, XErrorEvent* error, xError*) {
  const std::lock_guard<std::mutex> hold(g_lock);
  g_errors[display] = error->error_code;
  return False;
}

}  // namespace

Display* Connect(const char* name) {
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return nullptr;
  // Every code, an extension's too.
  for (int code = 1; code < 256; ++code) XESetWireToError(display, code, Keep);
  const std::lock_guard<std::mutex> hold(g_lock);
  g_errors[display] = 0;  // a connection closed earlier may have had the same address
  return display;
}

int TakeError(Display* display) {
  const std::lock_guard<std::mutex> hold(g_lock);
  const auto found = g_errors.find(display);
  if (found == g_errors.end()) return 0;
  const int code = found->second;
  found->second = 0;
  return code;
}

}  // namespace testx11
