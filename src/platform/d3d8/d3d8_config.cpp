// Figures and failure injection of the Direct3D 8 stand-in.
#include <map>
#include <mutex>

#include "platform/d3d8/d3d8_test_hooks.h"

namespace platform {

namespace {

struct Failure {
  int times;  // < 0: always
  std::int64_t argument;
};

// Built on first use, so static initialisers elsewhere may already inject failures. Not recursive:
// a holder must not call the public failure functions.
std::mutex& FailureMutex() {
  static std::mutex mutex;
  return mutex;
}

std::multimap<std::string, Failure>& Failures() {
  static std::multimap<std::string, Failure> failures;
  return failures;
}

}  // namespace

D3D8Figures& D3D8Config() {
  static D3D8Figures figures;
  return figures;
}

void ResetD3D8Config() { D3D8Config() = D3D8Figures(); }

void FailD3D8Call(const std::string& name, int times, std::int64_t argument) {
  std::lock_guard<std::mutex> guard(FailureMutex());
  // A stored 0 would never count down and so would fail forever.
  if (times == 0) return;
  Failures().emplace(name, Failure{times, argument});
}

void ClearD3D8Failures() {
  std::lock_guard<std::mutex> guard(FailureMutex());
  Failures().clear();
}

bool ShouldFailD3D8Call(const std::string& name, std::int64_t argument) {
  std::lock_guard<std::mutex> guard(FailureMutex());
  auto range = Failures().equal_range(name);
  // Entries of one name are tried in the order they were added, and the first match decides.
  for (auto it = range.first; it != range.second; ++it) {
    Failure& f = it->second;
    if (f.argument != kAnyArgument && f.argument != argument) continue;
    // With times 2, two calls fail and the entry goes. Erasing ends f and it, hence the immediate
    // return.
    if (f.times > 0 && --f.times == 0) Failures().erase(it);
    return true;
  }
  return false;
}

}  // namespace platform
