// Runs the real player as a separate process on a copy of the game folder.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "files/zip.h"
#include "platform/window/backend.h"
#include "../child_process.h"
#include "../display_relay.h"
#include "../private_display.h"
#include "../stuck_process.h"
#include "../x11_connection.h"
#include "../x11_window_of_process.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountRuns(const std::string& text) {
  int runs = 0;
  for (std::size_t at = 0; (at = text.find("### ---", at)) != std::string::npos; ++at) ++runs;
  return runs;
}

using privatedisplay::PrivateDisplay;

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "player_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A runtime folder of its own: the one-instance mutexes of players started by other test
    // programs on this machine (same "AppName") must not meet these.
    Shell("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/data' && mkdir -m 700 '" + root_ + "/run'");
  }
  void TearDown() override {
    EndPlayers();
    Shell("rm -rf '" + root_ + "'");
  }

  static void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  // A copy of the game folder; `settings` replaces lines of cfg\init.ini when given. The
  // game's data are linked, not copied (the folder is large); the player and its settings are
  // real copies, since the player takes its folder from its own path and tests rewrite cfg.
  std::string Game(const std::string& name, const std::string& settings = "") {
    std::string dir = root_ + "/" + name;
    Shell("mkdir '" + dir + "' && cp -rs '" TAMSEL_PLAYER_DIR "/.' '" + dir + "' && rm -r '" + dir + "/tamsel' '" +
          dir + "/cfg' && cp -r '" TAMSEL_PLAYER_DIR "/tamsel' '" TAMSEL_PLAYER_DIR "/cfg' '" + dir + "'");
    if (!settings.empty()) {
      std::ofstream out(dir + "/cfg/init.ini", std::ios::binary);
      out << settings;
    }
    return dir;
  }

  std::string Script(const std::string& name, const std::string& text) {
    std::string path = root_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Starts the player in `dir` with extra environment entries, its error output in the test's
  // file `err_name` (or at the path it is), its output to `out`; returns its pid. Whatever way the test ends, the player
  // ends with it (at the latest with the test process).
  pid_t Start(const std::string& dir, std::vector<std::string> env, const std::string& err_name = "stderr.txt",
              const std::string& out = "/dev/null", const childprocess::Begin& begin = {}) {
    env.push_back("XDG_DATA_HOME=" + root_ + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + root_ + "/run");
    // The players of one test share their named objects with each other only.
    env.push_back("TAMSEL_IPC_NAMESPACE=" + root_.substr(root_.rfind('/') + 1));
    bool has_backend = false;
    for (const std::string& e : env) has_backend |= e.rfind("TAMSEL_BACKEND=", 0) == 0;
    if (!has_backend) env.push_back("TAMSEL_BACKEND=headless");
    // Ours replace the inherited entries of the same names; no inherited TAMSEL_ setting leaks in.
    const pid_t pid = childprocess::Start({dir + "/tamsel"}, childprocess::Environment(env, true), dir,
                                          err_name.rfind("/", 0) == 0 ? err_name : root_ + "/" + err_name, -1, out,
                                          begin);
    EXPECT_GT(pid, 0) << dir;
    if (pid > 0) started_.push_back(pid);
    return pid;
  }

  // The exit code, or -1 when the process did not end within the limit of real time (it is
  // then ended); generous, as the sanitizer build's player on a loaded machine is slow.
  int Wait(pid_t pid, int seconds = 240) {
    std::string stuck;
    const int code = childprocess::Wait(pid, seconds, &stuck);
    Forget(pid);
    if (code == -1)
      ADD_FAILURE() << "the player (pid " << pid << ") was still running after " << seconds << " s; ended\n" << stuck;
    return code;
  }

  // A player's end as the test leaves it: it and whatever of its group is left (the system
  // box's process) are killed.
  void EndPlayer(pid_t pid) {
    childprocess::End(pid);
    Forget(pid);
  }
  void EndPlayers() {
    for (pid_t pid : started_) childprocess::End(pid);
    started_.clear();
  }
  void Forget(pid_t pid) { started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end()); }

  // After a player was asked to end (`asked`): its exit code within a minute (-1 when it did not
  // end, or was not asked), and whether none of its processes is left, the system box's neither.
  // Whatever is left is killed.
  std::pair<int, bool> AwaitEnd(pid_t pid, bool asked);

  int RunToEnd(const std::string& dir, std::vector<std::string> env) {
    const int code = Wait(Start(dir, std::move(env)));
    if (code == -1) ADD_FAILURE() << "the player's error output:\n" << stuckprocess::Tail(root_ + "/stderr.txt");
    return code;
  }

  std::string Log(const std::string& folder = "TamselSample") { return ReadAll(root_ + "/data/" + folder + "/log.txt"); }

  // Polls the log (real time, two minutes at most) until it holds `runs` runs.
  bool WaitForLog(const std::string& folder, int runs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (CountRuns(Log(folder)) < runs) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the log of " << folder << " did not show " << runs << " run(s) in two minutes:\n" << Log(folder);
        return false;
      }
      usleep(20000);
    }
    return true;
  }

  std::string root_;
  std::vector<pid_t> started_;  // the players not yet ended
};

// A connection of the test's own to the display: a request on a window that went meanwhile fails
// harmlessly, as on a window that is not there.
Display* OpenDesktop(const std::string& name) { return testx11::Connect(name.c_str()); }

TEST_F(Player, HeadlessRunEndsOnCloseWithTheLogFramed) {
  std::string game = Game("game");
  std::string input = Script("in.txt", "# close at frame 3\n3 close\n");
  EXPECT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + input, "TAMSEL_CLOCK=fixed"}), 0);
  std::string log = Log();
  EXPECT_EQ(log.compare(0, 18, "### --------------"), 0) << log;
  EXPECT_NE(log.find(" ---------end of process "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
}

TEST_F(Player, EachFrameClearsAndPresentsAndTheSystemReportIsWritten) {
  std::string game = Game("game");
  std::string shots = root_ + "/shots";
  Shell("mkdir -p '" + shots + "'");
  std::string input = Script("in.txt", "4 shot\n6 close\n");
  // Scene 3 does not exist: the frame loop's own black frame.
  ASSERT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + input, "TAMSEL_CLOCK=fixed", "TAMSEL_SHOTS=" + shots,
                            "TAMSEL_START_SCENE=3"}),
            0);
  // The shot exists only when a frame was presented; every pixel holds the clear colour.
  std::string bmp = ReadAll(shots + "/000004.bmp");
  ASSERT_GT(bmp.size(), 54u) << ReadAll(root_ + "/stderr.txt");
  int width = 0, height = 0;
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  // A first start opens the 800 x 600 window.
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(bmp.find_first_not_of('\0', 54), std::string::npos);
  // Without "DebugMode" there is no debug window.
  EXPECT_TRUE(ReadAll(shots + "/000004_1.bmp").empty());
  // The device's capabilities wrote the report into the per-user folder.
  std::string info = ReadAll(root_ + "/data/TamselSample/info.txt");
  EXPECT_EQ(info.rfind("\x81\xA1\x81\xA1", 0), 0u) << info.substr(0, 40);  // "■■" in Shift-JIS
  EXPECT_NE(info.find("WindowsVista Later ServicePack 0\r\n"), std::string::npos);
  EXPECT_NE(info.find("MaxTextureWidth : 0x00000800\r\n"), std::string::npos);
  EXPECT_NE(info.find("  800\x81\x7E  600 :  60Hz : X8R8G8B8\r\n"), std::string::npos);  // "×"
}

// With "DebugMode" set the statistics overlay is drawn over the frame: invisible at first, fully
// visible while F8 is held, half visible after F7, hidden again by F6.
TEST_F(Player, TheDebugOverlaySwitchesWithF6F7AndF8) {
  std::string game = Game("game",
                          "AppName TamselSample\nDebugMode 1\nFPS 60\nWindowWidth 1280\nWindowHeight 720\n"
                          "WindowTitle TamselSample\nUserDataDirectory TamselSample\n");
  std::string shots = root_ + "/shots";
  Shell("mkdir -p '" + shots + "'");
  std::string input = Script("in.txt",
                             "3 shot\n4 key_down VK_F8\n5 key_up VK_F8\n6 shot\n7 key_down VK_F7\n8 key_up VK_F7\n"
                             "9 shot\n10 key_down VK_F6\n11 key_up VK_F6\n12 shot\n"
                             // The debug window's close button (its title in UTF-8), then the game's.
                             "13 close \xE3\x83\x87\xE3\x83\x90\xE3\x83\x83\xE3\x82\xB0\xE8\xA1\xA8\xE7\xA4\xBA\n"
                             "15 shot\n20 shot\n30 shot\n45 shot\n60 shot\n61 close\n");
  ASSERT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + input, "TAMSEL_CLOCK=fixed", "TAMSEL_SHOTS=" + shots,
                            "TAMSEL_START_SCENE=3"}),
            0);
  // The brightest channel value in the overlay's column (x 10 to 300, y 10 to 290).
  auto brightest = [&](int frame) {
    char name[16];
    std::snprintf(name, sizeof(name), "/%06d.bmp", frame);
    const std::string bmp = ReadAll(shots + name);
    EXPECT_GE(bmp.size(), 54u + 800u * 600u * 3u) << name << ReadAll(root_ + "/stderr.txt");
    if (bmp.size() < 54u + 800u * 600u * 3u) return -1;
    int most = 0;
    for (int y = 10; y < 290; ++y) {
      const std::size_t row = 54 + static_cast<std::size_t>(599 - y) * 800 * 3;  // bottom-up rows
      for (int x = 10 * 3; x < 300 * 3; ++x) most = std::max(most, static_cast<int>(static_cast<unsigned char>(bmp[row + x])));
    }
    return most;
  };
  EXPECT_EQ(brightest(3), 0);
  EXPECT_EQ(brightest(6), 255);
  const int half = brightest(9);
  EXPECT_GE(half, 126);
  EXPECT_LE(half, 129);
  EXPECT_EQ(brightest(12), 0);
  // The debug window is a window of its own, 300 x 150; closing it leaves the game running.
  const std::string list = ReadAll(shots + "/000003_1.bmp");
  ASSERT_GT(list.size(), 54u);
  int width = 0, height = 0;
  std::memcpy(&width, list.data() + 18, 4);
  std::memcpy(&height, list.data() + 22, 4);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 150);
  // Its own thread takes the close: the game goes on presenting while the window goes, within
  // the shots taken before the game's close.
  bool gone = false;
  for (int frame : {15, 20, 30, 45, 60}) {
    char name[24];
    std::snprintf(name, sizeof(name), "/%06d", frame);
    gone = gone || (ReadAll(shots + name + ".bmp").size() > 54u && ReadAll(shots + name + "_1.bmp").empty());
  }
  EXPECT_TRUE(gone) << ReadAll(root_ + "/stderr.txt");
}

// The values of a cfg.sav (its settings block first, then the globals), and the file again with
// some of them changed.
std::vector<int32_t> ReadConfigValues(const std::string& path) {
  std::string packed = ReadAll(path);
  LumoGameSDK4th::Base::File::CZip zip;
  zip.SetCompressedData(packed.data(), static_cast<uint32_t>(packed.size()));
  if (packed.empty() || !zip.Uncompress() || zip.GetSize() < 11000 * 4) return {};
  std::vector<int32_t> values(11000);
  std::memcpy(values.data(), zip.GetData(), values.size() * 4);
  return values;
}
void ChangeConfigValues(const std::string& path, const std::vector<std::pair<int, int32_t>>& changes) {
  std::string packed = ReadAll(path);
  LumoGameSDK4th::Base::File::CZip zip;
  zip.SetCompressedData(packed.data(), static_cast<uint32_t>(packed.size()));
  ASSERT_TRUE(zip.Uncompress());
  std::string plain(reinterpret_cast<const char*>(zip.GetData()), zip.GetSize());
  for (const auto& [index, value] : changes) std::memcpy(plain.data() + index * 4, &value, 4);
  LumoGameSDK4th::Base::File::CZip out;
  out.SetData(plain.data(), static_cast<uint32_t>(plain.size()));
  ASSERT_TRUE(out.Compress());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.GetCompressedData()), out.GetCompressedSize());
}

