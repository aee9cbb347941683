// tamsel_savegen: writes the sample game's save fixtures with the player's own record code.
//
//   tamsel_savegen GAME_FOLDER OUT_FOLDER
//
// GAME_FOLDER is the made game folder (its lists and compiled scripts say what can be seen,
// heard and read). Written below OUT_FOLDER, each a per-user "save" folder:
//   first_start/save/cfg.sav, read.sav     after the first start: start-up done, 1280 x 720
//   small/save/cfg.sav, read.sav           the same with the 800 x 450 window (the long test runs)
//   complete/save/cfg.sav, read.sav        every picture seen, every track heard, every script
//                                          line read, every option of the first choices taken
//   complete_small/save/cfg.sav, read.sav  the same with the 800 x 450 window
//   choices/save/cfg.sav, read.sav         as first_start, plus one slot open at each choice that
//   choices/save/save00N.sav, save00Ns.sav decides an ending (and its choice snapshot), with the
//   choices/save/save00N.bmp               slot's thumbnail: its scene's place, scaled down
//   eye/save/cfg.sav, read.sav, save001.sav, save001s.sav
//                                          800 x 450; one slot in the prologue whose record
//                                          holds an eye-blink layer
//   broken/cfg_short.sav, cfg_corrupt.sav, save001_short.sav, save001_corrupt.sav, read_short.sav
//                                          cut and damaged copies
// The records carry a fixed date, so the same data always gives the same files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/archive.h"
#include "gfx2d/image_file.h"
#include "platform/window/backend.h"
#include "talk/config_data.h"
#include "talk/game_data.h"
#include "talk/script_command.h"
#include "talk/script_command_control.h"

namespace fs = std::filesystem;
namespace game = LumoGameSDK4th::GameLibrary;
using LumoGameSDK4th::Base::File::CArchive;

