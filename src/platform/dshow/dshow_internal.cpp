/*
 * Converts UTF-16 names to UTF-8 and writes movie messages to the debug output, one line a call.
 * The two functions share no state and work on the caller's text alone.
 */
#include "platform/dshow/dshow_internal.h"

#include "platform/kernel/kernel.h"

namespace platform::dshow {

std::string WideToUtf8(LPCWSTR text) {
  std::string out;
  if (text == nullptr) return out;
  for (const WCHAR* p = text; *p != 0; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // Each half of a surrogate pair brings ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600. At the end of the text p[1] is the terminating zero, which fails the
      // range test.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void MovieDebugLine(const std::string& text) {
  std::string line = "movie: " + text + "\n";
  OutputDebugStringA(line.c_str());
}

}  // namespace platform::dshow
