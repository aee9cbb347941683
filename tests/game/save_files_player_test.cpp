// The player's own files against damaged, unreadable and hostile ones, in the real player: a
// configuration that cannot be used costs neither the read marks nor a file it could not read
// (one too large to read among them);
// records that would unpack past their largest size are refused with a line; names from the
// settings and saves stay inside their folders; a slot save cut off is finished or undone at the
// next start; a full-screen configuration reaches its frames on the fixed clock.
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "files/archive.h"
#include "game/player_run.h"
#include "talk/game_data.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;

class SaveFilesPlayerTest : public PlayerRunTest {
 protected:
  std::string SaveDir() { return root_ + "/data/TamselSample/save"; }
  // A run without the permission to read what its owner may not (the tests run as root).
  int RunUnprivileged(const std::string& run, const std::string& input) {
    if (::geteuid() != 0) return Run(run, input);
    wrapper_ = {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--inh-caps",
                "-dac_override,-dac_read_search", "--"};
    const int code = Run(run, input);
    wrapper_.clear();
    return code;
  }
  static std::string WinPath(std::string host) {
    std::replace(host.begin(), host.end(), '/', '\\');
    return "C:" + host;
  }
  // A record file in the archive format holding `bytes` (written by our archive code).
  static void WritePacked(const std::string& path, std::vector<uint8_t> bytes) {
    LumoGameSDK4th::Base::File::CArchive archive(true);
    archive.GetBuffer() = std::move(bytes);
    ASSERT_TRUE(archive.Save(WinPath(path).c_str()));
  }
};

constexpr const char* kCloseSoon = "5 shot\n6 close\n6 answer yes\n";

// Each case: what cfg.sav and read.sav are before a short run, and what the run must keep.
TEST_F(SaveFilesPlayerTest, AConfigurationThatCannotBeUsedCostsNeitherTheReadMarksNorAFileItCouldNotRead) {
  const std::string fixture_read = ReadAll(TAMSEL_FIXTURES_DIR "/complete/save/read.sav");
  ASSERT_GT(fixture_read.size(), 100u);
  enum class Cfg { kCut, kGoodUnreadable, kFolder, kNewerTooLarge };
  enum class Read { kGood, kDamaged, kGoodUnreadable };
  const struct Case {
    const char* name;
    Cfg cfg;
    Read read;
    std::vector<std::string> lines;  // in log.txt
  } cases[] = {
      {"cut", Cfg::kCut, Read::kGood, {"CConfigData::Load() ファイルが壊れています : "}},
      {"unreadable", Cfg::kGoodUnreadable, Read::kDamaged, {"読めません (上書きしません) : ", "(damaged)"}},
      {"folder", Cfg::kFolder, Read::kGoodUnreadable, {"読めません (上書きしません) : ", "(unreadable)"}},
      // A newer version's record with a 50 MB tail, packed small.
      {"too large", Cfg::kNewerTooLarge, Read::kGood,
       {"CConfigData::Load() ファイルが大きすぎます (上書きしません) : ", "CConfigData::Save() 読めなかったファイルは上書きしません : "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunShell("rm -rf '" + root_ + "/data' && mkdir -p '" + SaveDir() + "'");
    const std::string cfg = SaveDir() + "/cfg.sav", read = SaveDir() + "/read.sav";
    if (c.cfg == Cfg::kCut) {
      RunShell("cp '" TAMSEL_FIXTURES_DIR "/broken/cfg_short.sav' '" + cfg + "'");
    } else if (c.cfg == Cfg::kFolder) {
      RunShell("mkdir '" + cfg + "'");
    } else {
      WriteConfig([](GameSdk::Talk::CConfigData& config) { config.SetGlobalData(100, 7); });
    }
    if (c.cfg == Cfg::kNewerTooLarge) {
      LumoGameSDK4th::Base::File::CArchive record(false);
      ASSERT_TRUE(record.Load(WinPath(cfg).c_str()));
      std::vector<uint8_t> bytes = record.GetBuffer();
      bytes.resize(bytes.size() + (50u << 20), 0x5A);
      WritePacked(cfg, std::move(bytes));
    }
    if (c.read == Read::kDamaged) {
      std::ofstream(read, std::ios::binary) << "not a packed block";
    } else {
      std::ofstream(read, std::ios::binary) << fixture_read;
    }
    const bool kept = c.cfg == Cfg::kGoodUnreadable || c.cfg == Cfg::kNewerTooLarge;
    const std::string cfg_before = kept ? ReadAll(cfg) : "";
    if (c.cfg == Cfg::kGoodUnreadable) ::chmod(cfg.c_str(), 0);
    if (c.read == Read::kGoodUnreadable) ::chmod(read.c_str(), 0);
    ASSERT_EQ(RunUnprivileged(c.name, kCloseSoon), 0) << Stderr();
    ::chmod(cfg.c_str(), 0644);
    ::chmod(read.c_str(), 0644);
    const std::string log = Log();
    for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The read marks are whole after the run: not lost with the configuration, not written over.
    if (c.read != Read::kDamaged) {
      EXPECT_EQ(ReadAll(read), fixture_read);
    }
    if (kept) {
      EXPECT_TRUE(ReadAll(cfg) == cfg_before);
    }
  }
}

// Ten slots and the configuration that each unpack to 64 MiB, four times the most they may: the
// load screen opens on the empty slots, each file named in a line.
TEST_F(SaveFilesPlayerTest, RecordsThatUnpackPastTheirLargestSizeAreRefusedWithALine) {
  RunShell("mkdir -p '" + SaveDir() + "'");
  WritePacked(SaveDir() + "/save001.sav", std::vector<uint8_t>(64u << 20));
  for (int slot = 2; slot <= 10; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "/save%03d.sav", slot);
    fs::copy_file(SaveDir() + "/save001.sav", SaveDir() + name);
  }
  fs::copy_file(SaveDir() + "/save001.sav", SaveDir() + "/cfg.sav");
  ASSERT_EQ(Run("bombs", "30 shot\n31 close\n31 answer yes\n", {"TAMSEL_START_SCENE=7"}), 0) << Stderr();
  const std::string log = Log();
  EXPECT_NE(log.find("CConfigData::Load() ファイルが大きすぎます"), std::string::npos) << log;
  EXPECT_NE(log.find("(too large)"), std::string::npos) << log;
  for (int slot = 1; slot <= 10; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "save%03d.sav", slot);
    EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
  }
}

