// What a process that outlived its bound was doing, for the failure message written before it
// is killed: each thread's name, state and kernel wait, then every thread's stack when gdb is
// installed. A hang that happens once in many runs says where it waited.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace stuckprocess {

inline std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

// The state letter of a /proc stat line (R, S, D, Z, ...), which follows the name's closing
// parenthesis; '?' when there is none.
inline char StateLetter(const std::string& stat) {
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

inline std::string Describe(pid_t pid) {
  std::string out = "threads of " + std::to_string(pid) + " (name, state, kernel wait):\n";
  std::error_code error;
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(task, error)) {
    const std::string dir = entry.path().string();
    const std::string state(1, StateLetter(ReadSmallFile(dir + "/stat")));
    out += "  " + entry.path().filename().string() + " " + ReadSmallFile(dir + "/comm") + " " + state + " " +
           ReadSmallFile(dir + "/wchan") + "\n";
  }
  // Bounded: a gdb that cannot attach must not become the next hang.
  const std::string command = "command -v gdb >/dev/null && timeout -k 10 120 gdb -batch -nx -iex 'set auto-load off' -p " +
                              std::to_string(pid) + " -ex 'thread apply all bt 40' 2>&1";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    std::string stacks;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) stacks.append(buffer, n);
    pclose(pipe);
    out += stacks.empty() ? "(no gdb: no stacks)\n" : stacks;
  }
  return out;
}

// The last `bytes` of a file (a player's error output), for the same message.
inline std::string Tail(const std::string& path, std::size_t bytes = 4000) {
  const std::string text = ReadSmallFile(path);
  return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
}

}  // namespace stuckprocess