// The pixel (x, y) of a shot (a 24-bit bottom-up BMP) as 0xRRGGBB; all bits set when outside.
uint32_t PlayerShotPixel(const std::string& bmp, int x, int y) {
  if (bmp.size() < 54) return 0xFFFFFFFFu;
  uint32_t offset = 0;
  int32_t width = 0, height = 0;
  std::memcpy(&offset, bmp.data() + 10, 4);
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t at = offset + static_cast<size_t>(height - 1 - y) * row + static_cast<size_t>(x) * 3;
  if (at + 2 >= bmp.size()) return 0xFFFFFFFFu;
  const auto* b = reinterpret_cast<const unsigned char*>(bmp.data()) + at;
  return (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
}

// A first start opens 800 x 600 on the start-up screen and writes the configuration at exit; the quit question keeps the game on "no" and ends it
// with code 0 on "yes".
TEST_F(Player, AFirstStartThenTheLogoOrTheStartUpSceneAndTheQuitQuestion) {
  std::string game = Game("game");
  std::string shots = root_ + "/shots";
  Shell("mkdir -p '" + shots + "'");
  std::string input = Script("in.txt", "2 close\n2 answer no\n6 shot\n8 close\n8 answer yes\n");
  ASSERT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + input, "TAMSEL_CLOCK=fixed", "TAMSEL_SHOTS=" + shots}), 0);
  const std::string bmp = ReadAll(shots + "/000006.bmp");  // still running after "no"
  ASSERT_GT(bmp.size(), 54u) << ReadAll(root_ + "/stderr.txt");
  int32_t width = 0;
  std::memcpy(&width, bmp.data() + 18, 4);
  EXPECT_EQ(width, 800);
  // The start-up screen's background, right of its panel.
  EXPECT_EQ(PlayerShotPixel(bmp, 780, 590), 0x283848u);
  EXPECT_EQ(Log().find("no scene for id"), std::string::npos) << Log();
  const std::string save = root_ + "/data/TamselSample/save/";
  std::vector<int32_t> config = ReadConfigValues(save + "cfg.sav");
  ASSERT_FALSE(config.empty());
  EXPECT_EQ(config[50], 12);
  EXPECT_EQ(config[51], 12);
  EXPECT_EQ(config[52], 1);
  EXPECT_EQ(config[53], 2);
  EXPECT_TRUE(std::ifstream(save + "read.sav").good());

  // Global 4 set: the logo, in the window of the saved size mode (0: the settings' 1280 x 720);
  // with config 30 = 0 as well, the start-up scene again.
  ChangeConfigValues(save + "cfg.sav", {{1000 + 4, 1}, {50, 0}});
  std::string quick = Script("quick.txt", "2 shot\n3 close\n3 answer yes\n");
  ASSERT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + quick, "TAMSEL_CLOCK=fixed", "TAMSEL_SHOTS=" + shots}), 0);
  const std::string later = ReadAll(shots + "/000002.bmp");
  ASSERT_GT(later.size(), 54u);
  std::memcpy(&width, later.data() + 18, 4);
  EXPECT_EQ(width, 1280);
  // The logo's background through the overlay's clear middle.
  EXPECT_EQ(PlayerShotPixel(later, 960, 540), 0x182028u);
  ChangeConfigValues(save + "cfg.sav", {{30, 0}});
  ASSERT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + quick, "TAMSEL_CLOCK=fixed"}), 0);
  const std::string log = Log();
  EXPECT_EQ(log.find("no scene for id", log.rfind("### ---")), std::string::npos) << log;
}

TEST_F(Player, TheLogKeepsTheLastTenRunsBeforeEachNewOne) {
  std::string game = Game("game");
  std::string input = Script("in.txt", "0 close\n");
  for (int i = 0; i < 12; ++i) ASSERT_EQ(RunToEnd(game, {"TAMSEL_INPUT=" + input, "TAMSEL_CLOCK=fixed"}), 0);
  // The twelfth run found eleven, kept the last ten and added itself.
  EXPECT_EQ(CountRuns(Log()), 11);
}

TEST_F(Player, ATwentyFourBitDesktopIsRefusedWithTheWarning) {
  std::string game = Game("game");
  EXPECT_EQ(RunToEnd(game, {"TAMSEL_DESKTOP_BPP=24"}), 0);
  std::string err = ReadAll(root_ + "/stderr.txt");
  // Caption and first words of the text, in UTF-8 as the box shows them.
  EXPECT_NE(err.find("\xE8\xAD\xA6\xE5\x91\x8A: \xE7\x94\xBB\xE9\x9D\xA2\xE8\xA7\xA3\xE5\x83\x8F\xE5\xBA\xA6" "24bit"),
            std::string::npos)
      << err;
  EXPECT_EQ(Log(), "");  // refused before the log opens
}

TEST_F(Player, AFailedWindowEndsTheProcessWithAFailureCode) {
  std::string game = Game("game");
  EXPECT_EQ(RunToEnd(game, {"TAMSEL_FAIL=CreateWindowExA"}), 1);
  EXPECT_NE(Log().find("CAppBase::ThreadProc()"), std::string::npos);
  EXPECT_NE(Log().find("end of process"), std::string::npos);  // ended in order all the same
}

// Without a display the player does not run unseen: it says so and fails, unless a run without
// a window was asked for.
TEST_F(Player, WithoutADisplayItSaysSoAndFailsUnlessHeadlessWasAsked) {
  std::string game = Game("game");
  const std::vector<std::string> no_display[] = {
      {"TAMSEL_BACKEND=", "DISPLAY=", "WAYLAND_DISPLAY="},                          // nothing chosen
      {"TAMSEL_BACKEND=sdl", "SDL_VIDEODRIVER=x11", "DISPLAY=:7391", "XAUTHORITY="},  // none there
      // No driver named: SDL's screenless fallback is not taken for a window.
      {"TAMSEL_BACKEND=sdl", "SDL_VIDEODRIVER=", "DISPLAY=:7391", "XAUTHORITY=", "WAYLAND_DISPLAY="}};
  for (const std::vector<std::string>& env : no_display) {
    EXPECT_EQ(RunToEnd(game, env), 1) << env[0];
    EXPECT_NE(ReadAll(root_ + "/stderr.txt")
                  .find("no display: set DISPLAY, or TAMSEL_BACKEND=headless for a run without a window\n"),
              std::string::npos)
        << env[0];
  }
  EXPECT_EQ(Log(), "");  // refused before anything was started
  std::string input = Script("in.txt", "0 close\n");
  EXPECT_EQ(RunToEnd(game, {"TAMSEL_BACKEND=headless", "DISPLAY=", "TAMSEL_INPUT=" + input}), 0);
}

TEST_F(Player, OneInstancePerFolderAndPerAppName) {
  std::string first = Game("first");
  std::string same_name = Game("second");
  std::string other = Game("other",
                           "AppName OtherSample\nFPS 60\nWindowWidth 640\nWindowHeight 480\nWindowTitle Other\n"
                           "UserDataDirectory OtherSample\n");
  pid_t running = Start(first, {}, "first.txt");
  ASSERT_TRUE(WaitForLog("TamselSample", 1));
  EXPECT_EQ(RunToEnd(first, {}), 0);      // same folder: ends at once
  EXPECT_EQ(RunToEnd(same_name, {}), 0);  // same "AppName": ends at once
  EXPECT_EQ(CountRuns(Log()), 1);
  pid_t together = Start(other, {}, "other.txt");
  EXPECT_TRUE(WaitForLog("OtherSample", 1));
  // Both end cleanly on a termination request, as if their windows were closed.
  kill(together, SIGTERM);
  kill(running, SIGTERM);
  EXPECT_EQ(Wait(together), 0);
  EXPECT_EQ(Wait(running), 0);
  EXPECT_NE(Log().find("end of process"), std::string::npos);
  EXPECT_NE(Log("OtherSample").find("end of process"), std::string::npos);
}

TEST_F(Player, TheSdlWindowHasTheConfiguredTitleAndSizeAndClosesCleanly) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  const std::string display = own.Name();
  std::string game = Game("game");
  pid_t pid = Start(game, {"TAMSEL_BACKEND=sdl", "DISPLAY=" + display, "XAUTHORITY="});
  std::string tree;
  // The game's window, not the strip that shares its title (26 high at the screen's corner),
  // which may be listed first.
  auto game_line = [&tree]() -> std::string {
    for (std::size_t at = tree.find("\"TamselSample\""); at != std::string::npos;
         at = tree.find("\"TamselSample\"", at + 1)) {
      std::string line = tree.substr(at, tree.find('\n', at) - at);
      if (line.find("x26+0+0") == std::string::npos) return line;
    }
    return "";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (game_line().empty() && std::chrono::steady_clock::now() < deadline) {
    usleep(20000);
    std::string out = root_ + "/tree.txt";
    std::system(("DISPLAY=" + display + " XAUTHORITY= xwininfo -root -tree > '" + out + "' 2>/dev/null").c_str());
    tree = ReadAll(root_ + "/tree.txt");
  }
  const std::string line = game_line();
  if (line.empty()) {
    EndPlayer(pid);
    FAIL() << "no game window titled TamselSample within a minute; the last window tree:\n" << tree
           << ReadAll(root_ + "/stderr.txt");
  }
  EXPECT_NE(line.find("800x600"), std::string::npos) << line;  // a first start
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0) << ReadAll(root_ + "/stderr.txt");
  EXPECT_NE(Log().find("end of process"), std::string::npos);
}

// The top of the virtual display as 0xRRGGBB pixels.
struct ScreenTop {
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 200;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && !pixels.empty() ? pixels[static_cast<size_t>(y) * kWidth + x]
                                                                            : 0xFFFFFFFFu;
  }
};

ScreenTop CaptureScreenTop(Display* display) {
  ScreenTop top;
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, ScreenTop::kWidth, ScreenTop::kHeight, AllPlanes,
                            ZPixmap);
  if (image == nullptr) return top;
  top.pixels.resize(static_cast<size_t>(ScreenTop::kWidth) * ScreenTop::kHeight);
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  for (int y = 0; y < ScreenTop::kHeight; ++y) {
    for (int x = 0; x < ScreenTop::kWidth; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      uint32_t rgb = 0;
      for (unsigned long mask : masks) rgb = (rgb << 8) | static_cast<uint32_t>(mask == 0 ? 0 : ((v & mask) >> __builtin_ctzl(mask)) & 0xFFu);
      top.pixels[static_cast<size_t>(y) * ScreenTop::kWidth + x] = rgb;
    }
  }
  XDestroyImage(image);
  return top;
}

std::string Hex(uint32_t rgb) {
  char text[12];
  std::snprintf(text, sizeof(text), "%06X", rgb);
  return text;
}

