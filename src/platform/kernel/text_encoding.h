// Conversion between the program's Shift-JIS (code page 932) text and the UTF-8 of the OS.
#pragma once

#include <string>
#include <string_view>

namespace platform {
// The first byte of a two-byte Shift-JIS character; its second byte may be any of 0x40-0xFC,
// "\" (0x5C) among them, so a path is read a character at a time.
inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes that do not convert become '?'; the result is never shorter than the valid prefix.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
}  // namespace platform
