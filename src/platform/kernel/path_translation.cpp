#include "platform/kernel/path_translation.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/text_encoding.h"
#include "platform/kernel/win_types.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The C: form of a folder is kept within half of MAX_PATH, so that the program's own names
// below it (a save folder and its files, a data file of the game) still fit in the rest.
constexpr std::size_t kLongestFolderForm = MAX_PATH / 2;
constexpr char kFirstDrive = 'D';
constexpr char kLastDrive = 'Z';

// Host folders given drives, by letter from kFirstDrive; an empty root is a letter not given.
struct Drives {
  std::mutex lock;
  std::string roots[kLastDrive - kFirstDrive + 1];
};

Drives& GivenDrives() {
  static Drives* drives = new Drives;  // read by threads that may run past static destruction
  return *drives;
}

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Splits at "\" and "/" outside Shift-JIS pairs; empty components are dropped.
std::vector<std::string> SplitWindows(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      cur += path[i];
      cur += path[++i];
      continue;
    }
    if (IsSeparator(path[i])) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Splits a host path at "/", with "." and ".." resolved by name as in the program's paths (".."
// at the root stays there): a folder is given its form, and a drive, by where it is, not by the
// way a setting names it.
std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  const auto take = [&] {
    if (cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (char c : path) {
    if (c == '/') {
      take();
    } else {
      cur += c;
    }
  }
  take();
  return parts;
}

bool EndsWithSeparator(std::string_view path) {
  bool last_sep = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      last_sep = false;
    } else {
      last_sep = IsSeparator(path[i]);
    }
  }
  return last_sep;
}