// Under the virtual display (no window manager, so windows stand where they ask, and the game's
// full screen keeps its window's place): the debug window at the screen's corner showing its
// lines, brought up over the game in full screen as a click on it would, and in full screen the
// strip at the top of the screen when the mouse reaches the top row, over the game once the
// game's window covers the screen as a window manager would make it.
TEST_F(Player, TheDebugWindowAndTheStripAreRealWindows) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  const std::string name = own.Name();
  Display* display = OpenDesktop(name);
  ASSERT_NE(display, nullptr) << name;
  std::string game = Game("game",
                          "AppName TamselSample\nDebugMode 1\nFPS 60\nWindowWidth 1280\nWindowHeight 720\n"
                          "WindowTitle TamselSample\nUserDataDirectory TamselSample\n");
  std::string input = Script("in.txt", "60 maximize\n70 move 100 0\n");
  pid_t pid = Start(game, {"TAMSEL_BACKEND=sdl", "DISPLAY=" + name, "XAUTHORITY=", "TAMSEL_INPUT=" + input});
  std::string tree;
  ScreenTop screen;
  std::string seen;
  // Polls the window tree and the top of the screen until `done` holds, a minute at most.
  auto await = [&](const std::string& what, auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      usleep(40000);
      std::system(
          ("DISPLAY=" + name + " XAUTHORITY= xwininfo -root -tree > '" + root_ + "/tree.txt' 2>/dev/null").c_str());
      tree = ReadAll(root_ + "/tree.txt");
      screen = CaptureScreenTop(display);
      if (done()) return true;
    }
    ADD_FAILURE() << "not seen within a minute: " << what << "; seen: " << seen << "; the last window tree:\n"
                  << tree << ReadAll(root_ + "/stderr.txt");
    return false;
  };
  // The debug window's client area stands where a frame would end; its list has a line every 14
  // pixels, in black on white, the newest selected (white on the selection's colour). The strip
  // is as wide as the game's client area and as high as its caption, in the caption's colour.
  constexpr int kListX = 4, kListY = 28;
  // A row's background: left of its text, at its foot.
  auto row_back = [&](int row) { return screen.At(kListX + 1, kListY + row * 14 + 13); };
  auto ink_in_row = [&](int row) {
    int ink = 0;
    for (int y = kListY + row * 14; y < kListY + (row + 1) * 14; ++y)
      for (int x = kListX; x < kListX + 300 - 16; ++x) ink += screen.At(x, y) != row_back(row);
    return ink;
  };
  const std::string strip = "\"TamselSample\": (\"tamsel\" \"tamsel\")  800x26+0+0";
  const bool both = await("the debug window 300x150+4+28 with ink in its first row, and the strip " + strip +
                              " in its caption colour at (600, 12)",
                          [&] {
                            const Window debug = WindowOfProcess(display, pid, 300, 150);
                            if (debug != 0) XRaiseWindow(display, debug);
                            seen = "ink " + std::to_string(ink_in_row(0)) + ", (600, 12) " + Hex(screen.At(600, 12));
                            return tree.find("300x150+4+28") != std::string::npos && tree.find(strip) != std::string::npos &&
                                   ink_in_row(0) > 20 && screen.At(600, 12) == 0x0A246Au;
                          });
  if (both) {
    // Every line of this run's log is a line of the list, in order: the rows of the lines that
    // have letters show ink, the rows below the last line none.
    std::string log = Log();
    log = log.substr(std::min(log.size(), log.find("\r\n") + 2));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(log.substr(at, end - at));
    EXPECT_FALSE(lines.empty()) << "no line in the log";
    for (int row = 0; row < 10; ++row) {
      const bool letters = row < static_cast<int>(lines.size()) && lines[row].find_first_not_of(' ') != std::string::npos;
      if (letters) {
        EXPECT_GT(ink_in_row(row), 20) << "row " << row << ": " << lines[row];
      } else if (row >= static_cast<int>(lines.size())) {
        EXPECT_EQ(ink_in_row(row), 0) << "row " << row;
      }
    }
    const int newest = static_cast<int>(std::min<std::size_t>(lines.size(), 10)) - 1;
    for (int row = 0; row < 10; ++row)
      EXPECT_EQ(row_back(row), row == newest ? 0x0A246Au : 0xFFFFFFu) << "the background of row " << row;
  }
  // The game's window made as large as the screen: the strip stays over the top of its picture
  // while the mouse stays on the top row (the window, grown under it, would take it there).
  const Window game_window = both ? WindowOfProcess(display, pid, 800, 600) : 0;
  if (game_window != 0) {
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 100, 0);
    XMoveResizeWindow(display, game_window, 0, 0, 1920, 1080);
    XSync(display, False);
    auto game_colour = [](uint32_t rgb) { return rgb != 0 && rgb != 0x0A246Au && rgb != 0xFFFFFFFFu; };
    await("the game's picture at (1000, 12) and (600, 60), the strip's caption colour at (600, 12)", [&] {
      seen = "(1000, 12) " + Hex(screen.At(1000, 12)) + ", (600, 60) " + Hex(screen.At(600, 60)) + ", (600, 12) " +
             Hex(screen.At(600, 12));
      return game_colour(screen.At(1000, 12)) && game_colour(screen.At(600, 60)) && screen.At(600, 12) == 0x0A246Au;
    });
  } else if (both) {
    ADD_FAILURE() << "no game window 800x600 of the player's process; the window tree:\n" << tree;
  }
  // How the player ends on the display is another test's matter (a loaded machine may take long).
  EndPlayer(pid);
  XCloseDisplay(display);
  int lit = 0;  // the title's white letters at the caption's left
  for (int y = 1; y < 25; ++y)
    for (int x = 1; x < 120; ++x) lit += screen.At(x, y) == 0xFFFFFFu;
  EXPECT_GT(lit, 40);
}

// --- The desktop's side: what a window manager or another program does to the windows ------

// Polls (real time, a minute at most) until `done` holds; says what was awaited when it did not.
bool Await(const std::string& what, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "not seen within a minute: " << what;
      return false;
    }
    usleep(40000);
  }
  return true;
}

std::pair<int, bool> Player::AwaitEnd(pid_t pid, bool asked) {
  const int code = asked ? Wait(pid, 60) : -1;
  const bool none_left =
      asked && Await("every process of the player gone", [&] { return !childprocess::GroupLeft(pid); });
  EndPlayer(pid);
  return {code, none_left};
}

// A property of a window as bytes; empty when it has none.
std::string WindowProperty(Display* display, Window window, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (atom != 0 &&
      XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr)
    value.assign(reinterpret_cast<const char*>(data), format == 32 ? items * sizeof(long) : items * (format / 8));
  if (data != nullptr) XFree(data);
  return value;
}

// The process a window says it belongs to (_NET_WM_PID), or 0.
pid_t ProcessOfWindow(Display* display, Window window) {
  const std::string owner = WindowProperty(display, window, "_NET_WM_PID");
  return owner.size() >= sizeof(long) ? static_cast<pid_t>(*reinterpret_cast<const long*>(owner.data())) : 0;
}

// The shown top-level windows titled `title` (UTF-8) of process `pid` (of any process, or none,
// for 0); inside a window manager's frame too.
std::vector<Window> ShownWindowsTitled(Display* display, pid_t pid, const std::string& title, Window parent_window = 0,
                                       int depth = 0) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  if (parent_window == 0) parent_window = DefaultRootWindow(display);
  if (!XQueryTree(display, parent_window, &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (WindowProperty(display, children[i], "_NET_WM_NAME") == title) {
      if ((pid == 0 || ProcessOfWindow(display, children[i]) == pid) &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found.push_back(children[i]);
    } else if (depth < 3) {
      const std::vector<Window> inside = ShownWindowsTitled(display, pid, title, children[i], depth + 1);
      found.insert(found.end(), inside.begin(), inside.end());
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}
Window ShownWindowTitled(Display* display, pid_t pid, const std::string& title) {
  const std::vector<Window> found = ShownWindowsTitled(display, pid, title);
  return found.empty() ? 0 : found.front();
}

// A client message of `type` about `window` with its values, sent to `to`.
void SendClientMessage(Display* display, Window to, long mask, Window window, const char* type,
                       std::initializer_list<long> values) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  int i = 0;
  for (long value : values) event.xclient.data.l[i++] = value;
  XSendEvent(display, to, False, mask, &event);
  XSync(display, False);
}

// The close button of the window's frame, as a window manager sends it.
void PressCloseButton(Display* display, Window window) {
  SendClientMessage(display, window, NoEventMask, window, "WM_PROTOCOLS",
                    {static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime});
}

// The window manager's full screen for the window, as its own command for it asks.
void RequestFullScreen(Display* display, Window window) {
  // Added (1), asked by an application (1).
  SendClientMessage(display, DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask, window,
                    "_NET_WM_STATE", {1, static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)), 0, 1});
}

void TypeKey(Display* display, Window window, KeySym key) {
  for (int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.keycode = XKeysymToKeycode(display, key);
    event.xkey.same_screen = True;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    XSync(display, False);
  }
}

// The pointer moved to (x, y) of the window, and its left button pressed or released there.
void Button(Display* display, Window window, int x, int y, bool press) {
  XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
  XEvent event{};
  event.xbutton.type = press ? ButtonPress : ButtonRelease;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.time = CurrentTime;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.button = Button1;
  event.xbutton.state = press ? 0 : Button1Mask;
  event.xbutton.same_screen = True;
  XSendEvent(display, window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
  XSync(display, False);
}

// The pixels of an area of the window (width x height from (x, y)) as 0xRRGGBB, row by row;
// empty when they cannot be read. Read from the root window, they are what the screen shows.
std::vector<uint32_t> CaptureArea(Display* display, Window window, int x0, int y0, int width, int height) {
  std::vector<uint32_t> pixels;
  XImage* image =
      width > 0 && height > 0 ? XGetImage(display, window, x0, y0, width, height, AllPlanes, ZPixmap) : nullptr;
  if (image == nullptr) return pixels;
  const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      uint32_t rgb = 0;
      for (unsigned long mask : masks) rgb = (rgb << 8) | static_cast<uint32_t>(mask == 0 ? 0 : ((v & mask) >> __builtin_ctzl(mask)) & 0xFFu);
      pixels[static_cast<size_t>(y) * width + x] = rgb;
    }
  }
  XDestroyImage(image);
  return pixels;
}

// The window's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
std::vector<uint32_t> Capture(Display* display, Window window, int& width, int& height) {
  XWindowAttributes attributes;
  width = height = 0;
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  std::vector<uint32_t> pixels = CaptureArea(display, window, 0, 0, attributes.width, attributes.height);
  if (!pixels.empty()) {
    width = attributes.width;
    height = attributes.height;
  }
  return pixels;
}

// The quit question on a desktop whose own box cannot be shown (no helper program for it, no
// fonts of the server's but its built-in ones): drawn in a window of its own, over the game,
// it reads as the question: its title on the caption, the text in its two lines and the
// buttons "Yes" and "No", the first framed as the one Return presses. "No" (clicked, or
// Escape) plays on; Return answers yes and the game ends in order.
TEST_F(Player, TheQuitQuestionIsDrawnInAWindowOfItsOwnWhenTheDesktopCannotShowIt) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  Display* display = OpenDesktop(own.Name());
  ASSERT_NE(display, nullptr) << own.Name();
  const std::string game = Game("game");
  const pid_t pid = Start(game, {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own.Name(), "XAUTHORITY="});
  const std::string title = "\xE7\xB5\x82\xE4\xBA\x86\xE7\xA2\xBA\xE8\xAA\x8D";  // "終了確認"
  Window window = 0;
  Window box = 0;
  int asks = 0;
  auto ask = [&] {
    box = 0;
    int polls = 0;
    return Await("the question's window, asked " + std::to_string(++asks) + " time(s)", [&] {
      // A close that comes while the game still leaves the last question is swallowed, as a
      // second close during a question is: pressed again now and then, on the window found
      // anew (the first one the game shows may be made again for its renderer).
      if (polls++ % 10 == 0 && (window = WindowOfProcess(display, pid, 800, 600)) != 0)
        PressCloseButton(display, window);
      return (box = ShownWindowTitled(display, pid, title)) != 0;
    });
  };
  auto answered = [&] { return Await("the question answered", [&] { return ShownWindowTitled(display, pid, title) == 0; }); };
  const uint32_t face = 0xD4D0C8u, caption = 0x0A246Au, shadow = 0x404040u;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  auto at = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y) * width + x] : 0xFFFFFFFFu;
  };
  auto drawn = [&] {
    return Await("the question drawn", [&] {
      // Found anew: the first window shown may be made again for its renderer.
      box = ShownWindowTitled(display, pid, title);
      pixels = box != 0 ? Capture(display, box, width, height) : std::vector<uint32_t>();
      return !pixels.empty() && at(width / 2, 12) == caption;
    });
  };
  bool asked = Await("the game's window", [&] { return (window = WindowOfProcess(display, pid, 800, 600)) != 0; }) &&
               ask() && drawn();
  // The buttons, centred at the foot.
  const int buttons_top = height - 1 - platform::kBoxMargin - platform::kBoxButtonHeight;
  const int yes_left = (width - 2 * platform::kBoxButtonWidth - platform::kBoxButtonGap) / 2;
  const int no_left = yes_left + platform::kBoxButtonWidth + platform::kBoxButtonGap;
  if (asked) {
    // Pixels of a colour in a rectangle; dark ones: the letters drawn in black, and their
    // smoothed edges.
    auto ink = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
      int n = 0;
      for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += at(x, y) == colour;
      return n;
    };
    auto dark = [&](int x, int y) {
      const uint32_t p = at(x, y);
      return ((p >> 16) & 0xFFu) < 0x60 && ((p >> 8) & 0xFFu) < 0x60 && (p & 0xFFu) < 0x60;
    };
    auto dark_ink = [&](int x0, int y0, int x1, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += dark(x, y);
      return n;
    };
    // The caption: white letters of the title on the caption's colour.
    EXPECT_GT(ink(1, 1, 100, 25, 0xFFFFFFu), 30);
    // The text, inside the outline and above the buttons: two lines of letters, the first
    // ("ゲームを終了します。", twelve pixels a letter) wider than 80 pixels.
    std::vector<int> rows;
    for (int y = 26; y < buttons_top - 2; ++y) rows.push_back(dark_ink(1, y, width - 1, y + 1));
    int lines = 0;
    for (size_t i = 0; i < rows.size(); ++i) lines += rows[i] > 0 && (i == 0 || rows[i - 1] == 0);
    EXPECT_EQ(lines, 2);
    int left = width, right = 0;
    for (int y = 26; y < buttons_top - 2; ++y)
      for (int x = 1; x < width - 1; ++x)
        if (dark(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_GT(right - left, 80);
    // The buttons: raised faces with a label each, the first framed.
    for (int button_left : {yes_left, no_left}) {
      EXPECT_EQ(at(button_left + 3, buttons_top + 3), face) << button_left;
      EXPECT_GT(dark_ink(button_left + 5, buttons_top + 4, button_left + platform::kBoxButtonWidth - 5,
                         buttons_top + platform::kBoxButtonHeight - 4),
                8)
          << button_left;
    }
    EXPECT_EQ(at(yes_left - 1, buttons_top + 10), 0x000000u);
    EXPECT_NE(at(no_left - 1, buttons_top + 10), 0x000000u);
    // "No" clicked: held down it sinks (a press the desktop takes as the click that focuses the
    // window is not one: pressed again), then let go over it.
    const int x = no_left + platform::kBoxButtonWidth / 2, y = buttons_top + platform::kBoxButtonHeight / 2;
    asked = Await("the button sunk", [&] {
      Button(display, box, x, y, true);
      pixels = Capture(display, box, width, height);
      return at(no_left + 10, buttons_top) == shadow;
    });
    if (asked) Button(display, box, x, y, false);
    asked = asked && answered() && ask() && drawn();
  }
  if (asked) {
    TypeKey(display, box, XK_Escape);
    asked = answered() && ask() && drawn();
  }
  if (asked) {
    TypeKey(display, box, XK_Return);
    EXPECT_EQ(Wait(pid), 0);
  } else {
    EndPlayer(pid);
  }
  XCloseDisplay(display);
  const std::string err = ReadAll(root_ + "/stderr.txt");
  EXPECT_TRUE(asked) << err;
  EXPECT_EQ(err.find("taken as no"), std::string::npos) << err;
  if (asked) {
    EXPECT_TRUE(std::ifstream(root_ + "/data/TamselSample/save/cfg.sav").good()) << err;
    EXPECT_NE(Log().find("end of process"), std::string::npos);
  }
}

