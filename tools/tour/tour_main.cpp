// tamsel_tour: a picture of every screen of the sample game, taken by the real player.
//
//   tamsel_tour BUILD_FOLDER OUT_FOLDER
//
// BUILD_FOLDER is a build that made the player and the sample (its game/, sample_fixtures/ and
// sample_manifest.txt). Each run starts the player headless on the fixed clock with an input
// script of its own and a fresh user folder in a temporary folder; the scripts wait on the probe
// colours of the manifest, so the clicks follow the screens. Every shot is written into
// OUT_FOLDER as NN_screen_WIDTHxHEIGHT.png, at 1280 x 720 and at 800 x 450. TOUR_KEEP=1 keeps
// the temporary folder (input scripts, shots, logs).
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample_run.h"

namespace {

namespace fs = std::filesystem;

// ---- PNG from the headless backend's BMP ------------------------------------------------------

void PutU32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

void PutChunk(std::string* out, const char* type, const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out->append(body);
  PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

uint32_t ReadU32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A 24- or 32-bit uncompressed BMP as an 8-bit RGB PNG; false (with a message) for anything else.
bool BmpToPng(const fs::path& bmp, const fs::path& png) {
  const std::string b = samplerun::ReadAll(bmp);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    std::fprintf(stderr, "tamsel_tour: %s is not a BMP\n", bmp.c_str());
    return false;
  }
  const uint32_t offset = ReadU32(b, 10);
  const int32_t width = static_cast<int32_t>(ReadU32(b, 18));
  const int32_t raw_height = static_cast<int32_t>(ReadU32(b, 22));
  const int bits = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
  const int32_t height = raw_height < 0 ? -raw_height : raw_height;
  const size_t bytes = static_cast<size_t>(bits / 8);
  const size_t pitch = (static_cast<size_t>(width) * bytes + 3) & ~size_t{3};
  if ((bits != 24 && bits != 32) || width <= 0 || height <= 0 || ReadU32(b, 30) != 0 ||
      offset + pitch * static_cast<size_t>(height) > b.size()) {
    std::fprintf(stderr, "tamsel_tour: %s is not a 24- or 32-bit BMP\n", bmp.c_str());
    return false;
  }
  std::string rows;
  rows.reserve((static_cast<size_t>(width) * 3 + 1) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const size_t row = offset + pitch * static_cast<size_t>(raw_height < 0 ? y : height - 1 - y);
    rows.push_back(0);  // no filter
    for (int32_t x = 0; x < width; ++x) {
      const char* p = b.data() + row + static_cast<size_t>(x) * bytes;
      rows.push_back(p[2]);
      rows.push_back(p[1]);
      rows.push_back(p[0]);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), 6) != Z_OK) {
    std::fprintf(stderr, "tamsel_tour: cannot pack %s\n", bmp.c_str());
    return false;
  }
  packed.resize(packed_size);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(&header, static_cast<uint32_t>(width));
  PutU32(&header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(&out, "IHDR", header);
  PutChunk(&out, "IDAT", packed);
  PutChunk(&out, "IEND", "");
  std::ofstream file(png, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) std::fprintf(stderr, "tamsel_tour: cannot write %s\n", png.c_str());
  return static_cast<bool>(file);
}

// ---- Input scripts ----------------------------------------------------------------------------

// The pictures the scripts look for (their cells' probe points and colours are the manifest's),
// and where the screens' layouts put them on the 1280 x 720 layout.
constexpr const char* kStartUpBackground = "obj\\a000_000.bmp";
constexpr const char* kSizeButtons = "obj\\a001_001.bmp";  // (248 + 127 column, 345), 800 x 600
constexpr const char* kQuestionButtons = "obj\\a003_002.bmp";  // はい at (306, 312)
constexpr const char* kSecondLogo = "obj\\c000_000.bmp";
constexpr const char* kTitlePrompt = "obj\\d000_003.bmp";
constexpr const char* kTitleButtons = "obj\\d000_004.bmp";  // button i at (480, 363 + 46 i)
constexpr const char* kExtrasButtons = "obj\\d000_005.bmp";  // button i at (514, 455 + 46 (i - 2))
constexpr const char* kMenuBarButtons = "obj\\e001_001.bmp";
constexpr const char* kGalleryTabs = "obj\\f001_000.bmp";
constexpr const char* kConfigButtons = "obj\\h000_000.bmp";
constexpr const char* kMessageButtons = "sys\\msgbtn.bmp";  // button i at its x, y 680
constexpr const char* kWaitMark = "sys\\waitmark.bmp";

class Script {
 public:
  Script(const samplerun::Manifest& manifest, double scale) : manifest_(manifest), scale_(scale) {}

