// Starts the real player as a separate process and waits for its end: the tests that run it
// headless on a copy of its folder.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../stuck_process.h"

extern char** environ;

namespace gametest {

// Runs `exe` with `args` in the folder `dir`, its error output into the file `err`, in this
// process's environment less its TAMSEL_ variables and those `env` sets, plus `env`. The exit code; -2 when a signal
// ended it; -1 when it was still running after `seconds` of real time (it is killed then). The
// bound is generous: the sanitizer build's player on a loaded machine runs several times slower.
inline int SpawnPlayer(const std::string& exe, const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& err, int seconds = 240) {
  std::vector<std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = std::strncmp(*e, "TAMSEL_", 7) == 0;
    for (const std::string& mine : env) {
      const std::size_t name = mine.find('=');
      replaced = replaced || (name != std::string::npos && std::strncmp(*e, mine.c_str(), name + 1) == 0);
    }
    if (!replaced) all.emplace_back(*e);
  }
  all.insert(all.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& s : all) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings{exe};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -3;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(20000);
  }
  const std::string stuck = stuckprocess::Describe(pid);
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  std::fprintf(stderr, "%s in %s was still running after %d s of real time and was killed\n%sits stderr, %s:\n%s\n",
               exe.c_str(), dir.c_str(), seconds, stuck.c_str(), err.c_str(), stuckprocess::Tail(err).c_str());
  return -1;
}

}  // namespace gametest