// The display lost under the running game, with the debug window open: the X server ends (a
// logout, a crash of the desktop), another program destroys the game's window, or cuts its
// connection. The game ends as on a termination signal: a line says why (the display lost, or
// the window destroyed while the display stays), the configuration and the read marks are
// written, the log closes, and the process ends (never hangs).
TEST_F(Player, ALostDisplayEndsTheGameAsATerminationSignalDoes) {
  enum Way { kServerEnds, kWindowDestroyed, kConnectionCut };
  for (Way way : {kServerEnds, kWindowDestroyed, kConnectionCut}) {
    SCOPED_TRACE("way " + std::to_string(way));
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    PrivateDisplay own;
    REQUIRE_PRIVATE_DISPLAY(own);
    Display* display = OpenDesktop(own.Name());
    ASSERT_NE(display, nullptr) << own.Name();
    std::string settings = ReadAll(TAMSEL_PLAYER_DIR "/cfg/init.ini");
    ASSERT_NE(settings.find("DebugMode 0"), std::string::npos);
    settings.replace(settings.find("DebugMode 0"), 11, "DebugMode 1");
    const std::string game = Game("game" + std::to_string(way), settings);
    const pid_t pid = Start(game, {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own.Name(), "XAUTHORITY="});
    // The debug window comes once the game's window is made and its frames run.
    Window window = 0;
    if (!Await("the game's window and the debug window", [&] {
          return (window = WindowOfProcess(display, pid, 800, 600)) != 0 && WindowOfProcess(display, pid, 300, 150) != 0;
        }) ||
        !WaitForLog("TamselSample", 1)) {
      EndPlayer(pid);
      XCloseDisplay(display);
      continue;
    }
    const std::string save = root_ + "/data/TamselSample/save/";
    EXPECT_FALSE(std::ifstream(save + "cfg.sav").good()) << "written before the end";
    if (way == kServerEnds) {
      XCloseDisplay(display);
      display = nullptr;
      own.End();
    } else if (way == kWindowDestroyed) {
      XDestroyWindow(display, window);
    } else {
      XKillClient(display, window);
    }
    if (display != nullptr) XSync(display, False);
    const int code = Wait(pid, 60);
    if (display != nullptr) XCloseDisplay(display);
    const std::string err = ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(code, 0) << err;
    const std::string why = way == kWindowDestroyed ? "the game's window was destroyed by another program" : "lost";
    EXPECT_NE(err.find("display: " + why + "; the game ends as on a termination signal\n"), std::string::npos) << err;
    EXPECT_TRUE(std::ifstream(save + "cfg.sav").good());
    EXPECT_TRUE(std::ifstream(save + "read.sav").good());
    EXPECT_NE(Log().find("end of process"), std::string::npos) << Log();
  }
}

// --- A desktop that keeps a place or a size of its own ---------------------------------------

// Where the player shows a point (x, y) of its picture, image_width x image_height, in its
// window of window_width x window_height: scaled, the aspect kept, centred between black bars.
POINT ShownAt(int window_width, int window_height, int image_width, int image_height, int x, int y) {
  int width = window_width;
  int height = static_cast<int>(static_cast<long long>(window_width) * image_height / image_width);
  if (height > window_height) {
    height = window_height;
    width = static_cast<int>(static_cast<long long>(window_height) * image_width / image_height);
  }
  return POINT{(window_width - width) / 2 + x * width / image_width,
               (window_height - height) / 2 + y * height / image_height};
}

// A window's client area on the screen.
struct Placed {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string Text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  }
};
Placed PlaceOf(Display* display, Window window) {
  Placed at;
  XWindowAttributes attributes;
  Window child = 0;
  if (window == 0 || !XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &at.x, &at.y, &child))
    return Placed{};
  at.width = attributes.width;
  at.height = attributes.height;
  return at;
}

uint32_t ScreenPixel(Display* display, int x, int y) {
  const std::vector<uint32_t> pixel = CaptureArea(display, DefaultRootWindow(display), x, y, 1, 1);
  return pixel.empty() ? 0xFFFFFFFFu : pixel[0];
}

// The durations (microseconds) of the frames that presented nothing, from line `from` of a
// TAMSEL_FRAME_TIMES file on.
std::vector<long> UnpresentedFrames(const std::string& path, std::size_t from) {
  std::istringstream in(ReadAll(path));
  std::vector<long> durations;
  std::string line;
  for (std::size_t n = 0; std::getline(in, line); ++n) {
    long frame = 0, microseconds = 0;
    int presented = 1;
    if (n >= from && std::sscanf(line.c_str(), "%ld %ld %d", &frame, &microseconds, &presented) == 3 && presented == 0)
      durations.push_back(microseconds);
  }
  return durations;
}

