#include "platform/kernel/path_translation.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/text_encoding.h"

namespace platform {
namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits at "\" and "/" outside Shift-JIS pairs; empty components are dropped.
std::vector<std::string> SplitWindows(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c) && i + 1 < path.size()) {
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

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool EndsWithSeparator(std::string_view path) {
  bool last_sep = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      last_sep = false;
    } else {
      last_sep = IsSeparator(path[i]);
    }
  }
  return last_sep;
}

std::string HostCurrentFolder() {
  std::string buf(4096, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// The absolute list of components (still in the program's encoding for the part that came
// from the program; the current folder's part is converted to Shift-JIS first). False for
// refused roots.
bool Resolve(std::string_view path, std::vector<std::string>* parts, bool* from_current,
             std::vector<std::string>* host_prefix) {
  parts->clear();
  host_prefix->clear();
  *from_current = false;
  if (path.empty()) return false;
  std::string_view rest = path;
  bool rooted = false;
  if (path.size() >= 2 && path[1] == ':' && !IsLeadByte(static_cast<unsigned char>(path[0]))) {
    char d = path[0];
    if (d != 'C' && d != 'c') return false;
    rest = path.substr(2);
    rooted = !rest.empty() && IsSeparator(rest[0]);
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return false;  // network names do not exist here
  } else if (IsSeparator(path[0])) {
    rooted = true;
  }
  if (!rooted) {
    *from_current = true;
    *host_prefix = SplitHost(HostCurrentFolder());
  }
  for (const std::string& p : SplitWindows(rest)) {
    if (p == "..") {
      if (!parts->empty()) {  // ".." at the root stays at the root
        parts->pop_back();
      } else if (!host_prefix->empty()) {
        host_prefix->pop_back();
      }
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

}  // namespace

bool TranslatePath(std::string_view windows_path, std::string* host_path) {
  std::vector<std::string> parts;
  std::vector<std::string> prefix;
  bool from_current = false;
  if (!Resolve(windows_path, &parts, &from_current, &prefix)) return false;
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

bool HostPathToWindows(std::string_view host_path, std::string* windows_path) {
  std::string out = "C:";
  std::vector<std::string> parts = SplitHost(host_path);
  if (parts.empty()) {
    *windows_path = "C:\\";
    return true;
  }
  for (const std::string& p : parts) {
    std::string sjis = Utf8ToSjis(p);
    if (SjisToUtf8(sjis) != p) return false;
    out += "\\" + sjis;
  }
  *windows_path = out;
  return true;
}

bool FullWindowsPath(std::string_view windows_path, std::string* full_path) {
  std::vector<std::string> parts;
  std::vector<std::string> prefix;
  bool from_current = false;
  if (!Resolve(windows_path, &parts, &from_current, &prefix)) return false;
  std::string out = "C:";
  for (const std::string& p : prefix) {
    std::string sjis = Utf8ToSjis(p);
    if (SjisToUtf8(sjis) != p) return false;
    out += "\\" + sjis;
  }
  for (const std::string& p : parts) out += "\\" + p;
  if (out == "C:") out = "C:\\";
  // A trailing separator of a folder path is kept, as the platform does.
  if (EndsWithSeparator(windows_path) && out.back() != '\\') out += "\\";
  *full_path = out;
  return true;
}

}  // namespace platform
