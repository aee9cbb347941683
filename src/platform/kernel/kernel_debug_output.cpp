/*
 * Formats text into a caller's buffer and collects debugger output in a process-wide list that can
 * be read back. One mutex guards the list and the echo switch; it stays held during the echo, so
 * messages of several threads reach stderr in list order.
 */
#include <cstdio>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/text_encoding.h"

namespace {
constexpr std::size_t kKeptLines = 4096;

struct DebugOutput {
  std::mutex lock;
  std::vector<std::string> lines;
  bool echo = true;
};

DebugOutput& Output() {
  static DebugOutput* output = new DebugOutput;  // outlives every static that prints at exit
  return *output;
}
}  // namespace

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  constexpr int kMax = 1024;
  int n = std::vsnprintf(buffer, kMax + 1, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length of the uncut text: for 1,500 characters it stores 1,024, and
  // 1,024 is returned here.
  return n > kMax ? kMax : n;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> guard(out.lock);
  if (out.lines.size() >= kKeptLines) out.lines.erase(out.lines.begin(), out.lines.begin() + kKeptLines / 2);
  out.lines.emplace_back(text);
  if (out.echo) {
    std::string utf8 = platform::SjisToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
  }
}

namespace platform {
std::vector<std::string> DebugOutputLines() {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> guard(out.lock);
  return out.lines;
}

void ClearDebugOutputLines() {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> guard(out.lock);
  out.lines.clear();
}

void SetDebugOutputEcho(bool echo) {
  DebugOutput& out = Output();
  std::lock_guard<std::mutex> guard(out.lock);
  out.echo = echo;
}
}  // namespace platform
