// The headless playthrough of the sample game: each leg runs the real player as its own process
// on a copy of the game folder, with a user folder of its own, on the fixed clock. The input
// scripts wait on colours of the presented frame (the probe manifest's) rather than counting
// frames, so a change of an unrelated timing moves the clicks with the screens. Shots are
// checked by a few probes each: colours at points the layout fixes, text coverage in a box, and
// the files a run leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../stuck_process.h"
#include "sample_run.h"

namespace {

namespace fs = std::filesystem;

std::string LegReadAll(const fs::path& path) { return samplerun::ReadAll(path); }

// The probe manifest: for each cell of each picture, a point inside the cell (relative to the
// cell's corner) that shows the cell's flat colour, and that colour.
class LegManifest {
 public:
  LegManifest() : cells_(LegReadAll(TAMSEL_MANIFEST)) {}
  // The colour of a cell; the test fails when the manifest lacks it.
  std::uint32_t Colour(const std::string& picture, int column = 0, int row = 0) const {
    const samplerun::ManifestCell* cell = cells_.Find(picture, column, row);
    EXPECT_NE(cell, nullptr) << picture << " " << column << " " << row;
    return cell == nullptr ? 0xFFFFFFFFu : cell->rgb;
  }
  // The probe point of a cell drawn with its corner at (x, y) of the 1280 x 720 layout, in a
  // window `scale` times that size.
  std::pair<int, int> Point(const std::string& picture, int /*column*/, int /*row*/, int x, int y, double scale = 1.0) const {
    int px = 0, py = 0;
    EXPECT_TRUE(cells_.Point(picture, x, y, scale, &px, &py)) << picture;
    return {px, py};
  }

 private:
  samplerun::Manifest cells_;
};

const LegManifest& Manifest() {
  static const LegManifest manifest;
  return manifest;
}

// A shot: a 24-bit bottom-up BMP as the headless backend writes it.
class LegShot {
 public:
  explicit LegShot(const fs::path& path) : bytes_(LegReadAll(path)), name_(path.filename().string()) {
    if (bytes_.size() >= 54) {
      std::memcpy(&offset_, bytes_.data() + 10, 4);
      std::memcpy(&width_, bytes_.data() + 18, 4);
      std::memcpy(&height_, bytes_.data() + 22, 4);
    }
  }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  // 0xRRGGBB; all bits set outside the picture.
  std::uint32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
    const std::size_t row = (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3};
    const std::size_t at = offset_ + static_cast<std::size_t>(height_ - 1 - y) * row + static_cast<std::size_t>(x) * 3;
    if (at + 2 >= bytes_.size()) return 0xFFFFFFFFu;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
    return (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) | b[0];
  }
  // The share (0 to 1) of the box's pixels that differ from `background` by more than a small
  // tolerance: drawn text covers a part of its box, an empty box none.
  double Coverage(int x0, int y0, int x1, int y1, std::uint32_t background) const {
    int differ = 0, total = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t p = Pixel(x, y);
        ++total;
        int most = 0;
        for (int shift = 0; shift <= 16; shift += 8)
          most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF)));
        if (most > 24) ++differ;
      }
    return total == 0 ? 0.0 : static_cast<double>(differ) / total;
  }

 private:
  std::string bytes_;
  std::string name_;
  std::uint32_t offset_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

std::string Hex(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  return text;
}

class Leg : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::path(::testing::TempDir()) / ("leg_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "shots");
    fs::create_directory(root_ / "run");
    fs::permissions(root_ / "run", fs::perms::owner_all);
    save_ = root_ / "data" / "TamselSample" / "save";
  }
  void TearDown() override {
    // LEG_KEEP=1 keeps a passing leg's folder (its input script, shots and log) for a look.
    if (!HasFailure() && std::getenv("LEG_KEEP") == nullptr) fs::remove_all(root_);
  }

  // A copy of the game folder: the data linked, the player and its settings copied (the player
  // takes its folder from its own path). With `sys_1`, the extra content's archive is added.
  void MakeGame(bool sys_1 = false) {
    game_ = root_ / "game";
    samplerun::CopyGameFolder(TAMSEL_GAME_DIR, game_);
    if (sys_1) fs::create_symlink(fs::path(TAMSEL_SYS1_DIR) / "sys_1.pak", game_ / "sys_1.pak");
  }

  // The user folder starts as a fixture's save folder (tools/savegen).
  void UseFixture(const std::string& fixture) {
    samplerun::CopyFixture(fs::path(TAMSEL_FIXTURES_DIR) / fixture / "save", save_);
  }

  // Runs the player on `script` to its end; returns its exit code (-1 when it was killed after
  // the limit). The shots of the run replace those of an earlier one.
  int Run(const std::string& script, std::vector<std::string> env = {}, int limit_seconds = 300) {
    if (game_.empty()) MakeGame();
    fs::remove_all(root_ / "shots");
    fs::create_directories(root_ / "shots");
    const fs::path input = root_ / "in.txt";
    std::ofstream(input) << script;
    const std::vector<std::string> run = samplerun::HeadlessRunEnvironment(root_, input);
    env.insert(env.end(), run.begin(), run.end());
    timeval started{};
    gettimeofday(&started, nullptr);
    const pid_t pid = samplerun::StartPlayer(game_, env, root_ / "stderr.txt");
    const bool spawned = pid != -1;
    EXPECT_TRUE(spawned);
    if (!spawned) return -1;
    // Real time, generous: the sanitizer build's player on a loaded machine is slow.
    std::string stuck;
    const int code = childprocess::Wait(pid, limit_seconds, &stuck);
    if (code == -1) {
      ADD_FAILURE() << "the player was still running after " << limit_seconds << " s; ended\n"
                    << stuck << "its error output:\n" << stuckprocess::Tail((root_ / "stderr.txt").string());
    }
    timeval ended{};
    gettimeofday(&ended, nullptr);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // The leg's cost, for the CI budget.
    std::printf("[ leg      ] %s: %.2f s wall, %.2f s CPU of all runs so far\n", root_.filename().c_str(),
                static_cast<double>(ended.tv_sec - started.tv_sec) + (ended.tv_usec - started.tv_usec) / 1e6,
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    return code;
  }

  std::string Stderr() const { return LegReadAll(root_ / "stderr.txt"); }
  std::string Log() const { return LegReadAll(root_ / "data" / "TamselSample" / "log.txt"); }
  // The lines the last run added to log.txt.
  std::string LastRunLog() const {
    const std::string log = Log();
    const std::size_t last = log.rfind("### ---");
    return last == std::string::npos ? log : log.substr(last);
  }

  // The shots of the last run in the order they were taken.
  std::vector<LegShot> Shots() const {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(root_ / "shots")) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<LegShot> shots;
    for (const fs::path& p : paths) shots.emplace_back(p);
    return shots;
  }

  fs::path root_;
  fs::path game_;
  fs::path save_;
};

// Script lines. A click at a point: the mouse moves there, and presses and releases once a
// button under it has taken the mouse-over (the menus take a press only after that).
std::string Click(int x, int y, int at = 0) {
  return std::to_string(at) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(at + 20) +
         " down left\n" + std::to_string(at + 22) + " up left\n";
}
std::string WaitFor(int x, int y, std::uint32_t rgb, int timeout = 600, int at = 0) {
  return std::to_string(at) + " wait " + std::to_string(x) + " " + std::to_string(y) + " " + Hex(rgb) + " " +
         std::to_string(timeout) + "\n";
}
std::string Shot(int at = 0) { return std::to_string(at) + " shot\n"; }

}  // namespace

