/*
 * Cleans, splits and completes Shift-JIS paths and creates folder trees. The scanning loops step
 * over double-byte characters as pairs, since a second byte can equal "\" or an ASCII letter and
 * must not be taken for one. The conversions share MapBytes, and the folder functions build on
 * RemoveDoubleBackslash or SplitPath. A lead byte at the very end of the text has no partner and
 * is handled as a single byte.
 */
#include "files/path_parts.h"

#include "platform/kernel/files.h"

namespace LumoGameSDK4th::Base::File::detail {
namespace {
template <class F>
std::string MapBytes(std::string_view path, F f) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
    } else {
      out += f(path[i]);
    }
  }
  return out;
}
}  // namespace

std::string SlashToBackslash(std::string_view path) {
  return MapBytes(path, [](char c) { return c == '/' ? '\\' : c; });
}

std::string BackslashToSlash(std::string_view path) {
  return MapBytes(path, [](char c) { return c == '\\' ? '/' : c; });
}

std::string ToLowerAscii(std::string_view text) {
  return MapBytes(text, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
}

std::string RemoveDoubleBackslash(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  bool prev_backslash = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      out += path[i];
      out += path[++i];
      prev_backslash = false;
      continue;
    }
    // The exception for index 1 keeps the two backslashes that open a network path: "\\srv\\a"
    // becomes "\\srv\a", while a third leading backslash is dropped.
    if (path[i] == '\\' && prev_backslash && i != 1) continue;
    prev_backslash = path[i] == '\\';
    out += path[i];
  }
  return out;
}

std::string GetFullPath(std::string_view path) {
  if (path.empty()) return std::string();
  // Only backslashes count here, so a path that begins with "//" takes the GetFullPathNameA route
  // unless it holds a colon.
  bool absolute = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  for (size_t i = 0; i < path.size() && !absolute; ++i) {
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == ':') {
      absolute = true;
    }
  }
  if (path.size() >= 2 && absolute) return RemoveDoubleBackslash(SlashToBackslash(path));
  char buffer[MAX_PATH];
  std::string p(path);
  DWORD n = GetFullPathNameA(p.c_str(), MAX_PATH, buffer, nullptr);
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small; both
  // give an empty string instead of a cut path.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buffer, n);
}

std::string GetDirectoryPart(std::string_view path) {
  std::string p = RemoveDoubleBackslash(SlashToBackslash(path));
  // Leading backslashes are never a cut, so a root is not reduced to nothing: "\a" comes back
  // whole, while "C:\a\b" gives "C:\a".
  size_t leading = 0;
  while (leading < p.size() && p[leading] == '\\') ++leading;
  size_t cut = std::string::npos;
  for (size_t i = 0; i < p.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
    } else if (p[i] == '\\' && i >= leading && i + 1 < p.size()) {
      cut = i;
    }
  }
  // Without a cut the normalised path is returned, not an empty string. CreateDirectoryTree relies
  // on this to end its recursion.
  if (cut == std::string::npos) return p;
  return p.substr(0, cut);
}

PathSplit SplitPath(std::string_view path) {
  PathSplit s;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' && !IsLeadByte(static_cast<unsigned char>(path[0]))) {
    s.drive = std::string(path.substr(0, 2));
    start = 2;
  }
  size_t dir_end = start;  // one past the last separator
  size_t dot = std::string::npos;
  for (size_t i = start; i < path.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      dir_end = i + 1;
      // A dot in a folder name is no extension: "a.b\c" gives the name "c" and an empty extension.
      dot = std::string::npos;
    } else if (path[i] == '.') {
      dot = i;
    }
  }
  s.directory = std::string(path.substr(start, dir_end - start));
  if (dot == std::string::npos) {
    s.name = std::string(path.substr(dir_end));
  } else {
    s.name = std::string(path.substr(dir_end, dot - dir_end));
    s.extension = std::string(path.substr(dot));
  }
  return s;
}

void SplitDirectoryAndFileName(std::string_view path, std::string* folder, std::string* name) {
  PathSplit s = SplitPath(path);
  std::string dir = s.drive + s.directory;
  size_t leading = s.drive.size();
  while (leading < dir.size() && (dir[leading] == '\\' || dir[leading] == '/')) ++leading;
  // The final separator goes unless it belongs to the root: "C:\a\x.txt" gives "C:\a", but
  // "C:\x.txt" keeps "C:\".
  if (dir.size() > leading && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  *folder = dir;
  *name = s.name + s.extension;
}

bool CreateDirectoryTree(const std::string& path) {
  if (path.empty()) return false;
  std::string parent = GetDirectoryPart(path);
  // Parents come first, since CreateDirectoryA makes one level at a time: "a\b\c" creates "a",
  // "a\b", then "a\b\c". The parent's result is ignored; the last call decides.
  if (parent != path) CreateDirectoryTree(parent);
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace LumoGameSDK4th::Base::File::detail