namespace {

// The id the talk system records for a script played to its end.
constexpr uint32_t kScriptEndedId = 0xFFFFFFFEu;

bool SaveRecord(LumoGameSDK4th::Base::File::ISerialize& record, const fs::path& path) {
  fs::create_directories(path.parent_path());
  CArchive archive(true);
  record.Serialize(archive);
  if (!archive.Save(path.string().c_str())) {
    std::fprintf(stderr, "tamsel_savegen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// cfg.sav and read.sav of one fixture folder.
bool SaveConfig(game::CConfigData& config, const fs::path& save_folder) {
  if (!SaveRecord(config, save_folder / "cfg.sav")) return false;
  if (!config.GetReadChecker().Save((save_folder / "read.sav").string())) {
    std::fprintf(stderr, "tamsel_savegen: cannot write %s\n", (save_folder / "read.sav").c_str());
    return false;
  }
  return true;
}

// The state the first start leaves: the start-up scene ran and 1280 x 720 was chosen.
void FirstStart(game::CConfigData* config) {
  config->SetDefault();
  config->SetGlobalData(4, 1);
  config->SetSetting(50, 0);
  config->SetSetting(51, 0);
}

// The 800 x 450 window, the size the long playthrough runs take.
void SmallWindow(game::CConfigData* config) {
  config->SetSetting(50, 2);
  config->SetSetting(51, 2);
  config->SetSetting(53, 2);
}

// Every compiled script below `folder` (Windows-form names relative to the game folder).
std::vector<std::string> CompiledScripts(const fs::path& game_folder, const std::string& folder) {
  std::vector<std::string> names;
  const fs::path dir = game_folder / folder;
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".txt") names.push_back(folder + "\\" + entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A slot open at one choice, as the scenario leaves it after asking (its step is the branch).
struct ChoiceSlot {
  const char* caption;
  int branch_step;
  const char* picture;
  int route;
  int points;
  const char* place;  // the background of the slot's scene, for its thumbnail
};

// A slot's thumbnail as the player writes one at a save (154 x 87, 24 bits): `place`, a picture
// of the game folder, scaled down by taking the nearest pixel.
bool SaveThumbnail(const char* place, const fs::path& path) {
  constexpr int kWidth = 154;
  constexpr int kHeight = 87;
  LumoGameSDK4th::Base::Graphics::Graphics2D::CImageFileBMP image;
  SIZE size{};
  if (!image.Load(place) || image.GetBitCount() != 24 || image.GetSize(&size)->cx <= 0 || size.cy <= 0) {
    std::fprintf(stderr, "tamsel_savegen: cannot read %s as a 24-bit picture\n", place);
    return false;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int sx = x * size.cx / kWidth, sy = y * size.cy / kHeight;
      // The file's rows run bottom-up.
      const BYTE* p = image.GetBits() + static_cast<size_t>(size.cy - 1 - sy) * image.GetPitch() + sx * 3;
      pixels[static_cast<size_t>(y) * kWidth + x] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  if (!platform::WriteBmp24(path.string(), pixels, kWidth, kHeight)) {
    std::fprintf(stderr, "tamsel_savegen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A shown layer of a saved talk state, its picture's corner at (x, y) of the layout.
game::TalkCgImageManagerData::GraphicsData ShownLayer(int32_t kind, int32_t layer, const char* file, int32_t x,
                                                     int32_t y) {
  game::TalkCgImageManagerData::GraphicsData record;
  record.inUse = 1;
  record.shown = 1;
  record.kind = kind;
  record.layer = layer;
  record.fileName = file;
  record.position[0] = record.setPosition[0] = x;
  record.position[1] = record.setPosition[1] = y;
  return record;
}

bool CopyCut(const fs::path& from, const fs::path& to, size_t keep) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  bytes.resize(std::min(keep, bytes.size()));
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool CopyDamaged(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 64) return false;
  // Past the envelope's header, into the packed data.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  std::ofstream out(to, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tamsel_savegen GAME_FOLDER OUT_FOLDER\n");
    return 2;
  }
  const fs::path game_folder = fs::absolute(argv[1]);
  const fs::path out = fs::absolute(argv[2]);
  std::error_code ec;
  // The lists and scripts are read by their game-folder names.
  fs::current_path(game_folder, ec);
  if (ec) {
    std::fprintf(stderr, "tamsel_savegen: no game folder %s\n", game_folder.c_str());
    return 1;
  }

  // After the first start.
  {
    game::CConfigData config;
    FirstStart(&config);
    if (!SaveConfig(config, out / "first_start" / "save")) return 1;
  }

  // The same in the 800 x 450 window, the size the long playthrough runs take.
  {
    game::CConfigData config;
    FirstStart(&config);
    SmallWindow(&config);
    if (!SaveConfig(config, out / "small" / "save")) return 1;
  }

  // Everything seen, heard and read; again in the 800 x 450 window for the long test runs.
  for (const bool small : {false, true}) {
    game::CConfigData config;
    FirstStart(&config);
    if (small) SmallWindow(&config);
    config.SetGlobalData(2, 1);
    for (int g = 400; g <= 403; ++g) config.SetGlobalData(g, 3);
    for (const game::CConfigData::CgSet& set : config.GetCgSets())
      for (const game::CConfigData::CgPicture& picture : set.pictures)
        config.SetCgSeen(picture.file2.empty() ? picture.file1 : picture.file2);
    for (const game::CConfigData::SoundEntry& track : config.GetSoundEntries()) config.SetSoundHeard(track.fileName);
    for (const std::string& script : CompiledScripts(game_folder, "scr")) {
      game::CScriptCommandControl control(nullptr);
      if (!control.Load(script.c_str())) {
        std::fprintf(stderr, "tamsel_savegen: cannot load %s\n", script.c_str());
        return 1;
      }
      for (size_t i = 0; i < control.GetCommandCount(); ++i)
        config.GetReadChecker().Add(script, control.GetCommandAt(i)->id);
      config.GetReadChecker().Add(script, kScriptEndedId);
    }
    if (!SaveConfig(config, out / (small ? "complete_small" : "complete") / "save")) return 1;
  }

  // A slot at each choice that decides an ending: the route choice, chapter 2's two, chapter
  // 3's, and chapter 5's with four points (its first option then gives the fifth).
  const ChoiceSlot slots[] = {
      {"第1章 文化祭の手伝い", 1093, "obj\\l000_001.bmp", 1, 3, "bg\\bg_000_018_000.bmp"},
      {"第2章 文化祭の後", 2037, "obj\\l000_002.bmp", 2, 4, "bg\\bg_000_001_000.bmp"},
      {"第2章 冬休みの誘い", 2063, "obj\\l000_003.bmp", 2, 4, "bg\\bg_000_005_000.bmp"},
      {"第3章 後夜祭", 3014, "obj\\l000_004.bmp", 3, 3, "bg\\bg_000_002_000.bmp"},
      {"第5章 流れ星を待つ", 5004, "obj\\l000_005.bmp", 4, 4, "bg\\bg_000_025_000.bmp"},
  };
  {
    game::CConfigData config;
    FirstStart(&config);
    config.SetGlobalData(2, 1);
    config.SetGlobalData(0, static_cast<int32_t>(std::size(slots)) - 1);
    if (!SaveConfig(config, out / "choices" / "save")) return 1;
  }
  int n = 0;
  for (const ChoiceSlot& slot : slots) {
    ++n;
    game::CGameData data;
    data.caption = slot.caption;
    const int32_t date[6] = {2026, 4, 1, 12, 0, n};
    for (int i = 0; i < 6; ++i) data.SetSystemInt(i, date[i]);
    data.SetSystemInt(100, 3);  // the choice scene runs
    data.SetSystemInt(101, slot.branch_step);
    data.SetSystemInt(130, 2);
    data.SetSystemInt(131, 2);
    data.SetSystemInt(140, 0);
    data.SetSystemInt(141, 1);
    data.SetSystemString(100, slot.picture);
    data.SetScenarioInt(5000, slot.route);
    data.SetScenarioInt(5001, slot.points);
    data.saved = true;
    char name[32];
    std::snprintf(name, sizeof name, "save%03d.sav", n);
    if (!SaveRecord(data, out / "choices" / "save" / name)) return 1;
    // The choice snapshot beside it: the same state, marked valid.
    data.SetSystemInt(90, 1);
    std::snprintf(name, sizeof name, "save%03ds.sav", n);
    if (!SaveRecord(data, out / "choices" / "save" / name)) return 1;
    std::snprintf(name, sizeof name, "save%03d.bmp", n);
    if (!SaveThumbnail(slot.place, out / "choices" / "save" / name)) return 1;
  }

  // A slot in the prologue at Yui's line whose record holds an eye-blink layer for her (no
  // script starts one; only a restored record does), over the school gate.
  {
    game::CConfigData config;
    FirstStart(&config);
    SmallWindow(&config);
    config.SetGlobalData(2, 1);
    if (!SaveConfig(config, out / "eye" / "save")) return 1;
    const char* script = "scr\\ep_00_00_00.txt";
    game::CScriptCommandControl control(nullptr);
    if (!control.Load(script)) {
      std::fprintf(stderr, "tamsel_savegen: cannot load %s\n", script);
      return 1;
    }
    uint32_t line_id = 0;
    for (size_t i = 0; i < control.GetCommandCount() && line_id == 0; ++i) {
      const game::SCRIPT_COMMAND* command = control.GetCommandAt(i);
      for (const std::string& text : command->strings)
        if (text.find("おはよう") != std::string::npos) line_id = command->id;
    }
    if (line_id == 0) {
      std::fprintf(stderr, "tamsel_savegen: no line of Yui's in %s\n", script);
      return 1;
    }
    game::CGameData data;
    data.caption = "プロローグ";
    const int32_t date[6] = {2026, 4, 1, 12, 0, 0};
    for (int i = 0; i < 6; ++i) data.SetSystemInt(i, date[i]);
    data.SetSystemInt(100, 1);  // the talk scene runs
    data.SetSystemInt(101, 1);  // the step after the prologue
    data.SetScenarioInt(5000, 1);
    data.talk->scriptName = script;
    data.talk->commandId = line_id;
    data.talk->pictures.Add(ShownLayer(game::kCgKindImage, 100, "bg\\bg_000_001_000.bmp", 0, 0));
    data.talk->pictures.Add(ShownLayer(game::kCgKindEye, 200, "chr\\chara_a_eye.txt", 400, 30));
    data.saved = true;
    if (!SaveRecord(data, out / "eye" / "save" / "save001.sav")) return 1;
    data.SetSystemInt(90, 0);
    if (!SaveRecord(data, out / "eye" / "save" / "save001s.sav")) return 1;
  }

  // Cut and damaged copies.
  const fs::path broken = out / "broken";
  fs::create_directories(broken);
  const fs::path cfg = out / "first_start" / "save" / "cfg.sav";
  const fs::path slot = out / "choices" / "save" / "save001.sav";
  const fs::path read = out / "complete" / "save" / "read.sav";
  if (!CopyCut(cfg, broken / "cfg_short.sav", 20) || !CopyDamaged(cfg, broken / "cfg_corrupt.sav") ||
      !CopyCut(slot, broken / "save001_short.sav", 40) || !CopyDamaged(slot, broken / "save001_corrupt.sav") ||
      !CopyCut(read, broken / "read_short.sav", 30)) {
    std::fprintf(stderr, "tamsel_savegen: cannot write the broken copies\n");
    return 1;
  }
  return 0;
}
