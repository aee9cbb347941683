// The whole player as a process on the sample game, headless on the fixed clock: how long a
// start takes to its first screens, how long each frame of a playthrough takes, and how much
// memory the player holds. Each run spawns the release player on a copy of the game folder with
// a user folder of its own and an input script that waits on colours of the presented frame
// (the probe manifest's). The reference in the same run is the empty-frame start: the player
// started on a scene id that has no scene, which does the whole start (settings, window, device,
// sound) and then draws a black frame.
//
// When a frame was presented is seen from outside: the player writes one line a frame to its
// frame-times file, line-buffered, and the bench stamps each line as inotify reports it. A "shot"
// line in the script marks a point: its file is named by the frame it was taken in, the frame
// after the one whose colour the wait saw.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "sample_run.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t BenchNowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::string BenchReadAll(const fs::path& path) { return samplerun::ReadAll(path); }

// The probe manifest: for each cell of each picture, a point inside the cell (from its corner)
// that shows the cell's flat colour, and that colour.
class ProbeManifest {
 public:
  using Cell = samplerun::ManifestCell;
  ProbeManifest() : cells_(BenchReadAll(TAMSEL_MANIFEST)) {}
  // A missing cell ends the bench: every script below depends on the manifest.
  const Cell& Get(const std::string& picture, int column, int row) const {
    const Cell* cell = cells_.Find(picture, column, row);
    if (cell == nullptr) {
      std::fprintf(stderr, "probe manifest has no %s %d %d\n", picture.c_str(), column, row);
      std::exit(2);
    }
    return *cell;
  }
  // The probe point of the picture's cells drawn with the sheet's corner at (x, y) of the layout.
  std::pair<int, int> Point(const std::string& picture, int x, int y, double scale) const {
    int px = 0, py = 0;
    if (!cells_.Point(picture, x, y, scale, &px, &py)) Get(picture, 0, 0);  // ends the bench
    return {px, py};
  }

 private:
  samplerun::Manifest cells_;
};

const ProbeManifest& Probes() {
  static const ProbeManifest manifest;
  return manifest;
}

// An input script in the 1280 x 720 layout (the fixtures' window), each wait named, so a frame
// can be told by the last wait that resolved before it. With `marks`, every wait is followed by
// a shot, whose frame number says when the wait resolved.
class InputScript {
 public:
  explicit InputScript(bool marks = false) : marks_(marks) {}

  InputScript& Line(int at, const std::string& event) {
    text_.append(std::to_string(at)).append(" ").append(event).append("\n");
    return *this;
  }
  InputScript& Click(int x, int y, int at = 2) {
    Line(at, "move " + std::to_string(x) + " " + std::to_string(y));
    Line(at + 20, "down left");
    return Line(at + 22, "up left");
  }
  InputScript& RightClick(int at = 2) { return Line(at, "down right").Line(at + 2, "up right"); }
  InputScript& Wait(const std::string& label, int x, int y, std::uint32_t rgb, int timeout = 600, int at = 0) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    Line(at, "wait " + std::to_string(x) + " " + std::to_string(y) + " " + colour + " " + std::to_string(timeout));
    labels_.push_back(label);
    if (marks_) Line(0, "shot");
    return *this;
  }
  InputScript& WaitCell(const std::string& label, const samplerun::CellAt& cell) {
    return WaitCell(label, cell.picture, cell.column, cell.row, cell.x, cell.y);
  }
  // A wait on a picture's cell drawn with its corner at (x, y) of the layout, in a window
  // `scale` times its size.
  InputScript& WaitCell(const std::string& label, const char* picture, int column, int row, int x, int y,
                        int timeout = 600, int at = 0, double scale = 1.0) {
    const std::pair<int, int> point = Probes().Point(picture, x, y, scale);
    return Wait(label, point.first, point.second, Probes().Get(picture, column, row).rgb, timeout, at);
  }
  InputScript& ClickCell(const char* picture, int x, int y, int at = 2, double scale = 1.0) {
    const std::pair<int, int> point = Probes().Point(picture, x, y, scale);
    return Click(point.first, point.second, at);
  }
  // A marker shot (not a wait's): its frame is a point the bench acts on.
  InputScript& Mark(int at = 0) { return Line(at, "shot"); }
  InputScript& Append(const InputScript& other) {
    text_.append(other.text_);
    labels_.insert(labels_.end(), other.labels_.begin(), other.labels_.end());
    return *this;
  }
  InputScript& Quit(int at = 2) { return Line(at, "close").Line(at, "answer yes"); }

  const std::string& text() const { return text_; }
  const std::vector<std::string>& labels() const { return labels_; }

 private:
  bool marks_;
  std::string text_;
  std::vector<std::string> labels_;
};