std::size_t LineCount(const std::string& path) {
  const std::string text = ReadAll(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

using privatedisplay::Manager;

// The real player on a 1366 x 768 screen, bare or under a window manager, in one run: the
// start-up screen (where a manager keeps a size of its own, i3 tiling the window, openbox
// holding it in full screen, the picture fills the window scaled with its aspect kept) answers
// clicks where its buttons are drawn; choosing 1280 x 720 places the window where the game
// asks (centred; a manager may place it otherwise); and sized from outside while another window
// has the focus, the window keeps the frame rate though its device stays lost.
class PlayerOnADesktop : public Player {
 protected:
  void Play(Manager manager) {
    PrivateDisplay own(manager, "1366x768x24");
    REQUIRE_PRIVATE_DISPLAY(own);
    Display* display = OpenDesktop(own.Name());
    ASSERT_NE(display, nullptr) << own.Name();
    const std::string times = root_ + "/frames.txt";
    const pid_t pid = Start(Game("game"), {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own.Name(), "XAUTHORITY=",
                                           "TAMSEL_FRAME_TIMES=" + times});
    Window window = 0, other = 0;
    Placed at;
    int image_width = 800, image_height = 600;
    // The screen point where the picture shows its point (x, y), and what colour is there.
    auto screen_point = [&](int x, int y) {
      const POINT p = ShownAt(at.width, at.height, image_width, image_height, x, y);
      return POINT{at.x + p.x, at.y + p.y};
    };
    auto shows = [&](int x, int y, uint32_t rgb) {
      window = WindowOfProcess(display, pid, 0, 0);
      at = PlaceOf(display, window);
      if (at.width <= 0 || at.height <= 0) return false;
      const POINT p = screen_point(x, y);
      return ScreenPixel(display, p.x, p.y) == rgb;
    };
    // A click where the picture shows (x, y), as the pointer gives it.
    auto click = [&](int x, int y) {
      const POINT p = screen_point(x, y);
      Button(display, window, p.x - at.x, p.y - at.y, true);
      Button(display, window, p.x - at.x, p.y - at.y, false);
    };
    const uint32_t background = 0x283848u;  // the start-up screen's, around its panel
    bool ok = Await("the start-up screen in the game's window", [&] { return shows(780, 590, background); });
    if (ok && manager == Manager::kOpenbox) {
      // Full screen from outside, as the desktop's own command does it.
      RequestFullScreen(display, window);
      ok = Await("the game's window in full screen", [&] {
        return shows(780, 590, background) && at.width == 1366 && at.height == 768;
      });
    }
    if (ok) {
      // The whole picture in the window: its corners, and black bars beside or above it.
      for (const auto& [x, y] : {std::pair{5, 5}, {795, 5}, {5, 595}, {795, 595}}) {
        const POINT p = screen_point(x, y);
        EXPECT_EQ(Hex(ScreenPixel(display, p.x, p.y)), Hex(background))
            << "the picture's point (" << x << ", " << y << ") in the window " << at.Text();
      }
      const POINT corner = ShownAt(at.width, at.height, image_width, image_height, 0, 0);
      if (corner.x > 1) {
        EXPECT_EQ(ScreenPixel(display, at.x + corner.x / 2, at.y + at.height / 2), 0u) << "the bar, " << at.Text();
      }
      if (corner.y > 1) {
        EXPECT_EQ(ScreenPixel(display, at.x + at.width / 2, at.y + corner.y / 2), 0u) << "the bar, " << at.Text();
      }
      // The 1280 x 720 button, clicked at its centre as drawn, is chosen (a click the desktop
      // takes for the one that focuses the window is not one: clicked again).
      int polls = 0;
      ok = Await("the size 1280 x 720 chosen by a click where it is drawn, in " + at.Text(), [&] {
        if (polls++ % 25 == 0) click(248 + 60, 345 + 20);
        return shows(248 + 90, 345 + 30, 0x2C4864u);
      });
    }
    if (ok) {
      // "決定", clicked again while it still shows (the screen may take no clicks for a few
      // frames after a choice), as it is or under the mouse: the first-start question in the
      // 1280 x 720 window.
      int polls = 0;
      ok = Await("the first-start question at 1280 x 720", [&] {
        image_width = 800;
        image_height = 600;
        if (polls++ % 25 == 0 && (shows(328 + 108, 456 + 30, 0x408050u) || shows(328 + 108, 456 + 30, 0x56AC6Cu)))
          click(400, 476);
        image_width = 1280;
        image_height = 720;
        return shows(306 + 243, 312 + 60, 0x406080u);
      });
    }
    if (ok) {
      // Centred as the game asks (a 1 pixel border and a 24 pixel caption above the client area
      // count for its frame): bare, exactly there; a manager may place it by its own frame.
      if (manager == Manager::kNone) {
        EXPECT_EQ(at.Text(), "1280x720+43+36");
      } else if (manager != Manager::kI3) {
        EXPECT_EQ(at.width, 1280);
        EXPECT_LE(std::abs(at.x - 43), 32) << at.Text();
        EXPECT_LE(std::abs(at.y - 36), 32) << at.Text();
      }
      // Another window takes the focus; the game's window, sized from outside (by the tiling
      // itself under i3), snaps back, and its device cannot be reset while it is inactive.
      other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
      XMapWindow(display, other);
      XSync(display, False);
      const std::size_t mark = LineCount(times);
      int polls = 0;
      ok = Await("60 frames presenting nothing after the game's window was sized from outside, inactive", [&] {
        XSetInputFocus(display, other, RevertToParent, CurrentTime);
        if (polls++ % 25 == 0) XResizeWindow(display, window, 1000, 600);
        XSync(display, False);
        return UnpresentedFrames(times, mark).size() >= 60;
      });
      if (!ok) {
        // Which of the two never came: the game's window inactive, or sized from outside.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        ADD_FAILURE() << "frames since: " << (LineCount(times) - mark) << ", presenting nothing: "
                      << UnpresentedFrames(times, mark).size() << "; the focus at 0x" << std::hex << focus
                      << ", the other window 0x" << other << ", the game's 0x" << window << std::dec << " at "
                      << PlaceOf(display, window).Text();
      }
      if (ok) {
        std::vector<long> durations = UnpresentedFrames(times, mark);
        std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
        // A frame of 60 a second lasts 16667 microseconds; a frame that waits for nothing, tens.
        EXPECT_GE(durations[durations.size() / 2], 8000) << "the median of " << durations.size() << " frames";
      }
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    if (other != 0) XDestroyWindow(display, other);
    XCloseDisplay(display);
    EXPECT_TRUE(ok) << ReadAll(root_ + "/stderr.txt") << own.ManagerLog();
  }
};

TEST_F(PlayerOnADesktop, Bare) { Play(Manager::kNone); }
TEST_F(PlayerOnADesktop, UnderTwm) { Play(Manager::kTwm); }
TEST_F(PlayerOnADesktop, UnderOpenbox) { Play(Manager::kOpenbox); }
TEST_F(PlayerOnADesktop, UnderI3) { Play(Manager::kI3); }

// --- The quit question on a desktop, and a close request raised while it is open ------------

using privatedisplay::Fonts;

// How the game comes to fill the screen before a question: not at all (a desktop that does not
// make full-screen windows so), by its own command, or by the window manager's.
enum class FullScreen { kNone, kGames, kManagers };
// What happens while the last question is open: another program destroys the game's window,
// the process is sent a termination signal (both then answered "No"), or the display ends.
enum class Ending { kWindowDestroyed, kTerminationSignal, kDisplayEnds };

// The rectangle a window covers on the screen.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
bool RectOnScreen(Display* display, Window window, ScreenRect& r) {
  XWindowAttributes attributes;
  Window child = 0;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &r.x, &r.y, &child))
    return false;
  r.width = attributes.width;
  r.height = attributes.height;
  return true;
}

// A signal set of the process's status ("ShdPnd", "SigIgn", ...); 0 when it cannot be read.
unsigned long long SignalSet(pid_t pid, const std::string& name) {
  const std::string status = ReadAll("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find(name + ":");
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + name.size() + 1, nullptr, 16);
}

// Whether a signal sent to the process still waits for one of its threads to take it.
bool SignalPending(pid_t pid) { return SignalSet(pid, "ShdPnd") != 0; }

class QuitQuestionUnderAManager : public Player, public ::testing::WithParamInterface<Manager> {
 protected:
  // One player on a private display: the question asked in the game's own full screen, or in a
  // window and then (for the manager's) in full screen, each time checked shown above the game
  // and answered "No"; then asked again for `ending`.
  void Play(Fonts fonts, FullScreen full_screen, Ending ending);
};

void QuitQuestionUnderAManager::Play(Fonts fonts, FullScreen full_screen, Ending ending) {
  const bool system_box = fonts == Fonts::kInstalled;
  SCOPED_TRACE(system_box ? "the system's box" : "the drawn box");
  Shell("rm -rf '" + root_ + "/data/TamselSample'");
  PrivateDisplay own(GetParam(), "1920x1080x24", fonts);
  REQUIRE_PRIVATE_DISPLAY(own);
  Display* display = OpenDesktop(own.Name());
  ASSERT_NE(display, nullptr) << own.Name();
  const std::string game = Game(system_box ? "system" : "drawn");
  // The game's own full screen is its maximise command, given at once; else the script asks
  // the first question in a window.
  const std::string input = Script("in.txt", full_screen == FullScreen::kGames ? "10 maximize\n" : "30 close\n");
  const pid_t pid = Start(game, {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own.Name(), "XAUTHORITY=", "TAMSEL_INPUT=" + input});
  const std::string title = "\xE7\xB5\x82\xE4\xBA\x86\xE7\xA2\xBA\xE8\xAA\x8D";  // "終了確認"
  Window window = 0;
  Window box = 0;
  ScreenRect at;
  std::string seen;
  // The box's own colours at points of it, read from the screen: the drawn box's caption and
  // face, the system box's background.
  auto on_top = [&] {
    const std::vector<uint32_t> screen =
        CaptureArea(display, DefaultRootWindow(display), at.x, at.y, at.width, at.height);
    auto pixel = [&](int x, int y) {
      return screen.empty() ? 0xFFFFFFFFu : screen[static_cast<size_t>(y) * at.width + x];
    };
    struct Probe {
      int x, y;
      uint32_t rgb;
    };
    const std::vector<Probe> probes =
        system_box ? std::vector<Probe>{{3, 3, 0x383635u}, {at.width - 4, at.height - 4, 0x383635u}}
                   : std::vector<Probe>{{at.width / 2, 12, 0x0A246Au}, {at.width / 2, at.height - 4, 0xD4D0C8u}};
    bool all = true;
    seen = "the question at " + std::to_string(at.x) + "," + std::to_string(at.y) + " " + std::to_string(at.width) + "x" +
           std::to_string(at.height) + " shows";
    for (const Probe& p : probes) {
      seen += " " + Hex(pixel(p.x, p.y));
      all = all && pixel(p.x, p.y) == p.rgb;
    }
    return all;
  };
  // The game's window as it is now (the first one the game shows may be made again for its
  // renderer), of whatever size the desktop gave it: the largest titled as the game (the
  // full-screen strip is titled so too).
  auto find_game = [&] {
    window = 0;
    int area = 0;
    for (Window w : ShownWindowsTitled(display, pid, "TamselSample")) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, w, &attributes) && attributes.width * attributes.height > area) {
        window = w;
        area = attributes.width * attributes.height;
      }
    }
    return window != 0;
  };
  // The question shown: its window viewable, and above the game (pressing the game's close
  // button now and then: a close that comes while the game still leaves the last question is
  // swallowed, as a second close during a question is).
  auto shown = [&](const std::string& when, bool press) {
    int polls = 0;
    seen = "no question";
    const bool ok = Await("the question shown " + when, [&] {
      if (press && polls++ % 10 == 0 && find_game()) PressCloseButton(display, window);
      box = ShownWindowTitled(display, 0, title);
      return box != 0 && RectOnScreen(display, box, at) && at.width > 8 && at.height > 16 && on_top();
    });
    if (!ok) ADD_FAILURE() << "seen: " << seen;
    // The system's box comes from a process of its own; the drawn one is the player's window.
    if (ok) {
      find_game();
      EXPECT_EQ(ProcessOfWindow(display, box) != pid, system_box)
          << "the box shown was not the one expected (the system's needs X core fonts, as xfonts-base's)";
    }
    return ok;
  };
  auto answer_no = [&] {
    TypeKey(display, box, XK_Escape);
    return Await("the question answered", [&] { return ShownWindowTitled(display, 0, title) == 0; });
  };
  auto filling = [&] {
    return Await("the game filling the screen", [&] {
      ScreenRect game;
      return find_game() && RectOnScreen(display, window, game) && game.x == 0 && game.y == 0 && game.width == 1920 &&
             game.height == 1080;
    });
  };
  bool ok = true;
  if (full_screen == FullScreen::kGames) {
    ok = filling() && shown("in the game's full screen", true) && answer_no();
  } else {
    ok = Await("the game's window", find_game) && shown("in a window", false) && answer_no();
    if (ok && full_screen == FullScreen::kManagers) {
      RequestFullScreen(display, window);
      ok = filling() && shown("in the manager's full screen", true) && answer_no();
    }
  }
  ok = ok && shown("for the ending", true);
  const std::string save = root_ + "/data/TamselSample/save/";
  if (ok) {
    EXPECT_FALSE(std::ifstream(save + "cfg.sav").good()) << "written before the end";
    if (ending == Ending::kWindowDestroyed) {
      XDestroyWindow(display, window);
      XSync(display, False);
    } else if (ending == Ending::kTerminationSignal) {
      kill(pid, SIGTERM);
      Await("the signal taken", [&] { return !SignalPending(pid); });
    } else {
      XCloseDisplay(display);
      display = nullptr;
      own.End();
    }
    // "No": the game ends all the same, as the request asks (the drawn box takes a termination
    // signal as "Yes" itself, and may be gone).
    if (display != nullptr)
      if (const Window still = ShownWindowTitled(display, 0, title)) TypeKey(display, still, XK_Escape);
  }
  const auto [code, none_left] = AwaitEnd(pid, ok);
  if (display != nullptr) XCloseDisplay(display);
  const std::string err = ReadAll(root_ + "/stderr.txt");
  EXPECT_TRUE(ok) << err;
  if (!ok) return;
  EXPECT_EQ(code, 0) << err;
  EXPECT_TRUE(none_left);
  EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
  // The system box's process ends at once on a lost display, without the program's handlers:
  // the player alone says so.
  const std::string lost = "display: the connection to the X server was lost\n";
  EXPECT_EQ(err.find(lost), err.rfind(lost)) << err;
  if (ending == Ending::kWindowDestroyed) {
    EXPECT_NE(err.find("display: the game's window was destroyed by another program; the game ends as on a "
                       "termination signal\n"),
              std::string::npos)
        << err;
  } else if (ending == Ending::kDisplayEnds) {
    EXPECT_NE(err.find("display: lost; the game ends as on a termination signal\n"), std::string::npos) << err;
  }
  EXPECT_TRUE(std::ifstream(save + "cfg.sav").good()) << err;
  EXPECT_NE(Log().find("end of process"), std::string::npos) << Log();
}

// The quit question, drawn and the system's own, stands above the game in a window and in full
// screen (where a manager makes windows so), and a close request raised while it is open ends
// the game after it, "No" or not: the game's window destroyed by another program, a
// termination signal, or the display's end, which leaves no process of the player behind.
TEST_P(QuitQuestionUnderAManager, StandsAboveTheGameAndARequestMadeMeanwhileEndsTheGame) {
  const Manager manager = GetParam();
  const bool full = manager == Manager::kOpenbox || manager == Manager::kI3;
  // Each way with each box under one manager or another, the display's end under two.
  const FullScreen drawn_full = !full                          ? FullScreen::kNone
                                : manager == Manager::kOpenbox ? FullScreen::kGames
                                                               : FullScreen::kManagers;
  const FullScreen system_full = !full                          ? FullScreen::kNone
                                 : manager == Manager::kOpenbox ? FullScreen::kManagers
                                                                : FullScreen::kGames;
  const Ending drawn_ending =
      manager == Manager::kNone || manager == Manager::kOpenbox ? Ending::kWindowDestroyed : Ending::kTerminationSignal;
  const Ending system_ending = manager == Manager::kTwm       ? Ending::kWindowDestroyed
                               : manager == Manager::kOpenbox ? Ending::kTerminationSignal
                                                              : Ending::kDisplayEnds;
  Play(Fonts::kBuiltIns, drawn_full, drawn_ending);
  if (IsSkipped() || HasFatalFailure()) return;
  Play(Fonts::kInstalled, system_full, system_ending);
}

INSTANTIATE_TEST_SUITE_P(Desktops, QuitQuestionUnderAManager,
                         ::testing::Values(Manager::kNone, Manager::kTwm, Manager::kOpenbox, Manager::kI3),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                           return std::string(privatedisplay::ManagerName(info.param));
                         });