// "UserDataDirectory" leading out of the per-user folder is refused: the log, saves and all go
// to the default folder, and slots naming a script or a picture outside the game are refused
// too.
TEST_F(SaveFilesPlayerTest, NamesFromTheSettingsAndSavesStayInsideTheirFolders) {
  const std::string init = Suite() + "/game/cfg/init.ini";
  const std::string init_text = ReadAll(init);
  std::string changed = init_text;
  const size_t at = changed.find("UserDataDirectory");
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, changed.find('\n', at) - at, "UserDataDirectory ..\\..\\escaped");
  std::ofstream(init, std::ios::binary | std::ios::trunc) << changed;
  // The slot is in the folder the player falls back to.
  RunShell("mkdir -p '" + root_ + "/data/Tamsel/save'");
  GameSdk::Talk::CGameData data;
  data.talk->scriptName = "..\\..\\..\\etc\\passwd";
  ASSERT_TRUE(data.Save(WinPath(root_ + "/data/Tamsel/save/save001.sav").c_str(), true));
  data.talk->scriptName.clear();
  data.talk->pictures.layers.emplace_back().fileName = "/etc/hosts";
  ASSERT_TRUE(data.Save(WinPath(root_ + "/data/Tamsel/save/save002.sav").c_str(), true));
  const int code = Run("escape", "30 shot\n31 close\n31 answer yes\n", {"TAMSEL_START_SCENE=7"});
  std::ofstream(init, std::ios::binary | std::ios::trunc) << init_text;
  ASSERT_EQ(code, 0) << Stderr();
  EXPECT_FALSE(fs::exists(Suite() + "/escaped"));
  EXPECT_FALSE(fs::exists(root_ + "/escaped"));
  const std::string log = ReadAll(root_ + "/data/Tamsel/log.txt");
  EXPECT_NE(log.find("UserDataDirectory \"..\\..\\escaped\""), std::string::npos) << log;
  EXPECT_NE(log.find("save001.sav : ..\\..\\..\\etc\\passwd"), std::string::npos) << log;
  EXPECT_NE(log.find("save002.sav : /etc/hosts"), std::string::npos) << log;
}