namespace {

// Picture names of the screens the legs pass.
constexpr const char* kStartUpBackground = "obj\\a000_000.bmp";
constexpr const char* kSizeButtons = "obj\\a001_001.bmp";
constexpr const char* kQuestionButtons = "obj\\a003_002.bmp";
constexpr const char* kSecondLogo = "obj\\c000_000.bmp";
constexpr const char* kTitlePrompt = "obj\\d000_003.bmp";
constexpr const char* kTitleButtons = "obj\\d000_004.bmp";
constexpr const char* kMenuBarButtons = "obj\\e001_001.bmp";
constexpr const char* kPanels = "obj\\a003_001.bmp";
constexpr const char* kMenuEmblem = "obj\\e000_001.bmp";

// The decoration panels of the question window and of the choice (cells 320 x 360, the second
// drawn over the first) stand centred at (351, 228) and (695, 228): a point of each that neither
// the question's strip nor the choice's plate (both 496 x 120 from (392, 51)) nor the buttons and
// options cover. The choice's plate shows its own colour, heading the options.
constexpr const char* kChoicePlate = "obj\\a003_003.bmp";
void ExpectPanelsInPlace(const LegShot& shot, double scale, bool choice = false) {
  auto at = [&](int x, int y) { return shot.Pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)); };
  EXPECT_EQ(at(251, 200), Manifest().Colour(kPanels, 1, 0)) << shot.name();
  EXPECT_EQ(at(700, 200), Manifest().Colour(kPanels, 1, 0)) << shot.name();
  if (choice) {
    const auto [x, y] = Manifest().Point(kChoicePlate, 0, 0, 392, 51, scale);
    EXPECT_EQ(shot.Pixel(x, y), Manifest().Colour(kChoicePlate)) << shot.name();
  }
}

// The save, load and configuration screens' emblem (cells 64 x 64) at rest with its corner at
// (22, 18).
void ExpectEmblemInPlace(const LegShot& shot, int cell, double scale) {
  const auto [x, y] = Manifest().Point(kMenuEmblem, cell, 0, 22, 18, scale);
  EXPECT_EQ(shot.Pixel(x, y), Manifest().Colour(kMenuEmblem, cell, 0)) << shot.name();
}

// A wait on a picture's cell drawn with its corner at (x, y) of the 1280 x 720 layout.
// `at` counts from the previous wait, as every line after it.
std::string WaitForCell(const char* picture, int column, int row, int x, int y, double scale, int timeout = 600,
                        int at = 0) {
  const auto [px, py] = Manifest().Point(picture, column, row, x, y, scale);
  return WaitFor(px, py, Manifest().Colour(picture, column, row), timeout, at);
}
std::string ClickCell(const char* picture, int column, int row, int x, int y, double scale, int at = 0) {
  const auto [px, py] = Manifest().Point(picture, column, row, x, y, scale);
  return Click(px, py, at);
}

// The first start on the start-up screen (800 x 600, drawn unscaled): the 800 x 450 size, "決定",
// and "はい" to the first-start question.
std::string FirstStartScript() {
  std::string s;
  s += WaitFor(780, 590, Manifest().Colour(kStartUpBackground));  // right of the panel
  s += Shot(1);
  s += ClickCell(kSizeButtons, 2, 0, 248 + 127 * 2, 345, 1.0, 2);
  s += WaitForCell(kSizeButtons, 2, 2, 248 + 127 * 2, 345, 1.0);  // selected
  s += Click(400, 476, 2);                                          // 決定
  s += WaitForCell(kQuestionButtons, 0, 0, 306, 312, 800.0 / 1280.0);
  s += ClickCell(kQuestionButtons, 0, 0, 306, 312, 800.0 / 1280.0, 2);
  return s;
}

// From the logo (window `scale` times 1280 x 720) to the title's main menu: clicks cut the logo's
// holds, a click on the prompt opens the menu.
std::string LogoToTitleMenuScript(double scale) {
  std::string s;
  const samplerun::CellAt& emblem = samplerun::kLogoEmblemMet;
  s += WaitForCell(emblem.picture, emblem.column, emblem.row, emblem.x, emblem.y, scale);
  s += Shot(1);
  s += Click(10, 10, 30);
  s += WaitForCell(kSecondLogo, 0, 0, 115, 38, scale);
  s += Click(10, 10, 30);
  s += WaitForCell(kTitlePrompt, 0, 0, 351, 419, scale, 900);
  s += Shot(1);
  s += Click(static_cast<int>(640 * scale), static_cast<int>(440 * scale), 2);
  s += WaitForCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5, scale);
  s += Shot(1);
  return s;
}

// On the title's main menu: "終了" and "はい" to the quit question.
std::string QuitFromTitleScript(double scale) {
  std::string s;
  s += ClickCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5, scale, 2);
  s += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale);
  s += Shot(1);
  s += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);
  return s;
}

}  // namespace

// A first start: the size choice, the first-start question, the logo (its holds cut by clicks),
// the title and its quit question; the configuration written at exit keeps the chosen size, and
// the frame times were written.
TEST_F(Leg, FirstStartChoosesTheSizeThenLogoAndTitle) {
  const fs::path times = root_ / "frame_times.txt";
  const double scale = 800.0 / 1280.0;
  const std::string script = FirstStartScript() + LogoToTitleMenuScript(scale) + QuitFromTitleScript(scale);
  ASSERT_EQ(Run(script, {"TAMSEL_FRAME_TIMES=" + times.string()}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 5u) << Stderr();
  EXPECT_EQ(shots[0].width(), 800);
  EXPECT_EQ(shots[0].height(), 600);
  // The check box's caption beside its box, inside the panel.
  EXPECT_GT(shots[0].Coverage(196 + 40, 501 + 4, 196 + 316, 501 + 28, shots[0].Pixel(196 + 38, 501 + 2)), 0.08);
  // The logo and the title in the chosen 800 x 450 window.
  EXPECT_EQ(shots[1].width(), 800);
  EXPECT_EQ(shots[1].height(), 450);
  // The emblem's bottom half meets its top half: cell 1 a cell's height (56) below, its probe
  // as far into it as cell 0's.
  const samplerun::CellAt& emblem = samplerun::kLogoEmblemMet;
  const auto [hx, hy] = Manifest().Point(emblem.picture, 1, 0, emblem.x, emblem.y + 56, scale);
  EXPECT_EQ(shots[1].Pixel(hx, hy), Manifest().Colour(emblem.picture, 1, 0));
  // The title's plate starts below the window's 16-wide frame: the sky shows between them.
  EXPECT_EQ(shots[2].Pixel(static_cast<int>(640 * scale), static_cast<int>(20 * scale)),
            Manifest().Colour("obj\\d000_000.bmp"));
  // The title's main menu: every button in its normal cell but the one under the mouse (the
  // prompt was clicked above "ロード"); then the quit question with "いいえ".
  EXPECT_EQ(shots[3].width(), 800);
  for (int i : {0, 2, 3, 4, 5}) {
    const auto [x, y] = Manifest().Point(kTitleButtons, i, 0, 480, 363 + 46 * i, scale);
    EXPECT_EQ(shots[3].Pixel(x, y), Manifest().Colour(kTitleButtons, i, 0)) << "button " << i;
  }
  const auto [no_x, no_y] = Manifest().Point(kQuestionButtons, 1, 0, 650, 312, scale);
  EXPECT_EQ(shots[4].Pixel(no_x, no_y), Manifest().Colour(kQuestionButtons, 1, 0));
  ExpectPanelsInPlace(shots[4], scale);
  EXPECT_EQ(LastRunLog().find("no scene for id"), std::string::npos) << LastRunLog();
  EXPECT_TRUE(fs::exists(save_ / "cfg.sav"));
  EXPECT_TRUE(fs::exists(save_ / "read.sav"));
  // One line a frame: frame, microseconds, presented.
  std::ifstream in(times);
  int lines = 0, presented = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    unsigned frame = 0, us = 0;
    int shown = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%u %u %d", &frame, &us, &shown), 3) << line;
    presented += shown;
  }
  EXPECT_GT(lines, 100);
  EXPECT_GT(presented, lines / 2);
}

