// Our dumper on arbitrary bytes: whatever it dumps in full must compile to the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "adv_script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text, error;
  if (!advtext::Dump(data, size, &text, &error)) return 0;
  std::vector<uint8_t> again;
  std::string errors;
  if (!advtext::Compile(text, "dumped", &again, &errors)) __builtin_trap();
  if (again != std::vector<uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
