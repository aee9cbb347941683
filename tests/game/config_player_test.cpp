// The configuration screen in the real player, run as a separate process on the headless
// backend with the sample game: settings changed on the screen, the window made again at
// 1024 x 576, and a second start that finds every change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_common.h"
#include "player_spawn.h"
#include "seeded_config.h"
#include "talk/config_data.h"

namespace {

// A shot of the player: its size and pixels (0xRRGGBB), top row first.
struct ConfigShot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

class ConfigPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "cfgplayer_" + std::to_string(::getpid());
    Shell("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/data' && mkdir -m 700 '" + root_ + "/run' && cp -r '" +
          std::string(TAMSEL_PLAYER_DIR) + "' '" + root_ + "/game'");
  }
  // A failed run leaves its folder (shots, log) for a look.
  void TearDown() override {
    if (!HasFailure()) Shell("rm -rf '" + root_ + "'");
  }
  static void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  // Runs the player on the input script to its end; the exit code, -1 when it did not end.
  int Run(const std::string& start_scene, const std::string& input, const std::string& shots) {
    Shell("rm -rf '" + shots + "' && mkdir -p '" + shots + "'");
    const std::string in = root_ + "/in.txt";
    std::ofstream(in) << input;
    std::vector<std::string> env{"XDG_DATA_HOME=" + root_ + "/data", "XDG_RUNTIME_DIR=" + root_ + "/run",
                                 "TAMSEL_IPC_NAMESPACE=" + root_.substr(root_.rfind('/') + 1),
                                 "TAMSEL_BACKEND=headless", "TAMSEL_CLOCK=fixed", "TAMSEL_INPUT=" + in,
                                 "TAMSEL_SHOTS=" + shots};
    if (!start_scene.empty()) env.push_back("TAMSEL_START_SCENE=" + start_scene);
    return gametest::SpawnPlayer(root_ + "/game/tamsel", root_ + "/game", {}, env, root_ + "/stderr.txt");
  }

  // The shots of a run in frame order.
  static std::vector<ConfigShot> Shots(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<ConfigShot> shots;
    for (const std::string& name : names) {
      std::ifstream in(name, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      const std::string bmp = s.str();
      ConfigShot shot;
      if (bmp.size() < 54) continue;
      std::memcpy(&shot.width, bmp.data() + 18, 4);
      std::memcpy(&shot.height, bmp.data() + 22, 4);
      const size_t row = (static_cast<size_t>(shot.width) * 3 + 3) / 4 * 4;
      if (shot.width <= 0 || shot.height <= 0 || bmp.size() < 54 + row * static_cast<size_t>(shot.height)) continue;
      shot.pixels.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height));
      for (int y = 0; y < shot.height; ++y) {
        const char* line = bmp.data() + 54 + row * static_cast<size_t>(shot.height - 1 - y);
        for (int x = 0; x < shot.width; ++x) {
          auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(line[x * 3 + i])); };
          shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)] =
              b(2) << 16 | b(1) << 8 | b(0);
        }
      }
      shots.push_back(std::move(shot));
    }
    return shots;
  }

  // A configuration of a player that has started before (first start done, 800 x 600), written
  // by our record code into the run's user folder.
  void SeedConfiguration() {
    gametest::SeedConfig(root_, [](GameSdk::Talk::CConfigData& config) {
      for (const auto& [index, value] : {std::pair{30, 1}, {0, 0}, {50, 12}, {51, 12}, {52, 1}, {53, 2}}) {
        config.SetSetting(index, value);
      }
    });
  }

  std::string Log() {
    std::ifstream in(root_ + "/data/TamselSample/log.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
};

// A layout point (1280 wide) in a shot of width w.
int ConfigAt(double layout, int width) { return static_cast<int>(layout * width / 1280.0); }

std::string ConfigClick(int frame, int x, int y) {
  return std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         std::to_string(frame) + " down left\n" + std::to_string(frame + 1) + " up left\n";
}

TEST_F(ConfigPlayer, SettingsChangedOnTheScreenHoldAfterARestart) {
  SeedConfiguration();
  // The screen at start (800 x 600, scale 0.625). Clicks stand 20 frames apart: a system sound
  // stopped while it still plays ramps down on the clock only the frame's end moves.
  std::string input = "5 move 5 570\n15 shot\n";
  // The music slider's knob (60: its left edge at layout 616 + 240) dragged to 30.
  input += "20 move 540 205\n20 down left\n21 move 468 205\n22 up left\n";
  input += ConfigClick(40, 580, 136);   // Return is OK
  input += ConfigClick(60, 245, 224);   // confirmations off (then 30 frames frozen)
  input += ConfigClick(100, 208, 118);  // 1024 x 576
  input += "105 move 5 570\n125 shot\n";
  input += "130 close\n130 answer yes\n";
  ASSERT_EQ(Run("13", input, root_ + "/shots1"), 0) << Log();
  const std::vector<ConfigShot> shots = Shots(root_ + "/shots1");
  ASSERT_EQ(shots.size(), 2u);
  const ConfigShot& before = shots[0];
  const ConfigShot& after = shots[1];
  ASSERT_EQ(before.width, 800);
  ASSERT_EQ(after.width, 1024);
  ASSERT_EQ(after.height, 576);

  // Probes: the music knob's lower half (plain fill) at its value, and the lower half of
  // "Return is OK" (group C 8) and of "confirmations off" (group B 15).
  auto knob = [](const ConfigShot& s, int value) {
    return s.At(ConfigAt(624 - 8 + 4 * value + 8, s.width), ConfigAt(323 - 6 + 21, s.width));
  };
  auto c8 = [](const ConfigShot& s) { return s.At(ConfigAt(917 + 50, s.width), ConfigAt(208 + 20, s.width)); };
  auto b15 = [](const ConfigShot& s) { return s.At(ConfigAt(381 + 50, s.width), ConfigAt(348 + 20, s.width)); };
  EXPECT_EQ(knob(before, 60), 0xC0C0C0u);
  EXPECT_EQ(knob(after, 30), 0xC0C0C0u);
  EXPECT_NE(knob(after, 60), 0xC0C0C0u);
  EXPECT_NE(c8(before), c8(after));
  EXPECT_NE(b15(before), b15(after));

  // The second start opens at 1024 x 576; the screen shows every change.
  ASSERT_EQ(Run("13", "5 move 5 570\n15 shot\n20 close\n20 answer yes\n", root_ + "/shots2"), 0) << Log();
  const std::vector<ConfigShot> again = Shots(root_ + "/shots2");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].width, 1024);
  EXPECT_EQ(again[0].height, 576);
  EXPECT_EQ(knob(again[0], 30), 0xC0C0C0u);
  EXPECT_EQ(c8(again[0]), c8(after));
  EXPECT_EQ(b15(again[0]), b15(after));
}

}  // namespace