// A scene script's own yes/no question, "全ての進行状況を消去しますか？" (erase all progress),
// open when the game is asked to end, a termination signal or the display's end, in the drawn
// box and in the system's: nobody answered it, so it is not a yes (the system's box, which stays
// open after a signal, is answered "No" by hand). The progress (a global data value the script
// erases on yes) is kept, and the game ends as asked: exit 0, the configuration written, no
// process left.
TEST_F(Player, AScriptsQuestionOpenWhenTheGameIsAskedToEndIsNoYes) {
  const struct {
    Fonts fonts;
    Ending ending;
  } cases[] = {
      {Fonts::kBuiltIns, Ending::kTerminationSignal},
      {Fonts::kBuiltIns, Ending::kDisplayEnds},
      {Fonts::kInstalled, Ending::kTerminationSignal},
      {Fonts::kInstalled, Ending::kDisplayEnds},
  };
  const std::string title = "\xE7\xA2\xBA\xE8\xAA\x8D";  // "確認"
  constexpr int kProgress = 100;  // the global data value that holds the progress
  int run = 0;
  for (const auto& c : cases) {
    const bool system_box = c.fonts == Fonts::kInstalled;
    SCOPED_TRACE(std::string(system_box ? "the system's box" : "the drawn box") +
                 (c.ending == Ending::kTerminationSignal ? ", a termination signal" : ", the display's end"));
    PrivateDisplay own(Manager::kNone, "1280x1024x24", c.fonts);
    REQUIRE_PRIVATE_DISPLAY(own);
    Display* display = OpenDesktop(own.Name());
    ASSERT_NE(display, nullptr) << own.Name();
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    const std::string game = Game("game" + std::to_string(run++));
    Shell("mkdir -p '" + game + "/pg'");
    std::ofstream(game + "/pg/main.txt", std::ios::binary)
        << "function scene() {\n"
           "  SetGlobalData(" << kProgress << ", 7);\n"
           "  for (local i = 0; i < 3; i++) Suspend();\n"
           "  if (MessageBox(\"全ての進行状況を消去しますか？\", \"確認\", 1, 0))\n"
           "    SetGlobalData(" << kProgress << ", 0);\n"
           "  while (true) Suspend();\n"
           "}\n";
    const pid_t pid =
        Start(game, {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own.Name(), "XAUTHORITY=", "TAMSEL_START_SCENE=0"});
    // The question shown: the drawn box's caption, the system box's background, on the screen.
    Window box = 0;
    std::string seen = "no question";
    const bool asked = Await("the script's question", [&] {
      box = ShownWindowTitled(display, system_box ? 0 : pid, title);
      const Placed b = PlaceOf(display, box);
      if (box == 0 || b.width < 32 || b.height < 32) return false;
      const uint32_t top = ScreenPixel(display, b.x + (system_box ? 3 : b.width / 2), b.y + (system_box ? 3 : 12));
      seen = "the question at " + b.Text() + " shows " + Hex(top);
      return top == (system_box ? 0x383635u : 0x0A246Au);
    });
    if (asked) {
      EXPECT_EQ(ProcessOfWindow(display, box) != pid, system_box);
      if (c.ending == Ending::kTerminationSignal) {
        kill(pid, SIGTERM);
        Await("the signal taken", [&] { return !SignalPending(pid); });
        // The system's box waits for its answer; the drawn one is answered unseen.
        if (system_box) {
          EXPECT_NE(ShownWindowTitled(display, 0, title), 0u) << "the system's box answered unseen";
          TypeKey(display, box, XK_Escape);
        }
      } else {
        XCloseDisplay(display);
        display = nullptr;
        own.End();
      }
    }
    const auto [code, none_left] = AwaitEnd(pid, asked);
    if (display != nullptr) XCloseDisplay(display);
    const std::string err = ReadAll(root_ + "/stderr.txt");
    ASSERT_TRUE(asked) << seen << "\n" << err;
    EXPECT_EQ(code, 0) << err;
    EXPECT_TRUE(none_left);
    const std::vector<int32_t> values = ReadConfigValues(root_ + "/data/TamselSample/save/cfg.sav");
    ASSERT_FALSE(values.empty()) << err;
    EXPECT_EQ(values[1000 + kProgress], 7) << "the progress after the question\n" << err;
    EXPECT_NE(Log().find("end of process"), std::string::npos) << Log();
  }
}

// --- Writes nobody reads, and the terminal's end -------------------------------------------

// What the player keeps at its end, written: the configuration, the read marks and the log's
// last line.
void ExpectWrittenAtTheEnd(const std::string& save, const std::string& log, const std::string& err) {
  EXPECT_TRUE(std::ifstream(save + "cfg.sav").good()) << err;
  EXPECT_TRUE(std::ifstream(save + "read.sav").good()) << err;
  EXPECT_NE(log.find("end of process"), std::string::npos) << log;
}

// The X server gone under the game while its next request is on its way: the write fails, as
// the write to any connection whose other end has gone does, and the game takes the lost
// display's way, as when it reads of the end first: the line, exit 0, its files written. The
// relay makes the write meet the end first; before any read does.
TEST_F(Player, AWriteToADisplayThatEndedTakesTheLostDisplaysWay) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  displayrelay::DisplayRelay relay(own.Name());
  ASSERT_FALSE(relay.Name().empty()) << relay.Failure();
  const std::string times = root_ + "/frames.txt";
  const pid_t pid = Start(Game("game"), {"TAMSEL_BACKEND=sdl", "DISPLAY=" + relay.Name(), "XAUTHORITY=",
                                         "TAMSEL_FRAME_TIMES=" + times});
  // In its frames: a display lost while the window is still being made is a window that could
  // not be made (exit 1).
  if (!Await("the game's frames", [&] { return LineCount(times) >= 3; }) || !WaitForLog("TamselSample", 1)) return;
  const std::string save = root_ + "/data/TamselSample/save/";
  EXPECT_FALSE(std::ifstream(save + "cfg.sav").good()) << "written before the end";
  relay.Cut();
  const int code = Wait(pid, 60);
  const std::string err = ReadAll(root_ + "/stderr.txt");
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("display: the connection to the X server was lost\n"), std::string::npos) << err;
  EXPECT_NE(err.find("display: lost; the game ends as on a termination signal\n"), std::string::npos) << err;
  ExpectWrittenAtTheEnd(save, Log(), err);
}

// Output and error output into a pipe whose reader closed before the start: every line fails
// unread, and the game plays its scripted close from the title to its end.
TEST_F(Player, OutputThatNobodyReadsEndsNothing) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const std::string unread = "/proc/self/fd/" + std::to_string(fds[1]);
  const std::string input = Script("in.txt", "60 close\n61 answer yes\n");
  const pid_t pid =
      Start(Game("game"), {"TAMSEL_INPUT=" + input, "TAMSEL_CLOCK=fixed", "TAMSEL_START_SCENE=6"}, unread, unread);
  close(fds[1]);
  EXPECT_EQ(Wait(pid), 0) << "-2: ended by a signal";
  ExpectWrittenAtTheEnd(root_ + "/data/TamselSample/save/", Log(), "");
}

// The terminal the game was started from closes (SIGHUP): the game ends as on a termination
// signal, exit 0 and its files written. SIGPIPE, which a write to a reader that went raises,
// ends nothing: the game plays on until it is asked to end.
TEST_F(Player, AClosedTerminalEndsTheGameAsATerminationSignalDoesAndABrokenPipeEndsNothing) {
  for (const int sent : {SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sent));
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    const pid_t pid = Start(Game("game" + std::to_string(sent)), {});
    if (!WaitForLog("TamselSample", 1)) continue;
    kill(pid, sent);
    Await("the signal taken", [&] { return !SignalPending(pid) || childprocess::Gone(pid); });
    if (sent == SIGPIPE) {
      // Still playing: it takes the end it is asked for next.
      EXPECT_FALSE(childprocess::Gone(pid));
      kill(pid, SIGTERM);
    }
    const int code = Wait(pid);
    const std::string err = ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(code, 0) << "-2: ended by a signal\n" << err;
    ExpectWrittenAtTheEnd(root_ + "/data/TamselSample/save/", Log(), err);
  }
}

// Whether the process takes the signal as ignored.
bool SignalIgnored(pid_t pid, int signal) { return (SignalSet(pid, "SigIgn") >> (signal - 1) & 1u) != 0; }

// A termination signal the player was started with ignored (nohup's SIGHUP, the SIGINT of a
// shell's background job) stays ignored: the game plays on after it, and ends on SIGTERM with
// exit 0 and its files written.
TEST_F(Player, ATerminationSignalItWasStartedWithIgnoredStaysIgnored) {
  for (const int ignored : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(ignored));
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    const std::string times = root_ + "/frames" + std::to_string(ignored) + ".txt";
    const pid_t pid = Start(Game("game" + std::to_string(ignored)), {"TAMSEL_FRAME_TIMES=" + times}, "stderr.txt",
                            "/dev/null", childprocess::Begin{{}, {ignored}});
    ASSERT_GT(pid, 0);
    if (!Await("the game's frames", [&] { return LineCount(times) >= 3; }) || !WaitForLog("TamselSample", 1)) continue;
    EXPECT_TRUE(SignalIgnored(pid, ignored));
    kill(pid, ignored);
    const std::size_t mark = LineCount(times);
    Await("60 frames after the signal", [&] { return LineCount(times) >= mark + 60 || childprocess::Gone(pid); });
    EXPECT_FALSE(childprocess::Gone(pid)) << "ended by the ignored signal";
    kill(pid, SIGTERM);
    const int code = Wait(pid);
    const std::string err = ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(code, 0) << "-2: ended by a signal\n" << err;
    ExpectWrittenAtTheEnd(root_ + "/data/TamselSample/save/", Log(), err);
  }
}

// Started with its error output closed (`2>&-`), or with all three standard descriptors closed,
// the player holds /dev/null on them: what it opens later (its display connection first) never
// takes one of their numbers, and no line of its error output lands there. On a display of its
// own the start-up screen shows and answers a click, and SIGTERM ends the game with exit 0 and
// its files written.
TEST_F(Player, StartedWithItsStandardDescriptorsClosedItPlaysAndEndsAsAsked) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  Display* display = OpenDesktop(own.Name());
  ASSERT_NE(display, nullptr) << own.Name();
  for (const std::vector<int>& closed : {std::vector<int>{2}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(std::to_string(closed.size()) + " closed");
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    const pid_t pid = Start(Game("game" + std::to_string(closed.size())),
                            {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own.Name(), "XAUTHORITY="}, "stderr.txt", "/dev/null",
                            childprocess::Begin{closed, {}});
    ASSERT_GT(pid, 0);
    Window window = 0;
    auto shows = [&](int x, int y, uint32_t rgb) {
      const std::vector<uint32_t> pixel = CaptureArea(display, window, x, y, 1, 1);
      return !pixel.empty() && pixel[0] == rgb;
    };
    // The start-up screen's background, around its panel.
    bool ok = Await("the start-up screen", [&] {
      return (window = WindowOfProcess(display, pid, 800, 600)) != 0 && shows(780, 590, 0x283848u);
    });
    if (ok) {
      for (const int fd : closed) {
        char target[256] = {};
        const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        EXPECT_GT(readlink(link.c_str(), target, sizeof(target) - 1), 0) << link;
        EXPECT_STREQ(target, "/dev/null") << link;
      }
      // The 1280 x 720 button, clicked at its centre, is chosen.
      int polls = 0;
      ok = Await("the size 1280 x 720 chosen by a click", [&] {
        if (polls++ % 25 == 0) {
          Button(display, window, 248 + 60, 345 + 20, true);
          Button(display, window, 248 + 60, 345 + 20, false);
        }
        return shows(248 + 90, 345 + 30, 0x2C4864u);
      });
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid, 60), 0);
    ExpectWrittenAtTheEnd(root_ + "/data/TamselSample/save/", Log(), "");
    if (!ok) break;
  }
  XCloseDisplay(display);
}

