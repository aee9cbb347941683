// The sample game as its playthrough tests and benchmarks run it: the probe manifest, a copy of
// the game folder for one run, a fixture's save folder, and the player's environment.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../child_process.h"

namespace samplerun {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ManifestCell {
  int x = 0;  // in the sheet, from the cell's corner
  int y = 0;
  std::uint32_t rgb = 0;
};

// The probe manifest: for each cell of each picture, a point inside the cell that shows the
// cell's flat colour, and that colour.
class Manifest {
 public:
  explicit Manifest(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '/') continue;
      std::istringstream words(line);
      std::string name, colour;
      int column = 0, row = 0, x = 0, y = 0;
      if (!(words >> name >> column >> row >> x >> y >> colour)) continue;
      cells_[{name, column, row}] = ManifestCell{x, y, static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16))};
    }
  }
  // The probe point of `picture`'s cells drawn with the sheet's corner at (x, y) of the 1280 x
  // 720 layout, in a window `scale` times that size; false when the manifest lacks the picture.
  bool Point(const std::string& picture, int x, int y, double scale, int* px, int* py) const {
    const ManifestCell* first = Find(picture, 0, 0);
    if (first == nullptr) return false;
    *px = static_cast<int>((x + first->x) * scale);
    *py = static_cast<int>((y + first->y) * scale);
    return true;
  }
  // Null when the manifest lacks the cell.
  const ManifestCell* Find(const std::string& picture, int column, int row) const {
    auto it = cells_.find({picture, column, row});
    return it == cells_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::tuple<std::string, int, int>, ManifestCell> cells_;
};

// A picture's cell drawn with the sheet's corner at (x, y) of the 1280 x 720 layout.
struct CellAt {
  const char* picture;
  int column;
  int row;
  int x;
  int y;
};

// The logo's emblem as its halves meet (its top half, cells 364 x 56, centred at (518, 304)):
// where a run first waits for the logo.
inline constexpr CellAt kLogoEmblemMet{"obj\\b000_000.bmp", 0, 0, 518 - 182, 304 - 28};

// A copy of the game folder: the data linked, the player and its settings copied (the player
// takes its folder from its own path).
inline void CopyGameFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (name == "tamsel" || name == "cfg")
      fs::copy(entry.path(), to / name, fs::copy_options::recursive);
    else
      fs::create_symlink(entry.path(), to / name);
  }
}

// A user's save folder made from a fixture's (tools/savegen).
inline void CopyFixture(const std::filesystem::path& fixture_save, const std::filesystem::path& save) {
  namespace fs = std::filesystem;
  fs::create_directories(save);
  for (const auto& entry : fs::directory_iterator(fixture_save))
    fs::copy_file(entry.path(), save / entry.path().filename(), fs::copy_options::overwrite_existing);
}

// The variables of a headless run below `root`: the fixed clock, the input script `input`, shots
// into root/shots, the user folder root/data, the runtime folder root/run, and a shared-block
// namespace of the run's own.
inline std::vector<std::string> HeadlessRunEnvironment(const std::filesystem::path& root,
                                                       const std::filesystem::path& input) {
  return {"TAMSEL_BACKEND=headless",
          "TAMSEL_CLOCK=fixed",
          "TAMSEL_INPUT=" + input.string(),
          "TAMSEL_SHOTS=" + (root / "shots").string(),
          "XDG_DATA_HOME=" + (root / "data").string(),
          "XDG_RUNTIME_DIR=" + (root / "run").string(),
          "TAMSEL_IPC_NAMESPACE=" + root.filename().string()};
}

// Starts the player of the copied game folder `game` in that folder, in this process's
// environment less its TAMSEL_ variables and those `env` sets, plus `env`; its error output goes
// to `err`. It ends with this process at the latest (see childprocess::Start). The child's pid,
// or -1 when it could not be started.
inline pid_t StartPlayer(const std::filesystem::path& game, const std::vector<std::string>& env,
                         const std::filesystem::path& err) {
  const pid_t pid = childprocess::Start({(game / "tamsel").string()}, childprocess::Environment(env, true),
                                        game.string(), err.string());
  return pid > 0 ? pid : -1;
}

}  // namespace samplerun
