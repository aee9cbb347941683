// The text reader on arbitrary bytes: token lines of a width chosen by the first byte, then
// the same text as raw lines.
#include <cstdint>
#include <string>
#include <vector>

#include "files/script_reader.h"

using namespace LumoGameSDK4th::Base::File;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int n = data[0] % 12 + 1;
  const char* text = reinterpret_cast<const char*>(data + 1);
  uint32_t length = static_cast<uint32_t>(size - 1);

  CScriptReader tokens;
  tokens.SetBuffer(text, length);
  std::vector<std::string> t(n);
  size_t total = 0;
  while (tokens.ReadTokens(t.data(), n)) {
    for (const std::string& s : t) total += s.size();
    if (total > 4 * (size + 16) * static_cast<size_t>(n)) __builtin_trap();  // tokens only hold the text's bytes
  }

  CScriptReader lines;
  lines.SetBuffer(text, length);
  std::string line;
  size_t count = 0;
  while (lines.ReadLine(line)) {
    if (++count > size + 2) __builtin_trap();  // every line consumes at least one byte
  }
  return 0;
}
