// Conversion between the program's Shift-JIS (code page 932) text and the UTF-8 of the OS.
#pragma once

#include <string>
#include <string_view>

namespace platform {
// Bytes that do not convert become '?'; the result is never shorter than the valid prefix.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
}  // namespace platform