// Settings that leave the player under the default name say so, with the per-user folder used:
// no init.ini where the player was started (its own folder holds one), a first line whose key a
// UTF-8 byte-order mark changed, no "UserDataDirectory" at all, one that cannot be made as a
// folder (too long, or ending in a lone lead byte, which takes nothing of the next line, or
// named as a file in the data folder, in its own letter case or another).
TEST_F(SaveFilesPlayerTest, SettingsThatFallBackToTheDefaultFolderSaySo) {
  const std::string init = Suite() + "/game/cfg/init.ini";
  const std::string init_text = ReadAll(init);
  const size_t at = init_text.find("UserDataDirectory");
  ASSERT_NE(at, std::string::npos);
  std::string without = init_text;
  without.erase(at, init_text.find('\n', at) + 1 - at);
  const std::string folder = "the per-user folder is " + WinPath(root_ + "/data/Tamsel");
  const auto naming = [&](const std::string& name) {
    std::string text = without;
    text.insert(at, "UserDataDirectory " + name + "\n");  // before the line that followed it
    return text;
  };
  const auto unmade = [&](const std::string& name) {
    return "UserDataDirectory \"" + name + "\" cannot be made as a folder in " + WinPath(root_ + "/data") +
           "; \"Tamsel\" is used instead";
  };
  const std::string long_name(300, 'n');
  const struct {
    const char* name;
    std::string settings;  // cfg/init.ini of the game during the run
    bool elsewhere;        // started from another folder than the player's own
    std::string line;
    std::string file = {};  // a file of this name in the data folder, left as it is
  } cases[] = {
      {"elsewhere", init_text, true,
       "cfg\\init.ini is missing in the folder the player was started from (" + WinPath(root_) +
           "); the defaults are used and " + folder},
      {"marked", "\xEF\xBB\xBFUserDataDirectory TamselSample\n" + without, false,
       "cfg\\init.ini begins with a UTF-8 byte-order mark, so its first line does not set UserDataDirectory; " +
           folder},
      {"unset", without, false, "cfg\\init.ini sets no UserDataDirectory; " + folder},
      {"too long", naming(long_name), false, unmade(long_name)},
      {"a lone lead byte", naming("Sub\x81"), false, unmade("Sub\x81")},
      {"a file of its name", init_text, false, unmade("TamselSample"), "TamselSample"},
      {"a file of its name in capitals", init_text, false, unmade("TamselSample"), "TAMSELSAMPLE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(init, std::ios::binary | std::ios::trunc) << c.settings;
    if (!c.file.empty()) std::ofstream(root_ + "/data/" + c.file, std::ios::binary) << "kept";
    start_folder_ = c.elsewhere ? root_ : "";
    const int code = Run(c.name, kCloseSoon);
    start_folder_.clear();
    std::ofstream(init, std::ios::binary | std::ios::trunc) << init_text;
    ASSERT_EQ(code, 0) << Stderr();
    const std::string log = ReadAll(root_ + "/data/Tamsel/log.txt");
    EXPECT_NE(log.find(c.line + "\r\n"), std::string::npos) << c.line << "\n" << log;
    EXPECT_TRUE(fs::exists(root_ + "/data/Tamsel/save/cfg.sav"));
    EXPECT_TRUE(fs::exists(root_ + "/data/Tamsel/info.txt"));
    if (!c.file.empty()) {
      EXPECT_EQ(ReadAll(root_ + "/data/" + c.file), "kept");
    }
    RunShell("rm -rf '" + root_ + "/data' && mkdir '" + root_ + "/data'");
  }
}

// The game and the per-user folder under names the game's Shift-JIS paths cannot write, under a
// path of over 300 bytes, or under names ending in a character whose second Shift-JIS byte is
// "\" (0x5C); the per-user folder also named through ".." out of a game folder given a drive,
// or not made yet beside a folder or a file whose name differs from its only in letter case:
// init.ini is read, the log and the configuration land in the data folder's TamselSample as
// named, and nothing is made anywhere else.
TEST_F(SaveFilesPlayerTest, GameAndDataFoldersOfAnyNameOrLengthWork) {
  std::string deep;
  while (deep.size() < 300) deep += std::string(60, 'l') + "/";
  const std::string latin_chinese = reinterpret_cast<const char*>(u8"donn\u00e9es/\u5f20\u4f1f");
  const std::string emoji = reinterpret_cast<const char*>(u8"\U0001F3AE");
  const std::string home = reinterpret_cast<const char*>(u8"jos\u00e9");
  // In Shift-JIS the second bytes of 表, ソ and 能 are 0x5C, the byte of "\".
  const std::string display = reinterpret_cast<const char*>(u8"表示ソ");
  const std::string function = reinterpret_cast<const char*>(u8"機能");
  const std::string software = reinterpret_cast<const char*>(u8"ソフト");
  const struct {
    const char* what;
    std::string game;  // the game folder, below the test's own
    std::string data;  // XDG_DATA_HOME below the test's own; empty: unset
    std::string home;  // HOME below the test's own
    // Made before the run beside the data folder, a name that differs from its only in letter
    // case: a folder, or a file.
    std::string folder_beside;
    std::string file_beside;
  } cases[] = {
      {"accented Latin and Chinese", latin_chinese + "/game", "data", home},
      {"an emoji, the data beside it through its \"..\"", emoji + "/game", emoji + "/game/../data", home},
      {"bytes that are not UTF-8, a home folder above it through its \"..\" without XDG_DATA_HOME",
       "x\xff\xfe/game", "", "x\xff\xfe/game/.."},
      {"a path of over 300 bytes, the data too", deep + "game", deep + "data", home},
      {"a name ending in a second byte 0x5C, the data too", display, function, home},
      {"a name ending in a second byte 0x5C below one with 0x5C inside", software + "/" + function, "data", home},
      {"a data folder not made yet, a folder of its name in lower case beside it", "game", "lower/Data", home,
       "lower/data"},
      {"a data folder not made yet, a file of its name in capitals beside it", "game", "upper/Data", home, "",
       "upper/DATA"},
  };
  const auto files = [&] {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) found.insert(entry.path().string());
    return found;
  };
  const char* const root_names[] = {"/Tamsel", "/TamselSample", "/log.txt", "/save"};
  std::map<std::string, bool> at_root;
  for (const char* name : root_names) at_root[name] = fs::exists(name);
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string game = root_ + "/" + c.game;
    RunShell("mkdir -p \"$(dirname '" + game + "')\" && cp -al '" + Suite() + "/game' '" + game + "'");
    if (!c.folder_beside.empty()) RunShell("mkdir -p '" + root_ + "/" + c.folder_beside + "'");
    if (!c.file_beside.empty()) {
      const std::string file = root_ + "/" + c.file_beside;
      RunShell("mkdir -p \"$(dirname '" + file + "')\" && touch '" + file + "'");
    }
    const std::string named = root_ + "/" + (c.data.empty() ? c.home + "/.local/share" : c.data);
    const std::string data = fs::path(named).lexically_normal().string();
    const std::set<std::string> before = files();
    game_folder_ = game;
    const std::string name = "run" + std::to_string(run++);
    // An empty XDG_DATA_HOME counts as unset.
    const int code = Run(name, "0 wait 780 590 283848\n5 shot\n6 close\n6 answer yes\n",
                         {"XDG_DATA_HOME=" + (c.data.empty() ? std::string() : named), "HOME=" + root_ + "/" + c.home});
    game_folder_.clear();
    ASSERT_EQ(code, 0) << Stderr();
    const std::string log = ReadAll(data + "/TamselSample/log.txt");
    EXPECT_NE(log.find("### ---"), std::string::npos) << Stderr();
    EXPECT_EQ(log.find("cfg\\init.ini"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(data + "/TamselSample/save/cfg.sav"));
    for (const std::string& made : files()) {
      if (before.count(made) != 0) continue;
      // The data folder, the folders above it, what is in it, and the run's own files.
      const bool expected = made.rfind(data + "/", 0) == 0 || (data + "/").rfind(made + "/", 0) == 0 ||
                            made.rfind(root_ + "/" + name, 0) == 0 || made.rfind(root_ + "/run/", 0) == 0;
      EXPECT_TRUE(expected) << made;
    }
    RunShell("rm -rf '" + game + "'");
  }
  for (const char* name : root_names) EXPECT_EQ(fs::exists(name), at_root[name]) << name;
}

