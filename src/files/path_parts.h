// Shift-JIS aware path pieces used by the file layer.
#pragma once

#include <string>
#include <string_view>

namespace LumoGameSDK4th::Base::File::detail {

inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

std::string SlashToBackslash(std::string_view path);
std::string BackslashToSlash(std::string_view path);
// Collapses runs of "\" (outside Shift-JIS pairs); a "\" as the second byte stays.
std::string RemoveDoubleBackslash(std::string_view path);
// ASCII letters only; Shift-JIS pairs stay as they are.
std::string ToLowerAscii(std::string_view text);
// Absolute paths (a colon, or a leading "\\") keep their text; others are made absolute
// against the current folder.
std::string GetFullPath(std::string_view path);
// Everything before the last "\" that is neither leading nor the last byte.
std::string GetDirectoryPart(std::string_view path);

struct PathSplit {
  std::string drive;      // "C:" or empty
  std::string directory;  // with its trailing separator
  std::string name;       // without extension
  std::string extension;  // with its "."
};
PathSplit SplitPath(std::string_view path);
// Folder (drive and directory without a final, non-leading "\") and file name with extension.
void SplitDirectoryAndFileName(std::string_view path, std::string* folder, std::string* name);
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool CreateDirectoryTree(const std::string& path);

}  // namespace LumoGameSDK4th::Base::File::detail
