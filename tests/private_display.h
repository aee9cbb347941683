// A virtual X display of a test's own, bare or under a real window manager. Players of other
// tests put windows titled as ours on the shared display, and over the pixels read there; a
// window manager changes where windows stand, what size they keep and who is above whom, as it
// does on a player's desktop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>  // the clocks: <chrono> itself does not build with the Shift-JIS literals
#include <vector>

extern char** environ;

namespace privatedisplay {

enum class Manager { kNone, kTwm, kOpenbox, kI3 };

inline const char* ManagerName(Manager manager) {
  switch (manager) {
    case Manager::kTwm: return "twm";
    case Manager::kOpenbox: return "openbox";
    case Manager::kI3: return "i3";
    default: return "none";
  }
}

// Starts `args` with the environment plus `extra`, stderr to `err` (a path, or /dev/null).
inline pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extra, const std::string& err,
                   int close_fd = -1) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env_strings.push_back(entry);
  }
  env_strings.insert(env_strings.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (close_fd >= 0) posix_spawn_file_actions_addclose(&actions, close_fd);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Whether a client holds the root window's substructure redirection, that is, a window manager
// runs: only one client may select it, so a second selection fails.
inline bool RootIsManaged(Display* display) {
  static bool refused;
  refused = false;
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) refused = true;
    return 0;
  });
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  if (!refused) XSelectInput(display, DefaultRootWindow(display), NoEventMask);
  XSync(display, False);
  XSetErrorHandler(previous);
  return refused;
}

// The fonts the server offers: only its built-in ones, as on a desktop where the system's
// message box cannot be shown, or those installed (X core fonts: the system's box shows).
enum class Fonts { kBuiltIns, kInstalled };

// Name() is empty when no server (or not the window manager asked for) could be started.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(Manager manager = Manager::kNone, const std::string& screen = "1920x1080x24",
                          Fonts fonts = Fonts::kBuiltIns)
      : manager_(manager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                     "tcp"};
    if (fonts == Fonts::kBuiltIns) args.insert(args.end(), {"-fp", "built-ins"});
    server_ = Spawn(args, {}, "/dev/null", fds[0]);
    close(fds[1]);
    // The server writes its number once it takes connections; a minute at most.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (server_ > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c[16];
      const ssize_t n = read(fds[0], c, sizeof(c));
      if (n <= 0) break;
      number.append(c, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return;
    const std::string name = ":" + number.substr(0, number.find('\n'));
    if (manager_ == Manager::kNone || StartManager(name)) name_ = name;
  }
  ~PrivateDisplay() { End(); }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // The server ends (as at a logout, or a crash of the desktop), and its window manager with it.
  void End() {
    for (pid_t* pid : {&manager_pid_, &server_}) {
      if (*pid <= 0) continue;
      kill(*pid, SIGTERM);
      kill(*pid, SIGCONT);  // a manager a test stopped takes the signal too
      waitpid(*pid, nullptr, 0);
      *pid = -1;
    }
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    folder_.clear();
  }
  const std::string& Name() const { return name_; }
  // The window manager's process; -1 for none.
  pid_t ManagerProcess() const { return manager_pid_; }
  Manager WindowManager() const { return manager_; }
  // What the window manager wrote on stderr, for a failure message.
  std::string ManagerLog() const {
    std::ifstream in(folder_ + "/wm.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // Each manager with a configuration of its own that places new windows without asking the
  // user (twm otherwise waits for a click to place each one), names only the server's built-in
  // font (twm ends when a font of its own is missing) and runs nothing else.
  bool StartManager(const std::string& name) {
    char folder[] = "/tmp/tamsel-wm-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    folder_ = folder;
    std::vector<std::string> args;
    switch (manager_) {
      case Manager::kTwm:
        // Its fonts the server's built-in "fixed": its default one is missing there, and ends it.
        std::ofstream(folder_ + "/twmrc") << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\n"
                                             "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
                                             "IconManagerFont \"fixed\"\n";
        args = {"twm", "-display", name, "-f", folder_ + "/twmrc"};
        break;
      case Manager::kOpenbox:
        args = {"openbox", "--sm-disable"};
        break;
      case Manager::kI3:
        std::ofstream(folder_ + "/i3.conf") << "# i3 config file (v4)\nfont fixed\n";
        args = {"i3", "-c", folder_ + "/i3.conf"};
        break;
      default:
        return true;
    }
    manager_pid_ = Spawn(args, {"DISPLAY=" + name, "XAUTHORITY=", "XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_},
                         folder_ + "/wm.txt");
    if (manager_pid_ <= 0) return false;
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return false;
    bool managed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!managed && std::chrono::steady_clock::now() < deadline && waitpid(manager_pid_, nullptr, WNOHANG) == 0) {
      managed = RootIsManaged(display);
      if (!managed) usleep(20000);
    }
    XCloseDisplay(display);
    return managed;
  }

  Manager manager_;
  pid_t server_ = -1;
  pid_t manager_pid_ = -1;
  std::string name_;
  std::string folder_;
};

}  // namespace privatedisplay