  // A point of the layout in the window.
  int S(int v) const { return static_cast<int>(v * scale_); }

  // `at` counts frames from the last wait, as every line after it; -1: two frames after the
  // line before.
  Script& Click(int x, int y, int at = -1, const char* button = "left") {
    at = At(at);
    Line(at, "move " + std::to_string(x) + " " + std::to_string(y));
    Line(at + 20, std::string("down ") + button);
    return Line(at + 22, std::string("up ") + button);
  }
  Script& Wait(int x, int y, uint32_t rgb, int timeout = 600, int at = 0) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    Line(at, "wait " + std::to_string(x) + " " + std::to_string(y) + " " + colour + " " + std::to_string(timeout));
    last_ = 0;  // the lines after a wait count from the frame it saw its colour
    return *this;
  }
  // A cell of `picture` drawn with its corner at (x, y) of the layout, in a window `scale`
  // times the layout (the start-up screen is drawn unscaled).
  Script& WaitCell(const char* picture, int column, int row, int x, int y, int timeout = 600, int at = 0,
                   double scale = 0) {
    int px = 0, py = 0;
    const samplerun::ManifestCell* cell = Probe(picture, column, row, x, y, scale, &px, &py);
    return cell == nullptr ? *this : Wait(px, py, cell->rgb, timeout, at);
  }
  Script& ClickCell(const char* picture, int column, int x, int y, int at = -1, double scale = 0) {
    int px = 0, py = 0;
    return Probe(picture, column, 0, x, y, scale, &px, &py) == nullptr ? *this : Click(px, py, at);
  }
  // The flat colour of a picture's first cell at a point of the window.
  Script& WaitColourOf(const char* picture, int x, int y) {
    int px = 0, py = 0;
    const samplerun::ManifestCell* cell = Probe(picture, 0, 0, 0, 0, 1.0, &px, &py);
    return cell == nullptr ? *this : Wait(x, y, cell->rgb);
  }
  // The mouse over a cell's probe point.
  Script& Hover(const char* picture, int column, int x, int y, int at = -1) {
    int px = 0, py = 0;
    if (Probe(picture, column, 0, x, y, 0, &px, &py) == nullptr) return *this;
    return Line(at, "move " + std::to_string(px) + " " + std::to_string(py));
  }
  Script& MessageButton(int column, int x, int at = -1) { return ClickCell(kMessageButtons, column, x, 680, at); }
  Script& Shot(const std::string& name, int at = 1) {
    names_.push_back(name);
    return Line(at, "shot");
  }
  Script& Line(int at, const std::string& event) {
    at = at < 0 ? last_ + 2 : at;
    text_ += std::to_string(at) + " " + event + "\n";
    last_ = at;
    return *this;
  }
  Script& Quit(int at = -1) {
    at = At(at);
    return Line(at, "close").Line(at, "answer yes");
  }

  // From the title's prompt to its main menu, every button in.
  Script& TitleMenu() {
    WaitCell(kTitlePrompt, 0, 0, 351, 419, 900);
    Click(S(640), S(440));
    return WaitCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5);
  }
  Script& TitleButton(int i) { return ClickCell(kTitleButtons, i, 480, 363 + 46 * i); }

  const std::string& text() const { return text_; }
  const std::vector<std::string>& names() const { return names_; }
  bool ok() const { return ok_; }

 private:
  const samplerun::ManifestCell* Probe(const char* picture, int column, int row, int x, int y, double scale, int* px,
                                       int* py) {
    const double s = scale > 0 ? scale : scale_;
    const samplerun::ManifestCell* cell = manifest_.Find(picture, column, row);
    if (cell == nullptr) {
      std::fprintf(stderr, "tamsel_tour: the manifest has no cell %d,%d of %s\n", column, row, picture);
      ok_ = false;
      return nullptr;
    }
    // The probe of the first cell: the layout puts the cell shown at (x, y) whichever it is.
    const samplerun::ManifestCell* first = manifest_.Find(picture, 0, 0);
    *px = static_cast<int>((x + first->x) * s);
    *py = static_cast<int>((y + first->y) * s);
    return cell;
  }

  int At(int at) const { return at < 0 ? last_ + 2 : at; }

  const samplerun::Manifest& manifest_;
  double scale_;
  int last_ = 0;  // the frame of the last line, counted from the last wait
  std::string text_;
  std::vector<std::string> names_;
  bool ok_ = true;
};

