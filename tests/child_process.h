// The processes a test starts (players, virtual displays, window managers) and their end. None
// outlives the test process that started it, whatever way that ends (a failed assertion that
// leaves the test, a crash, an X error through Xlib's own handler, CTest's kill at its limit),
// and none holds the test's output open: CTest waits for that output to close, so a player left
// holding it turns the case that failed into a timeout of the whole program.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>  // the clocks: <chrono> itself does not build with the Shift-JIS literals
#include <vector>

#include "stuck_process.h"

extern char** environ;

namespace childprocess {

// This process's environment less the variables `extra` sets (and, with `without_own_settings`,
// less every TAMSEL_ variable, so that none leaks from the test's into a player), plus `extra`.
inline std::vector<std::string> Environment(const std::vector<std::string>& extra, bool without_own_settings) {
  std::vector<std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = without_own_settings && entry.rfind("TAMSEL_", 0) == 0;
    for (const std::string& mine : extra) {
      const std::size_t name = mine.find('=');
      replaced = replaced || (name != std::string::npos && entry.compare(0, name + 1, mine, 0, name + 1) == 0);
    }
    if (!replaced) all.push_back(entry);
  }
  all.insert(all.end(), extra.begin(), extra.end());
  return all;
}

// The program `name` as exec finds it: itself when it names a path, else the first executable of
// that name on PATH; empty when there is none (the tool is not installed).
inline std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/" + name;
    struct stat s {};
    if (stat(candidate.c_str(), &s) == 0 && S_ISREG(s.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    at = end + 1;
  }
  return "";
}

// How a started process begins beyond its files: standard descriptors (0, 1, 2) it starts with
// closed, and signals it starts with ignored, as nohup or a shell's background job leave them.
struct Begin {
  std::vector<int> closed;
  std::vector<int> ignored;
};

// Starts `args` (args[0] found as FindProgram finds it) with the environment `env` (whole, as
// Environment makes it) in the folder `dir` (empty: this one), in a process group of its own so
// that its end takes what it starts along (SDL shows the system's message box from a copy of
// the player). Its error output goes to the file `err`, its output to `out`, its input to
// /dev/null; of this process's files it keeps only `keep_fd` (-1: none). It starts with the
// default actions of SIGPIPE and the termination signals, as from a terminal, whatever this
// process was given (a test run as a script's background job has SIGINT ignored); `begin`
// changes that. The kernel kills it when the thread that started it ends, so tests start
// their processes from their main thread. Its pid; -1 when it could not be started.
inline pid_t Start(std::vector<std::string> args, std::vector<std::string> env, const std::string& dir = "",
                   const std::string& err = "/dev/null", int keep_fd = -1, const std::string& out = "/dev/null",
                   const Begin& begin = {}) {
  if (args.empty()) return -1;
  const std::string program = FindProgram(args[0]);
  if (program.empty()) return -1;
  // Everything the child needs is made before the fork: between fork and exec only calls that
  // take no lock are safe.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the test ended before the signal was asked for
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (const int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM}) sigaction(signal, &default_action, nullptr);
  const int null = open("/dev/null", O_RDWR);
  const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (null < 0 || output < 0 || error < 0) _exit(127);
  dup2(null, 0);
  dup2(output, 1);
  dup2(error, 2);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (const int signal : begin.ignored) sigaction(signal, &ignore, nullptr);
  // The test's other files (its display connections, pipes, its log) stay with it.
  if (keep_fd > 3) close_range(3, static_cast<unsigned>(keep_fd) - 1, 0);
  close_range(static_cast<unsigned>(keep_fd >= 3 ? keep_fd + 1 : 3), ~0u, 0);
  for (const int fd : begin.closed) close(fd);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

// Ends a process this one started, with whatever is left of its group, and reaps it. Nothing
// for a pid of 0 or less.
inline void End(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The exit code of a process this one started, once it ends within `seconds` of real time; -2
// when a signal ended it; -1 when it was still running then: it is ended (End), and `stuck` (when
// given) says what it was doing. The bounds are generous: the sanitizer build's player on a
// loaded machine runs several times slower.
inline int Wait(pid_t pid, int seconds, std::string* stuck = nullptr) {
  if (pid <= 0) return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(10000);
  }
  if (stuck != nullptr) *stuck = stuckprocess::Describe(pid);
  End(pid);
  return -1;
}

// Whether a process of the group `pid` led is left.
inline bool GroupLeft(pid_t pid) { return kill(-pid, 0) == 0; }

// Whether the process `pid`, this one's child or not, has ended: gone, or a zombie no parent has
// reaped yet.
inline bool Gone(pid_t pid) {
  const std::string stat = stuckprocess::ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stuckprocess::StateLetter(stat) == 'Z';
}

}  // namespace childprocess
