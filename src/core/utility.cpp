/*
 * Provides text conversion, path handling, folder creation and system queries. Path and case
 * functions walk the text through ForEachUnit, so the second byte of a Shift-JIS pair is not taken
 * for a letter or separator. The per-user folder is worked out anew on each request from the
 * application-data folder, a registered reader and a flag that switches to a fixed name.
 * MakeUserDataDirectory sets that flag when the configured folder cannot be used, so later paths
 * follow the fallback.
 */
#include "core/utility.h"

#include "core/name_check.h"

#include <time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/kernel/files.h"
#include "platform/kernel/shell.h"
#include "platform/kernel/system.h"
#include "platform/window/window.h"

namespace LumoGameSDK4th::Base::Auxiliary {

namespace {
std::atomic<std::string (*)()> g_user_data_setting{nullptr};
// While this is set, GetUserDataDirectory ignores the configured name; registering a reader clears
// it.
std::atomic<bool> g_user_data_setting_unmade{false};
// The longest name the game keeps below the per-user folder ("\save\play_view2.sav.tmp"), with a margin.
constexpr std::size_t kRoomBelowUserData = 32;

// Calls f(index, is_pair) for each unit of the text: a lone byte or a Shift-JIS pair.
template <class F>
void ForEachUnit(const std::string& text, F f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lead byte at the very end has no partner and counts as a lone byte, so f may read index i
    // + 1 whenever is_pair is true.
    bool pair = IsShiftJISLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    f(i, pair);
    if (pair) ++i;
  }
}

std::string MapBytes(const std::string& text, char (*map)(char)) {
  std::string out = text;
  ForEachUnit(out, [&](std::size_t i, bool pair) {
    // The second byte of a pair can equal an ASCII character: in 0x83 0x5C it is the code of a
    // backslash. Such pairs stay as they are, and the length never changes.
    if (!pair) out[i] = map(out[i]);
  });
  return out;
}

struct SplitPath {
  std::string drive, dir, name, ext;
};

// Cuts a path into four parts that join up to the original text. "C:\a.b\c.txt" gives "C:",
// "\a.b\", "c" and ".txt"; dir keeps its final separator and ext its dot.
SplitPath Split(const std::string& path) {
  SplitPath s;
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' && !IsShiftJISLeadByte(static_cast<unsigned char>(path[0]))) {
    s.drive = path.substr(0, 2);
    start = 2;
  }
  std::string rest = path.substr(start);
  std::size_t dir_end = 0;  // just past the last separator
  std::size_t dot = std::string::npos;
  ForEachUnit(rest, [&](std::size_t i, bool pair) {
    if (pair) return;
    if (rest[i] == '\\' || rest[i] == '/') {
      dir_end = i + 1;
      // A dot before a separator belongs to a folder name, so it is forgotten here; the last dot
      // after the last separator starts the extension.
      dot = std::string::npos;
    } else if (rest[i] == '.') {
      dot = i;
    }
  });
  s.dir = rest.substr(0, dir_end);
  if (dot == std::string::npos) {
    s.name = rest.substr(dir_end);
  } else {
    s.name = rest.substr(dir_end, dot - dir_end);
    s.ext = rest.substr(dot);
  }
  return s;
}

// A final "\" goes unless it is one of the leading ones.
std::string WithoutFinalBackslash(const std::string& folder) {
  if (folder.empty() || folder.back() != '\\') return folder;
  if (folder.find_first_not_of('\\') == std::string::npos) return folder;
  return folder.substr(0, folder.size() - 1);
}

// Recurses to the topmost part first, then creates folders on the way back. For "C:\a\b" it tries
// "C:" and then "C:\a", leaving the full path to the caller. GetDirectoryPart returns its input
// when nothing can be cut, which ends the recursion.
void MakeParents(const std::string& path) {
  std::string part = GetDirectoryPart(path);
  if (part == path) return;
  MakeParents(part);
  // The result is ignored because a drive or server part may refuse creation although the folders
  // below it can be made.
  CreateDirectoryOne(part);
}
}  // namespace

