// The script frame in the real player, run as a separate process on the headless backend: the
// begin scene's scene script (TAMSEL_START_SCENE=0) and the script-tool mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "player_spawn.h"
#include "seeded_config.h"
#include "talk/config_data.h"
#include "talk/talk_test_support.h"

namespace {

std::string ScriptPlayerRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ScriptFramePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "sfplayer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Shell("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/data' '" + root_ + "/shots' && mkdir -m 700 '" + root_ +
          "/run' && cp -r '" TAMSEL_PLAYER_DIR "' '" + root_ + "/game'");
    game_ = root_ + "/game";
  }
  void TearDown() override { Shell("rm -rf '" + root_ + "'"); }
  static void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

  void Write(const std::string& path, const std::string& bytes) {
    const std::string full = game_ + "/" + path;
    Shell("mkdir -p \"$(dirname '" + full + "')\"");
    std::ofstream(full, std::ios::binary) << bytes;
  }
  void WriteAdv(const std::string& path, const std::string& source) {
    const std::vector<uint8_t> bytes = CompileScript(source);
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // A solid BMP (24-bit, bottom-up).
  void WritePicture(const std::string& path, int w, int h, uint32_t rgb) {
    std::string bmp(54 + static_cast<size_t>(w) * h * 3, '\0');
    const int row = w * 3;
    auto put32 = [&](int at, uint32_t v) { std::memcpy(&bmp[static_cast<size_t>(at)], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    bmp[26] = 1;
    bmp[28] = 24;
    for (int i = 0; i < w * h; ++i) {
      bmp[54 + static_cast<size_t>(i) * 3] = static_cast<char>(rgb & 0xFF);
      bmp[55 + static_cast<size_t>(i) * 3] = static_cast<char>((rgb >> 8) & 0xFF);
      bmp[56 + static_cast<size_t>(i) * 3] = static_cast<char>((rgb >> 16) & 0xFF);
    }
    (void)row;
    Write(path, bmp);
  }

  // Runs the player to its end; the exit code, or -1 when it did not end in time.
  int Run(const std::vector<std::string>& args, const std::string& input, std::vector<std::string> env = {}) {
    const std::string in = root_ + "/in.txt";
    std::ofstream(in) << input;
    env.push_back("XDG_DATA_HOME=" + root_ + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + root_ + "/run");
    env.push_back("TAMSEL_IPC_NAMESPACE=" + root_.substr(root_.rfind('/') + 1));
    env.push_back("TAMSEL_BACKEND=headless");
    env.push_back("TAMSEL_CLOCK=fixed");
    env.push_back("TAMSEL_INPUT=" + in);
    env.push_back("TAMSEL_SHOTS=" + root_ + "/shots");
    return gametest::SpawnPlayer(game_ + "/tamsel", game_, args, env, root_ + "/stderr.txt");
  }
  void Append(const std::string& path, const std::string& text) {
    std::ofstream(game_ + "/" + path, std::ios::binary | std::ios::app) << text;
  }
  // A settings screen of three buttons 80 x 40, blue: confirmations off at (100, 100), to the
  // title at (300, 100), exit at (500, 100).
  void WriteConfigScreen() {
    WritePicture("sys/cfgbtn.bmp", 400, 40, 0x0000FF);
    std::string text;
    const std::pair<const char*, int> buttons[] = {
        {"#cfg_button_confirm_win_off", 100}, {"#button_gototitle", 300}, {"#button_gotoexit", 500}};
    for (const auto& [keyword, x] : buttons) {
      text.append(keyword).append("\nsys\\cfgbtn.bmp\n").append(std::to_string(x));
      text.append(" 100\n5 1\n0 0\n1 0\n2 0\n3 0\n4 0\nnone\n0 0\n0 0\n0 0\n0\n##\n");
    }
    Write("cfg/ConfigScene.ini", text);
  }
  std::string Log() { return ScriptPlayerRead(root_ + "/data/TamselSample/log.txt"); }
  // The game's cfg\init.ini with these "KEY VALUE" lines in place of its own.
  void ChangeSettings(const std::string& lines) {
    std::string settings = ScriptPlayerRead(TAMSEL_PLAYER_DIR "/cfg/init.ini");
    std::istringstream changes(lines);
    for (std::string line; std::getline(changes, line);) {
      const size_t at = settings.find("\n" + line.substr(0, line.find(' ') + 1));
      ASSERT_NE(at, std::string::npos) << line;
      settings.replace(at + 1, settings.find('\n', at + 1) - at - 1, line);
    }
    Write("cfg/init.ini", settings);
  }
  // A cfg.sav past the first start, in window-size mode 0: the window opens at the settings'
  // size and the first frame sets the mode's own, 1280 x 720. Written by our record code in a
  // user folder of this process, then moved to the player's.
  void WriteModeZeroConfig() {
    gametest::SeedConfig(root_, [](LumoGameSDK4th::GameLibrary::CConfigData& config) {
      config.SetSetting(30, 1);
      config.SetSetting(50, 0);
    });
  }
  // The size of the shot of a frame; false when there is none.
  bool ShotSize(int frame, int& w, int& h) {
    char name[32];
    std::snprintf(name, sizeof name, "/shots/%06d.bmp", frame);
    const std::string bmp = ScriptPlayerRead(root_ + name);
    if (bmp.size() < 54) return false;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    return true;
  }
  // A pixel (0xRRGGBB) of the shot of a frame; -1 when there is none.
  long Pixel(int frame, int x, int y) {
    char name[32];
    std::snprintf(name, sizeof name, "/shots/%06d.bmp", frame);
    const std::string bmp = ScriptPlayerRead(root_ + name);
    if (bmp.size() < 54) return -1;
    int w = 0, h = 0;
    std::memcpy(&w, bmp.data() + 18, 4);
    std::memcpy(&h, bmp.data() + 22, 4);
    const size_t at = 54 + (static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    if (at + 3 > bmp.size()) return -1;
    auto b = [&](size_t i) { return static_cast<long>(static_cast<unsigned char>(bmp[i])); };
    return (b(at + 2) << 16) | (b(at + 1) << 8) | b(at);
  }

  std::string root_, game_;
};

TEST_F(ScriptFramePlayer, BeginSceneRunsItsScriptFastCallsATalkAndResumes) {
  WritePicture("pic/red.bmp", 40, 40, 0xFF0000);
  WritePicture("pic/green.bmp", 40, 40, 0x00FF00);
  WriteAdv("scr/t.txt", "ShowMsgWindow\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  LoadSprite(1, \"pic\\\\red.bmp\", false); SetSpritePos(1, 100, 100);\n"
        "  for (local i = 0; i < 5; i++) Suspend();\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  Suspend();\n"
        "  LoadSprite(2, \"pic\\\\green.bmp\", false); SetSpritePos(2, 300, 100);\n"
        "  while (true) Suspend();\n"
        "}\n");
  ASSERT_EQ(Run({}, "3 shot\n30 shot\n32 close\n", {"TAMSEL_START_SCENE=0"}), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(3, 110, 110), 0xFF0000);
  EXPECT_EQ(Pixel(3, 310, 110), 0x000000);
  // After the talk scene returned, the script went on where it was.
  EXPECT_EQ(Pixel(30, 110, 110), 0xFF0000);
  EXPECT_EQ(Pixel(30, 310, 110), 0x00FF00);
}

TEST_F(ScriptFramePlayer, ScriptToolModePlaysTheFilesInOrderAndEnds) {
  WriteAdv("scr/a.txt", "ShowMsgWindow\n");
  WriteAdv("scr/b.txt", "ShowMsgWindow\n");
  // The missing file is passed over; no close in the input: the player ends by itself.
  ASSERT_EQ(Run({"SCRIPT_TOOL_EXECUTE", "scr\\a.txt", "scr\\missing.txt", "scr\\b.txt"}, ""), 0)
      << ScriptPlayerRead(root_ + "/stderr.txt");
  const std::string log = Log();
  const size_t a = log.find("scr\\a.txt");
  const size_t missing = log.find("scr\\missing.txt");
  const size_t b = log.find("scr\\b.txt");
  ASSERT_NE(a, std::string::npos) << log;
  ASSERT_NE(b, std::string::npos) << log;
  EXPECT_LT(a, b);
  EXPECT_NE(missing, std::string::npos);
  // It closed itself long before frame 600 (no shot of that frame was asked).
}

// Clicks are 40 frames apart: a system sound started again while it plays ramps down in
// Sleep steps, which the fixed clock only moves between frames.
TEST_F(ScriptFramePlayer, BeginSceneJumpsToTheSettingsWhoseExitFadeEndsThePlayer) {
  WriteConfigScreen();
  Write("pg/main.txt",
        "function scene() {\n"
        "  for (local i = 0; i < 5; i++) Suspend();\n"
        "  JumpScene(\"Config\", \"Trans_Fade\", 20);\n"
        "  while (true) Suspend();\n"
        "}\n");
  // No close in the input: the exit button's fade of 60 frames ends the player.
  ASSERT_EQ(Run({},
                "50 move 120 120\n50 down left\n51 up left\n90 move 520 120\n90 down left\n91 up left\n"
                "40 shot\n120 shot\n",
                {"TAMSEL_START_SCENE=0"}),
            0)
      << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(40, 520, 120), 0x0000FF);
  EXPECT_EQ(Pixel(40, 400, 300), 0x000000);
  // Half way through the fade: 30 of 60 steps.
  EXPECT_NEAR(Pixel(120, 520, 120), 0x000080, 8);
}

TEST_F(ScriptFramePlayer, ScriptToolSettingsThenTitleShowBlackThenTheTitleScript) {
  WriteConfigScreen();
  WritePicture("pic/red.bmp", 40, 40, 0xFF0000);
  Append("cfg/init.ini", "\nTitleSceneScriptFilename pg\\title.txt\n");
  Write("pg/title.txt",
        "function scene() {\n"
        "  LoadSprite(1, \"pic\\\\red.bmp\", false); SetSpritePos(1, 100, 100);\n"
        "  while (true) Suspend();\n"
        "}\n");
  WriteAdv("scr/a.txt", "ShowMsgWindow\nShowMsg text=\"hello\"\n");
  // The message window's Config button (800 x 600: at (610, 425)), then confirmations off and
  // the title button.
  const std::string input =
      "60 move 620 435\n60 down left\n61 up left\n110 move 120 120\n110 down left\n111 up left\n"
      "150 move 320 120\n150 down left\n151 up left\n"
      "100 shot\n212 shot\n218 shot\n244 shot\n246 close\n";
  ASSERT_EQ(Run({"SCRIPT_TOOL_EXECUTE", "scr\\a.txt"}, input), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(100, 320, 120), 0x0000FF);  // the settings screen
  // Its fade out ends at frame 211; the clear scene jumps at its 70th update, frame 220.
  for (int frame : {212, 218}) {
    EXPECT_EQ(Pixel(frame, 320, 120), 0x000000) << frame;
    EXPECT_EQ(Pixel(frame, 110, 110), 0x000000) << frame;
  }
  // The title script's sprite after the 20-frame fade in.
  EXPECT_EQ(Pixel(244, 110, 110), 0xFF0000);
  EXPECT_EQ(Pixel(244, 320, 120), 0x000000);
}

// The save and load screens on the real player: a talk saved at its first message and played
// on to its second is saved, shown on the load screen and loaded back behind the fade.
TEST_F(ScriptFramePlayer, SaveAndLoadScreensSaveShowAndLoadASlot) {
  WritePicture("sys/back.bmp", 400, 40, 0x200000);
  WritePicture("sys/front.bmp", 400, 40, 0x00A000);
  WritePicture("sys/btn.bmp", 400, 40, 0x0000A0);
  WriteAdv("scr/t.txt", "ShowMsgWindow\nShowMsg text=\"one\"\nShowMsg text=\"two two two\"\nWait ms=100000\n");
  std::string cells = "0 0\n1 0\n2 0\n3 0\n4 0\n";
  Write("cfg/DataScene.ini", "#frame\n3 2\nsys\\back.bmp\nsys\\front.bmp\n5 1\n" + cells + "5 1\n" + cells +
                                 "10 10\n100 60\n12 12\n100 60\n14 14\n100 60\n##\n"
                                 "#button_gotoload\nsys\\btn.bmp\n600 500\n5 1\n" + cells +
                                 "sys\\none.bmp\n0 0\n0 0\n0 0\n0\n##\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  SetConfigData(11, 3);\n"  // the cancel key in the talk opens the save screen
        "  SetConfigData(14, 0);\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  const std::string input =
      "40 shot\n45 key_down ESCAPE\n46 key_up ESCAPE\n90 shot\n"
      "95 move 50 30\n96 down left\n97 up left\n"       // save to slot 1
      "110 key_down ESCAPE\n111 key_up ESCAPE\n"        // back to the talk
      "150 move 700 500\n151 down left\n152 up left\n"  // on to the second message
      "200 shot\n205 key_down ESCAPE\n206 key_up ESCAPE\n"
      "250 move 620 510\n251 down left\n252 up left\n"  // to the load screen
      "300 shot\n305 move 50 30\n306 down left\n307 up left\n"
      "380 shot\n420 shot\n425 close\n";
  ASSERT_EQ(Run({}, input, {"TAMSEL_START_SCENE=0"}), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
  // Probes over the message text's line (the window is 800 x 600; the text starts near (50, 350)).
  auto differing = [&](int a, int b) {
    char name[2][32];
    std::snprintf(name[0], sizeof name[0], "/shots/%06d.bmp", a);
    std::snprintf(name[1], sizeof name[1], "/shots/%06d.bmp", b);
    const std::string first = ScriptPlayerRead(root_ + name[0]), second = ScriptPlayerRead(root_ + name[1]);
    if (first.size() != second.size() || first.size() < 54 + 800 * 600 * 3) return -1;
    int n = 0;
    for (int y = 340; y < 372; ++y) {
      for (int x = 40; x < 400; x += 2) {
        const size_t at = 54 + (static_cast<size_t>(599 - y) * 800 + static_cast<size_t>(x)) * 3;
        n += first.compare(at, 3, second, at, 3) != 0 ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_EQ(Pixel(90, 50, 30), 0x00A000);  // the save screen's first slot
  EXPECT_FALSE(ScriptPlayerRead(root_ + "/data/TamselSample/save/save001.sav").empty());
  EXPECT_EQ(Pixel(300, 50, 30), 0x00A000);  // the load screen's saved slot
  EXPECT_GT(differing(40, 200), 50);     // the second message's text
  EXPECT_EQ(differing(40, 380), 32 * 180);  // black behind the load fade
  // After the load the talk shows the saved first message again, to the pixel.
  EXPECT_EQ(differing(40, 420), 0);
}

// The thumbnail the save screen stores for a script scene on a plain picture, on desktops of 32,
// 16 (R5G6B5) and 15 (X1R5G5B5) bits: every pixel is the picture's colour, within what the
// desktop's bits keep, as on the screen itself.
TEST_F(ScriptFramePlayer, TheSaveThumbnailHoldsThePicturesColourOnEveryDesktopDepth) {
  WritePicture("pic/plain.bmp", 800, 600, 0x3366CC);
  WritePicture("sys/back.bmp", 400, 40, 0x200000);
  WritePicture("sys/front.bmp", 400, 40, 0x00A000);
  const std::string cells = "0 0\n1 0\n2 0\n3 0\n4 0\n";
  Write("cfg/DataScene.ini", "#frame\n3 2\nsys\\back.bmp\nsys\\front.bmp\n5 1\n" + cells + "5 1\n" + cells +
                                 "10 10\n100 60\n12 12\n100 60\n14 14\n100 60\n##\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  SetConfigData(14, 0);\n"
        "  LoadSprite(1, \"pic\\\\plain.bmp\", false);\n"
        "  for (local i = 0; i < 5; i++) Suspend();\n"
        "  JumpScene(\"Save\", \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  const struct {
    const char* bits;
    int slack;  // per channel
  } cases[] = {{"32", 0}, {"16", 8}, {"15", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bits) + " bits");
    Shell("rm -rf '" + root_ + "/data' '" + root_ + "/shots/'*");
    ASSERT_EQ(Run({}, "4 shot\n20 move 50 30\n21 down left\n22 up left\n30 close\n",
                  {"TAMSEL_START_SCENE=0", std::string("TAMSEL_DESKTOP_BPP=") + c.bits}),
              0)
        << ScriptPlayerRead(root_ + "/stderr.txt");
    const auto near = [&](long rgb) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(((rgb >> shift) & 0xFF) - ((0x3366CCL >> shift) & 0xFF)) > c.slack) return false;
      }
      return true;
    };
    EXPECT_TRUE(near(Pixel(4, 400, 300))) << std::hex << Pixel(4, 400, 300);
    const std::string bmp = ScriptPlayerRead(root_ + "/data/TamselSample/save/save001.bmp");
    ASSERT_EQ(bmp.size(), 54u + 87u * 464u);  // 154 x 87, 24-bit rows of 464 bytes
    std::map<long, int> wrong;
    for (int y = 0; y < 87; ++y) {
      for (int x = 0; x < 154; ++x) {
        const auto* p = reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + y * 464 + x * 3;
        const long rgb = (long{p[2]} << 16) | (long{p[1]} << 8) | p[0];
        if (!near(rgb)) ++wrong[rgb];
      }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong colours, first " << std::hex << wrong.begin()->first;
  }
}

// The picture gallery on the real player: a picture the talk showed is unlocked, its thumbnail
// opens the viewer on it, and the viewer's exit brings back the gallery on the same page.
TEST_F(ScriptFramePlayer, TheGalleryOpensASeenPictureInTheViewerAndComesBack) {
  WritePicture("sys/back.bmp", 400, 40, 0x200000);
  WritePicture("sys/front.bmp", 400, 40, 0x00A000);
  WritePicture("sys/btn.bmp", 400, 40, 0x0000A0);
  WritePicture("sys/thumb.bmp", 76, 36, 0xC0C0C0);
  WritePicture("sys/preview.bmp", 100, 50, 0xE0E0E0);
  WritePicture("sys/plate.bmp", 800, 60, 0x404040);
  WritePicture("cg/a.bmp", 800, 600, 0xC00000);
  const std::string cells = "5 1\n0 0\n1 0\n2 0\n3 0\n4 0\n";
  auto button = [&](const char* keyword, int x, int y) {
    return std::string(keyword) + "\nsys\\btn.bmp\n" + std::to_string(x) + " " + std::to_string(y) + "\n" + cells +
           "sys\\none.bmp\n0 0\n0 0\n0 0\n0\n##\n";
  };
  Write("cfg/CgViewScene.ini", "#page_frame_num\n2 1\n##\n#frame\nsys\\back.bmp\nsys\\front.bmp\n" + cells + cells +
                                   "10 10\n100 60\n12 12\n100 60\n14 14\n100 60\n400 200\n0 0\n1\n##\n" +
                                   button("#button_sub_page01", 500, 300) + button("#button_sub_page02", 540, 300));
  std::string viewer = "#plate\nsys\\plate.bmp\n0 500\n1 1\n0 0\n##\n";
  const char* keys[] = {"#button_auto", "#button_nextsub", "#button_nextcg", "#button_win", "#button_exit"};
  for (int i = 0; i < 5; ++i) viewer.append(button(keys[i], 10 + 90 * i, 510));
  Write("cfg/CgViewSceneInner.ini", viewer);
  // Three entries of one picture: two on the first page, one on the second.
  std::string list;
  for (int i = 0; i < 3; ++i) list.append("#p 0 sys\\thumb.bmp sys\\preview.bmp - -\npic 0 cg\\a.bmp cg\\a.bmp\n##\n");
  Write("cfg/cg_view.ini", list);
  WriteAdv("scr/t.txt", "LoadBg file=cg\\a.bmp\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  Suspend();\n"
        "  JumpScene(\"CgView\", \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  const std::string input =
      "20 shot\n25 move 580 320\n26 down left\n27 up left\n"  // the second page
      "40 shot\n45 move 50 30\n46 down left\n47 up left\n"  // its first thumbnail
      "100 shot\n105 move 400 530\n106 down left\n107 up left\n"  // the viewer's exit
      "180 shot\n185 close\n";
  ASSERT_EQ(Run({}, input, {"TAMSEL_START_SCENE=0"}), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(20, 150, 30), 0x00A000);  // the first page's second slot
  EXPECT_EQ(Pixel(40, 30, 30), 0x00A000);   // the second page: its one slot
  EXPECT_EQ(Pixel(40, 150, 30), 0x000000);
  EXPECT_EQ(Pixel(40, 400, 200), 0x000000);
  EXPECT_EQ(Pixel(100, 400, 200), 0xC00000);  // the viewer on the picture
  EXPECT_EQ(Pixel(100, 700, 530), 0x404040);  // under its plate
  EXPECT_EQ(Pixel(180, 30, 30), 0x00A000);    // the gallery again, on the second page
  EXPECT_EQ(Pixel(180, 150, 30), 0x000000);
  EXPECT_EQ(Pixel(180, 400, 200), 0x000000);
}

// Text speeds a script sets outside the setting's range are held to it, as those of the
// configuration file are, with a line each: the script reads the held values back, a talk at
// the highest speed runs its frames and the close the input asks for ends the player.
TEST_F(ScriptFramePlayer, ATextSpeedSetByAScriptIsHeldToItsRange) {
  WritePicture("pic/red.bmp", 40, 40, 0xFF0000);
  WritePicture("pic/green.bmp", 40, 40, 0x00FF00);
  WriteAdv("scr/t.txt", "ShowMsgWindow\nShowMsg text=\"one\"\nShowMsg text=\"two\"\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  SetConfigData(4, -2147483647);\n"
        "  if (GetConfigData(4) == 0) { LoadSprite(1, \"pic\\\\green.bmp\", false); SetSpritePos(1, 100, 100); }\n"
        "  SetConfigData(4, 2147483647);\n"
        "  if (GetConfigData(4) == 100) { LoadSprite(2, \"pic\\\\red.bmp\", false); SetSpritePos(2, 300, 100); }\n"
        "  for (local i = 0; i < 5; i++) Suspend();\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  ASSERT_EQ(Run({}, "3 shot\n30 close\n33 shot\n", {"TAMSEL_START_SCENE=0"}), 0)
      << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(3, 110, 110), 0x00FF00);
  EXPECT_EQ(Pixel(3, 310, 110), 0xFF0000);
  EXPECT_EQ(Pixel(33, 110, 110), -1);
  const std::string log = Log();
  for (const char* line : {"SetConfigData: value -2147483647 of setting 4 is outside its range; 0 stored",
                           "SetConfigData: value 2147483647 of setting 4 is outside its range; 100 stored"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log.substr(0, 2000);
  }
}

// A scene script whose scene() jumps to itself before it ever suspends: each frame makes a
// bounded number of script machines (one line says so), frames go on and the close the input
// asks for ends the player.
TEST_F(ScriptFramePlayer, ASceneJumpingToItselfBeforeItSuspendsStaysClosable) {
  Write("pg/main.txt", "function scene() { JumpScene(\"pg\\\\main.txt\", \"Trans_None\", 0); }\n");
  ASSERT_EQ(Run({}, "3 shot\n6 close\n", {"TAMSEL_START_SCENE=0"}), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(3, 400, 300), 0x000000);
  const std::string log = Log();
  const size_t line = log.find("CSceneTaskControl::Update()");
  EXPECT_NE(line, std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("CSceneTaskControl::Update()", line + 1), std::string::npos);
}

// A compiled script that waits a frame, then loads one picture for ever (its load leads to
// itself): the wait's look-ahead ends, every frame ends once about a frame period is spent, long
// before the command cap, with a line on the fixed clock too, the picture shows, and the close
// the input asks for ends the player at once (no shot after it).
TEST_F(ScriptFramePlayer, AScriptLoadingOnePictureForEverStaysClosable) {
  WritePicture("pic/red.bmp", 40, 40, 0xFF0000);
  WriteAdv("scr/t.txt", "ShowMsgWindow\nWait ms=0\nloop: LoadBg file=pic\\red.bmp @next=loop\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  // The window opens and the wait ends by frame 5; from there every frame is cut short.
  ASSERT_EQ(Run({}, "7 shot\n8 close\n10 shot\n", {"TAMSEL_START_SCENE=0"}), 0)
      << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(7, 10, 10), 0xFF0000);
  EXPECT_EQ(Pixel(7, 60, 60), 0x000000);
  EXPECT_EQ(Pixel(10, 10, 10), -1);
  const std::string log = Log();
  EXPECT_NE(log.find("CScriptCommandControl::Execute() 1フレームの実行時間が上限を超えました"), std::string::npos)
      << log.substr(0, 2000);
  EXPECT_EQ(log.find("1フレームのコマンド数が上限を超えました"), std::string::npos) << log.substr(0, 2000);
}

// Sizes from the settings that the screen cannot serve are held before they are used, each with
// one line: the font to the message window (the sample's is 1280 x 200), the window to the
// largest texture a device makes (2048 x 2048). Each case shows a message of full-width squares
// at 1280 x 720: the first square is drawn at the font's size, and no kind of device fails.
TEST_F(ScriptFramePlayer, SizesFromTheSettingsAreHeldToWhatTheScreenCanServe) {
  WriteAdv("scr/t.txt", "ShowMsgWindow\nShowMsg text=\"" + Utf8(u8"■■") + "\"\n");
  Write("pg/main.txt",
        "function scene() {\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  WriteModeZeroConfig();
  const std::string font_line = "CTalkMessageManager::CTalkMessageManager() MsgFontSize がメッセージウィンドウに収まりません : ";
  const std::string window_line =
      "CMyAppBase::GetWindowParameters() WindowWidth x WindowHeight がデバイスの最大サイズを超えています : ";
  const struct {
    const char* settings;  // in place of the sample's
    std::string line;      // told once; empty: nothing told
    bool large;            // the square drawn at 200 pixels, not at the sample's 26
  } cases[] = {
      {"", "", false},
      {"MsgFontSize 2147483647", font_line + "2147483647 -> 200", true},
      {"MsgFontSize 4000", font_line + "4000 -> 200", true},
      {"MsgFontSize -2147483648", font_line + "-2147483648 -> -200", true},
      {"WindowWidth 65535\nWindowHeight 65535", window_line + "65535 x 65535 -> 2048 x 2048", false},
      {"WindowWidth 2147483647", window_line + "2147483647 x 720 -> 2048 x 720", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    ChangeSettings(c.settings);
    Shell("rm -f '" + root_ + "/data/TamselSample/log.txt' '" + root_ + "/shots/'*");
    ASSERT_EQ(Run({}, "90 shot\n91 close\n", {"TAMSEL_START_SCENE=0"}), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
    int w = 0, h = 0;
    ASSERT_TRUE(ShotSize(90, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The message starts at (80, 556): inside the small square, and inside the large one only.
    EXPECT_EQ(Pixel(90, 93, 569) == 0xFFFFFF, !c.large);
    EXPECT_EQ(Pixel(90, 180, 656) == 0xFFFFFF, c.large);
    const std::string log = Log();
    EXPECT_EQ(log.find("CD3DDevice::CreateDevice()"), std::string::npos) << log.substr(0, 2000);
    for (const std::string& line : {font_line, window_line}) {
      const size_t at = log.find(line);
      if (c.line.empty() || c.line.rfind(line, 0) != 0) {
        EXPECT_EQ(at, std::string::npos) << log.substr(at, 200);
      } else if (at == std::string::npos) {
        ADD_FAILURE() << "not told: " << c.line;
      } else {
        EXPECT_EQ(log.substr(at, c.line.size()), c.line);
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "told more than once";
      }
    }
  }
}

// Cycles of talk-script commands, each loading a picture. One with no wait: the first frame ends
// once it comes round after its whole lap of 5,001, and from there each frame ends once about a
// frame period is spent, at any command, far short of a lap; the close the input asks for ends
// the player at once. One that reaches a wait on each lap is never cut, however long the lap.
TEST_F(ScriptFramePlayer, ALongCycleEndsEachFrameAfterItsFirstAtTheTimeBound) {
  WritePicture("pic/red.bmp", 40, 40, 0xFF0000);
  Write("pg/main.txt",
        "function scene() {\n"
        "  CallFastTalkScene(\"scr\\\\t.txt\", false, \"Trans_None\", 0);\n"
        "  while (true) Suspend();\n"
        "}\n");
  constexpr int kLap = 50001;
  const auto cycle = [](int commands, const char* last) {
    std::string source = "ShowMsgWindow\nWait ms=0\nloop: LoadBg file=pic\\red.bmp\n";
    for (int i = 2; i < commands; ++i) source += "LoadBg file=pic\\red.bmp\n";
    return source + last;
  };
  const struct {
    const char* name;
    std::string script;
    bool cut;  // frames are ended by the time bound
  } cases[] = {
      // A lap outlasts the time bound in an optimised build on a fast machine too.
      {"50,001 commands", cycle(kLap, "LoadBg file=pic\\red.bmp @next=loop\n"), true},
      {"2,000 commands and a wait", cycle(2000, "Wait ms=0 @next=loop\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAdv("scr/t.txt", c.script);
    Shell("rm -rf '" + root_ + "/data' '" + root_ + "/shots/'*");
    const int last = c.cut ? 120 : 10;
    ASSERT_EQ(Run({}, std::to_string(last) + " shot\n" + std::to_string(last + 1) + " close\n" +
                          std::to_string(last + 3) + " shot\n",
                  {"TAMSEL_START_SCENE=0"}),
              0)
        << ScriptPlayerRead(root_ + "/stderr.txt");
    EXPECT_EQ(Pixel(last, 10, 10), 0xFF0000);
    EXPECT_EQ(Pixel(last + 3, 10, 10), -1);
    const std::string log = Log();
    // The commands each told frame ran, by its place in the run of cut frames.
    std::map<int, int> ran;
    const std::string told = "1フレームの実行時間が上限を超えました : id ";
    for (size_t at = log.find(told); at != std::string::npos; at = log.find(told, at + 1)) {
      int id = 0, commands = 0, frames = 0;
      std::string rest = log.substr(at + told.size(), 80);
      ASSERT_EQ(std::sscanf(rest.c_str(), "%d (%d", &id, &commands), 2) << rest;
      const size_t in_row = rest.find(", ");
      ASSERT_NE(in_row, std::string::npos);
      frames = std::atoi(rest.c_str() + in_row + 2);
      ran[frames] = commands;
    }
    if (c.cut) {
      ASSERT_EQ(ran.size(), 2u) << log.substr(0, 2000);
      EXPECT_GE(ran[1], kLap);
      EXPECT_GT(ran[101], 0);
      EXPECT_LT(ran[101], kLap);
    } else {
      EXPECT_TRUE(ran.empty()) << log.substr(0, 2000);
    }
  }
}

// A scene script whose top level fails on an array too big to make: without "DebugMode" the
// script's prints are dropped, but its error reaches the log as one line naming where it was
// raised; the scene function still runs.
TEST_F(ScriptFramePlayer, AScriptErrorReachesTheLogWithoutDebugMode) {
  WritePicture("pic/red.bmp", 40, 40, 0xFF0000);
  Write("pg/main.txt",
        "function scene() {\n"
        "  LoadSprite(1, \"pic\\\\red.bmp\", false); SetSpritePos(1, 100, 100);\n"
        "  while (true) Suspend();\n"
        "}\n"
        "print(\"dropped\");\n"
        "local a = array(2000000000);\n");
  ASSERT_EQ(Run({}, "3 shot\n4 close\n", {"TAMSEL_START_SCENE=0"}), 0) << ScriptPlayerRead(root_ + "/stderr.txt");
  EXPECT_EQ(Pixel(3, 110, 110), 0xFF0000);
  const std::string log = Log();
  EXPECT_NE(log.find("CSquirrel: スクリプトエラー [invalid array size] *FUNCTION [main()] pg\\main.txt line [6]"),
            std::string::npos)
      << log.substr(0, 2000);
  EXPECT_EQ(log.find("dropped"), std::string::npos);
}

}  // namespace