// A wait whose colour never comes fails the run with the line named.
TEST_F(Leg, AWaitThatTimesOutFailsTheRunAndNamesTheLine) {
  const std::string script = "# never shown\n" + WaitFor(0, 0, 0x00FF00, 20) + "0 close\n";
  EXPECT_EQ(Run(script), 3);
  EXPECT_NE(Stderr().find("in.txt line 2: colour 00FF00 at 0,0 not shown within 20 frames"), std::string::npos)
      << Stderr();
}

// The save slots through the load screen of the title (started at the title: the first start's
// leg covers the logo), from the fixture with a slot open at each deciding choice and a damaged
// slot beside them: the damaged slot is reported in log.txt and shows as empty, and the five good
// slots still load with their captions. Then a cut cfg.sav: the game starts afresh on the
// start-up screen and writes a whole configuration at exit, the slots untouched.
TEST_F(Leg, TheLoadScreenListsTheSavesBesideADamagedSlotAndConfiguration) {
  UseFixture("choices");
  UseFixture("small");  // its configuration: the 800 x 450 window
  const fs::path broken = fs::path(TAMSEL_FIXTURES_DIR) / "broken";
  fs::copy_file(broken / "save001_corrupt.sav", save_ / "save006.sav");
  const double scale = 800.0 / 1280.0;
  std::string script = WaitForCell(kTitlePrompt, 0, 0, 351, 419, scale, 900);
  script += Click(static_cast<int>(640 * scale), static_cast<int>(440 * scale), 2);
  script += WaitForCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5, scale);  // the last button is in
  script += ClickCell(kTitleButtons, 1, 0, 480, 363 + 46, scale, 2);  // ロード
  // The load screen: the right-hand menu bar's "ロード" button is marked as the screen shown.
  script += WaitForCell(kMenuBarButtons, 1, 2, 1114, 61 + 70, scale, 600, 30);
  script += "1 shot\n2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 1u) << Stderr();
  const LegShot& load = shots[0];
  ASSERT_EQ(load.width(), 800);
  ExpectEmblemInPlace(load, 1, scale);
  // Slot e (0-9) at (60 + 510 (e mod 2), 99 + 119 (e div 2)); its caption under the picture.
  auto caption_coverage = [&](int entry) {
    const int x = 60 + 510 * (entry % 2), y = 99 + 119 * (entry / 2);
    const int x0 = static_cast<int>((x + 196) * scale), y0 = static_cast<int>((y + 77) * scale);
    const int x1 = static_cast<int>((x + 300) * scale), y1 = static_cast<int>((y + 98) * scale);
    return load.Coverage(x0, y0, x1, y1, load.Pixel(x0 - 2, y0 - 2));
  };
  for (int entry = 0; entry < 5; ++entry) EXPECT_GT(caption_coverage(entry), 0.08) << "slot " << entry + 1;
  EXPECT_LT(caption_coverage(5), 0.02);  // the damaged slot
  // Each good slot's thumbnail (154 x 87 at (89, 109) of the slot) shows its scene's place, whose
  // flat fill keeps the top left.
  const char* const places[] = {"bg\\bg_000_018_000.bmp", "bg\\bg_000_001_000.bmp", "bg\\bg_000_005_000.bmp",
                                "bg\\bg_000_002_000.bmp", "bg\\bg_000_025_000.bmp"};
  for (int entry = 0; entry < 5; ++entry)
    EXPECT_EQ(load.Pixel(static_cast<int>((89 + 8 + 510 * (entry % 2)) * scale),
                         static_cast<int>((109 + 8 + 119 * (entry / 2)) * scale)),
              Manifest().Colour(places[entry]))
        << "slot " << entry + 1;
  // The damaged slot is drawn as the empty slot 7 is (the background shows through both where
  // its place keeps its flat fill: the middle above the floor, which ends at x 880).
  for (const auto& [dx, dy] : {std::pair{30, 30}, std::pair{200, 60}, std::pair{150, 20}})
    EXPECT_EQ(load.Pixel(static_cast<int>((570 + dx) * scale), static_cast<int>((337 + dy) * scale)),
              load.Pixel(static_cast<int>((60 + dx) * scale), static_cast<int>((456 + dy) * scale)))
        << dx << "," << dy;
  const std::string log = LastRunLog();
  EXPECT_NE(log.find("save006.sav"), std::string::npos) << log;
  for (int slot = 1; slot <= 5; ++slot)
    EXPECT_EQ(log.find("save00" + std::to_string(slot) + ".sav"), std::string::npos) << log;

  // A cut configuration: the start-up screen of a first start (800 x 600).
  const std::uintmax_t slot_size = fs::file_size(save_ / "save001.sav");
  fs::copy_file(broken / "cfg_short.sav", save_ / "cfg.sav", fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run(WaitFor(780, 590, Manifest().Colour(kStartUpBackground)) + "1 shot\n2 close\n2 answer yes\n"), 0)
      << Stderr();
  shots = Shots();
  ASSERT_EQ(shots.size(), 1u) << Stderr();
  EXPECT_EQ(shots[0].width(), 800);
  EXPECT_EQ(shots[0].height(), 600);
  EXPECT_GT(fs::file_size(save_ / "cfg.sav"), fs::file_size(broken / "cfg_short.sav"));
  EXPECT_EQ(fs::file_size(save_ / "save001.sav"), slot_size);
}

// A new game in the 800 x 450 window (the start-up and title are the first start's leg): the
// prologue's messages advance on clicks, the second with its speaker's name, and the story goes
// on into chapter 1, past the opening movie to the school gate. (The movie's own pictures come
// from its decoder thread, not the fixed clock, so they are not probed.)
TEST_F(Leg, ANewGamePlaysThePrologueOnClicksIntoChapterOne) {
  UseFixture("small");
  const double scale = 800.0 / 1280.0;
  // The click-wait mark at (1216, 630) shows when a message is all out.
  const std::string mark = WaitForCell("sys\\waitmark.bmp", 0, 0, 1216, 630, scale, 600, 40);
  std::string script = mark + Shot(1) + Click(400, 200, 30);  // the narration
  script += mark + Shot(1) + Click(400, 200, 30);            // ユイ's line
  script += mark + Shot(1) + Click(400, 200, 30);            // the event picture
  // Chapter 1's first message, after the opening movie's timed wait.
  script += mark + Shot(1) + "2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=14"}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 4u) << Stderr();
  for (const LegShot& shot : shots) EXPECT_EQ(shot.width(), 800) << shot.name();
  // Text in the message's box: (80, 556) of the layout, below the speaker's name at (60, 516).
  auto text = [&](const LegShot& shot) {
    return shot.Coverage(50, 340, 400, 366, shot.Pixel(48, 338));
  };
  auto name = [&](const LegShot& shot) {
    return shot.Coverage(37, 318, 110, 336, shot.Pixel(112, 338));
  };
  for (int i = 0; i < 3; ++i) EXPECT_GT(text(shots[i]), 0.04) << shots[i].name();
  EXPECT_GT(name(shots[1]), name(shots[0]) + 0.04);  // only the second message has a speaker
  // The three messages differ: each click advanced the story.
  auto differing = [](const LegShot& a, const LegShot& b) {
    int n = 0;
    for (int y = 340; y < 366; ++y)
      for (int x = 50; x < 400; ++x) n += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
    return n;
  };
  EXPECT_GT(differing(shots[0], shots[1]), 300);
  EXPECT_GT(differing(shots[1], shots[2]), 300);
  // The school gate's background beside the character, and the message.
  EXPECT_EQ(shots[3].Pixel(700, 100), Manifest().Colour("bg\\bg_000_001_000.bmp"));
  EXPECT_GT(text(shots[3]), 0.04);
  EXPECT_GT(differing(shots[2], shots[3]), 300);
  EXPECT_EQ(LastRunLog().find("no scene for id"), std::string::npos) << LastRunLog();
}