// A window of another program that goes while the game asks about it, as the window that took
// the focus from the game does between the game's reading of the focus and its question about
// that window (a popup, a frame the window manager drops): the refusal says only that it is gone.
// The game plays on, says nothing of a lost display, and ends when asked, its files written. The
// relay holds the game's question until the window is gone.
TEST_F(Player, AnotherProgramsWindowThatGoesWhileTheGameAsksAboutItEndsNothing) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  displayrelay::DisplayRelay relay(own.Name());
  ASSERT_FALSE(relay.Name().empty()) << relay.Failure();
  Display* display = OpenDesktop(own.Name());
  ASSERT_NE(display, nullptr) << own.Name();
  const std::string times = root_ + "/frames.txt";
  const pid_t pid = Start(Game("game"), {"TAMSEL_BACKEND=sdl", "DISPLAY=" + relay.Name(), "XAUTHORITY=",
                                         "TAMSEL_FRAME_TIMES=" + times});
  ASSERT_GT(pid, 0);
  Window game = 0;
  bool ok = Await("the game's window and its frames", [&] {
    return (game = WindowOfProcess(display, pid, 800, 600)) != 0 && LineCount(times) >= 3;
  }) && WaitForLog("TamselSample", 1);
  if (ok) {
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    // GetProperty (20) about the window that holds the focus.
    relay.HoldAt(20, static_cast<std::uint32_t>(other));
    // The focus to the game, kept there for 30 of its frames (a change of focus that comes too
    // soon after the last may reach it as none), then to the other window; again until the game
    // asks, ten times at most.
    auto frames = [&](std::size_t count, const std::function<bool()>& or_done) {
      const std::size_t mark = LineCount(times);
      return Await(std::to_string(count) + " of the game's frames",
                   [&] { return or_done() || LineCount(times) >= mark + count; });
    };
    for (int round = 0; ok && !relay.Held() && round < 10; ++round) {
      XSetInputFocus(display, game, RevertToParent, CurrentTime);
      XSync(display, False);
      ok = frames(30, [] { return false; });
      XSetInputFocus(display, other, RevertToParent, CurrentTime);
      XSync(display, False);
      ok = ok && frames(30, [&] { return relay.Held(); });
    }
    if (ok && !relay.Held()) {
      ADD_FAILURE() << "the game asked nothing about the window that took the focus, in ten rounds";
      ok = false;
    }
    XDestroyWindow(display, other);
    XSync(display, False);
    relay.Release();
  }
  if (ok) {
    // A game that took the refusal for a lost display said so before its next frame.
    const std::size_t mark = LineCount(times);
    Await("60 frames after the question was refused",
          [&] { return LineCount(times) >= mark + 60 || childprocess::Gone(pid); });
    EXPECT_FALSE(childprocess::Gone(pid)) << "ended by itself";
  }
  kill(pid, SIGTERM);
  const int code = Wait(pid, 60);
  XCloseDisplay(display);
  const std::string err = ReadAll(root_ + "/stderr.txt");
  EXPECT_EQ(err.find("display:"), std::string::npos) << err;
  EXPECT_EQ(code, 0) << err;
  ExpectWrittenAtTheEnd(root_ + "/data/TamselSample/save/", Log(), err);
}

// --- The game's own full screen and the focus on the player's own windows --------------------

// The game's own full screen on a 1280 x 1024 screen, bare or under a window manager: the quit
// question (drawn, or the system's own) and the debug window take the focus, which stays with
// the player's own windows, so "No" leaves the game in full screen at the screen's size (bare:
// at the screen's corner, its window's size kept), saved so at the end. Another program's
// window given the focus, from the game's window or the debug window, still takes the game out
// of full screen.
class FullScreenUnderAManager : public Player, public ::testing::WithParamInterface<Manager> {
 protected:
  void SetUp() override {
    Player::SetUp();
    config_ = root_ + "/data/TamselSample/save/cfg.sav";
  }
  // A display of its own for the next player, started afresh with its window manager (the test
  // is skipped or has failed when none could be).
  void Open(Fonts fonts) {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    own_ = std::make_unique<PrivateDisplay>(GetParam(), "1280x1024x24", fonts);
    REQUIRE_PRIVATE_DISPLAY(*own_);
    display_ = OpenDesktop(own_->Name());
    ASSERT_NE(display_, nullptr) << own_->Name();
  }
  void TearDown() override {
    EndPlayers();
    if (display_ != nullptr) XCloseDisplay(display_);
    own_.reset();
    Player::TearDown();
  }
  void Start(const std::string& input) {
    std::vector<std::string> env = {"TAMSEL_BACKEND=sdl", "DISPLAY=" + own_->Name(), "XAUTHORITY=",
                                    "TAMSEL_FRAME_TIMES=" + root_ + "/frames.txt"};
    if (!input.empty()) env.push_back("TAMSEL_INPUT=" + Script("in.txt", input));
    pid_ = Player::Start(game_, env);
  }
  // Ends the player by a termination signal (the close question answered yes unseen); its
  // exit code.
  int End() {
    kill(pid_, SIGTERM);
    const int code = Wait(pid_);
    pid_ = 0;
    return code;
  }
  // The game's window as it is now (the largest titled as the game: the strip is titled so too),
  // and its place.
  bool FindGame() {
    window_ = 0;
    int area = 0;
    for (Window w : ShownWindowsTitled(display_, pid_, "TamselSample")) {
      const Placed p = PlaceOf(display_, w);
      if (p.width * p.height > area) {
        window_ = w;
        at_ = p;
        area = p.width * p.height;
      }
    }
    return window_ != 0;
  }
  // Bare, full screen keeps the window's size at the screen's corner; a manager fills the screen.
  bool FullScreen() {
    return FindGame() && at_.x == 0 && at_.y == 0 &&
           (GetParam() == Manager::kNone || (at_.width == 1280 && at_.height == 1024));
  }
  // The quit question asked above the game in full screen and answered "No" by Escape; after a
  // second's frames more, the game's window must still fill the screen. Then the game is ended,
  // and it must have saved its full screen. With `manager_held`, the window manager is stopped
  // while the question is answered and for a few frames after, as a manager slow to hand the
  // focus back after the box: the focus is at no window meanwhile, and the game judges the focus
  // loss the box brought then.
  void AnswerTheQuitQuestionNo(bool system_box, bool manager_held = false) {
    const std::string title = "\xE7\xB5\x82\xE4\xBA\x86\xE7\xA2\xBA\xE8\xAA\x8D";  // "終了確認"
    // The question above the game: the drawn box's caption and face, the system box's background.
    Window box = 0;
    std::string seen = "no question";
    int polls = 0;
    const bool asked = Await("the quit question above the game", [&] {
      if (polls++ % 10 == 0 && FindGame()) PressCloseButton(display_, window_);
      box = ShownWindowTitled(display_, system_box ? 0 : pid_, title);
      const Placed b = PlaceOf(display_, box);
      if (box == 0 || b.width < 32 || b.height < 32) return false;
      const uint32_t top = ScreenPixel(display_, b.x + (system_box ? 3 : b.width / 2), b.y + (system_box ? 3 : 12));
      const uint32_t foot = ScreenPixel(display_, b.x + b.width / 2, b.y + b.height - 4);
      seen = "the question at " + b.Text() + " shows " + Hex(top) + " " + Hex(foot);
      return system_box ? top == 0x383635u && foot == 0x383635u : top == 0x0A246Au && foot == 0xD4D0C8u;
    });
    ASSERT_TRUE(asked) << seen << "\n" << ReadAll(root_ + "/stderr.txt");
    const pid_t manager = manager_held ? own_->ManagerProcess() : -1;
    if (manager > 0) kill(manager, SIGSTOP);
    TypeKey(display_, box, XK_Escape);
    const bool answered = Await("the question answered", [&] { return ShownWindowTitled(display_, 0, title) == 0; });
    const std::string frames = root_ + "/frames.txt";
    if (manager > 0) {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display_, &focus, &revert);
      EXPECT_EQ(focus, static_cast<Window>(PointerRoot)) << "the focus while the manager is held";
      const std::size_t held_at = LineCount(frames);
      Await("3 frames with the manager held", [&] { return LineCount(frames) >= held_at + 3; });
      kill(manager, SIGCONT);
    }
    ASSERT_TRUE(answered);
    // The game plays on: after a second's frames more, it still fills the screen.
    const std::size_t mark = LineCount(frames);
    ASSERT_TRUE(Await("60 frames after the question", [&] { return LineCount(frames) >= mark + 60; }));
    FindGame();
    const std::string after = at_.Text() + (WindowManagersFullScreen() ? ", the manager's full screen" : "");
    EXPECT_TRUE(FullScreen()) << "after \"No\" the game's window is " << after << "\n" << ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(End(), 0);
    const std::vector<int32_t> values = ReadConfigValues(config_);
    ASSERT_FALSE(values.empty()) << ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(values[0], 32) << "the full-screen setting saved after \"No\", the game's window at " << after;
  }
  void WithTheDebugWindow() {
    std::string settings = ReadAll(game_ + "/cfg/init.ini");
    settings.replace(settings.find("DebugMode 0"), 11, "DebugMode 1");
    std::ofstream(game_ + "/cfg/init.ini", std::ios::binary) << settings;
  }
  // The configuration's values past the first start, in full screen.
  static inline const std::vector<std::pair<int, int32_t>> kPastTheFirstStartInFullScreen = {
      {0, 32}, {30, 1}, {1000 + 4, 1}};
  // Whether the manager holds the game's window in its full screen (_NET_WM_STATE_FULLSCREEN).
  bool WindowManagersFullScreen() {
    const std::string state = WindowProperty(display_, window_, "_NET_WM_STATE");
    const long full = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
    for (std::size_t at = 0; at + sizeof(long) <= state.size(); at += sizeof(long))
      if (*reinterpret_cast<const long*>(state.data() + at) == full) return true;
    return false;
  }

  std::unique_ptr<PrivateDisplay> own_;
  Display* display_ = nullptr;
  std::string game_;
  std::string config_;
  pid_t pid_ = 0;
  Window window_ = 0;
  Placed at_;
};

