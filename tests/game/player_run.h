// The real player on the sample game, as a separate process on the headless backend with the
// fixed clock, scripted input and shots. One game folder serves every test of a suite (the
// sample's data are linked, the player and its settings copied); each test gets its own user
// folder, which runs of one test share (a second run sees what the first saved).
//
// Shots are checked with probes: the manifest the picture writer made gives, for every cell of
// every sample picture, a point and the flat colour it shows there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "player_spawn.h"
#include "seeded_config.h"
#include "game/game_common.h"
#include "talk/config_data.h"

namespace gametest {

class PlayerRunTest : public ::testing::Test {
 public:
  struct CellProbe {
    int x = 0, y = 0;  // in the picture
    long colour = -1;
  };

 protected:
  static void SetUpTestSuite() {
    Suite() = ::testing::TempDir() + "playerrun_" + std::to_string(::getpid());
    const std::string game = Suite() + "/game";
    RunShell("rm -rf '" + Suite() + "' && mkdir -p '" + game + "' && cp -rs '" TAMSEL_PLAYER_DIR "/.' '" + game +
             "' && rm -r '" + game + "/tamsel' '" + game + "/cfg' && cp -r '" TAMSEL_PLAYER_DIR
             "/tamsel' '" TAMSEL_PLAYER_DIR "/cfg' '" + game + "'");
    ReadManifest();
  }
  // LEG_KEEP=1 keeps the suite's folder (input scripts, shots, logs) for a look, as the legs do.
  static void TearDownTestSuite() {
    if (std::getenv("LEG_KEEP") == nullptr) RunShell("rm -rf '" + Suite() + "'");
  }

  void SetUp() override {
    root_ = Suite() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    RunShell("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/data' && mkdir -m 700 '" + root_ + "/run'");
  }

  static std::string& Suite() {
    static std::string suite;
    return suite;
  }
  static void RunShell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the player to its end with the input script; the shots go to "<root>/<run>". The exit
  // code, or -1 when it did not end in time (it is then killed). A variable of `env` comes before
  // the same one set here, so it wins.
  int Run(const std::string& run, const std::string& input, std::vector<std::string> env = {}) {
    run_ = run;
    const std::string in = root_ + "/" + run + ".txt";
    std::ofstream(in) << input;
    RunShell("mkdir -p '" + root_ + "/" + run + "'");
    env.push_back("XDG_DATA_HOME=" + root_ + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + root_ + "/run");
    env.push_back("TAMSEL_IPC_NAMESPACE=prun" + std::to_string(::getpid()) + "_" + run);
    env.push_back("TAMSEL_BACKEND=headless");
    env.push_back("TAMSEL_CLOCK=fixed");
    env.push_back("TAMSEL_INPUT=" + in);
    env.push_back("TAMSEL_SHOTS=" + root_ + "/" + run);
    const std::string dir = game_folder_.empty() ? Suite() + "/game" : game_folder_;
    std::string exe = dir + "/tamsel";
    std::vector<std::string> args;
    if (!wrapper_.empty()) {
      args.assign(wrapper_.begin() + 1, wrapper_.end());
      args.push_back(exe);
      exe = wrapper_[0];
    }
    const std::string start = start_folder_.empty() ? dir : start_folder_;
    const int code = SpawnPlayer(exe, start, args, env, root_ + "/" + run + ".stderr");
    EXPECT_NE(code, -3) << "the player did not start";
    EXPECT_NE(code, -1) << "the player of run " << run << " did not end in time";
    return code;
  }
  std::string Stderr() { return ReadAll(root_ + "/" + run_ + ".stderr"); }
  // The frames the last run shot, in order (those after a wait land where the screen allows).
  std::vector<int> ShotFrames() {
    std::vector<int> frames;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/" + run_)) {
      frames.push_back(std::stoi(entry.path().stem().string()));
    }
    std::sort(frames.begin(), frames.end());
    return frames;
  }

  // The user folder's cfg.sav written by our record code: a first start done in the 800 x 450
  // window, and whatever `fill` adds.
  void WriteConfig(const std::function<void(GameSdk::Talk::CConfigData&)>& fill) {
    SeedConfig(root_, [&](GameSdk::Talk::CConfigData& config) {
      for (const auto& [index, value] : {std::pair{30, 1}, {0, 0}, {50, 2}, {51, 2}, {52, 0}, {53, 2}}) {
        config.SetSetting(index, value);
      }
      fill(config);
    });
  }
  // The cfg.sav a run left, read back by our record code; false when it does not load.
  bool ReadConfig(GameSdk::Talk::CConfigData& config) {
    WithSeedFolder([] {
      GameSdk::Talk::CConfigData blank;
      blank.Reset();
      EXPECT_TRUE(blank.Save());
    });
    RunShell("cp '" + root_ + "/data/TamselSample/save/cfg.sav' \"$(find '" + root_ +
             "/seed' -name cfg.sav | head -1)\"");
    bool loaded = false;
    WithSeedFolder([&] { loaded = config.Load(); });
    return loaded;
  }
  std::string Log() { return ReadAll(root_ + "/data/TamselSample/log.txt"); }

