/*
 * Opens web addresses with the desktop's opener and supplies calendar time, with a test substitute
 * for each. A shell call goes first to the recorder, which answers with a preset result and starts
 * nothing; when that is off, the verb and address are checked and the address is handed to a child
 * process as UTF-8. One mutex guards the recorder and the substitute wall clock.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/shell.h"
#include "platform/kernel/text_encoding.h"

extern char** environ;

namespace {
// ShellExecute reports success as a value above 32, so callers take 33 as started and the two
// below as errors.
constexpr INT_PTR kStarted = 33;
constexpr INT_PTR kFileNotFound = 2;       // no opener could be started
constexpr INT_PTR kAccessDenied = 5;       // a verb or address we do not carry out

struct ShellState {
  std::mutex lock;
  bool recording = false;
  INT_PTR recorded_result = kStarted;
  std::vector<platform::ShellCall> calls;
  bool wall_set = false;
  __time64_t wall_base = 0;
  DWORD clock_at_base = 0;
};

ShellState& State() {
  static ShellState* state = new ShellState;
  return *state;
}

HINSTANCE AsResult(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

// Starts the opener without waiting for it; a helper child reaps it so no zombie is left.
bool StartOpener(const std::string& address) {
  std::string program = "xdg-open";
  // The address travels as a single argument and no shell parses it, so an & in a query arrives
  // unchanged.
  std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The thread copies the pid because it outlives this call.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}
}  // namespace

namespace platform {

bool IsOpenableWebAddress(const std::string& address) {
  std::size_t scheme_end;
  if (address.rfind("http://", 0) == 0) {
    scheme_end = 7;
  } else if (address.rfind("https://", 0) == 0) {
    scheme_end = 8;
  } else {
    return false;
  }
  // Unsigned, so that bytes from 0x80 up do not compare as negative and get refused as control
  // characters.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  std::size_t host_end = address.find_first_of("/?#", scheme_end);
  std::string host = address.substr(scheme_end, host_end == std::string::npos ? std::string::npos : host_end - scheme_end);
  return !host.empty() && host[0] != ':' && host[0] != '@';
}

void RecordShellCallsForTest(INT_PTR result) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().recording = true;
  State().recorded_result = result;
  State().calls.clear();
}

void StopRecordingShellCalls() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().recording = false;
  State().calls.clear();
}

std::vector<ShellCall> RecordedShellCalls() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().calls;
}

// A negative value goes back to the system's time.
void SetWallTimeForTest(__time64_t seconds) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().wall_set = seconds >= 0;
  State().wall_base = seconds;
  State().clock_at_base = timeGetTime();
}

}  // namespace platform

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  std::string verb_text = verb != nullptr ? verb : "open";
  std::string file_text = file != nullptr ? file : "";
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().recording) {
      // Recorded before the checks below, so a test also sees calls that would be refused.
      State().calls.push_back({verb_text, file_text});
      return AsResult(State().recorded_result);
    }
  }
  if (verb_text != "open" || !platform::IsOpenableWebAddress(file_text)) {
    std::string line = "ShellExecuteA: refused to open \"" + file_text + "\"\r\n";
    OutputDebugStringA(line.c_str());
    return AsResult(kAccessDenied);
  }
  return AsResult(StartOpener(platform::SjisToUtf8(file_text)) ? kStarted : kFileNotFound);
}

__time64_t _time64(__time64_t* out) {
  __time64_t now;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().wall_set) {
      // The unsigned difference survives a wrap of the millisecond clock: from 0xFFFFFF00 to 0x2E8
      // is 1,000 ms, which adds one second.
      now = State().wall_base + static_cast<DWORD>(timeGetTime() - State().clock_at_base) / 1000;
    } else {
      now = static_cast<__time64_t>(std::time(nullptr));
    }
  }
  if (out != nullptr) *out = now;
  return now;
}

struct tm* _localtime64(const __time64_t* t) {
  // One result per thread: the next call on the same thread overwrites it, while other threads
  // leave it alone.
  thread_local struct tm result;
  if (t == nullptr || *t < 0) return nullptr;
  time_t value = static_cast<time_t>(*t);
  return localtime_r(&value, &result);
}