// Empty when the current folder has no path (removed, or out of reach).
std::string HostCurrentFolder() {
  std::string buf(4096, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::size_t DriveRootDepth(const std::vector<std::string>& parts);

// The absolute list of components (still in the program's encoding) after the host folder it
// starts from (the current folder, a given drive's root, or "/" for C:), and the drive letter
// ('C' or a given one; 0 for a path relative to the current folder). False for refused roots.
bool Resolve(std::string_view path, std::vector<std::string>* parts, char* drive,
             std::vector<std::string>* host_prefix) {
  parts->clear();
  host_prefix->clear();
  *drive = 0;
  if (path.empty()) return false;
  std::string_view rest = path;
  bool rooted = false;
  if (path.size() >= 2 && path[1] == ':' && !IsSjisLeadByte(static_cast<unsigned char>(path[0]))) {
    const char d = UpperLetter(path[0]);
    rest = path.substr(2);
    if (d == 'C') {
      rooted = !rest.empty() && IsSeparator(rest[0]);
      if (rooted) *drive = 'C';
    } else {
      std::string root;
      if (!DriveHostRoot(d, &root)) return false;
      *drive = d;
      *host_prefix = SplitHost(root);
      rooted = true;
    }
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return false;  // network names do not exist here
  } else if (IsSeparator(path[0])) {
    rooted = true;
    *drive = 'C';
  }
  if (!rooted) {
    const std::string current = HostCurrentFolder();
    if (current.empty()) return false;
    *host_prefix = SplitHost(current);
  }
  // ".." climbs out of the current folder only as far as the root of the drive it is on, as it
  // would from that drive's form of the folder; found only when needed.
  std::optional<std::size_t> floor;
  if (rooted) floor = host_prefix->size();
  for (const std::string& p : SplitWindows(rest)) {
    if (p == "..") {
      if (!parts->empty()) {  // ".." at a root stays at the root
        parts->pop_back();
        continue;
      }
      if (!floor) floor = DriveRootDepth(*host_prefix);
      if (host_prefix->size() > *floor) host_prefix->pop_back();
    } else if (p != ".") {
      parts->push_back(p);
    }
  }
  return true;
}

bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The name to use for one component inside folder dir: the exact name when it exists, else
// the first entry in byte order that equals it ignoring ASCII case, else the name itself.
std::string LookupComponent(const std::string& dir, const std::string& name) {
  std::string full = dir == "/" ? "/" + name : dir + "/" + name;
  struct stat st;
  if (lstat(full.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return name;
  std::string best;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (AsciiEqualNoCase(entry, name) && (!found || entry < best)) {
      best = entry;
      found = true;
    }
  }
  closedir(d);
  return found ? best : name;
}

bool ToUtf8Component(const std::string& sjis, std::string* utf8) {
  *utf8 = SjisToUtf8(sjis);
  return Utf8ToSjis(*utf8) == sjis;
}

// The Shift-JIS form of a host name, when the program can hold it in a path: it converts both
// ways and has none of the characters a path of the program reads otherwise.
bool ToWindowsComponent(const std::string& host, std::string* sjis) {
  for (unsigned char c : host) {
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  *sjis = Utf8ToSjis(host);
  return !sjis->empty() && SjisToUtf8(*sjis) == host;
}

// The Windows form of host components after a root ("C:" or a drive), or false.
bool JoinWindows(std::string root, const std::vector<std::string>& host_parts, std::size_t from,
                 std::string* out) {
  for (std::size_t i = from; i < host_parts.size(); ++i) {
    std::string sjis;
    if (!ToWindowsComponent(host_parts[i], &sjis)) return false;
    root += "\\" + sjis;
    if (root.size() > kLongestFolderForm) return false;
  }
  if (root.size() == 2) root += "\\";
  *out = root;
  return true;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  std::string host;
  for (const std::string& p : parts) {
    host += '/';
    host += p;
  }
  if (host.empty()) host.push_back('/');
  return host;
}

// The form of a host folder below the deepest drive already given to a folder above it, when the
// rest can be written, and the number of its components that drive's root has. The caller holds
// the drives' lock.
bool FormOnGivenDrive(const Drives& drives, const std::vector<std::string>& parts, std::string* form,
                      std::size_t* root_depth) {
  char best = 0;
  for (char d = kFirstDrive; d <= kLastDrive; ++d) {
    const std::string& root = drives.roots[d - kFirstDrive];
    if (root.empty()) continue;
    const std::vector<std::string> root_parts = SplitHost(root);
    if (root_parts.size() > parts.size() || (best != 0 && root_parts.size() <= *root_depth)) continue;
    if (!std::equal(root_parts.begin(), root_parts.end(), parts.begin())) continue;
    std::string on_drive;
    if (!JoinWindows(std::string(1, d) + ":", parts, root_parts.size(), &on_drive)) continue;
    best = d;
    *root_depth = root_parts.size();
    *form = on_drive;
  }
  return best != 0;
}

// How many leading components of a host folder make the root of the drive the program sees it
// on: none on C:, a given drive's root, or all of them when it is to be given a drive of its own.
std::size_t DriveRootDepth(const std::vector<std::string>& parts) {
  std::string form;
  if (JoinWindows("C:", parts, 0, &form)) return 0;
  Drives& drives = GivenDrives();
  std::lock_guard<std::mutex> guard(drives.lock);
  std::size_t depth = 0;
  return FormOnGivenDrive(drives, parts, &form, &depth) ? depth : parts.size();
}

}  // namespace

bool TranslatePath(std::string_view windows_path, std::string* host_path) {
  std::vector<std::string> parts;
  std::vector<std::string> prefix;
  char drive = 0;
  if (!Resolve(windows_path, &parts, &drive, &prefix)) return false;
  std::string host;
  // Built piece by piece: g++ 12 at -O3 takes a string made from "/" for an overlapping copy.
  for (const std::string& p : prefix) {
    host += '/';
    host += p;
  }
  for (const std::string& p : parts) {
    std::string utf8;
    if (!ToUtf8Component(p, &utf8)) return false;
    std::string component = LookupComponent(host.empty() ? "/" : host, utf8);
    host += '/';
    host += component;
  }
  if (host.empty()) host.push_back('/');
  *host_path = host;
  return true;
}

bool HostFolderToWindows(std::string_view host_folder, std::string* windows_folder) {
  const std::vector<std::string> parts = SplitHost(host_folder);
  if (JoinWindows("C:", parts, 0, windows_folder)) return true;
  const std::string host = JoinHost(parts);
  Drives& drives = GivenDrives();
  std::lock_guard<std::mutex> guard(drives.lock);
  std::size_t depth = 0;
  if (FormOnGivenDrive(drives, parts, windows_folder, &depth)) return true;
  for (char d = kFirstDrive; d <= kLastDrive; ++d) {
    std::string& root = drives.roots[d - kFirstDrive];
    if (!root.empty()) continue;
    root = host;
    std::fprintf(stderr, "the folder %s has no name the game can write; the game sees it as %c:\\\n", host.c_str(), d);
    *windows_folder = std::string(1, d) + ":\\";
    return true;
  }
  std::fprintf(stderr, "the folder %s has no name the game can write, and no drive is left to give it\n", host.c_str());
  return false;
}

bool HostPathToWindows(std::string_view host_path, std::string* windows_path) {
  std::vector<std::string> parts = SplitHost(host_path);
  if (parts.empty()) {
    *windows_path = "C:\\";
    return true;
  }
  std::string name;
  if (!ToWindowsComponent(parts.back(), &name)) return false;
  parts.pop_back();
  std::string folder;
  if (!HostFolderToWindows(JoinHost(parts), &folder)) return false;
  if (!EndsWithSeparator(folder)) folder += '\\';
  *windows_path = folder + name;
  return true;
}

std::string NormalHostPath(std::string_view host_path) { return JoinHost(SplitHost(host_path)); }

bool DriveHostRoot(char letter, std::string* host_root) {
  const char d = UpperLetter(letter);
  if (d < kFirstDrive || d > kLastDrive) return false;
  Drives& drives = GivenDrives();
  std::lock_guard<std::mutex> guard(drives.lock);
  const std::string& root = drives.roots[d - kFirstDrive];
  if (root.empty()) return false;
  *host_root = root;
  return true;
}

void ForgetDrivesForTest() {
  Drives& drives = GivenDrives();
  std::lock_guard<std::mutex> guard(drives.lock);
  for (std::string& root : drives.roots) root.clear();
}

bool FullWindowsPath(std::string_view windows_path, std::string* full_path) {
  std::vector<std::string> parts;
  std::vector<std::string> prefix;
  char drive = 0;
  if (!Resolve(windows_path, &parts, &drive, &prefix)) return false;
  std::string out;
  if (drive != 0) {
    out = std::string(1, drive) + ":";
  } else if (!HostFolderToWindows(JoinHost(prefix), &out)) {
    return false;
  }
  if (EndsWithSeparator(out)) out.pop_back();  // a root; a last trail byte 0x5C stays
  for (const std::string& p : parts) out += "\\" + p;
  if (out.size() == 2) out += "\\";
  // A trailing separator of a folder path is kept, as the platform does.
  if (EndsWithSeparator(windows_path) && !EndsWithSeparator(out)) out += "\\";
  *full_path = out;
  return true;
}

}  // namespace platform