namespace {

// From the title's prompt (started at the title) to its main menu, all buttons in.
std::string TitlePromptToMenuScript(double scale) {
  std::string s = WaitForCell(kTitlePrompt, 0, 0, 351, 419, scale, 900);
  s += Click(static_cast<int>(640 * scale), static_cast<int>(440 * scale), 2);
  s += WaitForCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5, scale);
  return s;
}

// From the title's prompt to its load screen.
std::string TitleToLoadScreenScript(double scale) {
  std::string s = TitlePromptToMenuScript(scale);
  s += ClickCell(kTitleButtons, 1, 0, 480, 363 + 46, scale, 2);  // ロード
  s += WaitForCell(kMenuBarButtons, 1, 2, 1114, 61 + 70, scale, 600, 30);
  return s;
}

}  // namespace

// An ending from its fixture: the slot open at chapter 2's first deciding choice is loaded from
// the title, its first option taken, and the route's last scene runs with skip held into the
// staff roll, whose first role shows white on black; then Mio's ending, and the game goes back
// to the title.
TEST_F(Leg, AnEndingFromItsSlotRunsIntoTheStaffRoll) {
  UseFixture("choices");
  UseFixture("small");
  const double scale = 800.0 / 1280.0;
  std::string script = TitleToLoadScreenScript(scale);
  script += Click(static_cast<int>((570 + 100) * scale), static_cast<int>((99 + 40) * scale), 2);  // slot 2
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale);
  script += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);
  script += WaitForCell("obj\\l000_002.bmp", 0, 0, 306, 288, scale, 900);
  script += Shot(30);  // its decorations in place
  script += ClickCell("obj\\l000_002.bmp", 0, 0, 306, 288, scale, 32);
  script += "32 key_down CONTROL\n";
  // The staff roll: a white stroke of its first role, "企画" (the top of 画); skip is let go so
  // that the roles stay a while, and held again for the ending. Times count from the wait.
  script += WaitFor(412, 213, 0xFFFFFF, 1500);
  script += Shot(0) + "1 key_up CONTROL\n" + Shot(25) + Shot(40) + "45 key_down CONTROL\n";
  script += WaitForCell(kTitlePrompt, 0, 0, 351, 419, scale, 1500);
  script += Shot(1) + "2 key_up CONTROL\n2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 5u) << Stderr();
  // The choice: both options in their normal cells.
  for (int option : {0, 1}) {
    const auto [x, y] = Manifest().Point("obj\\l000_002.bmp", option, 0, option == 0 ? 306 : 650, 288, scale);
    EXPECT_EQ(shots[0].Pixel(x, y), Manifest().Colour("obj\\l000_002.bmp", option, 0)) << option;
  }
  ExpectPanelsInPlace(shots[0], scale, true);
  // The roles: white text 48 high in the layout (30 here) centred on black, the first one in the
  // wait's frame; the standing picture of the scene before, which stood in the middle, is gone.
  int most_white = 0;
  for (int i = 1; i <= 3; ++i) {
    const LegShot& roll = shots[static_cast<size_t>(i)];
    // Above the message window, which is still leaving in the first frame.
    for (const auto& [x, y] : {std::pair{400, 100}, std::pair{400, 300}, std::pair{330, 250}, std::pair{460, 160},
                               std::pair{100, 100}, std::pair{790, 10}})
      EXPECT_EQ(roll.Pixel(x, y), 0x000000u) << roll.name() << " at " << x << "," << y;
    int white = 0;
    for (int y = 205; y < 245; ++y)
      for (int x = 340; x < 460; ++x) white += (roll.Pixel(x, y) & 0xF0F0F0u) == 0xF0F0F0u ? 1 : 0;
    most_white = std::max(most_white, white);
  }
  EXPECT_GT(most_white, 60) << "no credit text in the middle";
  const std::string log = LastRunLog();
  EXPECT_LT(log.find("scr\\ep_02_05_01.txt"), log.find("scr\\ep_staff.txt")) << log;
  EXPECT_LT(log.find("scr\\ep_staff.txt"), log.find("scr\\ep_02_05_02.txt")) << log;
  EXPECT_NE(log.find("scr\\ep_02_05_02.txt"), std::string::npos) << log;
  // Back on the title: its prompt, and the roll's black gone.
  const auto [px, py] = Manifest().Point(kTitlePrompt, 0, 0, 351, 419, scale);
  EXPECT_EQ(shots[4].Pixel(px, py), Manifest().Colour(kTitlePrompt));
  EXPECT_NE(shots[4].Pixel(400, 100), 0x000000u);
}

namespace {

constexpr const char* kConfigButtons = "obj\\h000_000.bmp";

// From the title's prompt (started at the title) to the configuration screen.
std::string TitleToConfigScript(double scale) {
  std::string s = TitlePromptToMenuScript(scale);
  s += ClickCell(kTitleButtons, 3, 0, 480, 363 + 46 * 3, scale, 2);  // 設定
  s += WaitForCell(kConfigButtons, 2, 0, 976, 31, scale, 600, 30);    // 戻る
  return s;
}

// The left edge of the music slider's knob on its track's middle row (-1 when not found).
int MusicSliderKnob(const LegShot& shot, double scale) {
  const std::uint32_t knob = Manifest().Colour("obj\\h001_004.bmp");
  for (int x = static_cast<int>(620 * scale); x < static_cast<int>(1040 * scale); ++x)
    if (shot.Pixel(x, static_cast<int>(331 * scale)) == knob) return x;
  return -1;
}

}  // namespace

// The configuration kept across a restart: the music slider is lowered by two points with its
// minus button on the title's "設定", the screen left by "戻る" and the game quit; the next start
// with the same user folder shows the lowered slider.
TEST_F(Leg, AConfigurationChangeIsKeptAcrossARestart) {
  UseFixture("small");
  const double scale = 800.0 / 1280.0;
  std::string script = TitleToConfigScript(scale) + Shot(1);
  script += Click(static_cast<int>(604 * scale), static_cast<int>(335 * scale), 2);
  script += Click(static_cast<int>(604 * scale), static_cast<int>(335 * scale), 40);
  script += Shot(80);
  script += ClickCell(kConfigButtons, 2, 0, 976, 31, scale, 82);
  script += WaitForCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5, scale, 600, 30);
  script += QuitFromTitleScript(scale);
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 3u) << Stderr();
  const int before = MusicSliderKnob(shots[0], scale);
  const int after = MusicSliderKnob(shots[1], scale);
  // The emblem, and the slider fills on their tracks from the left end (text speed, music).
  ExpectEmblemInPlace(shots[0], 5, scale);
  for (const auto& [x, y] : {std::pair{88, 321}, std::pair{624, 323}})
    EXPECT_EQ(shots[0].Pixel(static_cast<int>((x + 8) * scale), static_cast<int>((y + 12) * scale)),
              Manifest().Colour("obj\\h001_006.bmp"))
        << x << "," << y;
  // Each section panel names its rows: the first name of each ("画面", "文字の速さ",
  // "スキップする文章", "音楽", glyphs 22 high) inks its box on the flat panel.
  struct RowName {
    const char* panel;
    int x, y, width;
  };
  for (const RowName& name : {RowName{"obj\\h001_000.bmp", 52, 126, 44}, RowName{"obj\\h002_000.bmp", 88, 487, 110},
                              RowName{"obj\\h003_000.bmp", 588, 126, 176}, RowName{"obj\\h004_000.bmp", 624, 292, 44}})
    EXPECT_GT(shots[0].Coverage(static_cast<int>(name.x * scale), static_cast<int>(name.y * scale),
                                static_cast<int>((name.x + name.width) * scale), static_cast<int>((name.y + 22) * scale),
                                Manifest().Colour(name.panel)),
              0.1)
        << name.panel;
  EXPECT_GT(after, 0);
  EXPECT_NEAR(before - after, 8 * scale, 1);  // two points of 4 pixels

  ASSERT_EQ(Run(TitleToConfigScript(scale) + Shot(1) + "2 close\n2 answer yes\n", {"TAMSEL_START_SCENE=6"}), 0)
      << Stderr();
  shots = Shots();
  ASSERT_EQ(shots.size(), 1u) << Stderr();
  EXPECT_EQ(MusicSliderKnob(shots[0], scale), after);
}