  // The size of the shot of a frame of the last run; false when there is none.
  bool ShotSize(int frame, int& w, int& h) {
    const std::string bmp = ReadAll(ShotPath(frame));
    if (bmp.size() < 54) return false;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    return true;
  }
  // A pixel (0xRRGGBB) of the shot of a frame; -1 when there is none.
  long Pixel(int frame, int x, int y) {
    auto& cached = shots_[ShotPath(frame)];
    if (cached.empty()) cached = ReadAll(ShotPath(frame));
    const std::string& bmp = cached;
    if (bmp.size() < 54) return -1;
    int w = 0, h = 0;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t at = 54 + static_cast<size_t>(h - 1 - y) * row + static_cast<size_t>(x) * 3;
    if (x < 0 || y < 0 || x >= w || y >= h || at + 3 > bmp.size()) return -1;
    auto b = [&](size_t i) { return static_cast<long>(static_cast<unsigned char>(bmp[i])); };
    return (b(at + 2) << 16) | (b(at + 1) << 8) | b(at);
  }

  // The probe of a cell of a sample picture ("obj\d000_004.bmp").
  static CellProbe Probe(const std::string& picture, int column, int row) {
    const auto found = Manifest().find(std::make_tuple(picture, column, row));
    return found == Manifest().end() ? CellProbe{} : found->second;
  }
  // The colour of a cell drawn with its top left at (left, top) at `scale`, checked at the
  // cell's probe point: whether the shot shows it there (within `tolerance` per channel).
  ::testing::AssertionResult ShowsCell(int frame, const std::string& picture, int column, int row, int cell_w,
                                       int cell_h, float left, float top, float scale = 1.0f, int tolerance = 6) {
    const CellProbe p = Probe(picture, column, row);
    if (p.colour < 0) return ::testing::AssertionFailure() << "no probe for " << picture;
    const int x = static_cast<int>(left + static_cast<float>(p.x - column * cell_w) * scale);
    const int y = static_cast<int>(top + static_cast<float>(p.y - row * cell_h) * scale);
    const long got = Pixel(frame, x, y);
    if (got < 0) return ::testing::AssertionFailure() << "no shot of frame " << frame;
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((p.colour >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "frame %d at (%d, %d): %06lX, the cell is %06lX", frame, x, y, got, p.colour);
        return ::testing::AssertionFailure() << picture << " " << column << "," << row << " " << text;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Whether the shot shows `colour` (0xRRGGBB) at (x, y), within `tolerance` per channel.
  ::testing::AssertionResult ShowsColour(int frame, int x, int y, long colour, int tolerance = 6) {
    const long got = Pixel(frame, x, y);
    if (got < 0) return ::testing::AssertionFailure() << "no shot of frame " << frame;
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "frame %d at (%d, %d): %06lX, not %06lX", frame, x, y, got, colour);
        return ::testing::AssertionFailure() << text;
      }
    }
    return ::testing::AssertionSuccess();
  }
  static long CellColour(const std::string& picture, int column, int row) { return Probe(picture, column, row).colour; }

  std::string root_;
  std::string run_;
  // A program and its arguments the player is started through (empty: started directly).
  std::vector<std::string> wrapper_;
  // The folder the player is started from (empty: its own).
  std::string start_folder_;
  // The game folder the player is started in (empty: the suite's).
  std::string game_folder_;

 private:
  std::string ShotPath(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.bmp", frame);
    return root_ + "/" + run_ + name;
  }
  static std::map<std::tuple<std::string, int, int>, CellProbe>& Manifest() {
    static std::map<std::tuple<std::string, int, int>, CellProbe> manifest;
    return manifest;
  }
  // "name column row x y RRGGBB" lines.
  static void ReadManifest() {
    std::istringstream text(ReadAll(TAMSEL_MANIFEST));
    for (std::string line; std::getline(text, line);) {
      std::istringstream fields(line);
      std::string name, colour;
      int column = 0, row = 0;
      CellProbe p;
      if (!(fields >> name >> column >> row >> p.x >> p.y >> colour)) continue;
      p.colour = std::strtol(colour.c_str(), nullptr, 16);
      Manifest()[std::make_tuple(name, column, row)] = p;
    }
  }

  // Runs `work` with this process's user folder moved under the test's "seed" folder.
  void WithSeedFolder(const std::function<void()>& work) { WithUserDataHome(root_ + "/seed", work); }

  std::map<std::string, std::string> shots_;
};

}  // namespace gametest