// ---- Runs -------------------------------------------------------------------------------------

struct Size {
  int width;
  int height;
  int start_up_column;   // the size's button on the start-up screen
  const char* fixture;  // everything seen, heard and read, in this window size
};

struct Tour {
  fs::path build;
  fs::path out;
  fs::path temp;
  fs::path game;
  samplerun::Manifest manifest{""};
  int number = 0;  // of the last PNG written
  bool failed = false;
};

// One run of the player on `script`, its user folder made from `fixtures` (none: a first start),
// then the shots as PNGs named by the script.
void Run(Tour* tour, const Size& size, const std::string& leg, const Script& script,
         const std::vector<std::string>& fixtures, const std::vector<std::string>& env = {}) {
  if (!script.ok()) {
    tour->failed = true;
    return;
  }
  const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
  const fs::path root = tour->temp / (tag + "_" + leg);
  fs::create_directories(root / "shots");
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all);
  for (const std::string& fixture : fixtures)
    samplerun::CopyFixture(tour->build / "sample_fixtures" / fixture / "save", root / "data" / "TamselSample" / "save");
  fs::create_directories(root / "data");
  const fs::path input = root / "input.txt";
  std::ofstream(input) << script.text();
  std::vector<std::string> all = samplerun::HeadlessRunEnvironment(root, input);
  all.insert(all.end(), env.begin(), env.end());
  std::printf("tamsel_tour: %s at %s\n", leg.c_str(), tag.c_str());
  std::fflush(stdout);
  const pid_t pid = samplerun::StartPlayer(tour->game, all, root / "stderr.txt");
  int status = 0, code = -1;
  // A run takes seconds; five minutes means it hangs.
  for (int waited = 0; pid != -1 && waited < 300 * 20; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      break;
    }
    usleep(50000);
  }
  if (pid != -1 && code == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(root / "shots")) shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end());
  if (code != 0 || shots.size() != script.names().size()) {
    std::fprintf(stderr, "tamsel_tour: the %s run at %s ended with %d and %zu of %zu shots (%s):\n%s\n", leg.c_str(),
                 tag.c_str(), code, shots.size(), script.names().size(), root.c_str(),
                 samplerun::ReadAll(root / "stderr.txt").c_str());
    tour->failed = true;
  }
  for (size_t i = 0; i < shots.size() && i < script.names().size(); ++i) {
    char name[128];
    std::snprintf(name, sizeof name, "%02d_%s_%s.png", ++tour->number, script.names()[i].c_str(), tag.c_str());
    if (!BmpToPng(shots[i], tour->out / name)) tour->failed = true;
  }
}

// The first start: the size chosen on the start-up screen, the logo, the title and its menu
// with a button under the mouse.
void FirstStart(Tour* tour, const Size& size) {
  const double scale = size.width / 1280.0;
  Script s(tour->manifest, scale);
  s.WaitColourOf(kStartUpBackground, 780, 590);  // right of the panel
  s.ClickCell(kSizeButtons, size.start_up_column, 248 + 127 * size.start_up_column, 345, 2, 1.0);
  s.WaitCell(kSizeButtons, size.start_up_column, 2, 248 + 127 * size.start_up_column, 345, 600, 0, 1.0);
  s.Shot("startup");
  s.Click(400, 476);  // 決定
  s.WaitCell(kQuestionButtons, 0, 0, 306, 312);
  s.ClickCell(kQuestionButtons, 0, 306, 312);
  const samplerun::CellAt& emblem = samplerun::kLogoEmblemMet;
  s.WaitCell(emblem.picture, emblem.column, emblem.row, emblem.x, emblem.y).Shot("logo");
  s.Click(10, 10, 30);
  s.WaitCell(kSecondLogo, 0, 0, 115, 38).Shot("logo_second");
  s.Click(10, 10, 30);
  s.WaitCell(kTitlePrompt, 0, 0, 351, 419, 900).Shot("title");
  s.Click(s.S(640), s.S(440));
  s.WaitCell(kTitleButtons, 5, 0, 480, 363 + 46 * 5);
  s.Hover(kTitleButtons, 1, 480, 363 + 46);  // ロード
  s.Shot("title_menu_hover", 40);
  s.TitleButton(5);  // 終了
  s.WaitCell(kQuestionButtons, 0, 0, 306, 312).ClickCell(kQuestionButtons, 0, 306, 312);
  Run(tour, size, "first_start", s, {});
}