// The gallery and its viewer from the title's "おまけ", with everything seen: Space over the first
// thumbnail opens its picture in the viewer, and the right button goes back to the gallery.
TEST_F(Leg, TheGalleryOpensAPictureInTheViewerAndComesBack) {
  UseFixture("complete");  // 1280 x 720
  const char* tabs = "obj\\f001_000.bmp";
  const char* picture = "cg\\cg_000_000_000.bmp";
  std::string script = TitlePromptToMenuScript(1.0);
  script += ClickCell(kTitleButtons, 2, 0, 480, 363 + 46 * 2, 1.0, 2);  // おまけ
  script += WaitForCell("obj\\d000_005.bmp", 2, 0, 514, 455, 1.0, 600, 10);
  script += ClickCell("obj\\d000_005.bmp", 2, 0, 514, 455, 1.0, 2);  // ギャラリー
  script += WaitForCell(tabs, 1, 0, 31 + 108, 540, 1.0, 600, 30);     // a tab not chosen
  script += Shot(1);
  // The first thumbnail, pressed with Space under the mouse.
  script += "2 move 472 161\n22 key_down SPACE\n24 key_up SPACE\n";
  script += WaitForCell(picture, 0, 0, 0, 0, 1.0, 600, 30);
  script += Shot(1);
  script += "2 down right\n4 up right\n";
  script += WaitForCell(tabs, 1, 0, 31 + 108, 540, 1.0, 600, 30);
  script += Shot(1) + "2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 3u) << Stderr();
  // The gallery, before and after the viewer: the other group tabs in their normal cells.
  for (const LegShot* shot : {&shots[0], &shots[2]})
    for (int tab : {2, 3, 4, 5}) {
      const auto [x, y] = Manifest().Point(tabs, tab, 0, 31 + 108 * (tab % 3), 540 + 79 * (tab / 3));
      EXPECT_EQ(shot->Pixel(x, y), Manifest().Colour(tabs, tab, 0)) << shot->name() << " tab " << tab;
    }
  // The first thumbnail's counts read "seen / pictures": their separator at (507, 200) is a light
  // slash on the digits' dark.
  const char* separator = "obj\\f000_002.bmp";
  const auto [sx, sy] = Manifest().Point(separator, 0, 0, 507, 200);
  EXPECT_EQ(shots[0].Pixel(sx, sy), Manifest().Colour(separator));
  EXPECT_GT(shots[0].Coverage(507, 200, 519, 218, Manifest().Colour(separator)), 0.04);
  // The first thumbnail ends inside its frame (220 x 140 at (362, 91)): the frame shows at its right.
  EXPECT_EQ(shots[0].Pixel(362 + 205, 91 + 60), Manifest().Colour("obj\\f000_000.bmp"));
  // The viewer: the picture over the whole window, the gallery's tabs gone.
  const auto [px, py] = Manifest().Point(picture, 0, 0, 0, 0);
  EXPECT_EQ(shots[1].Pixel(px, py), Manifest().Colour(picture));
  // Its panel from (0, 569) holds the digit pairs (down to y 689): it shows below them.
  for (int x : {40, 200}) EXPECT_EQ(shots[1].Pixel(x, 695), Manifest().Colour("obj\\i000_000.bmp")) << x;
  const auto [tx, ty] = Manifest().Point(tabs, 2, 0, 31 + 216, 540);
  EXPECT_NE(shots[1].Pixel(tx, ty), Manifest().Colour(tabs, 2, 0));
  EXPECT_EQ(LastRunLog().find("no scene for id"), std::string::npos) << LastRunLog();
}

namespace {

constexpr const char* kExtrasButtons = "obj\\d000_005.bmp";
constexpr const char* kGalleryTabs = "obj\\f001_000.bmp";
constexpr const char* kMessageButtons = "sys\\msgbtn.bmp";

// A button of the message window (column `kind` of its sheet, at `x` of the layout's row 680).
std::string ClickMessageButton(int column, int x, double scale, int at = 2) {
  return ClickCell(kMessageButtons, column, 0, x, 680, scale, at);
}

}  // namespace

