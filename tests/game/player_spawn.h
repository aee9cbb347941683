// Starts the real player as a separate process and waits for its end: the tests that run it
// headless on a copy of its folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../child_process.h"

namespace gametest {

// Runs `exe` with `args` in the folder `dir`, its error output into the file `err`, in this
// process's environment less its TAMSEL_ variables and those `env` sets, plus `env`. The exit
// code; -2 when a signal ended it; -1 when it was still running after `seconds` of real time (it
// is ended then); -3 when it could not be started. The bound is generous: the sanitizer build's
// player on a loaded machine runs several times slower.
inline int SpawnPlayer(const std::string& exe, const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& err, int seconds = 240) {
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = childprocess::Start(argv, childprocess::Environment(env, true), dir, err);
  if (pid <= 0) return -3;
  std::string stuck;
  const int code = childprocess::Wait(pid, seconds, &stuck);
  if (code == -1)
    std::fprintf(stderr, "%s in %s was still running after %d s of real time and was ended\n%sits stderr, %s:\n%s\n",
                 exe.c_str(), dir.c_str(), seconds, stuck.c_str(), err.c_str(), stuckprocess::Tail(err).c_str());
  return code;
}

}  // namespace gametest