bool IsShiftJISLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int StringToInt(const std::string& text) {
  int value = 0;
  // Leading blanks and trailing text are accepted: "12px" gives 12, while text that does not start
  // with a number gives 0.
  return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

float StringToFloat(const std::string& text) {
  float value = 0;
  return std::sscanf(text.c_str(), "%f", &value) == 1 ? value : 0.0f;
}

std::string IntToString(int value) {
  // The longest value, "-2147483648", takes 11 characters plus the terminator.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

std::string FormatString(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  // wvsprintfA writes at most 1024 characters, which the buffer holds with room to spare. It has
  // no floating-point conversions, so a format must not use %f.
  wvsprintfA(buffer, format, args);
  va_end(args);
  std::string text = buffer;
  // Drops a single final newline; earlier ones stay.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string ToLowerString(const std::string& text) {
  return MapBytes(text, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
}

std::string ToUpperString(const std::string& text) {
  return MapBytes(text, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
}

std::string RemoveCarriageReturn(const std::string& text) {
  std::string out;
  ForEachUnit(text, [&](std::size_t i, bool pair) {
    // Pairs are copied whole; each lone carriage return goes, whether or not a newline follows it.
    if (pair) {
      out.append(text, i, 2);
    } else if (text[i] != '\r') {
      out += text[i];
    }
  });
  return out;
}

std::string SlashToBackslash(const std::string& path) {
  return MapBytes(path, [](char c) { return c == '/' ? '\\' : c; });
}

std::string BackslashToSlash(const std::string& path) {
  return MapBytes(path, [](char c) { return c == '\\' ? '/' : c; });
}

std::string RemoveDoubleBackslash(const std::string& path) {
  std::string out;
  bool after_backslash = false;
  ForEachUnit(path, [&](std::size_t i, bool pair) {
    if (pair) {
      out.append(path, i, 2);
      after_backslash = false;
      return;
    }
    if (path[i] == '\\') {
      // Index 1 is let through even after a backslash, which keeps the start of a network path:
      // "\\srv\\x" becomes "\\srv\x", and three leading backslashes become two.
      if (!after_backslash || i == 1) out += '\\';
      after_backslash = true;
      return;
    }
    out += path[i];
    after_backslash = false;
  });
  return out;
}

// A leading "\\" or a colon outside a pair makes a path absolute. A single leading backslash does
// not, so GetFullPath has Windows add the current drive.
bool IsAbsolutePath(const std::string& path) {
  if (path.size() < 2) return false;
  if (path[0] == '\\' && path[1] == '\\') return true;
  bool colon = false;
  ForEachUnit(path, [&](std::size_t i, bool pair) {
    if (!pair && path[i] == ':') colon = true;
  });
  return colon;
}

std::string GetFullPath(const std::string& path) {
  if (path.empty()) return std::string();
  if (IsAbsolutePath(path)) return RemoveDoubleBackslash(SlashToBackslash(path));
  char buffer[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
  // Zero means failure, and a result of MAX_PATH or more is the size that would have been needed,
  // with no usable text in the buffer.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return buffer;
}

// Returns the path up to its last inner separator, with slashes turned and runs collapsed first:
// "C:\a\b" gives "C:\a". A path without such a separator, like "C:" or "\\srv", comes back whole,
// and MakeParents relies on this to stop.
std::string GetDirectoryPart(const std::string& path) {
  std::string p = RemoveDoubleBackslash(SlashToBackslash(path));
  std::size_t leading = p.find_first_not_of('\\');
  if (leading == std::string::npos) return p;
  std::size_t cut = std::string::npos;
  ForEachUnit(p, [&](std::size_t i, bool pair) {
    // Leading backslashes are no place to cut, and neither is a final one, so "C:\a\" gives "C:".
    if (!pair && p[i] == '\\' && i >= leading && i + 1 < p.size()) cut = i;
  });
  return cut == std::string::npos ? p : p.substr(0, cut);
}

void SplitFileNameAndExtension(const std::string& path, std::string* name, std::string* extension) {
  SplitPath s = Split(path);
  if (name != nullptr) *name = s.name;
  // The dot is dropped here: "a.tar.gz" gives the name "a.tar" and the extension "gz".
  if (extension != nullptr) *extension = s.ext.empty() ? s.ext : s.ext.substr(1);
}

void SplitDirectoryAndFileName(const std::string& path, std::string* folder, std::string* name) {
  SplitPath s = Split(path);
  if (folder != nullptr) *folder = WithoutFinalBackslash(s.drive + s.dir);
  if (name != nullptr) *name = s.name + s.ext;
}

std::string GetModulePath() {
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A path that does not fit is cut off and reported as MAX_PATH characters, so that count is
  // treated as a failure too.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return GetFullPath(buffer);
}

std::string GetModuleDirectory() {
  SplitPath s = Split(GetModulePath());
  std::string folder = s.drive + s.dir;
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string GetAppDataDirectory() {
  char buffer[MAX_PATH];
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, buffer))) return std::string();
  return buffer;
}

void SetUserDataDirectorySetting(std::string (*reader)()) {
  g_user_data_setting = reader;
  // A newly registered reader gets a fresh chance, even if an earlier folder could not be made.
  g_user_data_setting_unmade = false;
}

bool IsNameInsideFolder(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Looks at each part between separators: "a\..\b" yields "a" and then "..", which is refused,
  // while "a\..b" passes because "..b" is an ordinary name.
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Leading separators are skipped before the check, since GetUserDataDirectory puts the name behind
// the application-data folder anyway.
bool IsUserDataDirectoryInside(const std::string& name) {
  const size_t start = name.find_first_not_of("\\/");
  return start == std::string::npos || IsNameInsideFolder(name.substr(start));
}

std::string GetUserDataDirectory() {
  // Without the application-data folder there is no per-user folder: never the drive's root.
  const std::string app_data = GetAppDataDirectory();
  if (app_data.empty()) return std::string();
  // Loaded once, so the null test and the call below see the same pointer.
  auto reader = g_user_data_setting.load();
  std::string name = reader != nullptr ? reader() : std::string();
  // The start-up says so in the log once it is open; the log itself lives in this folder.
  if (name.empty() || !IsUserDataDirectoryInside(name) || g_user_data_setting_unmade) name = "Tamsel";
  return RemoveDoubleBackslash(app_data + "\\" + name);
}

std::string GetUserDataPath(const std::string& below) {
  const std::string folder = GetUserDataDirectory();
  return folder.empty() ? std::string() : RemoveDoubleBackslash(folder + "\\" + below);
}

bool MakeUserDataDirectory() {
  const auto make = [](const std::string& folder) {
    // With MAX_PATH at 260, a folder of up to 227 characters passes, as 227 + 32 = 259.
    return !folder.empty() && folder.size() + kRoomBelowUserData < MAX_PATH && CreateDirectoryTree(folder);
  };
  const std::string folder = GetUserDataDirectory();
  if (make(folder)) return true;
  // With the flag already set, the folder just tried was the fallback itself, so nothing else is
  // left to try.
  if (folder.empty() || g_user_data_setting_unmade) return false;
  // Must be set before the next call, because GetUserDataDirectory reads the flag to choose the
  // fallback name.
  g_user_data_setting_unmade = true;
  const std::string fallback = GetUserDataDirectory();
  // If the configured name was the fallback name already, the same folder is not tried a second
  // time.
  return fallback != folder && make(fallback);
}

bool IsUserDataDirectorySettingUnmade() { return g_user_data_setting_unmade; }

bool CreateDirectoryOne(const std::string& path) {
  if (path.empty()) return false;
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  // An existing folder counts as success, which lets CreateDirectoryTree walk over parents that
  // are already there.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // A file of that name is in the way: nothing can be made below it.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryTree(const std::string& path) {
  MakeParents(path);
  return CreateDirectoryOne(path);
}

bool GetLocalDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second) {
  __time64_t now = _time64(nullptr);
  struct tm* found = _localtime64(&now);
  if (found == nullptr) return false;
  // The C runtime reuses the buffer behind this pointer on later calls, so the fields are copied
  // out first.
  struct tm local = *found;
  // tm_year counts from 1900 and tm_mon from 0, so 110 and 0 mean January 2010.
  if (year != nullptr) *year = local.tm_year + 1900;
  if (month != nullptr) *month = local.tm_mon + 1;
  if (day != nullptr) *day = local.tm_mday;
  if (hour != nullptr) *hour = local.tm_hour;
  if (minute != nullptr) *minute = local.tm_min;
  if (second != nullptr) *second = local.tm_sec;
  return true;
}

int GetWindowsVersionEx(int* service_pack) {
  if (service_pack != nullptr) *service_pack = 0;
  OSVERSIONINFOEXA info{};
  // The call fails unless the structure's size is filled in first.
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info)) return 0;
  if (service_pack != nullptr) *service_pack = info.wServicePackMajor;
  char letter = info.szCSDVersion[0] != '\0' ? info.szCSDVersion[1] : '\0';
  DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major > 4) return 13;
      if (major < 4) return 1;
      if (minor == 0) return (letter == 'B' || letter == 'C') ? 3 : 2;
      if (minor == 10) return letter == 'A' ? 5 : 4;
      if (minor == 90) return 6;
      return 1;
    case VER_PLATFORM_WIN32_NT:
      if (major <= 4) return 7;
      if (major == 5) return minor == 0 ? 8 : minor == 1 ? 9 : minor == 2 ? 10 : 13;
      // Version 6.1 gives 12, and 6.2 or more gives 13. Windows may report 6.2 to a program whose
      // manifest does not name a newer release, which ends at 13 just the same.
      if (major == 6) return minor == 0 ? 11 : minor == 1 ? 12 : 13;
      return 13;
    default:
      return 0;
  }
}

int GetWindowsVersion() { return GetWindowsVersionEx(nullptr); }

bool IsPointInRect(const RECT& rect, const POINT& point) {
  // Left and top edges belong to the rectangle, right and bottom do not: a width from 0 to 10
  // holds 0 to 9. Adjoining rectangles share no point, and an empty one holds none.
  return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

bool ShellExecuteFile(const char* verb, const char* file) {
  HINSTANCE result = ShellExecuteA(nullptr, verb, file, nullptr, nullptr, SW_SHOWNORMAL);
  // ShellExecuteA returns a number dressed as a handle; values up to 32 are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace LumoGameSDK4th::Base::Auxiliary