// The title's extras with everything seen and heard: a replay started with Space from the replay
// list plays its scene on the replay talk system, skipped to its end, and comes back to the list,
// whose menu bar follows the mouse through the wave of another group's thumbnails; then the music
// room, where a track's button plays it and shows its caption.
TEST_F(Leg, TheReplayListPlaysASceneAndTheMusicRoomATrack) {
  UseFixture("complete_small");
  const double scale = 800.0 / 1280.0;
  auto at = [&](int x, int y) { return std::pair{static_cast<int>(x * scale), static_cast<int>(y * scale)}; };
  std::string script = TitlePromptToMenuScript(scale);
  script += ClickCell(kTitleButtons, 2, 0, 480, 363 + 46 * 2, scale, 2);  // おまけ
  script += WaitForCell(kExtrasButtons, 3, 0, 514, 455 + 46, scale, 600, 10);
  script += ClickCell(kExtrasButtons, 3, 0, 514, 455 + 46, scale, 2);  // 回想
  script += WaitForCell(kGalleryTabs, 1, 0, 31 + 108, 540, scale, 600, 30);
  script += Shot(1);
  // The fifth entry (ep_02_12_00), the second thumbnail of the second row: Space under the mouse.
  const auto [ex, ey] = at(362 + 240 + 110, 91 + 150 + 70);
  script += "2 move " + std::to_string(ex) + " " + std::to_string(ey) + "\n22 key_down SPACE\n24 key_up SPACE\n";
  script += WaitForCell("sys\\waitmark.bmp", 0, 0, 1216, 630, scale, 900, 40);
  script += Shot(1);
  script += ClickMessageButton(4, 1072, scale) + "30 move 400 200\n";  // skip to the replay's end
  script += WaitForCell(kGalleryTabs, 1, 0, 31 + 108, 540, scale, 900, 30);
  script += Shot(1);
  // Group 1's tab starts a wave of its thumbnails; the mouse goes on to the bar's music room
  // button, which takes the mouse-over during the wave.
  script += ClickCell(kGalleryTabs, 1, 0, 31 + 108, 540, scale, 2);
  const auto [bx, by] = at(1114 + 80, 61 + 70 * 4 + 30);
  script += "26 move " + std::to_string(bx) + " " + std::to_string(by) + "\n" + Shot(31);
  script += "60 down right\n62 up right\n";  // back to the title's extras, the wave over
  script += WaitForCell(kExtrasButtons, 4, 0, 514, 455 + 92, scale, 600, 30);
  script += ClickCell(kExtrasButtons, 4, 0, 514, 455 + 92, scale, 2);  // 音楽
  script += WaitForCell("obj\\g003_000.bmp", 0, 0, 397, 591, scale, 600, 30);
  script += Shot(1);
  script += ClickCell("obj\\g000_001.bmp", 1, 0, 163, 108 + 47, scale, 2);  // the second track
  script += WaitForCell("obj\\g001_001.bmp", 1, 0, 332, 511, scale, 600, 10);
  script += Shot(1) + "2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 6u) << Stderr();
  // The replay: a message with its text, the list's tabs gone; then the list again.
  EXPECT_GT(shots[1].Coverage(50, 340, 400, 366, shots[1].Pixel(48, 338)), 0.04);
  const auto [gx, gy] = Manifest().Point(kGalleryTabs, 2, 0, 31 + 216, 540, scale);
  EXPECT_NE(shots[1].Pixel(gx, gy), Manifest().Colour(kGalleryTabs, 2, 0));
  EXPECT_EQ(shots[2].Pixel(gx, gy), Manifest().Colour(kGalleryTabs, 2, 0));
  // During the wave the bar's music room button shows its mouse-over cell (under the light of its
  // entry effect).
  const auto [mx, my] = Manifest().Point(kMenuBarButtons, 4, 1, 1114, 61 + 70 * 4, scale);
  const std::uint32_t over = shots[3].Pixel(mx, my), want = Manifest().Colour(kMenuBarButtons, 4, 1);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>(over >> shift & 0xFF), static_cast<int>(want >> shift & 0xFF), 12) << Hex(over);
  // The music room: no caption before a track plays, the track's caption after.
  const auto [cx, cy] = Manifest().Point("obj\\g001_001.bmp", 1, 0, 332, 511, scale);
  EXPECT_NE(shots[4].Pixel(cx, cy), Manifest().Colour("obj\\g001_001.bmp", 1, 0));
  EXPECT_EQ(shots[5].Pixel(cx, cy), Manifest().Colour("obj\\g001_001.bmp", 1, 0));
  const std::string log = LastRunLog();
  EXPECT_NE(log.find("scr\\ep_02_12_00.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("no scene for id"), std::string::npos) << log;
}

// The message window's buttons in a new game, with everything read: the message log goes back
// to the narration and forward again; a save into the first slot with its thumbnail and a typed
// caption, a caption of wide letters typed inside the slot, the slot saved into again at its
// next click (asked, declined, asked again), then its load; HideWin hides the window at one press
// until a click; auto mode runs the prologue's last message by itself, skip runs over the read
// text of chapter 1 to its first choice; the title question is declined and the quit question
// taken.
TEST_F(Leg, TheMessageWindowButtonsSaveLoadLogSkipAutoAndQuestions) {
  UseFixture("complete_small");
  const double scale = 800.0 / 1280.0;
  const std::string mark = WaitForCell("sys\\waitmark.bmp", 0, 0, 1216, 630, scale, 600, 40);
  std::string script = mark + Shot(1) + Click(400, 200, 30);  // the narration
  script += mark + Shot(1);                                  // ユイ's line
  // The log: back twice (its first step shows the message on screen), then forward twice, which
  // leaves it.
  script += ClickMessageButton(6, 1168, scale) + ClickMessageButton(6, 1168, scale, 40) + Shot(100);
  script += ClickMessageButton(11, 832, scale, 102) + ClickMessageButton(11, 832, scale, 142) + Shot(200);
  script += "202 move 400 200\n";
  script += ClickMessageButton(0, 880, scale, 204);  // セーブ
  script += WaitForCell(kMenuBarButtons, 0, 2, 1114, 61, scale, 600, 30);
  const auto slot_one = [&](int at) {
    return Click(static_cast<int>((60 + 100) * scale), static_cast<int>((99 + 40) * scale), at);
  };
  script += slot_one(2);
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale);
  script += Shot(1);
  script += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);
  script += Shot(50);
  script += ClickCell("obj\\e002_001.bmp", 0, 0, 429, 149, scale, 52);  // the caption
  script += "80 text " + std::string(reinterpret_cast<const char*>(u8"星を待つ夜")) + "\n";
  script += ClickCell("obj\\e002_001.bmp", 0, 0, 429, 149, scale, 82);
  script += Shot(120);
  // A caption of wide letters, more than the field holds, shot while it is typed, then stored.
  script += ClickCell("obj\\e002_001.bmp", 0, 0, 429, 149, scale, 122);
  script += "150 text " + std::string(48, 'W') + "\n";
  script += Shot(160);
  script += ClickCell("obj\\e002_001.bmp", 0, 0, 429, 149, scale, 162);
  // The slot just saved into asks at its next click; declined, at the next one again; "はい".
  // (Each wait for the question starts after the click: the one before is still up until then.)
  script += slot_one(200);
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale, 600, 230);
  script += Shot(1);
  script += ClickCell(kQuestionButtons, 1, 0, 650, 312, scale, 2);  // いいえ
  script += slot_one(60);
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale, 600, 90);
  script += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);  // はい
  script += "60 down right\n62 up right\n";  // back to the game
  script += mark;
  script += ClickMessageButton(1, 928, scale);  // ロード
  script += WaitForCell(kMenuBarButtons, 1, 2, 1114, 61 + 70, scale, 600, 30);
  script += Click(static_cast<int>((60 + 100) * scale), static_cast<int>((99 + 40) * scale), 2);
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale);
  script += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);
  script += mark + Shot(1);
  // HideWin: one press hides the window, a click brings it back.
  script += ClickMessageButton(10, 784, scale) + Shot(60) + Click(400, 200, 62) + Shot(120);
  script += ClickMessageButton(5, 1120, scale, 122) + "152 move 400 200\n";  // オート
  // The event picture with the prologue's last message, come by itself (drawn from the corner).
  const auto [ex, ey] = Manifest().Point("cg\\cg_000_000_000.bmp", 0, 0, 0, 0, scale);
  script += WaitFor(ex, ey, Manifest().Colour("cg\\cg_000_000_000.bmp"), 600);
  script += Shot(30);
  script += ClickMessageButton(4, 1072, scale, 32) + "60 move 400 200\n";  // スキップ
  script += WaitForCell("obj\\l000_000.bmp", 0, 0, 306, 288, scale, 1200);  // chapter 1's first choice
  script += Shot(30);  // its decorations in place
  script += ClickMessageButton(3, 1024, scale, 32);  // タイトル
  script += WaitForCell(kQuestionButtons, 1, 0, 650, 312, scale);
  script += Shot(1);
  script += ClickCell(kQuestionButtons, 1, 0, 650, 312, scale, 2);  // いいえ
  script += "40 close\n40 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=14"}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 15u) << Stderr();
  // The message's text, and whether two shots show the same text.
  auto text = [](const LegShot& shot) { return shot.Coverage(50, 340, 400, 366, shot.Pixel(48, 338)); };
  // Compared as masks of the text's light pixels, as what shows through the window may differ.
  auto same_text = [](const LegShot& a, const LegShot& b) {
    auto light = [](std::uint32_t p) { return (p >> 16 & 0xFF) > 0xB0 && (p >> 8 & 0xFF) > 0xB0 && (p & 0xFF) > 0xB0; };
    int lit = 0, differ = 0;
    for (int y = 340; y < 366; ++y)
      for (int x = 50; x < 400; ++x) {
        lit += light(a.Pixel(x, y)) ? 1 : 0;
        differ += light(a.Pixel(x, y)) != light(b.Pixel(x, y)) ? 1 : 0;
      }
    return lit > 100 && differ * 20 < lit;
  };
  EXPECT_GT(text(shots[0]), 0.04);
  EXPECT_FALSE(same_text(shots[0], shots[1]));
  EXPECT_TRUE(same_text(shots[2], shots[0])) << "the log goes back to the narration";
  EXPECT_TRUE(same_text(shots[3], shots[1])) << "and forward to the line on screen";
  // The save screen after the save and the typed caption: the slot's thumbnail shows the
  // prologue's background, its caption has text, the second slot neither.
  const LegShot& saved = shots[6];
  auto at = [&](int x, int y) { return std::pair{static_cast<int>(x * scale), static_cast<int>(y * scale)}; };
  const auto [bx, by] = at(89 + 10, 109 + 40);
  EXPECT_EQ(saved.Pixel(bx, by), Manifest().Colour("bg\\bg_000_001_000.bmp"));
  EXPECT_NE(saved.Pixel(bx + static_cast<int>(510 * scale), by), Manifest().Colour("bg\\bg_000_001_000.bmp"));
  auto caption = [&](int entry) {
    const int x = 60 + 510 * entry;
    const auto [x0, y0] = at(x + 196, 99 + 77);
    const auto [x1, y1] = at(x + 300, 99 + 98);
    return saved.Coverage(x0, y0, x1, y1, saved.Pixel(x0 - 2, y0 - 2));
  };
  EXPECT_GT(caption(0), 0.08);
  EXPECT_LT(caption(1), 0.02);
  ExpectEmblemInPlace(saved, 0, scale);
  // The slot's files: the record, its choice snapshot and the 154 x 87 thumbnail.
  EXPECT_TRUE(fs::exists(save_ / "save001.sav"));
  EXPECT_TRUE(fs::exists(save_ / "save001s.sav"));
  const LegShot thumbnail(save_ / "save001.bmp");
  EXPECT_EQ(thumbnail.width(), 154);
  EXPECT_EQ(thumbnail.height(), 87);
  // While the wide letters are typed they run to the slot frame's right edge and no further: just
  // past it the screen shows what it showed before (the same backgrounds), on the field's rows.
  const LegShot& typing = shots[7];
  const auto [edge, row] = at(60 + 460, 182);
  auto changed = [&](int x0, int x1) {
    int n = 0;
    for (int y = row; y < row + static_cast<int>(24 * scale); ++y)
      for (int x = x0; x < x1; ++x) n += typing.Pixel(x, y) != saved.Pixel(x, y) ? 1 : 0;
    return n;
  };
  EXPECT_GT(changed(edge - 20, edge), 20) << "the letters reach the frame's edge";
  EXPECT_EQ(changed(edge, edge + 20), 0) << "and stay inside it";
  // The slot was asked about again at its next clicks (the run waited for the question each time), and the
  // last "はい" wrote it again after the captions: the choice snapshot, which a caption leaves,
  // is no older than the record.
  ExpectPanelsInPlace(shots[8], scale);
  EXPECT_GE(fs::last_write_time(save_ / "save001s.sav"), fs::last_write_time(save_ / "save001.sav"));
  // The load brings back the line that was on screen.
  EXPECT_TRUE(same_text(shots[9], shots[1]));
  // HideWin: the first press hid the window (the background shows where it stood); the click
  // brought it back with its text.
  const std::uint32_t background = Manifest().Colour("bg\\bg_000_001_000.bmp");
  EXPECT_EQ(shots[10].Pixel(static_cast<int>(16 * scale), static_cast<int>(640 * scale)), background);
  EXPECT_NE(shots[11].Pixel(static_cast<int>(16 * scale), static_cast<int>(640 * scale)), background);
  EXPECT_TRUE(same_text(shots[11], shots[1]));
  // Auto mode: the prologue's last message came without a click, the button selected.
  EXPECT_EQ(shots[12].Pixel(ex, ey), Manifest().Colour("cg\\cg_000_000_000.bmp"));
  const auto [ax, ay] = Manifest().Point(kMessageButtons, 5, 2, 1120, 680, scale);
  EXPECT_EQ(shots[12].Pixel(ax, ay), Manifest().Colour(kMessageButtons, 5, 2));
  // Skip: chapter 1's first choice reached over the read text.
  for (int option : {0, 1}) {
    const auto [x, y] = Manifest().Point("obj\\l000_000.bmp", option, 0, option == 0 ? 306 : 650, 288, scale);
    EXPECT_EQ(shots[13].Pixel(x, y), Manifest().Colour("obj\\l000_000.bmp", option, 0)) << option;
  }
  ExpectPanelsInPlace(shots[13], scale, true);
  // The title question with "いいえ" in its normal cell.
  const auto [nx, ny] = Manifest().Point(kQuestionButtons, 1, 0, 650, 312, scale);
  EXPECT_EQ(shots[14].Pixel(nx, ny), Manifest().Colour(kQuestionButtons, 1, 0));
  ExpectPanelsInPlace(shots[14], scale);
  const std::string log = LastRunLog();
  EXPECT_NE(log.find("scr\\ep_01_04_01.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("no scene for id"), std::string::npos) << log;
}

namespace {

// A route played from a slot open at its choice: the option taken, then skip held to the ending
// and the title.
struct LegRoute {
  int slot;  // 0-based entry of the load screen
  const char* choice;
  int option;
  const char* last;  // the ending's script
  bool in_ci;
};

// The routes in CI, or all of them with LEG_ALL_ENDINGS=1 (for a run by hand).
std::vector<LegRoute> RoutesToPlay(const std::vector<LegRoute>& all) {
  std::vector<LegRoute> routes;
  for (const LegRoute& r : all)
    if (r.in_ci || std::getenv("LEG_ALL_ENDINGS") != nullptr) routes.push_back(r);
  return routes;
}

// From the title's prompt: the slot loaded, the option taken, and skip held.
std::string TakeChoiceFromSlotScript(const LegRoute& r, double scale) {
  std::string script = TitleToLoadScreenScript(scale);
  script += Click(static_cast<int>((60 + 510 * (r.slot % 2) + 100) * scale),
                  static_cast<int>((99 + 119 * (r.slot / 2) + 40) * scale), 2);
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale);
  script += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);
  const int x = r.option == 0 ? 306 : 650;
  script += WaitForCell(r.choice, r.option, 0, x, 288, scale, 900);
  script += ClickCell(r.choice, r.option, 0, x, 288, scale, 2);
  return script + "2 key_down CONTROL\n";
}

