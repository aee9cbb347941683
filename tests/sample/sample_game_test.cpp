// The sample game's folder as the build made it: every file the game and its own data name is
// there, the settings, lists, scripts and pictures read with the player's own readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_initializer.h"
#include "gfx2d/image_file.h"
#include "picgen.h"
#include "talk/config_data.h"
#include "talk/script_command_control.h"

namespace {

namespace fs = std::filesystem;
using LumoGameSDK4th::Base::AppFrame::CInitializerScript;
using LumoGameSDK4th::Base::Graphics::Graphics2D::CImageFile;
using LumoGameSDK4th::GameLibrary::CConfigData;
using LumoGameSDK4th::GameLibrary::CScriptCommandControl;
using LumoGameSDK4th::GameLibrary::SCRIPT_COMMAND;

// The files the story, the menus and the screens need, by the program's own names.
const char* const kSampleFiles[] = {
    // settings and lists
    "cfg\\init.ini", "cfg\\msgbutton.ini", "cfg\\msgbutton_replay.ini", "cfg\\cg_view.ini", "cfg\\sound_view.ini",
    "cfg\\play_view2.ini", "cfg\\voice_type.ini",
    // scripts
    "scr\\ep_00_00_00.txt", "scr\\ep_01_04_01.txt", "scr\\ep_01_04_02.txt", "scr\\ep_01_04_03.txt",
    // story
    "sys\\msgwin.bmp", "sys\\msgwin.alp", "sys\\waitmark.bmp", "sys\\msgbtn.bmp", "chr\\chara_a.bmp",
    "chr\\chara_a.alp", "cg\\cg_000_000_000.bmp", "thumb\\cg000.bmp", "thumb\\replay000.bmp",
    // random backgrounds and their filters
    "bg\\bg_000_000_000.bmp", "bg\\bg_000_001_000.bmp", "bg\\bg_000_002_000.bmp", "bg\\bg_000_003_000.bmp",
    "bg\\bg_000_004_000.bmp", "bg\\bg_000_005_000.bmp", "bg\\bg_000_006_000.bmp", "bg\\bg_000_008_000.bmp",
    "bg\\bg_000_009_000.bmp", "bg\\bg_000_017_000.bmp", "bg\\bg_000_018_000.bmp", "bg\\bg_000_020_000.bmp",
    "bg\\bg_000_022_000.bmp", "bg\\bg_000_023_000.bmp", "bg\\bg_000_025_000.bmp", "obj\\d002_000.bmp",
    "obj\\d002_000.alp", "obj\\d002_001.bmp", "obj\\d002_002.bmp", "obj\\d002_003.bmp", "obj\\d002_004.bmp",
    "obj\\d002_004.alp",
    // start-up, confirmation, logo
    "obj\\a000_000.bmp", "obj\\a001_000.bmp", "obj\\a001_001.bmp", "obj\\a001_002.bmp", "obj\\a001_003.bmp",
    "obj\\a004_001.bmp", "obj\\a004_002.bmp", "obj\\a002_000.bmp", "obj\\a002_001.bmp", "obj\\a002_001.alp",
    "obj\\m000_000.bmp", "obj\\a003_000.bmp", "obj\\a003_002.bmp", "obj\\a003_001.bmp", "obj\\b000_000.bmp",
    "obj\\b000_001.bmp", "obj\\c000_000.bmp", "obj\\c000_001.bmp",
    // title
    "obj\\d000_000.bmp", "obj\\d000_001.bmp", "obj\\d000_002.bmp", "obj\\d000_003.bmp", "obj\\d000_004.bmp",
    "obj\\d000_005.bmp", "obj\\d000_006.bmp", "obj\\d000_007.bmp", "obj\\d001_000.bmp", "obj\\d001_001.bmp",
    "obj\\d001_002.bmp",
    // choice
    "obj\\l000_000.bmp", "obj\\l000_001.bmp", "obj\\l000_002.bmp", "obj\\l000_003.bmp", "obj\\l000_004.bmp",
    "obj\\l000_005.bmp", "obj\\a003_003.bmp",
    // every menu
    "obj\\e001_001.bmp", "obj\\e001_000.bmp", "obj\\e001_002.bmp", "obj\\e000_000.bmp", "obj\\e000_000.alp",
    "obj\\e000_001.bmp", "obj\\e002_002.bmp",
    // configuration and its window-size panel
    "obj\\h000_000.bmp", "obj\\h000_001.bmp", "obj\\h001_000.bmp", "obj\\h002_000.bmp", "obj\\h003_000.bmp",
    "obj\\h004_000.bmp", "obj\\h001_001.bmp", "obj\\h001_002.bmp", "obj\\h003_001.bmp", "obj\\h004_001.bmp",
    "obj\\h004_003.bmp", "obj\\h001_003.bmp", "obj\\h001_010.bmp", "obj\\h001_006.bmp", "obj\\h001_005.bmp",
    "obj\\h001_004.bmp", "obj\\h001_007.bmp", "obj\\h001_008.bmp", "obj\\h002_001.bmp", "obj\\h003_002.bmp",
    "obj\\h004_002.bmp", "obj\\h005_000.bmp", "obj\\h005_001.bmp", "obj\\h001_009.bmp", "obj\\a004_000.bmp",
    // save and load
    "obj\\e002_000.bmp", "obj\\e001_003.bmp", "obj\\e002_001.bmp", "obj\\e003_000.bmp", "obj\\e004_000.bmp",
    // gallery, replay list and viewer
    "obj\\f000_000.bmp", "obj\\f001_000.bmp", "obj\\f000_002.bmp", "obj\\d003_000.bmp", "sc\\sc_000_000_000.bmp",
    "sc\\sc_000_001_000.bmp", "sc\\sc_000_002_000.bmp", "sc\\sc_000_003_000.bmp", "sc\\sc_000_004_000.bmp",
    "obj\\f002_000.bmp", "obj\\i000_003.bmp", "obj\\i000_000.bmp", "obj\\i000_004.bmp", "obj\\i000_001.bmp",
    "obj\\i000_002.bmp",
    // music room
    "obj\\g000_001.bmp", "obj\\g003_001.bmp", "obj\\g001_001.bmp", "obj\\g000_000.bmp", "obj\\g001_000.bmp",
    "obj\\g002_000.bmp", "obj\\g002_001.bmp", "obj\\g002_002.bmp", "obj\\g003_000.bmp", "obj\\g003_002.bmp",
    // sounds
    "sys\\001.ogg", "sys\\002.ogg", "sys\\004.ogg", "bgm\\bgm09.ogg", "bgm\\bgm01.ogg", "bgm\\bgm02.ogg",
    "se\\se_531.ogg", "se\\se_533b.ogg", "se\\se_bun01.ogg", "se\\se_kin01.ogg", "se\\se_707.ogg", "se\\chime.wav",
    "voice\\hra0_0000.ogg", "voice\\hra9_0002.ogg",
};

const char* const kScripts[] = {"scr\\ep_00_00_00.txt", "scr\\ep_01_04_01.txt", "scr\\ep_01_04_02.txt",
                                "scr\\ep_01_04_03.txt"};

std::string HostName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool HasFile(const std::string& name) { return fs::is_regular_file(HostName(name)); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SampleGame : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    ASSERT_TRUE(fs::is_directory(TAMSEL_GAME_DIR)) << "build the sample_data target first";
    fs::current_path(TAMSEL_GAME_DIR);
  }
  void TearDown() override { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST_F(SampleGame, EveryNamedFileIsThereAndNoOverrideFolder) {
  for (const char* name : kSampleFiles) EXPECT_TRUE(HasFile(name)) << name;
  // Either would switch the game to its content variant, or hold saves the game makes itself.
  EXPECT_FALSE(fs::exists("sys_1"));
  EXPECT_FALSE(fs::exists("sys_1.pak"));
  EXPECT_FALSE(fs::exists("save"));
}

// Every file a settings or list file names (tokens with a known data extension) exists.
TEST_F(SampleGame, SettingsAndListsReadAndNameOnlyFilesThatExist) {
  CInitializerScript settings;
  ASSERT_TRUE(settings.Load("cfg\\init.ini"));
  EXPECT_EQ(settings.GetInt("FPS"), 60);
  EXPECT_EQ(settings.GetInt("WindowWidth"), 1280);
  EXPECT_EQ(settings.GetInt("WindowHeight"), 720);
  EXPECT_FALSE(settings.GetString("AppName").empty());
  // The disabled plates sit in the corner, or their hover area would swallow the clicks.
  EXPECT_EQ(settings.GetInt("MsgWinButtonPlatePosX"), 1280);
  EXPECT_EQ(settings.GetInt("MsgWinButtonPlatePlayViewPosY"), 720);
  for (const char* key : {"MsgWinFilename", "MsgWaitMarkFilename", "MsgButtonDeclFilename", "MsgButtonPlayViewDeclFilename"})
    EXPECT_TRUE(HasFile(settings.GetString(key))) << key << " " << settings.GetString(key);

  for (const auto& entry : fs::directory_iterator("cfg")) {
    const std::string text = ReadText(entry.path().string());
    // Text files are Shift-JIS with no byte-order mark.
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u) << entry.path();
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find_first_of(" \t\r\n", pos);
      const std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? text.size() : end + 1;
      for (const char* ext : {".bmp", ".ogg", ".wav", ".ini", ".txt"})
        if (token.size() > 4 && token.ends_with(ext)) {
          EXPECT_TRUE(HasFile(token)) << entry.path() << " names " << token;
        }
    }
  }