TEST_P(FullScreenUnderAManager, StaysThroughTheQuitQuestionAndLeavesForAnotherProgram) {
  for (const Fonts fonts : {Fonts::kBuiltIns, Fonts::kInstalled}) {
    const bool system_box = fonts == Fonts::kInstalled;
    SCOPED_TRACE(system_box ? "the system's box" : "the drawn box");
    Open(fonts);
    if (IsSkipped() || HasFatalFailure()) return;
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    game_ = Game(system_box ? "system" : "drawn");
    // The first start, taken to full screen by the game's own maximise command.
    Start("10 maximize\n");
    ASSERT_TRUE(Await("the game in full screen", [&] { return FullScreen(); })) << ReadAll(root_ + "/stderr.txt");
    AnswerTheQuitQuestionNo(system_box);
    if (HasFatalFailure()) return;
    if (system_box) break;
    const std::string frames = root_ + "/frames.txt";
    int polls = 0;

    // Past the first start, full screen from the configuration, with the debug window. A window
    // is given the focus as the desktop gives it: a manager on its program's asking, as a task bar
    // asks; bare, by the program itself.
    auto focus = [&](Window w) {
      if (GetParam() == Manager::kNone) {
        XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        XSync(display_, False);
      } else {
        SendClientMessage(display_, DefaultRootWindow(display_), SubstructureRedirectMask | SubstructureNotifyMask, w,
                          "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0});
      }
    };
    ChangeConfigValues(config_, kPastTheFirstStartInFullScreen);
    WithTheDebugWindow();
    Start("");
    ASSERT_TRUE(Await("the game in full screen from its configuration", [&] { return FullScreen(); }));
    // i3 itself takes a full-screen window out of full screen when another window of its
    // workspace that is not its dialog is activated.
    if (GetParam() != Manager::kI3) {
      const std::string debug_title = "\xE3\x83\x87\xE3\x83\x90\xE3\x83\x83\xE3\x82\xB0\xE8\xA1\xA8\xE7\xA4\xBA";
      Window debug = 0;
      Window focused = 0;
      int revert = 0;
      polls = 0;
      ASSERT_TRUE(Await("the debug window focused", [&] {
        debug = ShownWindowTitled(display_, pid_, debug_title);
        if (debug != 0 && polls++ % 10 == 0) focus(debug);
        XGetInputFocus(display_, &focused, &revert);
        return debug != 0 && focused == debug;
      }));
      const std::size_t focused_at = LineCount(frames);
      ASSERT_TRUE(
          Await("60 frames with the debug window focused", [&] { return LineCount(frames) >= focused_at + 60; }));
      EXPECT_TRUE(FullScreen()) << "with the debug window focused the game's window is " << at_.Text();
    }
    const Window other = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(display_, other);
    XSync(display_, False);
    polls = 0;
    const bool left = Await("the game out of full screen for another program's window", [&] {
      if (polls++ % 10 == 0) focus(other);
      return FindGame() && !FullScreen();
    });
    EXPECT_TRUE(left) << "the game's window at " << at_.Text();
    EXPECT_EQ(End(), 0);
    XDestroyWindow(display_, other);
    const std::vector<int32_t> later = ReadConfigValues(config_);
    ASSERT_FALSE(later.empty()) << ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(later[0], 0) << "the full-screen setting saved after another program's window";
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

// Past the first start, in full screen from its configuration, each round on a desktop started
// afresh (its first question there): "No" in the quit question, drawn or the system's own, leaves
// the game in full screen, saved so at the end. With the debug window, which a manager may leave
// unmapped behind the full-screen game (i3 does, until it is focused), the game plays on, and a
// termination signal ends it with its configuration written.
TEST_P(FullScreenUnderAManager, FromItsConfigurationOnAFreshDesktop) {
  // The configuration a first start writes (headless), set to full screen.
  Shell("rm -rf '" + root_ + "/data/TamselSample'");
  game_ = Game("first");
  ASSERT_EQ(RunToEnd(game_, {"TAMSEL_INPUT=" + Script("first.txt", "3 close\n"), "TAMSEL_CLOCK=fixed"}), 0);
  ChangeConfigValues(config_, kPastTheFirstStartInFullScreen);
  const std::string configuration = ReadAll(config_);
  ASSERT_FALSE(configuration.empty());
  const struct {
    const char* what;
    Fonts fonts;  // the installed ones: the system's box asks the question
    bool debug;   // the debug window instead of the question, then a termination signal
    bool manager_held = false;
  } rounds[] = {
      {"the drawn box", Fonts::kBuiltIns, false},
      {"the system's box", Fonts::kInstalled, false},
      {"the system's box, the manager held", Fonts::kInstalled, false, true},
      {"the debug window", Fonts::kBuiltIns, true},
  };
  const std::string frames = root_ + "/frames.txt";
  int run = 0;
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.what);
    Open(r.fonts);
    if (IsSkipped() || HasFatalFailure()) return;
    Shell("rm -rf '" + root_ + "/data/TamselSample' && mkdir -p '" + root_ + "/data/TamselSample/save'");
    std::ofstream(config_, std::ios::binary) << configuration;
    // Dated an hour back, so that the configuration written at the end shows.
    Shell("touch -d '1 hour ago' '" + config_ + "'");
    struct stat prepared {};
    stat(config_.c_str(), &prepared);
    game_ = Game("round" + std::to_string(run++));
    if (r.debug) WithTheDebugWindow();
    Start("");
    ASSERT_TRUE(Await("the game in full screen from its configuration", [&] { return FullScreen(); }))
        << ReadAll(root_ + "/stderr.txt");
    if (!r.debug) {
      AnswerTheQuitQuestionNo(r.fonts == Fonts::kInstalled, r.manager_held);
      if (HasFatalFailure()) return;
      continue;
    }
    const std::size_t mark = LineCount(frames);
    EXPECT_TRUE(Await("120 frames with the debug window", [&] { return LineCount(frames) >= mark + 120; }))
        << "frames drawn: " << LineCount(frames) - mark;
    kill(pid_, SIGTERM);
    const auto [code, none_left] = AwaitEnd(pid_, true);
    pid_ = 0;
    EXPECT_EQ(code, 0) << "the end after a termination signal";
    EXPECT_TRUE(none_left);
    struct stat written {};
    EXPECT_TRUE(stat(config_.c_str(), &written) == 0 && written.st_mtime > prepared.st_mtime)
        << "the configuration was not written at the end";
    const std::vector<int32_t> values = ReadConfigValues(config_);
    ASSERT_FALSE(values.empty()) << ReadAll(root_ + "/stderr.txt");
    EXPECT_EQ(values[0], 32) << "the full-screen setting saved";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, FullScreenUnderAManager,
                         ::testing::Values(Manager::kNone, Manager::kOpenbox, Manager::kI3),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                           return std::string(privatedisplay::ManagerName(info.param));
                         });

// --- The tests' own side: their connection to a display, and their players' end --------------

// A window that goes between the test's read of the window tree and its read of the window's
// property (the player makes and destroys windows as it starts) is a window that is not there:
// the test goes on. And whatever way a test process ends, the player it started ends with it and
// lets go of the test's output, which CTest reads to its end: the case that failed is reported
// at once, not as a timeout of its program. Each way runs in a process of its own, standing for
// a test program, whose output is a pipe read here.
TEST_F(Player, AWindowThatGoesIsNotThereAndAPlayerEndsWithItsTestProcess) {
  PrivateDisplay own;
  REQUIRE_PRIVATE_DISPLAY(own);
  const std::string game = Game("game");
  enum class Way { kGoesOn, kXlibsOwnHandler, kLeavesItsPlayer, kKilled };
  const struct {
    Way way;
    const char* what;
  } ways[] = {
      {Way::kGoesOn, "on the test's own connection the test goes on, and ends its player"},
      {Way::kXlibsOwnHandler, "on a connection Xlib's own handler serves, the X error ends the process"},
      {Way::kLeavesItsPlayer, "a failed assertion leaves the test, and its program ends, its player running"},
      {Way::kKilled, "killed, as CTest ends a program at its limit"},
  };
  // The test process: starts a player (headless, without input it plays until it is ended),
  // says its pid, and once it runs reads a window another program makes and destroys meanwhile;
  // then ends as `way` has it. Its exit code: 0, or the step that failed.
  auto test_process = [&](Way way) {
    const pid_t player = Start(game, {});
    std::printf("%d\n", static_cast<int>(player));
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (CountRuns(Log()) < 1 && std::chrono::steady_clock::now() < deadline) usleep(20000);
    if (CountRuns(Log()) < 1) return 10;
    Display* display = way == Way::kXlibsOwnHandler ? XOpenDisplay(own.Name().c_str()) : OpenDesktop(own.Name());
    Display* other = OpenDesktop(own.Name());
    if (display == nullptr || other == nullptr) return 11;
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool listed = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
      listed = std::find(children, children + count, window) != children + count;
    if (children != nullptr) XFree(children);
    XDestroyWindow(other, window);
    XSync(other, False);
    // A request with a reply, then one without, whose error comes with the next reply.
    const bool not_there = WindowProperty(display, window, "WM_NAME").empty() && PlaceOf(display, window).width == 0;
    XRaiseWindow(display, window);
    XSync(display, False);
    if (!listed || !not_there) return 12;
    if (way == Way::kGoesOn) EndPlayer(player);
    if (way == Way::kKilled) raise(SIGKILL);
    return 0;
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    Shell("rm -rf '" + root_ + "/data/TamselSample'");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string err = root_ + "/test_process.txt";
    const pid_t test = fork();
    if (test == 0) {
      // The pipe is this process's output, as CTest's is a test program's.
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(e, 2);
      close(e);
      _exit(test_process(w.way));
    }
    close(out[1]);
    // The output to its end: the player's pid, then nothing once no process holds it.
    std::string said;
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!closed && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[64];
      const ssize_t n = read(out[0], buffer, sizeof(buffer));
      closed = n <= 0;
      if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    const bool reaped = Await("the test process's end", [&] { return waitpid(test, &status, WNOHANG) == test; });
    if (!reaped) childprocess::End(test);
    const pid_t player = static_cast<pid_t>(std::atoi(said.c_str()));
    const bool player_ended = player > 0 && Await("the player's end", [&] { return childprocess::Gone(player); });
    // Not this process's child, and killed all the same.
    if (player > 0 && !childprocess::Gone(player)) kill(-player, SIGKILL);
    const std::string test_err = ReadAll(err);
    EXPECT_TRUE(closed) << "the test process's output was still held open a minute on; its error output:\n"
                        << test_err;
    ASSERT_TRUE(reaped);
    EXPECT_GT(player, 0) << said;
    EXPECT_TRUE(player_ended) << "the player " << player << " outlived its test process";
    switch (w.way) {
      case Way::kGoesOn:
      case Way::kLeavesItsPlayer:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << test_err;
        break;
      case Way::kXlibsOwnHandler:
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << test_err;
        EXPECT_NE(test_err.find("BadWindow"), std::string::npos) << test_err;
        break;
      case Way::kKilled:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status << "\n" << test_err;
        break;
    }
  }
}

// The check that a window manager holds the root window sees another client's hold, and never
// holds it itself: a manager that starts while it runs would be refused and end.
TEST(TestDesktop, TheManagerCheckSeesTheRootHeldAndNeverHoldsItItself) {
  PrivateDisplay bare;
  REQUIRE_PRIVATE_DISPLAY(bare);
  Display* checker = testx11::Connect(bare.Name().c_str());
  Display* manager = testx11::Connect(bare.Name().c_str());
  ASSERT_NE(checker, nullptr);
  ASSERT_NE(manager, nullptr);
  const auto hold = [&](bool held) {
    XSelectInput(manager, DefaultRootWindow(manager), held ? SubstructureRedirectMask : NoEventMask);
    XSync(manager, False);
    return testx11::TakeError(manager);
  };
  EXPECT_FALSE(privatedisplay::RootIsManaged(checker));
  ASSERT_EQ(hold(true), 0);
  EXPECT_TRUE(privatedisplay::RootIsManaged(checker));
  ASSERT_EQ(hold(false), 0);
  EXPECT_FALSE(privatedisplay::RootIsManaged(checker));

  // The root taken and given back again and again while the check runs on: never refused.
  std::atomic<int> checks{0};
  std::atomic<bool> done{false};
  std::thread checking([&] {
    while (!done) {
      privatedisplay::RootIsManaged(checker);
      ++checks;
    }
  });
  for (int i = 0; i < 200 && checks == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int refused = 0;
  for (int i = 0; i < 300; ++i) refused += hold(i % 2 == 0) == BadAccess;
  hold(false);
  done = true;
  checking.join();
  EXPECT_GT(checks.load(), 0);
  EXPECT_EQ(refused, 0) << "of 300 takes and releases, while the check ran " << checks.load() << " times";
  XCloseDisplay(manager);
  XCloseDisplay(checker);
}

// A window manager that does not start (twm, given a font the server does not have, ends at
// once) is started again, each time on a fresh display, and then the display says why with the
// manager's own output: a test on it fails with that. A skip is only for a program that is not
// installed.
TEST(TestDesktop, AManagerThatDoesNotStartIsTriedAgainThenFailsWithItsOwnOutput) {
  {
    PrivateDisplay refused(Manager::kTwm, "640x480x24", Fonts::kBuiltIns, "TitleFont \"no-such-font\"\n");
    if (!refused.Missing().empty()) GTEST_SKIP() << refused.Missing() << " is not installed";
    EXPECT_EQ(refused.Name(), "");
    const std::string failure = refused.Failure();
    int quoted = 0;
    for (std::size_t at = 0; (at = failure.find("\"no-such-font\"", at)) != std::string::npos; ++at) ++quoted;
    EXPECT_EQ(quoted, PrivateDisplay::kTries) << failure;
    for (int t = 1; t <= PrivateDisplay::kTries; ++t)
      EXPECT_NE(failure.find("try " + std::to_string(t) + ": twm on :"), std::string::npos) << failure;
    EXPECT_NE(failure.find("exited with code 1"), std::string::npos) << failure;
    // A test on it fails, quoting twm.
    static const PrivateDisplay* shown;
    shown = &refused;
    EXPECT_FATAL_FAILURE(REQUIRE_PRIVATE_DISPLAY(*shown), "twm:  unable to open fontset \"no-such-font\"");
  }
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  PrivateDisplay uninstalled(Manager::kTwm);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(uninstalled.Missing(), "Xvfb");
  EXPECT_EQ(uninstalled.Failure(), "");
}

}  // namespace