// From the title's prompt, each route in turn, back to the title after each (a shot there). The
// staff roll is shot at a white stroke of its first role, "企画" (the top of 画).
std::string RoutesScript(const std::vector<LegRoute>& routes, double scale) {
  std::string script;
  for (const LegRoute& r : routes) {
    script += TakeChoiceFromSlotScript(r, scale);
    script += WaitFor(static_cast<int>(659 * scale), static_cast<int>(341 * scale), 0xFFFFFF, 3000, 60);
    script += Shot(0);
    script += WaitForCell(kTitlePrompt, 0, 0, 351, 419, scale, 3000, 60);
    script += Shot(1) + "2 key_up CONTROL\n";
  }
  return script + "4 close\n4 answer yes\n";
}

// Each route's staff roll shows its first role in white text 48 high in the layout, centred on
// black; the route's second shot shows the title; its ending came after the roll, in the order
// played.
void CheckRoutes(const std::vector<LegRoute>& routes, const std::vector<LegShot>& shots, const std::string& log,
                 double scale) {
  ASSERT_EQ(shots.size(), routes.size() * 2);
  const auto [px, py] = Manifest().Point(kTitlePrompt, 0, 0, 351, 419, scale);
  auto s = [&](int v) { return static_cast<int>(v * scale); };
  for (std::size_t route = 0; route < routes.size(); ++route) {
    const LegShot& roll = shots[route * 2];
    int white = 0;
    for (int y = s(328); y < s(392); ++y)
      for (int x = s(544); x < s(736); ++x) white += (roll.Pixel(x, y) & 0xF0F0F0u) == 0xF0F0F0u ? 1 : 0;
    EXPECT_GT(white, s(s(150))) << routes[route].last << ": no credit text in the middle";
    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{640, 200}, std::pair{1180, 400}})
      EXPECT_EQ(roll.Pixel(s(x), s(y)), 0x000000u) << roll.name() << " at " << x << "," << y;
    EXPECT_EQ(shots[route * 2 + 1].Pixel(px, py), Manifest().Colour(kTitlePrompt)) << shots[route * 2 + 1].name();
  }
  std::size_t from = 0;
  for (const LegRoute& r : routes) {
    const std::size_t roll = log.find("scr\\ep_staff.txt", from);
    const std::size_t last = log.find(r.last, from);
    ASSERT_NE(last, std::string::npos) << r.last << "\n" << log;
    EXPECT_LT(roll, last) << r.last;
    from = last;
  }
  EXPECT_EQ(log.find("no scene for id"), std::string::npos) << log;
}

}  // namespace