  CConfigData config;
  ASSERT_EQ(config.GetCgSets().size(), 1u);
  ASSERT_EQ(config.GetCgSets()[0].pictures.size(), 1u);
  EXPECT_EQ(config.GetCgSets()[0].pictures[0].file1, "cg\\cg_000_000_000.bmp");
  // The music room divides its columns by a third of the track count.
  ASSERT_GE(config.GetSoundEntries().size(), 3u);
  EXPECT_EQ(config.GetSoundFileName(0), "bgm\\bgm09.ogg");
  EXPECT_EQ(config.GetVoiceType("voice\\hra0_0000.ogg"), 1);
  EXPECT_EQ(config.GetVoiceType("voice\\hra9_0002.ogg"), 99);
}

// Each script loads with the player's loader, starts at its header, and every file it names
// exists (a message's voice by the voice path rule).
TEST_F(SampleGame, ScriptsLoadAndNameOnlyFilesThatExist) {
  for (const char* script : kScripts) {
    CScriptCommandControl control(nullptr);
    ASSERT_TRUE(control.Load(script)) << script;
    ASSERT_GT(control.GetCommandCount(), 1u) << script;
    EXPECT_EQ(control.GetCommandAt(0)->id, 1u) << script;
    int messages = 0;
    for (size_t i = 0; i < control.GetCommandCount(); ++i) {
      const SCRIPT_COMMAND& c = *control.GetCommandAt(i);
      if (c.opcode == 5) {
        ++messages;
        const std::string& voice = c.strings[2];
        if (voice != "voice\\.ogg") {
          EXPECT_TRUE(HasFile("voice\\" + voice + ".ogg")) << script << " voice " << voice;
        }
        continue;
      }
      const std::string& file = c.strings[0];
      if (!file.empty()) {
        EXPECT_TRUE(HasFile(file)) << script << " names " << file;
      }
    }
    EXPECT_GE(messages, 1) << script;
  }
  // The prologue speaks with a Shift-JIS speaker name ("ユイ").
  CScriptCommandControl prologue(nullptr);
  ASSERT_TRUE(prologue.Load("scr\\ep_00_00_00.txt"));
  bool named = false;
  for (size_t i = 0; i < prologue.GetCommandCount(); ++i)
    named = named || prologue.GetCommandAt(i)->strings[0] == "\x83\x86\x83\x43";
  EXPECT_TRUE(named);
}