// One frame-times line, with the time the bench saw it.
struct FrameLine {
  std::uint32_t frame = 0;
  std::uint32_t us = 0;
  bool presented = false;
  std::uint64_t seen_us = 0;
};

// A shot file as it appeared: its frame (from its name) and when.
struct ShotSeen {
  std::uint32_t frame = 0;
  std::uint64_t seen_us = 0;
  long rss_kb = -1;  // the player's VmRSS when the shot appeared
};

struct RunResult {
  int exit_code = -1;  // -1 killed after the limit, -2 ended by a signal
  std::uint64_t spawned_us = 0;
  std::uint64_t ended_us = 0;
  long max_rss_kb = 0;
  std::vector<FrameLine> frames;
  std::vector<ShotSeen> shots;
  std::string stderr_text;

  // When the frame before a shot's was presented, as the bench saw its line; the shot's own
  // time when that line was never written (the first frame has none).
  std::uint64_t PresentedBefore(const ShotSeen& shot) const {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
      if (it->frame + 1 == shot.frame) return it->seen_us;
    return shot.seen_us;
  }
};

long ReadStatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::size_t length = std::strlen(key);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, length, key) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  return -1;
}

// A player folder: a copy of the game folder (data linked, the player and its settings copied:
// the player takes its folder from its own path) and a user folder, below a temporary folder.
class PlayerFolder {
 public:
  explicit PlayerFolder(const std::string& name) {
    static int serial = 0;
    root_ = fs::temp_directory_path() /
            ("bench_playthrough_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "game");
    fs::create_directories(root_ / "data");
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    samplerun::CopyGameFolder(TAMSEL_GAME_DIR, root_ / "game");
  }
  ~PlayerFolder() {
    if (std::getenv("BENCH_PLAYTHROUGH_KEEP") != nullptr) return;  // for looking at a run afterwards
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  PlayerFolder(const PlayerFolder&) = delete;
  PlayerFolder& operator=(const PlayerFolder&) = delete;

  // The user folder starts as a fixture's save folder (tools/savegen), or empty for none.
  void UseFixture(const std::string& fixture) {
    const fs::path save = root_ / "data" / "TamselSample" / "save";
    fs::remove_all(root_ / "data" / "TamselSample");
    fs::create_directories(save);
    if (fixture.empty()) return;
    samplerun::CopyFixture(fs::path(TAMSEL_FIXTURES_DIR) / fixture / "save", save);
  }

  // Runs the player on `script` to its end. `on_shot` is called as each shot appears, while the
  // player still runs.
  RunResult Run(const InputScript& script, std::vector<std::string> env, int limit_seconds = 300,
                const std::function<void(pid_t, ShotSeen&)>& on_shot = nullptr) {
    const fs::path shots = root_ / "shots";
    const fs::path times = root_ / "frame_times.txt";
    fs::remove_all(shots);
    fs::create_directories(shots);
    std::ofstream(times, std::ios::trunc).close();
    std::ofstream(root_ / "in.txt") << script.text();
    env.push_back("TAMSEL_FRAME_TIMES=" + times.string());
    const std::vector<std::string> run = samplerun::HeadlessRunEnvironment(root_, root_ / "in.txt");
    env.insert(env.end(), run.begin(), run.end());

    // The watch is set before the spawn, so no line or shot goes unseen.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, times.c_str(), IN_MODIFY);
    inotify_add_watch(watch, shots.c_str(), IN_CREATE);
    const int times_fd = ::open(times.c_str(), O_RDONLY | O_CLOEXEC);

    RunResult result;
    result.spawned_us = BenchNowUs();
    const pid_t pid = samplerun::StartPlayer(root_ / "game", env, root_ / "stderr.txt");
    if (pid == -1) {
      ::close(watch);
      ::close(times_fd);
      result.stderr_text = "spawn failed";
      return result;
    }

    std::string pending;
    auto read_lines = [&](std::uint64_t now) {
      char buffer[65536];
      for (ssize_t n; (n = ::read(times_fd, buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        FrameLine line;
        unsigned long long us = 0;
        int shown = 0;
        if (std::sscanf(pending.c_str() + start, "%u %llu %d", &line.frame, &us, &shown) == 3) {
          line.us = static_cast<std::uint32_t>(us);
          line.presented = shown != 0;
          line.seen_us = now;
          result.frames.push_back(line);
        }
      }
      pending.erase(0, start);
    };
    const std::uint64_t limit = result.spawned_us + static_cast<std::uint64_t>(limit_seconds) * 1000000u;
    int status = 0;
    rusage usage{};
    for (;;) {
      pollfd p{watch, POLLIN, 0};
      ::poll(&p, 1, 5);
      const std::uint64_t now = BenchNowUs();
      alignas(inotify_event) char events[8192];
      bool shot_seen = false;
      std::vector<std::uint32_t> shot_frames;
      for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          if ((event->mask & IN_CREATE) != 0 && event->len > 0) {
            shot_seen = true;
            shot_frames.push_back(static_cast<std::uint32_t>(std::strtoul(event->name, nullptr, 10)));
          }
          at += sizeof(inotify_event) + event->len;
        }
      }
      read_lines(now);
      if (shot_seen) {
        for (std::uint32_t frame : shot_frames) {
          ShotSeen shot{frame, now, ReadStatusKb(pid, "VmRSS:")};
          if (on_shot) on_shot(pid, shot);
          result.shots.push_back(shot);
        }
      }
      const pid_t done = wait4(pid, &status, WNOHANG, &usage);
      if (done == pid) {
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        break;
      }
      if (now > limit) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        break;
      }
    }
    result.ended_us = BenchNowUs();
    read_lines(result.ended_us);
    ::close(watch);
    ::close(times_fd);
    result.max_rss_kb = usage.ru_maxrss;
    result.stderr_text = BenchReadAll(root_ / "stderr.txt");
    return result;
  }

 private:
  fs::path root_;
};

// Picture names of the screens the scripts pass, and their places in the 1280 x 720 layout.
constexpr const char* kTitlePrompt = "obj\\d000_003.bmp";
constexpr const char* kTitleButtons = "obj\\d000_004.bmp";
constexpr const char* kTitleSubButtons = "obj\\d000_005.bmp";
constexpr const char* kQuestionButtons = "obj\\a003_002.bmp";
constexpr const char* kMenuBarButtons = "obj\\e001_001.bmp";
constexpr const char* kConfigButtons = "obj\\h000_000.bmp";
constexpr const char* kGalleryTabs = "obj\\f001_000.bmp";
constexpr const char* kWaitMark = "sys\\waitmark.bmp";

// A failed run stops the benchmark with what the player said.
bool RunFailed(benchmark::State& state, const RunResult& run, std::size_t shots_expected) {
  if (run.exit_code == 0 && run.shots.size() >= shots_expected) return false;
  std::string message = "player exit " + std::to_string(run.exit_code) + ", " + std::to_string(run.shots.size()) +
                        " shots: " + run.stderr_text.substr(0, 400);
  state.SkipWithError(message.c_str());
  return true;
}

// ---- Start to the first frames ----

// The empty-frame start's mean, for the starts measured after it in the same run.
double g_empty_start_ms = 0.0;

// Starts the player `iterations` times on `script`, whose first shot marks the frame measured:
// the time from the spawn to that frame's present.
void MeasureStart(benchmark::State& state, const char* fixture, const InputScript& script,
                  std::vector<std::string> env, bool reference) {
  PlayerFolder folder("start");
  double total_ms = 0.0;
  double frames = 0.0;
  int runs = 0;
  for (auto _ : state) {
    folder.UseFixture(fixture);
    const RunResult run = folder.Run(script, env, 60);
    if (RunFailed(state, run, 1)) return;
    const double ms = static_cast<double>(run.PresentedBefore(run.shots.front()) - run.spawned_us) / 1000.0;
    state.SetIterationTime(ms / 1000.0);
    total_ms += ms;
    frames += run.shots.front().frame;
    ++runs;
  }
  if (runs == 0) return;
  const double mean = total_ms / runs;
  if (reference) g_empty_start_ms = mean;
  state.counters["start_ms"] = mean;
  state.counters["frames"] = frames / runs;
  if (!reference && g_empty_start_ms > 0) state.counters["over_empty_ms"] = mean - g_empty_start_ms;
}

// The reference: a scene id without a scene (2) draws black frames once the start is done.
void BM_StartEmptyFrame(benchmark::State& state) {
  InputScript script;
  script.Wait("empty frame", 10, 10, 0x000000).Mark().Quit();
  MeasureStart(state, "complete", script, {"TAMSEL_START_SCENE=2"}, true);
}

// The title started by the seam with a saved 1280 x 720 configuration; its first frame is the
// one its fade-in has ended on (the prompt in its own colour).
void BM_StartTitleBySeam(benchmark::State& state) {
  InputScript script;
  script.WaitCell("title", kTitlePrompt, 0, 0, 351, 419, 900).Mark().Quit();
  MeasureStart(state, "complete", script, {"TAMSEL_START_SCENE=6"}, false);
}

// A normal start with a saved configuration: the logo's emblem as its halves meet.
void BM_StartLogo(benchmark::State& state) {
  InputScript script;
  script.WaitCell("logo", samplerun::kLogoEmblemMet).Mark().Quit();
  MeasureStart(state, "complete", script, {}, false);
}

// The logo's two holds cut by clicks: a click every 8 frames from the emblem on, through both
// holds (a click outside a hold is not taken), ending before the title comes.
InputScript LogoToTitle(bool marks) {
  InputScript s(marks);
  s.WaitCell("logo", samplerun::kLogoEmblemMet).Line(0, "move 10 10");
  for (int at = 8; at <= 240; at += 8) s.Line(at, "down left").Line(at + 2, "up left");
  s.WaitCell("title", kTitlePrompt, 0, 0, 351, 419, 900);
  return s;
}

// A normal start with a saved configuration to the title, the logo's holds cut by clicks.
void BM_StartToTitleThroughLogo(benchmark::State& state) {
  InputScript script = LogoToTitle(false);
  script.Mark().Quit();
  MeasureStart(state, "complete", script, {}, false);
}

// ---- The playthrough ----

constexpr const char* kStartUpBackground = "obj\\a000_000.bmp";
constexpr const char* kSizeButtons = "obj\\a001_001.bmp";
constexpr const char* kMsgButtons = "sys\\msgbtn.bmp";
constexpr const char* kViewerPicture = "cg\\cg_000_000_000.bmp";
constexpr int kTitleButtonY = 363;  // the first main button's top; one every 46 pixels

// The first start on the start-up screen (800 x 600, drawn unscaled): the 1280 x 720 size,
// "決定", and "はい" to the first-start question (in the chosen window); then the logo to the
// title.
InputScript FirstStart(bool marks) {
  InputScript s(marks);
  s.Wait("start-up screen", 780, 590, Probes().Get(kStartUpBackground, 0, 0).rgb);
  s.ClickCell(kSizeButtons, 248, 345);
  s.WaitCell("start-up, size chosen", kSizeButtons, 0, 2, 248, 345);
  s.Click(400, 476);
  s.WaitCell("first-start question", kQuestionButtons, 0, 0, 306, 312);
  s.ClickCell(kQuestionButtons, 306, 312);
  return s.Append(LogoToTitle(marks));
}

// From the title's prompt to its main menu, all buttons in.
InputScript TitlePromptToMenu(bool marks, const std::string& label, int at = 2) {
  InputScript s(marks);
  s.Click(640, 440, at);
  s.WaitCell(label, kTitleButtons, 5, 0, 480, kTitleButtonY + 46 * 5);
  return s;
}

// From the title's main menu, a new game to its first message: "スタート", then "はじめから"
// once the prologue has been played (before, "スタート" starts the game at once).
InputScript NewGame(bool marks, const std::string& label, bool first_game = false) {
  InputScript s(marks);
  s.ClickCell(kTitleButtons, 480, kTitleButtonY);
  if (!first_game) {
    s.WaitCell("title start menu", kTitleSubButtons, 0, 0, 514, kTitleButtonY, 600, 10);
    s.ClickCell(kTitleSubButtons, 514, kTitleButtonY);
  }
  s.WaitCell(label, kWaitMark, 0, 0, 1216, 630, 1200, 30);
  return s;
}

// From the first message of a new game, skip held, through the library route's choices to its
// first ending, the staff roll and back to the title's prompt.
InputScript RouteToEnding(bool marks) {
  InputScript s(marks);
  s.Line(2, "key_down CONTROL");
  struct Pick {
    const char* picture;
    int option;
    const char* label;
  };
  const Pick picks[] = {
      {"obj\\l000_000.bmp", 0, "choice 1"}, {"obj\\l000_000.bmp", 0, "choice 2"},
      {"obj\\l000_000.bmp", 0, "choice 3"}, {"obj\\l000_001.bmp", 1, "route choice (library)"},
      {"obj\\l000_000.bmp", 0, "chapter 2 choice 1"}, {"obj\\l000_002.bmp", 0, "chapter 2 choice 2"},
  };
  // Three choices in a row share a picture: each wait starts once the one before has faded.
  int after = 0;
  for (const Pick& pick : picks) {
    s.WaitCell(pick.label, pick.picture, 0, 0, 306, 288, 20000, after);
    after = 90;
    s.Line(1, "key_up CONTROL");
    s.ClickCell(pick.picture, pick.option == 0 ? 306 : 650, 288, 3);
    s.Line(30, "key_down CONTROL");
  }
  s.Wait("staff roll", 700, 100, 0x000000, 20000);
  s.WaitCell("title after the ending", kTitlePrompt, 0, 0, 351, 419, 60000);
  s.Line(1, "key_up CONTROL");
  return s;
}

// From the title's main menu: a new game's message log, a save into slot 1, and back to the
// title by the message window's buttons.
InputScript MenuTourInGame(bool marks) {
  InputScript s(marks);
  s.Append(NewGame(marks, "game message"));
  s.Line(2, "wheel -1");  // opens the message log
  s.Click(640, 300, 40);  // closes it
  s.WaitCell("game message after the log", kWaitMark, 0, 0, 1216, 630, 600, 70);
  s.ClickCell(kMsgButtons, 880, 680);  // セーブ
  s.WaitCell("save screen", kMenuBarButtons, 0, 2, 1114, 61, 600, 30);
  s.Click(60 + 100, 99 + 40);  // slot 1
  s.WaitCell("save question", kQuestionButtons, 0, 0, 306, 312, 600, 10);
  s.ClickCell(kQuestionButtons, 306, 312);
  s.ClickCell(kMenuBarButtons, 1114, 639, 90);  // 戻る
  s.WaitCell("game message after saving", kWaitMark, 0, 0, 1216, 630, 600, 140);
  s.ClickCell(kMsgButtons, 1024, 680);  // タイトル
  s.WaitCell("title question", kQuestionButtons, 0, 0, 306, 312, 600, 10);
  s.ClickCell(kQuestionButtons, 306, 312);
  s.WaitCell("title prompt after the game", kTitlePrompt, 0, 0, 351, 419, 900, 30);
  s.Append(TitlePromptToMenu(marks, "title menu after the tour"));
  return s;
}

// One round of the menus from the title's main menu back to it: the configuration; the load
// screen, the gallery and its viewer, the music room by the menu bar; then the in-game part.
InputScript MenuTour(bool marks, int first_at = 2) {
  InputScript s(marks);
  s.ClickCell(kTitleButtons, 480, kTitleButtonY + 46 * 3, first_at);  // 設定
  s.WaitCell("config", kConfigButtons, 2, 0, 976, 31, 600, 30);
  s.ClickCell(kConfigButtons, 976, 31);  // 戻る
  s.WaitCell("title menu after config", kTitleButtons, 5, 0, 480, kTitleButtonY + 46 * 5, 600, 30);
  s.ClickCell(kTitleButtons, 480, kTitleButtonY + 46);  // ロード
  s.WaitCell("load screen", kMenuBarButtons, 1, 2, 1114, 61 + 70, 600, 30);
  s.ClickCell(kMenuBarButtons, 1114, 61 + 70 * 2);  // ギャラリー
  s.WaitCell("gallery", kGalleryTabs, 1, 0, 31 + 108, 540, 600, 30);
  s.Click(362 + 110, 91 + 70);  // the first thumbnail
  s.WaitCell("viewer", kViewerPicture, 0, 0, 0, 0, 600, 30);
  s.RightClick(2);
  s.WaitCell("gallery after the viewer", kGalleryTabs, 1, 0, 31 + 108, 540, 600, 30);
  s.ClickCell(kMenuBarButtons, 1114, 61 + 70 * 4);  // 音楽
  s.WaitCell("music room", kMenuBarButtons, 4, 2, 1114, 61 + 70 * 4, 600, 30);
  s.ClickCell(kMenuBarButtons, 1114, 639);  // 戻る
  s.WaitCell("title menu after the music room", kTitleButtons, 5, 0, 480, kTitleButtonY + 46 * 5, 900, 30);
  return s.Append(MenuTourInGame(marks));
}

InputScript Playthrough(bool marks) {
  InputScript s = FirstStart(marks);
  s.Append(TitlePromptToMenu(marks, "title menu"));
  s.Append(NewGame(marks, "prologue", true));
  s.Append(RouteToEnding(marks));
  s.Append(TitlePromptToMenu(marks, "title menu after the ending"));
  s.Append(MenuTour(marks));
  return s.Quit();
}

// Frame times in microseconds, sorted.
struct FrameStats {
  std::vector<std::uint32_t> sorted;
  std::uint32_t Percentile(double p) const {
    if (sorted.empty()) return 0;
    const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
    return sorted[at];
  }
};

// The whole playthrough: a first run shoots a frame after each wait, which names the screens by
// frame number; the second, the same script without shots (a shot costs its frame a file
// write), gives the frame times. On the fixed clock both runs take the same frames, but for the
// opening movie, whose pictures follow its decoder thread: after it a name may be a few frames off.
void BM_Playthrough(benchmark::State& state) {
  PlayerFolder folder("playthrough");
  const InputScript marked = Playthrough(true);
  const InputScript plain = Playthrough(false);
  for (auto _ : state) {
    folder.UseFixture("");
    const RunResult marks = folder.Run(marked, {}, 600);
    if (RunFailed(state, marks, marked.labels().size())) return;
    folder.UseFixture("");
    const RunResult run = folder.Run(plain, {}, 600);
    if (RunFailed(state, run, 0)) return;
    state.SetIterationTime(static_cast<double>(run.ended_us - run.spawned_us) / 1e6);

    // The screen of a frame: the last wait resolved at or before it.
    auto screen = [&](std::uint32_t frame) {
      std::string label = "start";
      for (std::size_t i = 0; i < marks.shots.size() && i < marked.labels().size(); ++i)
        if (marks.shots[i].frame <= frame) label = marked.labels()[i];
      return label;
    };
    FrameStats stats;
    for (const FrameLine& line : run.frames) stats.sorted.push_back(line.us);
    std::sort(stats.sorted.begin(), stats.sorted.end());
    const std::uint32_t bounds[] = {2000, 4000, 8000, 16700, 33400};
    const char* names[] = {"frames_le_2ms", "frames_le_4ms", "frames_le_8ms", "frames_le_16_7ms", "frames_le_33_4ms"};
    std::size_t below = 0;
    for (std::size_t b = 0; b < std::size(bounds); ++b) {
      const std::size_t upto = static_cast<std::size_t>(
          std::upper_bound(stats.sorted.begin(), stats.sorted.end(), bounds[b]) - stats.sorted.begin());
      state.counters[names[b]] = static_cast<double>(upto - below);
      below = upto;
    }
    state.counters["frames_over_33_4ms"] = static_cast<double>(stats.sorted.size() - below);
    state.counters["frames"] = static_cast<double>(stats.sorted.size());
    state.counters["p50_ms"] = stats.Percentile(0.50) / 1000.0;
    state.counters["p99_ms"] = stats.Percentile(0.99) / 1000.0;
    state.counters["max_ms"] = stats.sorted.empty() ? 0.0 : stats.sorted.back() / 1000.0;
    state.counters["peak_rss_mb"] = static_cast<double>(std::max(marks.max_rss_kb, run.max_rss_kb)) / 1024.0;

    std::vector<FrameLine> worst = run.frames;
    std::sort(worst.begin(), worst.end(), [](const FrameLine& a, const FrameLine& b) { return a.us > b.us; });
    std::printf("playthrough: %zu frames, %zu waits; the worst frames:\n", run.frames.size(), marked.labels().size());
    for (std::size_t i = 0; i < worst.size() && i < 5; ++i)
      std::printf("  frame %6u  %8.2f ms  %s  (after \"%s\")\n", worst[i].frame, worst[i].us / 1000.0,
                  worst[i].presented ? "presented" : "not presented", screen(worst[i].frame).c_str());
    // Where the frames over a 60 Hz frame's time come: their count and worst by screen.
    std::map<std::string, std::pair<int, std::uint32_t>> slow;
    for (const FrameLine& line : run.frames)
      if (line.us > 16700) {
        auto& [count, most] = slow[screen(line.frame)];
        ++count;
        most = std::max(most, line.us);
      }
    std::printf("frames over 16.7 ms by the screen they came after:\n");
    for (const auto& [label, entry] : slow)
      std::printf("  %4d  worst %8.2f ms  %s\n", entry.first, entry.second / 1000.0, label.c_str());
    std::fflush(stdout);
  }
}

// The menu tour run in one process (twice, or the argument's number of rounds), from the title
// started by the seam: the player's resident memory at the end of each round, while it idles on
// the title's menu.
void BM_MenuTourRounds(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  PlayerFolder folder("tour");
  InputScript script;
  script.WaitCell("title", kTitlePrompt, 0, 0, 351, 419, 900);
  script.Append(TitlePromptToMenu(false, "title menu"));
  for (int round = 0; round < rounds; ++round) script.Append(MenuTour(false, round == 0 ? 2 : 120)).Mark(1);
  script.Quit(120);
  for (auto _ : state) {
    folder.UseFixture("complete");
    const RunResult run = folder.Run(script, {"TAMSEL_START_SCENE=6"}, 600);
    if (RunFailed(state, run, static_cast<std::size_t>(rounds))) return;
    state.SetIterationTime(static_cast<double>(run.ended_us - run.spawned_us) / 1e6);
    for (int round = 0; round < rounds; ++round)
      state.counters["rss_round" + std::to_string(round + 1) + "_mb"] =
          static_cast<double>(run.shots[static_cast<std::size_t>(round)].rss_kb) / 1024.0;
    state.counters["round2_growth_mb"] = static_cast<double>(run.shots[1].rss_kb - run.shots[0].rss_kb) / 1024.0;
    state.counters["peak_rss_mb"] = static_cast<double>(run.max_rss_kb) / 1024.0;
  }
}

// The empty-frame player's own memory, for comparison.
void BM_EmptyFrameMemory(benchmark::State& state) {
  PlayerFolder folder("empty_memory");
  InputScript script;
  script.Wait("empty frame", 10, 10, 0x000000).Mark(60).Quit(120);
  for (auto _ : state) {
    folder.UseFixture("complete");
    const RunResult run = folder.Run(script, {"TAMSEL_START_SCENE=2"}, 60);
    if (RunFailed(state, run, 1)) return;
    state.SetIterationTime(static_cast<double>(run.ended_us - run.spawned_us) / 1e6);
    state.counters["rss_mb"] = static_cast<double>(run.shots[0].rss_kb) / 1024.0;
    state.counters["peak_rss_mb"] = static_cast<double>(run.max_rss_kb) / 1024.0;
  }
}

// BENCH_PLAYTHROUGH_ONCE: one iteration of each benchmark, to see that each still runs to its end.
int Iterations(int n) { return std::getenv("BENCH_PLAYTHROUGH_ONCE") != nullptr ? 1 : n; }

}  // namespace

BENCHMARK(BM_StartEmptyFrame)->UseManualTime()->Iterations(Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartTitleBySeam)->UseManualTime()->Iterations(Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartLogo)->UseManualTime()->Iterations(Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToTitleThroughLogo)->UseManualTime()->Iterations(Iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrameMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Playthrough)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuTourRounds)->Arg(2)->Arg(5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