// A new game with everything read, saved as a player saves: a message saved into the first
// slot through the save screen, the speaker's line, the log, the line saved into the second slot
// with a typed caption (each save writes its thumbnail), the load screen, then skip to the first
// choice.
void Story(Tour* tour, const Size& size) {
  Script s(tour->manifest, size.width / 1280.0);
  auto mark = [&] { s.WaitCell(kWaitMark, 0, 0, 1216, 630, 600, 40); };
  // From the game into the save screen's slot `entry`, up to its thumbnail: the left edge of a
  // thumbnail shows the prologue's background.
  auto save = [&](int entry, int at) {
    s.MessageButton(0, 880, at);  // セーブ
    s.WaitCell(kMenuBarButtons, 0, 2, 1114, 61, 600, 30);
    const int x = 510 * (entry % 2), y = 119 * (entry / 2);
    s.Click(s.S(60 + 100 + x), s.S(99 + 40 + y), 2);
    s.WaitCell(kQuestionButtons, 0, 0, 306, 312).ClickCell(kQuestionButtons, 0, 306, 312);  // はい
    s.WaitColourOf("bg\\bg_000_001_000.bmp", s.S(89 + 10 + x), s.S(109 + 40 + y));
  };
  mark();
  s.Shot("story_message");
  save(0, 2);
  s.Line(30, "down right").Line(32, "up right");
  mark();
  s.Click(s.S(400), s.S(200), 2);
  mark();
  s.Shot("story_speaker", 60);  // her picture's wipe done
  s.MessageButton(6, 1168).MessageButton(6, 1168, 40).Shot("message_log", 100);  // back twice
  s.MessageButton(11, 832, 102).MessageButton(11, 832, 142).Line(202, "move " + std::to_string(s.S(400)) + " " +
                                                                          std::to_string(s.S(200)));
  save(1, 204);
  s.ClickCell("obj\\e002_001.bmp", 0, 429 + 510, 149, 30);  // the caption
  s.Line(60, "text " + std::string(reinterpret_cast<const char*>(u8"星を待つ夜")));  // typed as UTF-8
  s.ClickCell("obj\\e002_001.bmp", 0, 429 + 510, 149, 62);
  s.Line(90, "move " + std::to_string(s.S(640)) + " " + std::to_string(s.S(700)));
  s.Shot("save", 120);
  s.ClickCell(kMenuBarButtons, 1, 1114, 61 + 70, 122);  // ロード
  s.WaitCell(kMenuBarButtons, 1, 2, 1114, 61 + 70, 600, 30);
  s.Line(2, "move " + std::to_string(s.S(640)) + " " + std::to_string(s.S(700)));
  s.Shot("load", 40);
  s.Line(42, "down right").Line(44, "up right");
  mark();
  s.MessageButton(4, 1072).Line(30, "move " + std::to_string(s.S(400)) + " " + std::to_string(s.S(200)));  // スキップ
  s.WaitCell("obj\\l000_000.bmp", 0, 0, 306, 288, 1200).Shot("choice");
  s.Quit();
  Run(tour, size, "story", s, {size.fixture}, {"TAMSEL_START_SCENE=14"});
}

// From the title: the configuration with the tip of the option under the mouse, once the tip
// has turned in (its turn takes 15 frames), and with the mouse where no tip is, once the tip
// has turned out.
void Config(Tour* tour, const Size& size) {
  Script config(tour->manifest, size.width / 1280.0);
  config.TitleMenu().TitleButton(3);  // 設定
  config.WaitCell(kConfigButtons, 2, 0, 976, 31, 600, 30).Shot("config_tip", 40);
  config.Line(42, "move " + std::to_string(config.S(300)) + " " + std::to_string(config.S(680)));
  config.Shot("config", 82).Quit();
  Run(tour, size, "config", config, {size.fixture}, {"TAMSEL_START_SCENE=6"});
}