// Every picture of the sample's picture tables loads at its size, its cells are whole, and it
// has an alpha plane exactly when its table gives one.
TEST_F(SampleGame, EveryPictureLoads) {
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(TAMSEL_SAMPLE_SOURCE_DIR "/pictures")) {
    if (entry.path().extension() != ".txt") continue;
    std::vector<picgen::PictureSpec> specs;
    std::string errors;
    ASSERT_TRUE(picgen::ParseTable(ReadText(entry.path().string()), entry.path().string(), &specs, &errors)) << errors;
    for (const picgen::PictureSpec& spec : specs) {
      ++pictures;
      CImageFile image;
      ASSERT_TRUE(image.Load(spec.name.c_str())) << spec.name;
      SIZE size;
      image.GetSize(&size);
      EXPECT_EQ(size.cx, spec.width) << spec.name;
      EXPECT_EQ(size.cy, spec.height) << spec.name;
      EXPECT_EQ(spec.width % spec.columns, 0) << spec.name;
      EXPECT_EQ(spec.height % spec.rows, 0) << spec.name;
      EXPECT_EQ(image.GetAlphaBits() != nullptr, spec.alpha != picgen::AlphaKind::kNone) << spec.name;
    }
  }
  EXPECT_GT(pictures, 100);
}

}  // namespace
