// A virtual X display of a test's own, bare or under a real window manager. Players of other
// tests put windows titled as ours on the shared display, and over the pixels read there; a
// window manager changes where windows stand, what size they keep and who is above whom, as it
// does on a player's desktop.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>  // the clocks: <chrono> itself does not build with the Shift-JIS literals
#include <vector>

#include "child_process.h"
#include "x11_connection.h"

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

// Whether a client holds the root window's substructure redirection, that is, a window manager
// runs. Read from the events all clients selected on the root: the check never selects the
// redirection itself, since a manager that asks for it in that moment is refused and ends, as
// when another manager runs.
inline bool RootIsManaged(Display* display) {
  XWindowAttributes root{};
  return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
         (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// Whether `manager` has done its start: its own window stands. The managers that follow the
// desktop conventions name theirs on the root window; twm makes its icon manager once it has
// read its configuration and loaded its fonts (it takes the root window before, and a font it
// cannot load ends it after).
inline bool ManagerReady(Display* display, Manager manager, Window parent = 0, int depth = 0) {
  if (parent == 0) parent = DefaultRootWindow(display);
  if (manager != Manager::kTwm) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = check != 0 &&
                       XGetWindowProperty(display, parent, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                                          &data) == Success &&
                       items == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) != 0;
    if (data != nullptr) XFree(data);
    return named;
  }
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return false;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    found = XFetchName(display, children[i], &name) && name != nullptr && std::string(name) == "TWM Icon Manager";
    if (name != nullptr) XFree(name);
    found = found || (depth < 1 && ManagerReady(display, manager, children[i], depth + 1));
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The fonts the server offers: only its built-in ones, as on a desktop where the system's
// message box cannot be shown, or those installed (X core fonts: the system's box shows).
enum class Fonts { kBuiltIns, kInstalled };

// The server and its window manager are installed, so a start that fails is a loaded machine's
// moment (the program exits, or does not take the root window in time): each is started again,
// on a fresh display, a few times. Name() is empty when no display started: Missing() then
// names the program that is not installed, or Failure() says what each try met, with the
// program's own output.
class PrivateDisplay {
 public:
  static constexpr int kTries = 3;
  static constexpr int kEndSeconds = 30;

  // `configuration`, when given, is the window manager's own (twm and i3 read one) in place of
  // the one written here.
  explicit PrivateDisplay(Manager manager = Manager::kNone, const std::string& screen = "1920x1080x24",
                          Fonts fonts = Fonts::kBuiltIns, const std::string& configuration = "")
      : manager_(manager) {
    for (const char* program : {"Xvfb", manager == Manager::kNone ? "Xvfb" : ManagerName(manager)}) {
      if (childprocess::FindProgram(program).empty()) {
        missing_ = program;
        return;
      }
    }
    for (int attempt = 1; attempt <= kTries && name_.empty(); ++attempt) {
      const std::string why = Try(screen, fonts, configuration);
      if (why.empty()) break;
      failure_ += "try " + std::to_string(attempt) + ": " + why + "\n";
      End();
      // In the test's output, so that a start that failed once shows even when the next holds.
      std::fprintf(stderr, "[ display  ] try %d of %d failed: %s\n", attempt, kTries, why.c_str());
    }
    if (name_.empty()) {
      const std::string under = manager == Manager::kNone ? "" : std::string(" under ") + ManagerName(manager);
      failure_ = "no virtual display" + under + " started in " + std::to_string(kTries) + " tries:\n" + failure_;
    }
  }
  ~PrivateDisplay() { End(); }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // The server ends (as at a logout, or a crash of the desktop), and its window manager with it.
  // Each is asked to end, and killed when it has not within kEndSeconds: a program that takes
  // the signal in its event loop may sleep through it until the next event, which may never come.
  void End() {
    for (pid_t* pid : {&manager_pid_, &server_}) {
      if (*pid <= 0) continue;
      kill(-*pid, SIGTERM);
      kill(-*pid, SIGCONT);  // a manager a test stopped takes the signal too
      if (childprocess::Wait(*pid, kEndSeconds) == -1) {
        std::fprintf(stderr, "[ display  ] %s on %s had not ended %d s after SIGTERM; killed\n",
                     pid == &server_ ? "Xvfb" : ManagerName(manager_),
                     name_.empty() ? "a display being started" : name_.c_str(), kEndSeconds);
      }
      kill(-*pid, SIGKILL);  // what it started and left
      *pid = -1;
    }
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    folder_.clear();
  }
  const std::string& Name() const { return name_; }
  const std::string& Missing() const { return missing_; }
  const std::string& Failure() const { return failure_; }
  // The window manager's process; -1 for none.
  pid_t ManagerProcess() const { return manager_pid_; }
  Manager WindowManager() const { return manager_; }
  // What the window manager wrote on stderr, for a failure message.
  std::string ManagerLog() const { return stuckprocess::ReadSmallFile(folder_ + "/wm.txt"); }

 private:
  // One start, on a fresh display; empty when the display (with its manager) runs, else why not.
  std::string Try(const std::string& screen, Fonts fonts, const std::string& configuration) {
    char folder[] = "/tmp/tamsel-display-XXXXXX";
    if (mkdtemp(folder) == nullptr) return "no folder for the display's files";
    folder_ = folder;
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for the display's number";
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                     "tcp"};
    if (fonts == Fonts::kBuiltIns) args.insert(args.end(), {"-fp", "built-ins"});
    server_ = childprocess::Start(args, childprocess::Environment({}, false), "", folder_ + "/server.txt", fds[1]);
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
    if (number.find('\n') == std::string::npos)
      return "Xvfb gave no display number" + Ended(server_) + "; its output:\n" + Output("server.txt");
    const std::string name = ":" + number.substr(0, number.find('\n'));
    if (manager_ != Manager::kNone) {
      const std::string why = StartManager(name, configuration);
      if (!why.empty()) return why;
    }
    name_ = name;
    return "";
  }

  // Each manager with a configuration of its own that places new windows without asking the
  // user (twm otherwise waits for a click to place each one), names only the server's built-in
  // font (twm ends when a font of its own is missing) and runs nothing else. Empty when it took
  // the root window, else why not.
  std::string StartManager(const std::string& name, const std::string& configuration) {
    std::vector<std::string> args;
    switch (manager_) {
      case Manager::kTwm:
        // Its fonts the server's built-in "fixed": its default one is missing there, and ends it.
        std::ofstream(folder_ + "/twmrc")
            << (!configuration.empty() ? configuration
                                       : "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\nTitleFont \"fixed\"\n"
                                         "ResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
                                         "IconManagerFont \"fixed\"\n");
        args = {"twm", "-display", name, "-f", folder_ + "/twmrc"};
        break;
      case Manager::kOpenbox:
        args = {"openbox", "--sm-disable"};
        break;
      default:
        std::ofstream(folder_ + "/i3.conf")
            << (!configuration.empty() ? configuration : "# i3 config file (v4)\nfont fixed\n");
        args = {"i3", "-c", folder_ + "/i3.conf"};
        break;
    }
    const std::string program = ManagerName(manager_);
    manager_pid_ = childprocess::Start(
        args,
        childprocess::Environment({"DISPLAY=" + name, "XAUTHORITY=", "XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_},
                                  false),
        "", folder_ + "/wm.txt");
    if (manager_pid_ <= 0) return program + " could not be started on " + name;
    Display* display = testx11::Connect(name.c_str());
    if (display == nullptr) return "no connection to " + name + " for a look at " + program;
    bool managed = false;
    int status = 0;
    pid_t ended = 0;
    const auto started = std::chrono::steady_clock::now();
    while (!managed && std::chrono::steady_clock::now() < started + std::chrono::minutes(1) &&
           (ended = waitpid(manager_pid_, &status, WNOHANG)) == 0) {
      managed = RootIsManaged(display) && ManagerReady(display, manager_);
      if (!managed) usleep(20000);
    }
    XCloseDisplay(display);
    if (managed && (ended = waitpid(manager_pid_, &status, WNOHANG)) == 0) return "";
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.1f s",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::string what = program + " on " + name;
    if (ended == manager_pid_) {
      kill(-manager_pid_, SIGKILL);  // what it started and left
      manager_pid_ = -1;
      what += WIFEXITED(status) ? " exited with code " + std::to_string(WEXITSTATUS(status))
                                : " was ended by signal " + std::to_string(WTERMSIG(status));
      what += " after " + std::string(seconds);
    } else {
      what += " had not taken the root window and shown its own after " + std::string(seconds);
    }
    return what + "; its output:\n" + Output("wm.txt");
  }

  // Whether the process has ended, for a failure message (reaped then).
  static std::string Ended(pid_t& pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return "";
    pid = -1;
    return WIFEXITED(status) ? " (it exited with code " + std::to_string(WEXITSTATUS(status)) + ")"
                             : " (a signal ended it: " + std::to_string(WTERMSIG(status)) + ")";
  }
  std::string Output(const std::string& file) const {
    const std::string text = stuckprocess::Tail(folder_ + "/" + file, 3000);
    return text.empty() ? "(nothing)" : text;
  }

  Manager manager_;
  pid_t server_ = -1;
  pid_t manager_pid_ = -1;
  std::string name_;
  std::string missing_;
  std::string failure_;
  std::string folder_;
};

}  // namespace privatedisplay

// For a test on the display `own`: skipped when a program it needs is not installed, failed with
// what each try met when an installed one did not start.
#define REQUIRE_PRIVATE_DISPLAY(own)                                                           \
  do {                                                                                         \
    if (!(own).Name().empty()) break;                                                          \
    if (!(own).Missing().empty()) GTEST_SKIP() << (own).Missing() << " is not installed";      \
    FAIL() << (own).Failure();                                                                 \
  } while (false)
