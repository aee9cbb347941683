/*
 * Converts narrow text to UTF-16 by way of UTF-8: Shift-JIS input goes through SjisToUtf8 first,
 * UTF-8 input goes straight to the local decoder. The whole result is built before the caller's
 * buffer size is considered, so a size query and the real conversion give the same count.
 */
#include "platform/kernel/code_page.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/text_encoding.h"
#include "platform/kernel/files.h"

namespace {

// UTF-8 (as our own converters make it: valid sequences only) to UTF-16.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // A byte that can't start a sequence keeps this replacement character and is skipped alone.
    char32_t cp = 0xFFFD;
    std::size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      n = 2;
      cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3;
      cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      n = 4;
      cp = c & 0x07u;
    }
    if (n > 1) {
      // A sequence cut off by the end of the text becomes one U+FFFD and uses up the rest.
      if (i + n > utf8.size()) {
        cp = 0xFFFD;
        n = utf8.size() - i;
      } else {
        // Each further byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
      }
    }
    i += n;
    // Above the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D DE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp);
    }
  }
  return out;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wide_chars) {
  if (text == nullptr || bytes == 0 || bytes < -1 || wide_chars < 0 || (wide_chars > 0 && wide == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool with_terminator = bytes == -1;
  std::string_view source(text, with_terminator ? std::strlen(text) : static_cast<std::size_t>(bytes));
  std::u16string converted;
  if (code_page == CP_ACP || code_page == 932) {
    converted = Utf8ToUtf16(platform::SjisToUtf8(source));
  } else if (code_page == CP_UTF8) {
    converted = Utf8ToUtf16(source);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The terminator counts as a unit, so "ab" with -1 gives 3, but with 2 bytes gives 2 and no
  // terminator.
  if (with_terminator) converted += u'\0';
  const int needed = static_cast<int>(converted.size());
  if (wide_chars == 0) return needed;
  if (needed > wide_chars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(wide, converted.data(), converted.size() * sizeof(char16_t));
  return needed;
}
