// tamsel_advscript_reference_writer OUTPUT: writes the author's reference of the script
// language (Markdown) to OUTPUT.
#include <cstdio>
#include <string>

#include "script_reference.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tamsel_advscript_reference_writer OUTPUT\n");
    return 2;
  }
  const std::string page = advtext::ScriptReference();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "tamsel_advscript_reference_writer: cannot write %s\n", argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