// A save cut off after its marker is finished at the next start; one cut off before it is
// dropped, the old slot whole.
TEST_F(SaveFilesPlayerTest, AStartFinishesOrUndoesASlotSaveThatWasCutOff) {
  RunShell("mkdir -p '" + SaveDir() + "'");
  const char* const kinds[] = {".sav", "s.sav", ".bmp"};
  for (int slot : {1, 2}) {
    for (const char* kind : kinds) {
      char name[32];
      std::snprintf(name, sizeof name, "/save%03d%s", slot, kind);
      std::ofstream(SaveDir() + name, std::ios::binary) << "old" << kind;
      std::ofstream(SaveDir() + name + ".tmp", std::ios::binary) << "new" << kind;
    }
  }
  std::ofstream(SaveDir() + "/save001.commit", std::ios::binary) << "save001.sav\nsave001.bmp\nsave001s.sav\n";
  ASSERT_EQ(Run("recover", kCloseSoon), 0) << Stderr();
  for (int slot : {1, 2}) {
    for (const char* kind : kinds) {
      char name[32];
      std::snprintf(name, sizeof name, "/save%03d%s", slot, kind);
      EXPECT_EQ(ReadAll(SaveDir() + name), std::string(slot == 1 ? "new" : "old") + kind) << name;
      EXPECT_FALSE(fs::exists(SaveDir() + name + ".tmp")) << name;
    }
  }
  EXPECT_FALSE(fs::exists(SaveDir() + "/save001.commit"));
}

// On the fixed clock a configuration asking for full screen still reaches its frames.
TEST_F(SaveFilesPlayerTest, AFullScreenConfigurationReachesItsFrames) {
  WriteConfig([](GameSdk::Talk::CConfigData& config) { config.SetSetting(0, 32); });
  ASSERT_EQ(Run("full", "5 shot\n6 close\n6 answer yes\n"), 0) << Stderr();
  EXPECT_EQ(ShotFrames(), std::vector<int>{5});
}

}  // namespace
}  // namespace gametest