// The title's extras with everything seen and heard: the gallery and its viewer, the replay
// list, the music room playing a track.
void Extras(Tour* tour, const Size& size) {
  const auto extras = [&](Script& s, int button) {
    s.TitleMenu().TitleButton(2);  // おまけ
    s.WaitCell(kExtrasButtons, button, 0, 514, 455 + 46 * (button - 2), 600, 10);
    s.ClickCell(kExtrasButtons, button, 514, 455 + 46 * (button - 2));
  };
  Script gallery(tour->manifest, size.width / 1280.0);
  extras(gallery, 2);  // ギャラリー
  gallery.WaitCell(kGalleryTabs, 1, 0, 31 + 108, 540, 600, 30).Shot("gallery", 10);
  gallery.Click(gallery.S(362 + 110), gallery.S(91 + 70));  // the first thumbnail
  gallery.WaitCell("cg\\cg_000_000_000.bmp", 0, 0, 0, 0, 600, 30).Shot("gallery_viewer", 10).Quit();
  Run(tour, size, "gallery", gallery, {size.fixture}, {"TAMSEL_START_SCENE=6"});

  Script replay(tour->manifest, size.width / 1280.0);
  extras(replay, 3);  // 回想
  replay.WaitCell(kGalleryTabs, 1, 0, 31 + 108, 540, 600, 30).Shot("replay_list", 10).Quit();
  Run(tour, size, "replay", replay, {size.fixture}, {"TAMSEL_START_SCENE=6"});

  Script music(tour->manifest, size.width / 1280.0);
  extras(music, 4);  // 音楽
  music.WaitCell("obj\\g003_000.bmp", 0, 0, 397, 591, 600, 30);
  music.ClickCell("obj\\g000_001.bmp", 1, 163, 108 + 47);  // the second track
  music.WaitCell("obj\\g001_001.bmp", 1, 0, 332, 511, 600, 10).Shot("music_room", 10).Quit();
  Run(tour, size, "music", music, {size.fixture}, {"TAMSEL_START_SCENE=6"});
}

// The staff roll of an ending: the slot open at chapter 2's first deciding choice loaded from
// the title, its first option taken, the route's last two messages clicked through into the
// roll, whose roles keep their time. The first role, "企画", is found by a white stroke of its
// 画, the last line, its thanks, by one of its first character, left of where any role reaches.
void StaffRoll(Tour* tour, const Size& size) {
  Script s(tour->manifest, size.width / 1280.0);
  s.TitleMenu().TitleButton(1);  // ロード
  s.WaitCell(kMenuBarButtons, 1, 2, 1114, 61 + 70, 600, 30);
  s.Click(s.S(570 + 100), s.S(99 + 40));  // the second slot
  s.WaitCell(kQuestionButtons, 0, 0, 306, 312).ClickCell(kQuestionButtons, 0, 306, 312);
  s.WaitCell("obj\\l000_002.bmp", 0, 0, 306, 288, 900).ClickCell("obj\\l000_002.bmp", 0, 306, 288);
  for (int message = 0; message < 2; ++message) {
    s.WaitCell(kWaitMark, 0, 0, 1216, 630, 600, 40);
    s.Click(s.S(400), s.S(200), 2);
  }
  s.Wait(s.S(659), s.S(341), 0xFFFFFF, 600, 30);
  s.Shot("staff_roll", 3);
  s.Wait(s.S(262), s.S(345), 0xFFFFFF, 600, 10).Shot("staff_roll_end", 3);  // a stroke of its ご
  s.Quit();
  Run(tour, size, "staff_roll", s, {"choices", size.fixture}, {"TAMSEL_START_SCENE=6"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tamsel_tour BUILD_FOLDER OUT_FOLDER\n");
    return 2;
  }
  Tour tour;
  tour.build = fs::absolute(argv[1]);
  tour.out = fs::absolute(argv[2]);
  const fs::path manifest = tour.build / "sample_manifest.txt";
  if (!fs::exists(tour.build / "game" / "tamsel") || !fs::exists(manifest)) {
    std::fprintf(stderr, "tamsel_tour: %s holds no built player and sample\n", tour.build.c_str());
    return 1;
  }
  tour.manifest = samplerun::Manifest(samplerun::ReadAll(manifest));
  std::string pattern = (fs::temp_directory_path() / "tamsel_tour.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "tamsel_tour: cannot make a temporary folder\n");
    return 1;
  }
  tour.temp = pattern;
  tour.game = tour.temp / "game";
  samplerun::CopyGameFolder(tour.build / "game", tour.game);
  fs::create_directories(tour.out);
  for (const Size& size : {Size{1280, 720, 0, "complete"}, Size{800, 450, 2, "complete_small"}}) {
    FirstStart(&tour, size);
    Story(&tour, size);
    Config(&tour, size);
    Extras(&tour, size);
    StaffRoll(&tour, size);
  }
  if (std::getenv("TOUR_KEEP") == nullptr && !tour.failed) {
    fs::remove_all(tour.temp);
  } else {
    std::printf("tamsel_tour: the runs are kept in %s\n", tour.temp.c_str());
  }
  std::printf("tamsel_tour: %d pictures in %s\n", tour.number, tour.out.c_str());
  return tour.failed ? 1 : 0;
}