// The other endings, one after another in one run from the slots open at their choices, with
// everything read so that skip runs over the routes: each option leads through the staff roll,
// whose credits show in the 1280 x 720 window as the first ending's leg shows them at 800 x 450,
// to its ending and back to the title, whose load screen starts the next. Each ending costs some
// 20 s of CPU under the sanitizers, so CI plays one (the library route's second choice);
// LEG_ALL_ENDINGS=1 plays all five.
TEST_F(Leg, EveryOtherEndingFromItsSlotThroughTheStaffRoll) {
  UseFixture("choices");
  UseFixture("complete");  // everything read, the 1280 x 720 window
  const double scale = 1.0;
  const std::vector<LegRoute> routes = RoutesToPlay({
      {2, "obj\\l000_003.bmp", 1, "scr\\ep_02_17_01.txt", true},   // Saki
      {4, "obj\\l000_005.bmp", 0, "scr\\ep_05_04_03.txt", false},  // Yui's special ending
      {3, "obj\\l000_004.bmp", 0, "scr\\ep_04_11_01.txt", false},  // Kana
      {3, "obj\\l000_004.bmp", 1, "scr\\ep_03_19_00.txt", false},  // Yui
      {4, "obj\\l000_005.bmp", 1, "scr\\ep_07_00_04.txt", false},  // everyone
  });
  ASSERT_EQ(Run(RoutesScript(routes, scale), {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  CheckRoutes(routes, Shots(), LastRunLog(), scale);
}

// The routes with the extra content: with sys_1.pak beside the game, Yui's route comes to chapter
// 3's morning after from it, at the school gate, in place of the game's own scene. By hand,
// LEG_ALL_ENDINGS=1 then plays her route and the one with everyone (whose two scenes of chapter 6
// it replaces) to their endings.
TEST_F(Leg, TheExtraContentReplacesItsScenesOnTheRoutes) {
  MakeGame(true);
  UseFixture("choices");
  UseFixture("complete_small");
  const double scale = 800.0 / 1280.0;
  const LegRoute yui{3, "obj\\l000_004.bmp", 1, "scr\\ep_03_19_00.txt", true};
  std::string script = TakeChoiceFromSlotScript(yui, scale);
  script += WaitFor(700, 100, Manifest().Colour("bg\\bg_000_001_000.bmp"), 1500, 60);
  script += Shot(1) + "2 key_up CONTROL\n2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 1u) << Stderr();
  EXPECT_EQ(shots[0].Pixel(20, 200), Manifest().Colour("bg\\bg_000_001_000.bmp"));
  std::string log = LastRunLog();
  const std::size_t morning = log.find("sys_1\\scr\\ep_03_17_00.txt");
  EXPECT_NE(morning, std::string::npos) << log;
  EXPECT_LT(log.find("scr\\ep_03_16_00.txt"), morning) << log;

  if (std::getenv("LEG_ALL_ENDINGS") == nullptr) return;
  const std::vector<LegRoute> routes = {yui, {4, "obj\\l000_005.bmp", 1, "scr\\ep_07_00_04.txt", false}};
  ASSERT_EQ(Run(RoutesScript(routes, scale), {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  log = LastRunLog();
  CheckRoutes(routes, Shots(), log, scale);
  EXPECT_LT(log.find("sys_1\\scr\\ep_03_17_00.txt"), log.find("sys_1\\scr\\ep_03_17_01.txt")) << log;
  EXPECT_EQ(log.find("scr\\ep_03_18_00.txt"), std::string::npos) << log;  // the game's own
  EXPECT_NE(log.find("sys_1\\scr\\ep_06_08_01.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("sys_1\\scr\\ep_06_09_00b.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("scr\\ep_06_09_00a.txt"), std::string::npos) << log;
}

// An eye-blink layer, which only a restored record starts: the slot from its fixture is loaded
// from the title and the prologue goes on at Yui's line, her picture with a cell of the eye sheet
// drawn over it at the sheet's offset, both scaled to the 800 x 450 window.
TEST_F(Leg, ALoadedSlotRestoresAnEyeBlinkLayer) {
  UseFixture("eye");
  const double scale = 800.0 / 1280.0;
  std::string script = TitleToLoadScreenScript(scale);
  script += Click(static_cast<int>((60 + 100) * scale), static_cast<int>((99 + 40) * scale), 2);
  script += WaitForCell(kQuestionButtons, 0, 0, 306, 312, scale);
  script += ClickCell(kQuestionButtons, 0, 0, 306, 312, scale, 2);
  script += WaitForCell("sys\\waitmark.bmp", 0, 0, 1216, 630, scale, 600, 40);
  script += Shot(1) + "2 close\n2 answer yes\n";
  ASSERT_EQ(Run(script, {"TAMSEL_START_SCENE=6"}), 0) << Stderr();
  const std::vector<LegShot> shots = Shots();
  ASSERT_EQ(shots.size(), 1u) << Stderr();
  const LegShot& shot = shots[0];
  // The layer's picture at (400, 30); the eye cell's probe at the sheet's offset (136, 120).
  EXPECT_EQ(shot.Pixel(static_cast<int>(600 * scale), static_cast<int>(330 * scale)),
            Manifest().Colour("chr\\chara_a.bmp"));
  const std::uint32_t eye = shot.Pixel(static_cast<int>((400 + 136 + 48) * scale), static_cast<int>((30 + 120 + 48) * scale));
  bool a_cell = false;
  for (int cell = 0; cell < 4; ++cell) a_cell = a_cell || eye == Manifest().Colour("chr\\chara_a_eye.bmp", cell, 0);
  EXPECT_TRUE(a_cell) << Hex(eye);
  // The background under it, the text of Yui's line.
  EXPECT_EQ(shot.Pixel(static_cast<int>(200 * scale), static_cast<int>(100 * scale)),
            Manifest().Colour("bg\\bg_000_001_000.bmp"));
  EXPECT_GT(shot.Coverage(50, 340, 400, 366, shot.Pixel(48, 338)), 0.04);
}
